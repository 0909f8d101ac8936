#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "controls/AACtrls.h"
#include "imaging/AAFont.h"
#include "platform/FontRaster.h"
#include "platform/qt/QtFontRaster.h"
#include "tests/QtTestSupport.h"

namespace {

class RealFontTest : public ::testing::Test {
 protected:
  // Runs once before any test of the suite, so fonts and widgets always have an application to
  // work in.
  static void SetUpTestSuite() { EnsureApplication(); }
  // Several tests compare a canvas font with a fresh result of this function, so it must build the
  // same font on every call.
  static TFont ArialBlack() {
    TFont f;
    f.Name = "Arial Black";
    f.Height = -43;
    f.Style = fsBold;
    f.Color = clBlack;
    return f;
  }
  // A solid fill over the whole bitmap gives Changed and At a known background to measure against.
  static void Fill(TBitmap& b, TColor c) {
    b.Canvas().Brush.Color = c;
    b.Canvas().Brush.Style = TBrushStyle::bsSolid;
    b.Canvas().FillRect(Rect(0, 0, b.Width(), b.Height()));
  }
  // The smallest rectangle holding every pixel that differs from the colour.
  static TColor At(const TBitmap& b, int x, int y) {
    // Pixels are read as three bytes each with red in p[2], and the colour is rebuilt with RGB so
    // it compares directly with TColor constants.
    const uint8_t* p = b.ScanLine(y) + x * 3;
    return RGB(p[2], p[1], p[0]);
  }
  // The box starts inverted (left = width, top = height, right = bottom = 0), so the first
  // differing pixel sets all four edges; if no pixel differs, it stays inverted. Right and Bottom
  // are exclusive: a single differing pixel at (3,3) gives {3,3,4,4}.
  static TRect Changed(const TBitmap& b, TColor background) {
    TRect r{b.Width(), b.Height(), 0, 0};
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const uint8_t* p = b.ScanLine(y) + x * 3;
        if (RGB(p[2], p[1], p[0]) == background) continue;
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
    return r;
  }
};

TEST_F(RealFontTest, RasteriserDrawsTwoGreyLevelsAndScalesItsMeasure) {
  TQtFontRaster raster;
  TFont font;
  font.Name = "Arial";
  font.Height = -40;
  // The same text is measured at scale 1 and at scale 3, and the scale-3 extent must be within 6
  // pixels of three times the scale-1 extent in each direction.
  const TSize one = raster.TextExtent(font, 1, "Hello");
  const TSize three = raster.TextExtent(font, 3, "Hello");
  EXPECT_GT(one.cx, 60);
  EXPECT_LT(one.cx, 140);
  EXPECT_GE(one.cy, 40);
  EXPECT_LT(one.cy, 56);
  EXPECT_NEAR(three.cx, 3 * one.cx, 6);
  EXPECT_NEAR(three.cy, 3 * one.cy, 6);
  // The bold heavy face stands in for "Arial Black": it is wider than plain Arial.
  TFont black = ArialBlack();
  black.Height = -40;
  EXPECT_GT(raster.TextExtent(black, 1, "Hello").cx, one.cx);

  for (int escapement : {0, 300}) {
    SCOPED_TRACE(escapement);
    // The 200 by 120 one-byte-per-pixel buffer starts all zero, so any level other than 0 and 255
    // must have come from DrawText.
    std::vector<uint8_t> pixels(200 * 120, 0);
    TGreyImage img{pixels.data(), 200, 120, 200};
    font.Escapement = escapement;
    raster.DrawText(img, font, 1, 10, 60, "Hello");
    const std::set<uint8_t> levels(pixels.begin(), pixels.end());
    // The levels must be exactly ink and background, with no intermediate grey, both with
    // escapement 0 and with escapement 300.
    EXPECT_EQ(levels, (std::set<uint8_t>{0, 255}));
  }
}

TEST_F(RealFontTest, TextLandsInsideItsMeasuredBoxWithSmoothEdges) {
  struct Case {
    TAAQuality quality;
    int angle;
    bool shadow;
  };
  const Case cases[] = {{aqHigh, 0, false}, {aqNormal, 0, true},  {aqLow, 0, false},
                        {aqNone, 0, false}, {aqNormal, 30, true}, {aqNormal, -90, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.quality) << " " << c.angle << " " << c.shadow);
    TBitmap bmp(500, 400);
    Fill(bmp, clWhite);
    TCanvas& canvas = bmp.Canvas();
    canvas.Font = ArialBlack();
    // A clear brush keeps the text background unfilled, so only glyph ink and shadow differ from
    // the white fill.
    canvas.Brush.Style = TBrushStyle::bsClear;
    TAAFontEx font(&canvas);
    font.SetQuality(c.quality);
    font.Effect().SetAngle(c.angle);
    font.Effect().Shadow().SetEnabled(c.shadow);
    // A negative X offset moves the shadow left of the text. The drawn-inside-box checks below
    // therefore also require the measured box and origin to account for the shadow.
    font.Effect().Shadow().SetOffsetX(-4);
    const TSize box = font.TextExtent("Vemla");
    font.TextOut(40, 30, "Vemla");
    const TRect drawn = Changed(bmp, clWhite);
    ASSERT_FALSE(drawn.IsEmpty());
    EXPECT_GE(drawn.Left, 40);
    EXPECT_GE(drawn.Top, 30);
    EXPECT_LE(drawn.Right, 40 + box.cx);
    EXPECT_LE(drawn.Bottom, 30 + box.cy);
    // The ink fills most of its box along the text direction.
    if (c.angle == 0) {
      EXPECT_GT(drawn.Width(), box.cx * 3 / 4);
    }
    if (c.angle == -90) {
      EXPECT_GT(drawn.Height(), box.cy * 3 / 4);
    }
    std::set<int> greys;
    for (int y = drawn.Top; y < drawn.Bottom; ++y)
      for (int x = drawn.Left; x < drawn.Right; ++x) greys.insert(bmp.ScanLine(y)[x * 3]);
    if (c.quality != aqNone) {
      EXPECT_GT(greys.size(), 4u);
    }
    // Drawing with TAAFontEx must leave the canvas font exactly as it was set.
    EXPECT_EQ(canvas.Font, ArialBlack());
  }
  TBitmap bmp(10, 10);
  bmp.Canvas().Font = ArialBlack();
  TAAFontEx font(&bmp.Canvas());
  const TSize flat = font.TextExtent("Vemla");
  font.Effect().SetAngle(90);
  const TSize turned = font.TextExtent("Vemla");
  // A 90-degree turn swaps the measured width and height, within one pixel.
  EXPECT_NEAR(turned.cx, flat.cy, 1);
  EXPECT_NEAR(turned.cy, flat.cx, 1);
}

