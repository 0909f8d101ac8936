/*
 * Tests the gradient progress bar and the gradient panel by rendering each widget into a
 * magenta-filled image and checking pixels against colours worked out from the setters. The bar
 * tests cover bar length, percent text, gradient steps and bevels, and how position, maximum, step
 * and bevel width are limited. The panel tests cover gradient direction, rounding, border, caption
 * placement and the plain bevelled look. Degenerate sizes and ranges must paint only background or
 * bevel, or just return from painting. Each fixture creates the application once per suite, before
 * any widget is built.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <memory>
#include <vector>

#include "controls/GradProgress.h"
#include "controls/GradientPanel.h"
#include "tests/QtTestSupport.h"

namespace {

// System colours such as clBtnFace are first resolved to plain RGB, then split into channels,
// which gives the QRgb that rendering writes into an RGB32 image.
QRgb Rgb(TColor c) {
  const TColor r = ColorToRGB(c);
  return qRgb(GetRValue(r), GetGValue(r), GetBValue(r));
}

// What the widget paints, over a background of magenta so unpainted pixels show.
QImage Render(QWidget& w) {
  QImage img(w.size(), QImage::Format_RGB32);
  img.fill(qRgb(255, 0, 255));
  QPainter p(&img);
  // DrawChildren without DrawWindowBackground, so only what the widget's own painting covers
  // replaces the magenta. The widget never has to be shown.
  w.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
  p.end();
  return img;
}

class GradProgressTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
};

// The batch windows' bar: blue to red, face-coloured rest, lowered bevel of one pixel.
TEST_F(GradProgressTest, ThreeOfSevenFillsHundredTwentyEightColumns) {
  TGradProgress bar;
  bar.resize(298, 16);
  bar.SetMaxValue(7);
  bar.SetPosition(3);
  // 298 × 3 / 7 ≈ 127.7 is expected as 128. 3 / 7 ≈ 42.9% is printed as 43%.
  EXPECT_EQ(bar.BarLength(), 128);
  EXPECT_EQ(bar.PercentText(), "43%");

  // Hiding the percent keeps text pixels out of the colour checks below.
  bar.SetShowPercent(false);
  const QImage img = Render(bar);
  // Lowered bevel: shadow top and left, highlight bottom and right.
  EXPECT_EQ(img.pixel(50, 0), Rgb(clBtnShadow));
  EXPECT_EQ(img.pixel(0, 8), Rgb(clBtnShadow));
  EXPECT_EQ(img.pixel(50, 15), Rgb(clBtnHighlight));
  EXPECT_EQ(img.pixel(297, 8), Rgb(clBtnHighlight));
  // Step i has the colour blue + MulDiv(MulDiv(255, i, 128), red - blue, 255).
  struct Case {
    int x;
    QRgb colour;
  } cases[] = {
      {1, qRgb(2, 0, 253)},     // f = 2
      {64, qRgb(128, 0, 127)},  // f = 128 (127.5 away from zero)
      {127, qRgb(253, 0, 2)},   // f = 253
      {128, Rgb(clBtnFace)},   {296, Rgb(clBtnFace)},
  };
  for (const Case& c : cases)
    for (int y = 1; y < 15; ++y) ASSERT_EQ(img.pixel(c.x, y), c.colour) << c.x << "," << y;
}

TEST_F(GradProgressTest, PercentIsPrintedInTheFontColour) {
  TGradProgress bar;
  bar.resize(298, 16);
  bar.SetMaxValue(7);
  bar.SetPosition(3);
  const QImage img = Render(bar);
  int white = 0;
  for (int y = 1; y < 15; ++y)
    for (int x = 120; x < 180; ++x) white += img.pixel(x, y) == qRgb(255, 255, 255);
  EXPECT_GT(white, 5);
  // No text outside its centred box.
  for (int y = 1; y < 15; ++y)
    for (int x = 1; x < 100; ++x) ASSERT_NE(img.pixel(x, y), qRgb(255, 255, 255));
}

TEST_F(GradProgressTest, PositionWriterRules) {
  TGradProgress bar;
  bar.resize(200, 16);
  struct Step {
    int set, expect;
  } steps[] = {{40, 40}, {-1, 40}, {40, 40}, {150, 100}, {0, 0}, {100, 100}};
  for (const Step& s : steps) {
    bar.SetPosition(s.set);
    EXPECT_EQ(bar.Position(), s.expect) << "set " << s.set;
  }
  EXPECT_EQ(bar.BarLength(), 200);
  EXPECT_EQ(bar.PercentText(), "100%");
  // Lowering the maximum to 30 pulls the position down to 30. Raising it to 60 keeps 30, which
  // gives 200 × 30 / 60 = 100 columns.
  bar.SetMaxValue(30);
  EXPECT_EQ(bar.Position(), 30);
  bar.SetMaxValue(60);
  EXPECT_EQ(bar.Position(), 30);
  EXPECT_EQ(bar.BarLength(), 100);

  bar.SetPosition(0);
  bar.SetStep(7);
  bar.Stepit();
  bar.Stepit();
  EXPECT_EQ(bar.Position(), 14);
  // 14 − 20 = −6 is below zero, so this step is ignored.
  bar.SetStep(-20);
  bar.Stepit();  // would go below zero: ignored
  EXPECT_EQ(bar.Position(), 14);
}

// Nothing done, or no range at all: no bar, no colour step of -1, and "0%".
TEST_F(GradProgressTest, EmptyBarPaintsOnlyTheBackground) {
  struct Case {
    int max, pos;
  } cases[] = {{100, 0}, {0, 0}, {0, 5}, {-3, 2}};
  for (const Case& c : cases) {
    TGradProgress bar;
    bar.resize(120, 16);
    bar.SetMaxValue(c.max);
    bar.SetPosition(c.pos);
    EXPECT_EQ(bar.BarLength(), 0) << c.max << "/" << c.pos;
    EXPECT_EQ(bar.PercentText(), "0%");
    bar.SetShowPercent(false);
    const QImage img = Render(bar);
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 119; ++x) ASSERT_EQ(img.pixel(x, y), Rgb(clBtnFace)) << x << "," << y;
  }
}

TEST_F(GradProgressTest, ZeroSizesPaintNothing) {
  // Sizes of 1 or 2 pixels leave room only for the one-pixel bevel. An extent of zero still yields
  // "0%". Empty sizes have nothing to inspect: that branch only runs repaint and render, and
  // passes when they return.
  for (QSize size : {QSize(0, 16), QSize(150, 0), QSize(0, 0), QSize(1, 1), QSize(2, 2)}) {
    for (TStyle style : {TStyle::gsHorizontal, TStyle::gsVertical}) {
      TGradProgress bar;
      bar.resize(size);
      bar.SetStyle(style);
      bar.SetPosition(50);
      const int extent = style == TStyle::gsHorizontal ? size.width() : size.height();
      if (extent == 0) EXPECT_EQ(bar.PercentText(), "0%");
      if (!size.isEmpty()) {
        const QImage img = Render(bar);
        // Only the bevel fits: the inside is empty.
        for (int y = 0; y < img.height(); ++y)
          for (int x = 0; x < img.width(); ++x)
            EXPECT_TRUE(img.pixel(x, y) == Rgb(clBtnShadow) ||
                        img.pixel(x, y) == Rgb(clBtnHighlight));
      } else {
        bar.repaint();
        QImage img(4, 4, QImage::Format_RGB32);
        QPainter p(&img);
        bar.render(&p);
      }
    }
  }
}

TEST_F(GradProgressTest, SystemColoursAreResolvedBeforeChannels) {
  TGradProgress bar;
  bar.resize(101, 16);
  bar.SetShowPercent(false);
  // At x = 1, MulDiv(255, 1, 101) = 3, so red is 0x33 + 3 × 0xBD / 255 ≈ 0x35.
  bar.SetStartColor(clHighlight);  // 0xFF9933 in the system table
  bar.SetEndColor(clBtnFace);
  bar.SetPosition(100);
  const QImage img = Render(bar);
  // Step i of 101 moves (0x33, 0x99, 0xFF) MulDiv(255, i, 101) / 255 of the way to 0xF0 grey.
  EXPECT_EQ(img.pixel(1, 8), qRgb(0x35, 0x9A, 0xFF));
  EXPECT_EQ(img.pixel(98, 8), qRgb(0xEA, 0xED, 0xF0));
  EXPECT_EQ(img.pixel(99, 8), qRgb(0xEC, 0xEE, 0xF0));
  // Column 100 is the right bevel, one past the last gradient column.
  EXPECT_EQ(img.pixel(100, 8), Rgb(clBtnHighlight));
}

TEST_F(GradProgressTest, VerticalBarGrowsFromTheBottom) {
  TGradProgress bar;
  bar.resize(20, 100);
  bar.SetStyle(TStyle::gsVertical);
  bar.SetShowPercent(false);
  bar.SetMaxValue(4);
  bar.SetPosition(1);
  // 100 × 1 / 4 = 25 rows. With the bevel at rows 0 and 99, the bar fills rows 75 to 98, and row y
  // is step 100 − y.
  EXPECT_EQ(bar.BarLength(), 25);
  EXPECT_EQ(bar.PercentText(), "25%");
  const QImage img = Render(bar);
  EXPECT_EQ(img.pixel(10, 74), Rgb(clBtnFace));
  EXPECT_EQ(img.pixel(10, 75), qRgb(255, 0, 0));   // step 25 of 25: the end colour
  EXPECT_EQ(img.pixel(10, 98), qRgb(20, 0, 235));  // step 2: f = MulDiv(255, 2, 25) = 20
  EXPECT_EQ(img.pixel(10, 99), Rgb(clBtnHighlight));
}

TEST_F(GradProgressTest, BevelWidthMustLeaveRoom) {
  TGradProgress bar;  // 150 x 16
  struct Case {
    int set, expect;
  } cases[] = {{10, 1}, {7, 1}, {6, 6}, {0, 6}, {11, 6}, {2, 2}};
  for (const Case& c : cases) {
    bar.SetBevelWidth(c.set);
    EXPECT_EQ(bar.BevelWidth(), c.expect) << "set " << c.set;
  }
  // With the bevel width of 2 from the last case, the raised bevel puts highlight in rows 0 and 1
  // and shadow in row 14, and row 2 lies inside.
  bar.SetBevelStyle(TBevelStyleExt::bsRaised);
  bar.SetPosition(100);
  bar.SetShowPercent(false);
  const QImage img = Render(bar);
  EXPECT_EQ(img.pixel(40, 0), Rgb(clBtnHighlight));
  EXPECT_EQ(img.pixel(40, 1), Rgb(clBtnHighlight));
  EXPECT_EQ(img.pixel(40, 14), Rgb(clBtnShadow));
  EXPECT_NE(img.pixel(40, 2), Rgb(clBtnHighlight));
}

class GradientPanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
};

TEST_F(GradientPanelTest, EdgesTakeTheEndAndStartColours) {
  struct Case {
    TGradientPosition pos;
    QPoint first, last;  // pixels at the two ends of the run
    QRgb atFirst, atLast;
  } cases[] = {
      {TGradientPosition::gpLeftToRight, {0, 5}, {509, 5}, qRgb(0, 0, 0), qRgb(254, 254, 254)},
      {TGradientPosition::gpRightToLeft, {0, 5}, {509, 5}, qRgb(255, 255, 255), qRgb(1, 1, 1)},
      {TGradientPosition::gpTopToBottom, {5, 0}, {5, 19}, qRgb(0, 0, 0), qRgb(242, 242, 242)},
      {TGradientPosition::gpBottomToTop, {5, 0}, {5, 19}, qRgb(255, 255, 255), qRgb(13, 13, 13)},
  };
  for (const Case& c : cases) {
    TGradientPanel panel;
    panel.resize(510, 20);
    panel.SetHasBorder(false);
    panel.SetGradientStartColor(clWhite);
    panel.SetGradientEndColor(clBlack);
    panel.SetGradientPosition(c.pos);
    const QImage img = Render(panel);
    EXPECT_EQ(img.pixel(c.first), c.atFirst) << int(c.pos);
    EXPECT_EQ(img.pixel(c.last), c.atLast) << int(c.pos);
  }
}

TEST_F(GradientPanelTest, ChannelsRoundHalvesToEven) {
  TGradientPanel panel;
  panel.resize(510, 4);
  panel.SetHasBorder(false);
  panel.SetGradientPosition(TGradientPosition::gpLeftToRight);
  panel.SetGradientStartColor(RGB(255, 0, 0));
  panel.SetGradientEndColor(RGB(0, 0, 3));
  // The left edge has the end colour, so red rises from 0 and blue falls from 3 as x grows.
  const QImage img = Render(panel);
  // x / 510 of 255: 253 gives 126.5; of 3 toward 0: 255 gives 1.5.
  EXPECT_EQ(qRed(img.pixel(253, 1)), 126);
  EXPECT_EQ(qBlue(img.pixel(255, 1)), 2);
  EXPECT_EQ(qRed(img.pixel(1, 1)), 0);  // 0.5
  EXPECT_EQ(qRed(img.pixel(3, 1)), 2);  // 1.5
}

TEST_F(GradientPanelTest, BorderAndSystemColours) {
  TGradientPanel panel;
  panel.resize(40, 30);
  panel.SetBorderColor(clOlive);
  panel.SetGradientStartColor(clBtnFace);
  panel.SetGradientEndColor(clBtnFace);
  const QImage img = Render(panel);
  // A one-pixel border in BorderColor runs round all four sides, including the corners. Pixels
  // (20, 3) and (1, 1) are inside it.
  for (QPoint pt :
       {QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29), QPoint(20, 0), QPoint(39, 15)})
    EXPECT_EQ(img.pixel(pt), Rgb(clOlive)) << pt.x() << "," << pt.y();
  EXPECT_EQ(img.pixel(20, 3), Rgb(clBtnFace));
  EXPECT_EQ(img.pixel(1, 1), Rgb(clBtnFace));
}

TEST_F(GradientPanelTest, ZeroSizesPaintNothing) {
  for (QSize size : {QSize(0, 20), QSize(20, 0), QSize(1, 1)}) {
    for (int pos = 0; pos < 4; ++pos) {
      TGradientPanel panel;
      panel.SetCaption("Art Effects");
      panel.resize(size);
      panel.SetGradientPosition(static_cast<TGradientPosition>(pos));
      if (!size.isEmpty()) {
        // At 1 × 1 the single pixel is the border, black by default.
        EXPECT_EQ(Render(panel).pixel(0, 0), Rgb(clBlack));  // the border
      } else {
        QImage img(4, 4, QImage::Format_RGB32);
        QPainter p(&img);
        panel.render(&p);
      }
    }
  }
}

TEST_F(GradientPanelTest, CaptionFollowsAlignment) {
  // Where the caption's dark pixels lie, per alignment.
  auto inkSpan = [](const QImage& img) {
    // Columns of caption ink, taken as grey below 100 and skipping the outer ring of pixels. lo >
    // hi means no ink was found.
    int lo = img.width(), hi = -1;
    for (int y = 1; y < img.height() - 1; ++y)
      for (int x = 1; x < img.width() - 1; ++x)
        if (qGray(img.pixel(x, y)) < 100) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
    return std::pair(lo, hi);
  };
  struct Case {
    TAlignment align;
    bool nearLeft, nearRight;
  } cases[] = {
      {taLeftJustify, true, false}, {taCenter, false, false}, {taRightJustify, false, true}};
  for (const Case& c : cases) {
    TGradientPanel panel;
    panel.resize(300, 30);
    panel.SetHasBorder(false);
    panel.SetCaption("Color Effects");
    panel.SetAlignment(c.align);
    const auto [lo, hi] = inkSpan(Render(panel));
    ASSERT_LE(lo, hi);
    // Ink within 10 columns of an edge counts as near that edge of the 300-wide panel.
    EXPECT_EQ(lo < 10, c.nearLeft) << lo;
    EXPECT_EQ(hi > 289, c.nearRight) << hi;
    if (c.align == taCenter) EXPECT_NEAR((lo + hi) / 2, 150, 6);
  }
}

TEST_F(GradientPanelTest, PlainPanelWithoutGradient) {
  TGradientPanel panel;
  panel.resize(60, 30);
  // With the gradient turned off and no border, the panel paints a raised bevel: highlight at the
  // top left, shadow at the bottom right and face colour inside.
  panel.SetGradient(false);
  panel.SetHasBorder(false);
  const QImage img = Render(panel);
  EXPECT_EQ(img.pixel(0, 0), Rgb(clBtnHighlight));
  EXPECT_EQ(img.pixel(59, 29), Rgb(clBtnShadow));
  EXPECT_EQ(img.pixel(30, 15), Rgb(clBtnFace));
}

TEST_F(GradientPanelTest, EnterLeaveAndClick) {
  TGradientPanel panel;
  panel.resize(60, 30);
  std::vector<std::string> log;
  QObject::connect(&panel, &TGradientPanel::OnMouseEnter, [&](TGradientPanel* s) {
    EXPECT_EQ(s, &panel);
    log.push_back("enter");
  });
  QObject::connect(&panel, &TGradientPanel::OnMouseLeave,
                   [&](TGradientPanel*) { log.push_back("leave"); });
  QObject::connect(&panel, &TGradientPanel::OnClick,
                   [&](TGradientPanel*) { log.push_back("click"); });
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&panel, &enter);
  EXPECT_TRUE(panel.MouseInside());
  auto mouse = [&](QEvent::Type t, int x, Qt::MouseButtons held) {
    QMouseEvent e(t, QPointF(x, 5), QPointF(x, 5), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&panel, &e);
  };
  // Press and release both at x = 5 make a click. The second release, at x = 80, lies outside the
  // 60-wide panel, so it adds nothing to the log.
  mouse(QEvent::MouseButtonPress, 5, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, 5, {});
  mouse(QEvent::MouseButtonPress, 5, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, 80, {});  // released outside: no click
  // Leave clears MouseInside and fires OnMouseLeave, which completes the expected order of enter,
  // click and leave.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&panel, &leave);
  EXPECT_FALSE(panel.MouseInside());
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "click", "leave"}));
}

}  // namespace
