#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "controls/FlatUtilitys.h"
#include "controls/HSLUtils.h"
#include "tests/QtTestSupport.h"

using namespace FlatUtilitys;

namespace {

constexpr TColor kBack = 0x112233;

QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(ToQColor(kBack));
  return image;
}

TColor At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

}  // namespace

TEST(FlatUtilitys, FillRectAndFrameRectStopBeforeRightAndBottom) {
  QImage image = Canvas(8, 8);
  {
    QPainter p(&image);
    FillRect(p, Rect(1, 1, 4, 3), clRed);
    FillRect(p, Rect(6, 6, 5, 7), clRed);  // inverted: nothing
    FrameRect(p, Rect(4, 4, 8, 8), clBlue);
  }
  EXPECT_EQ(At(image, 1, 1), clRed);
  EXPECT_EQ(At(image, 3, 2), clRed);
  EXPECT_EQ(At(image, 4, 2), kBack);
  EXPECT_EQ(At(image, 3, 3), kBack);
  EXPECT_EQ(At(image, 5, 6), kBack);
  EXPECT_EQ(At(image, 4, 4), clBlue);
  EXPECT_EQ(At(image, 7, 7), clBlue);
  EXPECT_EQ(At(image, 5, 5), kBack);
}

TEST(FlatUtilitys, LinesLeaveOutTheirEndPoint) {
  QImage image = Canvas(8, 8);
  {
    QPainter p(&image);
    DrawLine(p, {1, 1}, {5, 1}, clRed);   // rightwards
    DrawLine(p, {5, 6}, {1, 6}, clRed);   // leftwards
    DrawLine(p, {0, 0}, {3, 3}, clLime);  // slanted
    // Through three points: the middle vertex is drawn, the last is not.
    Polyline(p, {{7, 0}, {7, 4}, {4, 4}}, clBlue);
  }
  EXPECT_EQ(At(image, 1, 1), clLime);  // the slanted line came later
  EXPECT_EQ(At(image, 4, 1), clRed);
  EXPECT_EQ(At(image, 5, 1), kBack);
  EXPECT_EQ(At(image, 5, 6), clRed);
  EXPECT_EQ(At(image, 2, 6), clRed);
  EXPECT_EQ(At(image, 1, 6), kBack);
  EXPECT_EQ(At(image, 0, 0), clLime);
  EXPECT_EQ(At(image, 2, 2), clLime);
  EXPECT_EQ(At(image, 3, 3), kBack);
  EXPECT_EQ(At(image, 7, 0), clBlue);
  EXPECT_EQ(At(image, 7, 4), clBlue);
  EXPECT_EQ(At(image, 5, 4), clBlue);
  EXPECT_EQ(At(image, 4, 4), kBack);
}

TEST(FlatUtilitys, Frame3DCornerPixels) {
  QImage image = Canvas(10, 10);
  const TRect r = Rect(0, 0, 10, 10);
  {
    QPainter p(&image);
    Frame3D(p, r, clWhite, clBlack, 2);
  }
  EXPECT_EQ(r, Rect(0, 0, 10, 10));
  struct Case {
    int x, y;
    TColor color;
  };
  const Case cases[] = {
      // Outer ring: the bottom colour owns the top-right and bottom-left corners.
      {0, 0, clWhite},
      {8, 0, clWhite},
      {9, 0, clBlack},
      {0, 8, clWhite},
      {0, 9, clBlack},
      {9, 9, clBlack},
      {5, 0, clWhite},
      {0, 5, clWhite},
      {9, 5, clBlack},
      {5, 9, clBlack},
      // Second ring, one pixel in.
      {1, 1, clWhite},
      {7, 1, clWhite},
      {8, 1, clBlack},
      {1, 8, clBlack},
      {8, 8, clBlack},
      // Inside both rings.
      {2, 2, kBack},
      {7, 7, kBack},
  };
  for (const Case& c : cases) EXPECT_EQ(At(image, c.x, c.y), c.color) << c.x << "," << c.y;
}

