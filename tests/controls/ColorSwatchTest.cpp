// The colour swatch: what it paints plain and chosen, which mouse gestures choose it, and the
// row selection the settings windows use.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>

#include "controls/ColorSwatch.h"
#include "tests/QtTestSupport.h"

namespace {

// TColor keeps red in its low byte and blue in its third, so the bytes are swapped into QRgb
// order: 0x4080FF becomes red FF, green 80, blue 40. The mask drops alpha, as PixelAt does, so the
// two compare equal.
QRgb Rgb(TColor c) {
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF;
}

// Grabs a fresh rendering on every call, so each case sees the state set just before it.
QRgb PixelAt(TColorSwatch& s, int x, int y) {
  return s.grab().toImage().pixel(x, y) & 0xFFFFFF;
}

// A press holds the button it sends, while a release holds none, as after a real release.
void Send(TColorSwatch& s, QEvent::Type type, Qt::MouseButton button, QPointF at) {
  QMouseEvent e(type, at, s.mapToGlobal(at), button,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(&s, &e);
}

TEST(ColorSwatchTest, PaintsItsColourInsideAFrameThatMarksTheChosenOne) {
  EnsureApplication();
  TColorSwatch s(nullptr, 0x4080FF);
  ASSERT_EQ(s.size(), QSize(20, 20));
  struct Case {
    bool selected;
    int x, y;
    TColor expected;
  } cases[] = {
      {false, 10, 10, 0x4080FF}, {false, 0, 0, 0x8396A0},  {false, 19, 19, 0x8396A0},
      {false, 1, 1, 0x4080FF},   {true, 10, 10, 0x4080FF}, {true, 0, 0, 0x202020},
      {true, 1, 18, 0x202020},   {true, 2, 2, 0xFFFFFF},   {true, 3, 3, 0x4080FF},
  };
  // Unselected, pixels 0,0 and 19,19 show a ring and the fill starts at 1,1. Selected, 0,0 and
  // 1,18 show an outer ring, 2,2 an inner one, and the fill starts at 3,3. The centre keeps the
  // colour either way.
  for (const Case& c : cases) {
    s.SetSelected(c.selected);
    EXPECT_EQ(PixelAt(s, c.x, c.y), Rgb(c.expected)) << c.selected << " at " << c.x << "," << c.y;
  }
  // Clearing the selection first keeps the centre check independent of the last case.
  s.SetSelected(false);
  s.SetColor(clBlack);
  EXPECT_EQ(PixelAt(s, 10, 10), Rgb(clBlack));
}

TEST(ColorSwatchTest, OnlyAPressAndReleaseOnAClickableSwatchChoosesIt) {
  EnsureApplication();
  TColorSwatch s;
  int clicks = 0;
  QObject::connect(&s, &TColorSwatch::Clicked, [&](TColorSwatch* sender) {
    EXPECT_EQ(sender, &s);
    ++clicks;
  });
  struct Case {
    const char* what;
    bool clickable;
    Qt::MouseButton button;
    bool press;
    QPointF releaseAt;
    int expected;
  } cases[] = {
      {"click", true, Qt::LeftButton, true, {5, 5}, 1},
      {"released outside", true, Qt::LeftButton, true, {30, 5}, 0},
      {"release without press", true, Qt::LeftButton, false, {5, 5}, 0},
      {"right button", true, Qt::RightButton, true, {5, 5}, 0},
      {"not clickable", false, Qt::LeftButton, true, {5, 5}, 0},
  };
  for (const Case& c : cases) {
    // The counter and clickability are reset per case, so every case stands alone on the same
    // swatch.
    clicks = 0;
    s.SetClickable(c.clickable);
    if (c.press) Send(s, QEvent::MouseButtonPress, c.button, {5, 5});
    Send(s, QEvent::MouseButtonRelease, c.button, c.releaseAt);
    EXPECT_EQ(clicks, c.expected) << c.what;
  }
}

TEST(ColorSwatchTest, SelectInRowLeavesOneChosen) {
  EnsureApplication();
  TColorSwatch a, b, c;
  const std::vector<TColorSwatch*> row{&a, &b, &c};
  // Selecting one swatch clears the others in the row; passing null then clears them all.
  TColorSwatch::SelectInRow(row, &b);
  EXPECT_FALSE(a.Selected());
  EXPECT_TRUE(b.Selected());
  EXPECT_FALSE(c.Selected());
  TColorSwatch::SelectInRow(row, &c);
  EXPECT_FALSE(b.Selected());
  EXPECT_TRUE(c.Selected());
  TColorSwatch::SelectInRow(row, nullptr);
  EXPECT_FALSE(c.Selected());
}

}  // namespace