TEST_F(RealFontTest, LabelSizesItselfToItsTextAndBorder) {
  TAALabel label;
  label.SetCaption("aa");
  label.SetFont(ArialBlack());
  label.Effect().SetBackColor(clWhite);
  EXPECT_EQ(label.width(), 46);  // nothing renders before the label is loaded
  EXPECT_EQ(label.height(), 12);
  label.Loaded();
  TBitmap probe;
  probe.Canvas().Font = ArialBlack();
  TAAFontEx measure(&probe.Canvas());
  // The expected size is measured independently with a separate TAAFontEx on a probe bitmap
  // holding the same font.
  const TSize s = measure.TextExtent("aa");
  EXPECT_EQ(label.width(), s.cx);
  EXPECT_EQ(label.height(), s.cy);
  ASSERT_EQ(label.Buffer().Width(), s.cx);
  EXPECT_EQ(At(label.Buffer(), 0, 0), clWhite);
  EXPECT_FALSE(Changed(label.Buffer(), clWhite).IsEmpty());

  // The border is added on every side: a border of 5 makes the label 10 pixels wider and taller
  // than the text.
  label.SetBorder(5);
  EXPECT_EQ(label.width(), s.cx + 10);
  EXPECT_EQ(label.height(), s.cy + 10);
  // The shadow's offsets widen the box.
  label.Effect().FontEffect().Shadow().SetEnabled(true);
  // With the shadow's default offsets, the box grows by 2 in each direction.
  EXPECT_EQ(label.width(), s.cx + 10 + 2);
  EXPECT_EQ(label.height(), s.cy + 10 + 2);
  label.Effect().FontEffect().Shadow().SetEnabled(false);

  // Aligned to the top the label keeps its width and takes the text's height.
  label.resize(300, 200);
  label.SetAlign(alTop);
  EXPECT_EQ(label.width(), 300);
  EXPECT_EQ(label.height(), s.cy + 10);
  label.Effect().SetAlignment(taRightJustify);
  const TRect ink = Changed(label.Buffer(), clWhite);
  // In the 300-wide label, right-justified ink must start beyond the middle and end no further
  // right than the 5-pixel border allows.
  EXPECT_GT(ink.Left, 150);
  EXPECT_LE(ink.Right, 300 - 5);
}