TEST(FlatUtilitys, CalcAdvancedColor) {
  // Percent 0 gives the base colour whatever the parent.
  EXPECT_EQ(CalcAdvancedColor(clWhite, 0x8396A0, 0, true), 0x8396A0u);
  EXPECT_EQ(CalcAdvancedColor(clBtnFace, clBtnShadow, 0, false), clBtnShadow);

  // A light parent (lightness 200 of 240) lightened by 10 gets lighter, not darker.
  const TColor parent = HSLUtils::HSLRangeToRGB(20, 120, 200);
  int h, s, l;
  HSLUtils::RGBtoHSLRange(parent, h, s, l);
  ASSERT_EQ(l, 200);
  HSLUtils::RGBtoHSLRange(CalcAdvancedColor(parent, clBlack, 10, false), h, s, l);
  EXPECT_EQ(l, 220);
  HSLUtils::RGBtoHSLRange(CalcAdvancedColor(parent, clBlack, 50, true), h, s, l);
  EXPECT_EQ(l, 160);

  // At the ends of the scale the shade saturates: white stays white, dark goes to black.
  EXPECT_EQ(CalcAdvancedColor(clWhite, clBlack, 5, true), clWhite);
  EXPECT_EQ(CalcAdvancedColor(clWhite, clBlack, 50, false), clWhite);
  EXPECT_EQ(CalcAdvancedColor(RGB(20, 20, 20), clWhite, 100, true), clBlack);
}

TEST(FlatUtilitys, CreateDisabledBitmapEmbossesTheOutline) {
  // The pixels of the outline colour are the picture a disabled glyph keeps; the rest is face.
  TBitmap source(3, 3);  // white, with one black (outline) pixel in the middle
  source.Canvas().Brush.Color = clWhite;
  source.Canvas().FillRect(Rect(0, 0, 3, 3));
  source.Canvas().SetPixel(1, 1, clBlack);
  const TColor back = 0x101010, high = 0x202020, shadow = 0x303030;
  TBitmap with = CreateDisabledBitmap(source, clBlack, back, high, shadow, true);
  ASSERT_EQ(with.Width(), 3);
  ASSERT_EQ(with.Height(), 3);
  EXPECT_EQ(with.Canvas().Pixel(1, 1), shadow);
  EXPECT_EQ(with.Canvas().Pixel(2, 2), high);
  EXPECT_EQ(with.Canvas().Pixel(0, 0), back);
  EXPECT_EQ(with.Canvas().Pixel(2, 1), back);
  TBitmap without = CreateDisabledBitmap(source, clBlack, back, high, shadow, false);
  EXPECT_EQ(without.Canvas().Pixel(1, 1), shadow);
  EXPECT_EQ(without.Canvas().Pixel(2, 2), back);
  EXPECT_TRUE(CreateDisabledBitmap(TBitmap(), clBlack, back, high, shadow, true).Empty());
}

TEST(FlatUtilitys, CalcButtonLayoutTable) {
  EnsureApplication();
  QFont font("Arial");
  font.setPixelSize(11);
  const QFontMetrics fm(font);
  const int tw = fm.horizontalAdvance("Go");
  const int th = fm.height();
  TBitmap glyph(32, 10);                    // two cells of 16 x 10
  const TRect client = Rect(2, 3, 62, 43);  // 60 x 40
  struct Case {
    QString caption;
    TButtonLayout layout;
    int margin, spacing;
    const TBitmap* glyph;
    TPoint offset;
    TPoint glyphPos;
    TPoint textPos;
  };
  const Case cases[] = {
      // No caption: spacing falls to 0 and the glyph alone is centred both ways.
      {"", blGlyphTop, -1, 4, &glyph, {0, 0}, {2 + 22, 3 + 15}, {2 + 30, 3 + 25}},
      {"", blGlyphTop, -1, 4, &glyph, {1, 1}, {3 + 22, 4 + 15}, {3 + 30, 4 + 25}},
      // Glyph left, fixed margin and spacing.
      {"Go",
       blGlyphLeft,
       3,
       4,
       &glyph,
       {0, 0},
       {2 + 3, 3 + 15},
       {2 + 3 + 16 + 4, 3 + (40 - th + 1) / 2}},
      // Glyph right, margin and spacing shared out in thirds.
      {"Go",
       blGlyphRight,
       -1,
       -1,
       &glyph,
       {0, 0},
       {2 + 60 - (60 - 16 - tw) / 3 - 16, 3 + 15},
       {2 + 60 - (60 - 16 - tw) / 3 - 16 - (60 - 16 - tw) / 3 - tw, 3 + (40 - th + 1) / 2}},
      // Glyph bottom, spacing -1 with a fixed margin.
      {"Go",
       blGlyphBottom,
       2,
       -1,
       &glyph,
       {0, 0},
       {2 + 22, 3 + 40 - 2 - 10},
       {2 + (60 - tw + 1) / 2, 3 + 40 - 2 - 10 - (40 - 2 - 10 - th) / 2 - th}},
      // Caption only, centred.
      {"Go",
       blGlyphLeft,
       -1,
       4,
       nullptr,
       {0, 0},
       {2 + (60 - tw + 1) / 2, 3 + 20},
       {2 + (60 - tw + 1) / 2, 3 + (40 - th + 1) / 2}},
  };
  for (const Case& c : cases) {
    TPoint glyphPos;
    TRect text;
    CalcButtonLayout(font, client, c.offset, c.caption, c.layout, c.margin, c.spacing, c.glyph, 2,
                     glyphPos, text);
    SCOPED_TRACE(testing::Message() << c.caption.toStdString() << " layout " << c.layout);
    EXPECT_EQ(glyphPos, c.glyphPos);
    EXPECT_EQ((TPoint{text.Left, text.Top}), c.textPos);
    EXPECT_EQ(text.Width(), c.caption.isEmpty() ? 0 : tw);
  }
}

