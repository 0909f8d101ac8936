/*
 * Checks the HSL conversions and the whole-bitmap colour operations built on them against rules
 * written out per pixel. Pixels and At build and read one-row bitmaps from BGRTriple values, and
 * ReferenceHSLToRGB restates the conversion in a chosen floating type. AllColours lays out every
 * 24-bit colour once, and Packed folds a pixel back into the 0xRRGGBB integer that RGBToHSL takes.
 * Each whole-bitmap result is compared with RGBToHSL followed by HSLToRGB on the same pixel, over
 * every colour where runtime allows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "imaging/UnitPhotoFunction.h"

namespace UnitPhotoFunction {
// Declared inside the library's namespace so argument-dependent lookup finds it when gtest prints
// a BGRTriple in a failure message.
std::ostream& operator<<(std::ostream& os, const BGRTriple& p) {
  return os << "(r " << int(p.Red) << ", g " << int(p.Green) << ", b " << int(p.Blue) << ")";
}
}  // namespace UnitPhotoFunction

namespace {

namespace upf = UnitPhotoFunction;
using upf::BGRTriple;

// Copies the triples byte for byte, three per pixel and in the order BGRTriple holds them, so blue
// lands in the first byte.
TBitmap Pixels(std::initializer_list<BGRTriple> pixels) {
  TBitmap bmp(static_cast<int>(pixels.size()), 1);
  std::memcpy(bmp.ScanLine(0), pixels.begin(), 3 * pixels.size());
  return bmp;
}

// y defaults to 0 because most bitmaps here are a single row built by Pixels.
BGRTriple At(const TBitmap& bmp, int x, int y = 0) {
  BGRTriple p;
  std::memcpy(&p, bmp.ScanLine(y) + 3 * x, 3);
  return p;
}

// The conversion written out directly, in the floating type F.
template <class F>
BGRTriple ReferenceHSLToRGB(int H, int S, int L) {
  // Any input outside its range yields black, which the "hue 360" and "saturation 101" examples
  // expect.
  if (H < 0 || H > 359 || S < 0 || S > 100 || L < 0 || L > 100) return {0, 0, 0};
  // 4.25 is 255 / 60, so each 60-degree sextant ramps one channel across 0..255; H = 30 gives g =
  // nearbyint(127.5) = 128 under the default round-to-even mode.
  const F slope = F(4.25);
  F r, g, b;
  if (H <= 60)
    r = 255, g = std::nearbyint(H * slope), b = 0;
  else if (H <= 120)
    r = std::nearbyint(255 - (H - 60) * slope), g = 255, b = 0;
  else if (H <= 180)
    r = 0, g = 255, b = std::nearbyint((H - 120) * slope);
  else if (H <= 240)
    r = 0, g = std::nearbyint(255 - (H - 180) * slope), b = 255;
  else if (H <= 300)
    r = std::nearbyint((H - 240) * slope), g = 0, b = 255;
  else
    r = 255, g = 0, b = std::nearbyint(255 - (H - 300) * slope);
  // s is 0 at full saturation and 1 at none, and channel pulls c towards 128 by that share; with S
  // = 0, k = c - (c - 128) = 128, the grey of the "no saturation" example.
  const F s = std::abs(S - 100) / F(100);
  // l runs from -1 to 1: negative values scale k towards 0 as k(1 + l), positive ones move it
  // towards 255, so L = 0 gives black and L = 100 white.
  const F l = (L - 50) / F(50);
  auto channel = [&](F c) {
    const F k = std::nearbyint(c - (c - 128) * s);
    if (l == 0) return static_cast<uint8_t>(k);
    if (l < 0) return static_cast<uint8_t>(std::nearbyint(k * l + k));
    return static_cast<uint8_t>(std::nearbyint((255 - k) * l + k));
  };
  return {channel(b), channel(g), channel(r)};
}

// Starts from a non-black triple so the out-of-range examples show that HSLToRGB writes black
// rather than leaving the pixel untouched.
BGRTriple ToRGB(int H, int S, int L) {
  BGRTriple p{1, 2, 3};
  upf::HSLToRGB(p, H, S, L);
  return p;
}

TEST(HslTest, HSLToRGBExamples) {
  struct Case {
    std::string name;
    int h, s, l;
    BGRTriple expected;
  } cases[] = {
      {"pure red", 0, 100, 50, {0, 0, 255}},
      {"pure blue", 240, 100, 50, {255, 0, 0}},
      {"hue 360 is out of range", 360, 100, 50, {0, 0, 0}},
      {"hue -1", -1, 100, 50, {0, 0, 0}},
      {"saturation 101", 10, 101, 50, {0, 0, 0}},
      {"lightness -1", 10, 50, -1, {0, 0, 0}},
      {"no saturation", 200, 0, 50, {128, 128, 128}},
      {"white", 77, 33, 100, {255, 255, 255}},
      {"black", 300, 100, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToRGB(c.h, c.s, c.l), c.expected) << c.name;
}

// Sweeps each of H, S and L one step past both ends of its range; only the first nine mismatches
// are reported so a broken conversion does not flood the log.
TEST(HslTest, HSLToRGBFollowsExtendedPrecisionOnEveryInput) {
  int mismatches = 0, doubleDiffers = 0;
  for (int h = -1; h <= 360; ++h)
    for (int s = -1; s <= 101; ++s)
      for (int l = -1; l <= 101; ++l) {
        const BGRTriple e = ReferenceHSLToRGB<long double>(h, s, l);
        if (ToRGB(h, s, l) != e && ++mismatches < 10)
          ADD_FAILURE() << h << " " << s << " " << l << ": " << ToRGB(h, s, l) << " not " << e;
        // Counting where the double version departs from the long double one shows the sweep is
        // sharp enough to tell the precisions apart.
        if (ReferenceHSLToRGB<double>(h, s, l) != e) ++doubleDiffers;
      }
  EXPECT_EQ(mismatches, 0);
  // The test can tell the two precisions apart.
  EXPECT_GT(doubleDiffers, 0);
}

TEST(HslTest, RGBToHSLExamples) {
  struct Case {
    std::string name;
    int color, h, s, l;
  } cases[] = {
      {"white", 0xFFFFFF, 0, 0, 100},
      {"black", 0x000000, 0, 0, 0},
      {"pure blue", 0x0000FF, 240, 100, 50},
      {"pure green", 0x00FF00, 120, 100, 50},
      {"gray", 0x808080, 0, 0, 50},
      // Hue 359.76 rounds to a full turn, which is hue 0.
      {"just below a full turn", 0xFF0001, 0, 100, 50},
  };
  for (const Case& c : cases) {
    int h = -1, s = -1, l = -1;
    upf::RGBToHSL(h, s, l, c.color);
    EXPECT_EQ(h, c.h) << c.name;
    EXPECT_EQ(s, c.s) << c.name;
    EXPECT_EQ(l, c.l) << c.name;
  }
}

// Every 24-bit colour once, pixel (x, y) of 4096 x 4096 holds colour y * 4096 + x (or the
// colour 0xFFFFFF minus that, with reversed).
TBitmap AllColours(bool reversed = false) {
  // 4096 x 4096 is 2^24 pixels, one per colour; the low byte goes to blue, so Packed of pixel (x,
  // y) gives back y * 4096 + x.
  TBitmap bmp(4096, 4096);
  for (int y = 0; y < 4096; ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < 4096; ++x) {
      const int c = reversed ? 0xFFFFFF - (y * 4096 + x) : y * 4096 + x;
      p[3 * x] = c & 255;
      p[3 * x + 1] = (c >> 8) & 255;
      p[3 * x + 2] = c >> 16;
    }
  }
  return bmp;
}

int Packed(const uint8_t* p) {
  return (p[2] << 16) | (p[1] << 8) | p[0];
}

// The whole-bitmap conversions take their own fast path; on every colour it gives what the
// two public conversions give pixel by pixel.
TEST(HslTest, HueShiftMatchesThePixelConversionsOnEveryColour) {
  const TBitmap src = AllColours();
  for (int degrees : {397, -30}) {
    TBitmap dst(4096, 4096);
    upf::HueShift(dst, src, degrees);
    int mismatches = 0;
    for (int y = 0; y < 4096; ++y)
      for (int x = 0; x < 4096; ++x) {
        int h, s, l;
        upf::RGBToHSL(h, s, l, Packed(src.ScanLine(y) + 3 * x));
        // Adding 360 before the second modulo folds negative sums: h = 10 with -30 gives -20 % 360
        // = -20, then 340.
        const BGRTriple e = ToRGB(((h + degrees) % 360 + 360) % 360, s, l);
        if (At(dst, x, y) != e && ++mismatches < 10)
          ADD_FAILURE() << degrees << " colour " << std::hex << Packed(src.ScanLine(y) + 3 * x);
      }
    EXPECT_EQ(mismatches, 0) << degrees;
  }
}

TEST(HslTest, ColorBlendMatchesThePixelConversionsOnEveryColour) {
  TBitmap dst = AllColours();
  const TBitmap before = dst;
  const TBitmap src = AllColours(true);
  upf::ColorBlend(dst, src);
  int mismatches = 0;
  for (int y = 0; y < 4096; ++y)
    for (int x = 0; x < 4096; ++x) {
      int h, s, l, hs, ss, ls;
      upf::RGBToHSL(h, s, l, Packed(before.ScanLine(y) + 3 * x));
      upf::RGBToHSL(hs, ss, ls, Packed(src.ScanLine(y) + 3 * x));
      // The expected blend keeps hue and saturation from the original destination and takes
      // lightness from the source.
      if (At(dst, x, y) != ToRGB(h, s, ls) && ++mismatches < 10)
        ADD_FAILURE() << "colour " << std::hex << Packed(before.ScanLine(y) + 3 * x);
    }
  EXPECT_EQ(mismatches, 0);
}

TEST(HslTest, HueShiftWrapsAnySum) {
  // The third pixel, red 255 with blue 1, is the colour whose hue rounds to a full turn.
  const TBitmap src = Pixels({{10, 200, 40}, {0, 0, 255}, {1, 0, 255}, {90, 90, 90}});
  auto shifted = [&](int degrees) {
    TBitmap dst(4, 1);
    upf::HueShift(dst, src, degrees);
    return dst;
  };
  EXPECT_TRUE(shifted(-30).SamePixels(shifted(330)));
  // -400 % 360 is -40, and -40 + 360 is 320, so both shifts must agree.
  EXPECT_TRUE(shifted(-400).SamePixels(shifted(320)));
  EXPECT_TRUE(shifted(360).SamePixels(shifted(0)));
  // Pure red turned by 120 degrees is pure green.
  EXPECT_EQ(At(shifted(120), 1), (BGRTriple{0, 255, 0}));
  // The hue that rounds to a full turn is red, not black.
  EXPECT_EQ(At(shifted(0), 2), (BGRTriple{0, 0, 255}));
}

TEST(HslTest, ColorBlendKeepsHueJustBelowAFullTurn) {
  TBitmap dst = Pixels({{1, 0, 255}});
  upf::ColorBlend(dst, Pixels({{1, 0, 255}}));
  EXPECT_EQ(At(dst, 0), (BGRTriple{0, 0, 255}));
}

TEST(HslTest, SaturationTable) {
  struct Case {
    std::string name;
    int amount;
    BGRTriple in, out;
  } cases[] = {
      {"more", 100, {0, 100, 200}, {0, 100, 239}},
      {"none drifts by one at most", 0, {0, 100, 200}, {1, 100, 200}},
      {"gray stays almost gray", 100, {50, 50, 50}, {50, 50, 50}},
      {"less", -150, {0, 100, 200}, {59, 100, 141}},
      {"all the way to gray", -254, {0, 100, 200}, {100, 100, 100}},
  };
  for (const Case& c : cases) {
    TBitmap src = Pixels({c.in, c.in});
    TBitmap dst(2, 1);
    upf::Saturation(dst, src, c.amount);
    EXPECT_EQ(At(dst, 1), c.out) << c.name;
    // Running with the destination also as source checks that the in-place call gives the same
    // pixel.
    upf::Saturation(src, src, c.amount);  // in place
    EXPECT_EQ(At(src, 1), c.out) << c.name << " in place";
  }
}

TEST(HslTest, SaturationClampsAmountAboveMinus255) {
  const TBitmap src = Pixels({{0, 100, 200}, {30, 60, 90}, {255, 0, 7}});
  TBitmap a(3, 1), b(3, 1);
  upf::Saturation(a, src, -1000);
  upf::Saturation(b, src, -254);
  EXPECT_TRUE(a.SamePixels(b));
}

// The table rule written out per pixel, over every colour for the callers' amounts and over a
// sample for amounts whose factor runs past 16 bits.
TEST(HslTest, SaturationMatchesTheTableRule) {
  const TBitmap all = AllColours();
  for (int amount : {100, -150, 0, 40, -40, -254, -1000, 200, 70000, 1 << 24, 2147483000}) {
    // The amount is clamped at -254, so the factor never drops below 1; the wide amounts push it
    // past 16 bits, where the uint16_t table keeps only the low bits.
    const int64_t factor = std::max(amount, -254) + int64_t(255);
    uint16_t alpha[256];
    for (int i = 0; i < 256; ++i) alpha[i] = static_cast<uint16_t>((i * factor) >> 8);
    // Every row only for the amounts callers use; the rest check the first 64 rows to keep the run
    // short.
    const int rows = (amount == 100 || amount == -150) ? 4096 : 64;
    TBitmap dst(4096, 4096);
    upf::Saturation(dst, all, amount);
    int mismatches = 0;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < 4096; ++x) {
        const uint8_t* p = all.ScanLine(y) + 3 * x;
        // Worked for amount 100 and (0, 100, 200): factor 355, m = 100, alpha[100] = 138, t = -38,
        // so 200 maps to 277 - 38 = 239 and 0 clamps to 0, matching the table test.
        const int m = (p[0] + p[1] + p[2]) / 3, t = m - alpha[m];
        const auto put = [&](int c) {
          const int v = alpha[c] + t;
          return static_cast<uint8_t>(v > 0 ? std::min(255, v) : 0);
        };
        const BGRTriple e{put(p[0]), put(p[1]), put(p[2])};
        if (At(dst, x, y) != e && ++mismatches < 10)
          ADD_FAILURE() << amount << " colour " << std::hex << Packed(p);
      }
    EXPECT_EQ(mismatches, 0) << amount;
  }
}

// Photo-like pictures repeat colours, which the whole-bitmap conversions remember within a call;
// a picture of few colours in a noisy order, converted twice, matches the pixel conversions.
TEST(HslTest, HueShiftAndColorBlendOnRepeatedColours) {
  TBitmap src(1000, 40), other(1000, 40);
  uint32_t seed = 99;
  for (int y = 0; y < 40; ++y)
    for (int i = 0; i < 3000; ++i) {
      // A linear congruential step; seed >> 29 leaves eight values spaced 36 apart, plus i % 3 in
      // the lower rows, so colours repeat often in a noisy order.
      seed = seed * 1664525u + 1013904223u;
      src.ScanLine(y)[i] = static_cast<uint8_t>((seed >> 29) * 36 + (y < 20 ? 0 : i % 3));
      other.ScanLine(y)[i] = static_cast<uint8_t>(seed >> 24);
    }
  TBitmap shifted(1000, 40), blended = src;
  upf::HueShift(shifted, src, 100);
  upf::ColorBlend(blended, other);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 1000; ++x) {
      int h, s, l, hs, ss, ls;
      upf::RGBToHSL(h, s, l, Packed(src.ScanLine(y) + 3 * x));
      upf::RGBToHSL(hs, ss, ls, Packed(other.ScanLine(y) + 3 * x));
      // No extra 360 is needed here because h is never negative and the shift is positive.
      ASSERT_EQ(At(shifted, x, y), ToRGB((h + 100) % 360, s, l)) << x << "," << y;
      ASSERT_EQ(At(blended, x, y), ToRGB(h, s, ls)) << x << "," << y;
    }
  // Blending a picture with itself in place reads every pixel before it is written.
  TBitmap self = src, apart = src;
  upf::ColorBlend(self, self);
  upf::ColorBlend(apart, src);
  EXPECT_TRUE(self.SamePixels(apart));
  TBitmap turned = src;
  upf::HueShift(turned, turned, 100);
  EXPECT_TRUE(turned.SamePixels(shifted));
}

// Odd widths leave a tail after the word-wide lookups; every value of every channel is mapped.
TEST(HslTest, ColorBalanceMapsEveryValueOfEveryChannel) {
  // The odd width leaves a tail past any word-wide lookup, and since channel k of pixel j holds
  // 21j + 7k mod 256 with 21 odd, 259 pixels reach every byte value in every channel.
  constexpr int kW = 259;
  TBitmap src(kW, 1);
  for (int i = 0; i < 3 * kW; ++i) src.ScanLine(0)[i] = static_cast<uint8_t>(i * 7);
  for (auto [dr, dg, db] : {std::array{30, 0, -30}, std::array{-300, 256, 17}}) {
    TBitmap dst(kW, 1);
    upf::ColorBalance(src, dst, dr, dg, db);
    // Deltas are listed blue, green, red to match the byte order that i % 3 walks.
    const int delta[3] = {db, dg, dr};
    for (int i = 0; i < 3 * kW; ++i)
      ASSERT_EQ(dst.ScanLine(0)[i], upf::ClampByte(src.ScanLine(0)[i] + delta[i % 3])) << i;
  }
}

TEST(HslTest, ColorBalanceClampsEachChannel) {
  const TBitmap src = Pixels({{20, 100, 240}});
  TBitmap dst(1, 1);
  upf::ColorBalance(src, dst, 30, 0, -30);
  EXPECT_EQ(At(dst, 0), (BGRTriple{0, 100, 255}));
  // Red 240 - 250 clamps to 0, green 100 + 156 to 255 and blue 20 + 300 to 255.
  upf::ColorBalance(src, dst, -250, 156, 300);
  EXPECT_EQ(At(dst, 0), (BGRTriple{255, 255, 0}));
  EXPECT_EQ(At(src, 0), (BGRTriple{20, 100, 240}));
}

TEST(HslTest, ChannelsToGrayAndBack) {
  const TBitmap src = Pixels({{10, 20, 30}, {200, 100, 0}});
  TBitmap b = src, g = src, r = src;
  upf::BlueToGray(b);
  upf::GreenToGray(g);
  upf::RedToGray(r);
  EXPECT_EQ(At(b, 1), (BGRTriple{200, 200, 200}));
  EXPECT_EQ(At(g, 1), (BGRTriple{100, 100, 100}));
  EXPECT_EQ(At(r, 0), (BGRTriple{30, 30, 30}));
  TBitmap dst(7, 7);
  upf::MergeChannels(b, g, r, dst);
  EXPECT_TRUE(dst.SamePixels(src));
  // Dst may also be the green or red source.
  upf::MergeChannels(Pixels({{1, 1, 1}, {2, 2, 2}}), g, r, g);
  EXPECT_EQ(At(g, 1), (BGRTriple{2, 100, 0}));
}

// Operands of another size are read only where they exist.
TEST(HslTest, OperandsOfAnotherSizeUseTheCommonAreaOnly) {
  const TBitmap small = Pixels({{0, 0, 255}});
  TBitmap wide = Pixels({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}});
  TBitmap tall(1, 3);
  upf::HueShift(wide, small, 120);
  EXPECT_EQ(At(wide, 0), (BGRTriple{0, 255, 0}));
  EXPECT_EQ(At(wide, 2), (BGRTriple{7, 7, 7}));
  // Neither shape covers the other, so only the one-pixel common area may be touched.
  upf::HueShift(tall, wide, 0);
  upf::ColorBlend(wide, small);
  EXPECT_EQ(At(wide, 2), (BGRTriple{7, 7, 7}));
  upf::Saturation(wide, small, 50);
  EXPECT_EQ(At(wide, 1), (BGRTriple{7, 7, 7}));
  upf::ColorBalance(small, wide, 1, 1, 1);
  EXPECT_EQ(At(wide, 1), (BGRTriple{7, 7, 7}));
  TBitmap dst;
  // The destination comes out as wide as the first operand, and the check shows its third pixel is
  // the one from wide.
  upf::MergeChannels(wide, small, tall, dst);
  EXPECT_EQ(dst.Width(), 3);
  EXPECT_EQ(At(dst, 2), (BGRTriple{7, 7, 7}));
}

TEST(HslTest, EmptyBitmapsAreLeftAlone) {
  TBitmap empty, other = Pixels({{1, 2, 3}});
  upf::HueShift(empty, other, 10);
  upf::HueShift(other, empty, 10);
  upf::ColorBlend(other, empty);
  upf::Saturation(empty, empty, 10);
  upf::ColorBalance(empty, other, 5, 5, 5);
  upf::GreenToGray(empty);
  upf::RedToGray(empty);
  upf::BlueToGray(empty);
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(At(other, 0), (BGRTriple{1, 2, 3}));
}

}  // namespace