TEST_F(RealFontTest, LabelBackgroundPictureAndBufferAreShown) {
  QWidget parent;
  parent.resize(200, 100);
  TAALabel label(&parent);
  label.SetCaption("aa");
  label.SetFont(ArialBlack());
  // Auto-size is turned off so the 120 by 60 geometry below stays put instead of snapping to the
  // text.
  label.SetAutoSize(false);
  label.setGeometry(0, 0, 120, 60);
  TBitmap back(10, 10);
  Fill(back, clBlue);
  label.Effect().SetBackColor(clYellow);
  label.Effect().BackGround().SetBitmap(back);
  label.Effect().SetBackGroundMode(bmNormal);
  label.Loaded();
  // In bmNormal the 10 by 10 blue picture appears only at the top-left, while the far corner
  // (119,59) shows the yellow back colour. In bmTiled, the picture reaches that far corner as
  // well.
  EXPECT_EQ(At(label.Buffer(), 1, 1), clBlue);
  EXPECT_EQ(At(label.Buffer(), 119, 59), clYellow);
  label.Effect().SetBackGroundMode(bmTiled);
  EXPECT_EQ(At(label.Buffer(), 119, 59), clBlue);
  // What the widget shows is the buffer.
  const QImage shown = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // clBlue in the buffer must appear as pure blue in the grabbed widget.
  EXPECT_EQ(shown.pixel(119, 59), qRgb(0, 0, 255));
}

TEST_F(RealFontTest, TransparentLabelPaintsOnlyItsText) {
  QWidget parent;
  parent.resize(300, 150);
  parent.setAutoFillBackground(true);
  QPalette pal = parent.palette();
  pal.setColor(QPalette::Window, QColor(255, 0, 0));
  parent.setPalette(pal);
  TAALabel label(&parent);
  label.move(10, 10);
  label.SetCaption("aa");
  label.SetFont(ArialBlack());
  label.Effect().SetBackColor(clWhite);
  // The white back colour is set but must not appear, because a transparent label paints only its
  // text over the parent's red.
  label.Effect().SetTransparent(true);
  label.Loaded();
  const QImage shown = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int w = label.width(), h = label.height();
  ASSERT_GT(w, 20);
  int red = 0, other = 0, white = 0;
  // The scan covers only the label's area, offset by its move to (10,10).
  for (int y = 10; y < 10 + h; ++y)
    for (int x = 10; x < 10 + w; ++x) {
      const QRgb p = shown.pixel(x, y);
      if (p == qRgb(255, 0, 0))
        ++red;
      else if (p == qRgb(255, 255, 255))
        ++white;
      else
        ++other;
    }
  // Any white pixel would mean the back colour was painted despite transparency.
  EXPECT_EQ(white, 0);
  EXPECT_GT(red, 0);
  EXPECT_GT(other, 0);  // the text, blended over the red
}

TEST_F(RealFontTest, LabelMouseEventsReachTheHandlers) {
  TAALabel label;
  int downs = 0, moves = 0, ups = 0, clicks = 0;
  // The press is sent at (5,6) in label coordinates, and the handler must receive the label, the
  // left button and those local coordinates.
  label.OnMouseDown = [&](TAAGraphicControl* s, Qt::MouseButton b, Qt::KeyboardModifiers, int x,
                          int y) {
    EXPECT_EQ(s, &label);
    EXPECT_EQ(b, Qt::LeftButton);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    ++downs;
  };
  label.OnMouseMove = [&](TAAGraphicControl*, Qt::KeyboardModifiers, int, int) { ++moves; };
  label.OnMouseUp = [&](TAAGraphicControl*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    ++ups;
  };
  label.OnClick = [&](TAAGraphicControl*) { ++clicks; };
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(5, 6), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent move(QEvent::MouseMove, QPointF(7, 6), QPointF(7, 6), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(7, 6), QPointF(7, 6), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&label, &press);
  QApplication::sendEvent(&label, &move);
  // The release at (7,6) is inside the default 46 by 12 label, so the press and release count as
  // one click.
  QApplication::sendEvent(&label, &release);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(clicks, 1);
}