TEST(FlatUtilitys, CaptionsFontsAndRectangles) {
  EnsureApplication();
  struct Case {
    const char* caption;
    const char* shown;
    char16_t accel;
  };
  const Case captions[] = {{"&Open", "Open", u'o'}, {"Save &As", "Save As", u'a'},
                           {"R&&D", "R&D", 0},      {"&&x&Y", "&xY", u'y'},
                           {"plain", "plain", 0},   {"end&", "end", 0}};
  for (const Case& c : captions) {
    EXPECT_EQ(DisplayCaption(c.caption), QString(c.shown)) << c.caption;
    EXPECT_EQ(AcceleratorChar(c.caption), QChar(c.accel)) << c.caption;
  }

  QFont font("Arial");
  font.setPixelSize(16);
  const int h = QFontMetrics(font).height();
  EXPECT_EQ(GetFontHeight(font), static_cast<int>(std::nearbyint(h + h / 8.0)));

  // Rectangles that only touch share no pixel.
  EXPECT_TRUE(RectInRect(Rect(0, 0, 10, 10), Rect(9, 9, 20, 20)));
  EXPECT_FALSE(RectInRect(Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)));
  EXPECT_FALSE(RectInRect(Rect(0, 0, 10, 10), Rect(0, 10, 10, 20)));
  EXPECT_FALSE(RectInRect(Rect(0, 0, 10, 10), Rect(5, 5, 5, 8)));
  EXPECT_EQ(Min(uint16_t(65535), uint16_t(3)), 3);
}

namespace {

// A parent that paints its left half red and its right half blue.
class TwoTone : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    FillRect(p, Rect(0, 0, width() / 2, height()), clRed);
    FillRect(p, Rect(width() / 2, 0, width(), height()), clBlue);
  }
};

class SeeThrough : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    DrawParentImage(this, p);
    FillRect(p, Rect(0, 0, 1, 1), clLime);  // its own painting goes on top
  }
};

}  // namespace

TEST(FlatUtilitys, DrawParentImageShowsTheParentBeneath) {
  EnsureApplication();
  TwoTone parent;
  parent.resize(100, 40);
  SeeThrough child(&parent);
  child.setGeometry(40, 10, 20, 20);  // straddles the red/blue border at x = 50
  parent.show();
  const QImage image = child.grab().toImage();
  EXPECT_EQ(At(image, 0, 0), clLime);
  EXPECT_EQ(At(image, 9, 5), clRed);
  EXPECT_EQ(At(image, 10, 5), clBlue);
  EXPECT_EQ(At(image, 19, 19), clBlue);

  // Without a parent nothing is drawn.
  QImage plain = Canvas(4, 4);
  QWidget orphan;
  orphan.resize(4, 4);
  {
    QPainter p(&plain);
    DrawParentImage(&orphan, p);
  }
  EXPECT_EQ(At(plain, 2, 2), kBack);
}
