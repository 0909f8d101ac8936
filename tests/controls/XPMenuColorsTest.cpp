// The colour arithmetic of the flat look: exact values, the ends of each range, and system
// colours resolved before their channels are taken.
#include <gtest/gtest.h>

#include <QImage>

#include "controls/XPMenu.h"

namespace {

// One row of the lighten table; the percentage may lie outside 0..100 so that its limits are
// tested too.
struct LightenCase {
  TColor color;
  int percent;
  TColor expected;
};

// Each channel c becomes c + (255 - c) * percent / 100, with the percentage capped at 100 and a
// negative one leaving the colour unchanged.
TEST(XPMenuColorsTest, LightenMovesEachChannelTowardsWhiteRoundingHalvesToEven) {
  const LightenCase cases[] = {
      {RGB(10, 20, 30), 0, RGB(10, 20, 30)},
      {RGB(10, 20, 30), 100, clWhite},
      {RGB(10, 20, 30), 250, clWhite},  // capped at 100
      {RGB(10, 20, 30), -5, RGB(10, 20, 30)},
      // 255 * 50 / 100 = 127.5 -> 128; 6 * 75 / 100 = 4.5 -> 4; 10 * 75 / 100 = 7.5 -> 8.
      {RGB(0, 249, 245), 75, RGB(191, 253, 253)},
      {RGB(0, 0, 0), 50, RGB(128, 128, 128)},
      // System colours: button face 0xF0F0F0, highlight 0xFF9933.
      {clBtnFace, 0, RGB(240, 240, 240)},
      {clBtnFace, 86, RGB(253, 253, 253)},
      {clHighlight, 68, RGB(190, 222, 255)},
  };
  // std::dec switches back after the hex colour so the percentage prints in decimal.
  for (const LightenCase& c : cases)
    EXPECT_EQ(LightenColor(c.color, c.percent), c.expected)
        << std::hex << c.color << " by " << std::dec << c.percent;
}

TEST(XPMenuColorsTest, DarkenTakesTwoLessFromGreenAndStaysInRange) {
  // White darkened by 255 leaves green at 2, the two that green is spared.
  EXPECT_EQ(DarkenColor(clWhite, 255), RGB(0, 2, 0));
  EXPECT_EQ(DarkenColor(clWhite, 300), RGB(0, 0, 0));
  EXPECT_EQ(DarkenColor(RGB(100, 100, 100), 30), RGB(70, 72, 70));
  EXPECT_EQ(DarkenColor(RGB(255, 254, 255), 1), RGB(254, 255, 254));  // green clamped at 255
  // A negative amount raises every channel instead, each capped at 255.
  EXPECT_EQ(DarkenColor(RGB(10, 10, 10), -300), RGB(255, 255, 255));
  EXPECT_EQ(DarkenColor(clBtnFace, 90), RGB(150, 152, 150));
}

TEST(XPMenuColorsTest, GrayIsTheMeanPlusLevelNeverAbove240) {
  // (30 + 60 + 90) / 3 = 60, plus the level 10, gives 70 on each channel.
  EXPECT_EQ(GrayColor(RGB(30, 60, 90), 10), RGB(70, 70, 70));
  EXPECT_EQ(GrayColor(clWhite, 0), RGB(240, 240, 240));
  EXPECT_EQ(GrayColor(RGB(200, 200, 200), 100), RGB(240, 240, 240));
  // The level may be negative; the result is floored at 0.
  EXPECT_EQ(GrayColor(clBlack, -20), RGB(0, 0, 0));
  EXPECT_EQ(GrayColor(clBtnShadow, 0), RGB(160, 160, 160));
}

TEST(XPMenuColorsTest, MergeAveragesChannels) {
  // (0 + 255) / 2 = 127.5 comes out as 127: the mean is cut down, not rounded to even.
  EXPECT_EQ(MergeColors({RGB(0, 100, 255), RGB(255, 100, 0)}), RGB(127, 100, 127));
  EXPECT_EQ(MergeColors({clBtnFace}), RGB(240, 240, 240));
  // An empty list yields black.
  EXPECT_EQ(MergeColors({}), clBlack);
}

TEST(XPMenuColorsTest, GrayAndDimBitmapsMapEveryPixelAndKeepAlpha) {
  QImage img(3, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgba(30, 60, 90, 255));
  img.setPixel(1, 0, qRgba(30, 60, 90, 255));
  // A fully transparent pixel, checked only for keeping its alpha of 0.
  img.setPixel(2, 0, qRgba(0, 0, 0, 0));
  QImage gray = img;
  GrayBitmap(gray, 10);
  EXPECT_EQ(gray.pixel(0, 0), qRgba(70, 70, 70, 255));
  EXPECT_EQ(gray.pixel(1, 0), qRgba(70, 70, 70, 255));
  EXPECT_EQ(qAlpha(gray.pixel(2, 0)), 0);
  QImage dim = img;
  DimBitmap(dim, 300);  // capped at 100
  // At the cap the opaque pixel turns white and keeps its alpha of 255.
  EXPECT_EQ(dim.pixel(0, 0), qRgba(255, 255, 255, 255));
}

}  // namespace