// Placement rules with text of a known size: a raster whose characters are solid boxes.
struct BoxRaster : TFontRaster {
  int CharW = 10, CellH = 8;
  TSize TextExtent(const TFont&, int scale, const std::string& text) override {
    return TSize{static_cast<int>(text.size()) * CharW * scale, CellH * scale};
  }
  void DrawText(TGreyImage& img, const TFont& font, int scale, int x, int y,
                const std::string& text) override {
    // The solid box is clipped to the image: rows and columns start at 0 at least and stop at the
    // image's height and width.
    const TSize s = TextExtent(font, scale, text);
    for (int j = std::max(y, 0); j < std::min(y + s.cy, img.Height); ++j)
      for (int i = std::max(x, 0); i < std::min(x + s.cx, img.Width); ++i) img.Row(j)[i] = 255;
  }
};

class BoxFontLabelTest : public RealFontTest {
 protected:
  // SetFontRaster returns the raster it replaces; that raster is kept and put back so later suites
  // draw with the real one again.
  void SetUp() override { previous = SetFontRaster(std::make_unique<BoxRaster>()); }
  void TearDown() override { SetFontRaster(std::move(previous)); }
  std::unique_ptr<TFontRaster> previous;
};

TEST_F(BoxFontLabelTest, DefaultsOfTheLabel) {
  TAALabel label;
  // These are the same defaults as with the real font, because nothing is rendered before Loaded.
  EXPECT_EQ(label.width(), 46);
  EXPECT_EQ(label.height(), 12);
  EXPECT_TRUE(label.AutoSize());
  EXPECT_EQ(label.Border(), 0);
  EXPECT_EQ(label.Align(), alNone);
  EXPECT_EQ(label.Effect().Alignment(), taLeftJustify);
  EXPECT_EQ(label.Effect().Layout(), tlTop);
  EXPECT_FALSE(label.Effect().Transparent());
  EXPECT_EQ(label.Effect().BackGroundMode(), bmCenter);
  EXPECT_EQ(label.Effect().Quality(), aqNormal);
  EXPECT_TRUE(label.Effect().BackGround().Empty());
}

TEST_F(BoxFontLabelTest, TextIsPlacedByAlignmentLayoutAndBorder) {
  // "ab" is 20 x 8 pixels; the border is 3.
  TAALabel label;
  label.SetCaption("ab");
  TFont f;
  f.Color = clBlack;
  label.SetFont(f);
  label.Effect().SetBackColor(clWhite);
  label.SetBorder(3);
  label.Loaded();
  label.show();  // resizes of a hidden widget reach it only when it is shown
  // 20 + 2 * 3 = 26 and 8 + 2 * 3 = 14, and the ink sits just inside the border at {3,3,23,11}.
  EXPECT_EQ(label.width(), 26);
  EXPECT_EQ(label.height(), 14);
  EXPECT_EQ(Changed(label.Buffer(), clWhite), (TRect{3, 3, 23, 11}));

  // Aligned left or right the label takes the text's width and keeps its height; aligned to the
  // client area it keeps both.
  label.SetAlign(alLeft);
  label.resize(100, 50);
  // Although the label is resized to 100 by 50, alLeft snaps the width back to 26 while the height
  // of 50 stays.
  EXPECT_EQ(label.width(), 26);
  EXPECT_EQ(label.height(), 50);
  label.SetAlign(alClient);
  label.resize(100, 50);
  EXPECT_EQ(label.width(), 100);
  EXPECT_EQ(label.height(), 50);

  struct Case {
    TAlignment alignment;
    TTextLayout layout;
    int x, y;
  };
  // Worked positions in the 100 by 50 label with border 3: right 100 - 3 - 20 = 77, centred (100 -
  // 20) / 2 = 40, middle (50 - 8) / 2 = 21, bottom 50 - 3 - 8 = 39.
  const Case cases[] = {
      {taLeftJustify, tlTop, 3, 3},         {taRightJustify, tlTop, 100 - 3 - 20, 3},
      {taCenter, tlTop, (100 - 20) / 2, 3}, {taLeftJustify, tlCenter, 3, (50 - 8) / 2},
      {taCenter, tlBottom, 40, 50 - 3 - 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alignment << " " << c.layout);
    label.Effect().SetAlignment(c.alignment);
    label.Effect().SetLayout(c.layout);
    // The buffer must follow the 100-wide client size after each alignment or layout change.
    ASSERT_EQ(label.Buffer().Width(), 100);
    EXPECT_EQ(Changed(label.Buffer(), clWhite), (TRect{c.x, c.y, c.x + 20, c.y + 8}));
  }
}

}  // namespace
