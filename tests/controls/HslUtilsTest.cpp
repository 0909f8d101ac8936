/*
 * Checks the HSL conversions: doubles from 0 to 1, integer steps from 0 to 240 with round trips,
 * system colours resolved first, the hue curve and its wrap, and clamping of out-of-range
 * lightness.
 */
#include <gtest/gtest.h>

#include "controls/HSLUtils.h"

using namespace HSLUtils;

TEST(HslUtils, GreyAndPureRed) {
  EXPECT_EQ(HSLtoRGB(0, 0, 0.5), RGB(128, 128, 128));  // 127.5 rounds to the even 128
  double h, s, l;
  RGBtoHSL(clRed, h, s, l);
  EXPECT_DOUBLE_EQ(h, 0);
  EXPECT_DOUBLE_EQ(s, 1);
  EXPECT_DOUBLE_EQ(l, 0.5);
}

// The 0-to-240 scale gives hue 159 for blue and 199 for fuchsia, and converting back lands within
// three levels per channel.
TEST(HslUtils, RangeConversionTable) {
  struct Case {
    TColor color;
    int h, s, l;
  };
  const Case cases[] = {
      {clRed, 0, 240, 120},    {clLime, 80, 240, 120},
      {clBlue, 159, 240, 120}, {clYellow, 40, 240, 120},
      {clAqua, 120, 240, 120}, {clFuchsia, 199, 240, 120},
      {clWhite, 0, 0, 240},    {clBlack, 0, 0, 0},
      {clGray, 0, 0, 120},     {RGB(255, 128, 0), 20, 240, 120},
  };
  for (const Case& c : cases) {
    int h, s, l;
    RGBtoHSLRange(c.color, h, s, l);
    EXPECT_EQ(h, c.h) << std::hex << c.color;
    EXPECT_EQ(s, c.s) << std::hex << c.color;
    EXPECT_EQ(l, c.l) << std::hex << c.color;
    // The 240 steps lose a little, never more than a few levels per channel.
    const TColor back = HSLRangeToRGB(h, s, l);
    EXPECT_NEAR(GetRValue(back), GetRValue(c.color), 3) << std::hex << c.color;
    EXPECT_NEAR(GetGValue(back), GetGValue(c.color), 3) << std::hex << c.color;
    EXPECT_NEAR(GetBValue(back), GetBValue(c.color), 3) << std::hex << c.color;
  }
}

// clBtnFace is not a plain RGB value, so it must give the same result as its resolved colour.
TEST(HslUtils, SystemColoursAreResolvedBeforeChannelsAreTaken) {
  int h1, s1, l1, h2, s2, l2;
  RGBtoHSLRange(clBtnFace, h1, s1, l1);
  RGBtoHSLRange(ColorToRGB(clBtnFace), h2, s2, l2);
  EXPECT_EQ(h1, h2);
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(l1, l2);
}

// A hue one turn below or above the range gives the same value as the hue inside it.
TEST(HslUtils, HueWrapsOnceIntoOneTurn) {
  for (double h : {0.1, 0.3, 0.6, 0.9}) {
    EXPECT_EQ(HueToRGB(0.2, 0.8, h - 1), HueToRGB(0.2, 0.8, h)) << h;
    EXPECT_EQ(HueToRGB(0.2, 0.8, h + 1), HueToRGB(0.2, 0.8, h)) << h;
  }
  // The four pieces of the hue curve.
  EXPECT_EQ(HueToRGB(0, 1, 0.0), 0);
  EXPECT_EQ(HueToRGB(0, 1, 0.1), 153);  // 0.6 * 255
  EXPECT_EQ(HueToRGB(0, 1, 0.4), 255);
  EXPECT_EQ(HueToRGB(0, 1, 0.6), 102);  // (2/3 - 0.6) * 6 = 0.4
  EXPECT_EQ(HueToRGB(0, 1, 0.8), 0);
}

TEST(HslUtils, LightnessBeyondTheScaleSaturatesInsteadOfWrapping) {
  // A lightness a little over the top must not spill into the neighbouring channel byte.
  EXPECT_EQ(HSLRangeToRGB(0, 0, 250), clWhite);
  EXPECT_EQ(HSLRangeToRGB(0, 240, 250), clWhite);
  // A negative lightness clamps to black instead of wrapping around.
  EXPECT_EQ(HSLRangeToRGB(0, 0, -5), clBlack);
}
