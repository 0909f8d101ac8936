#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "imaging/tovFX.h"

namespace {

namespace upf = UnitPhotoFunction;

// A bitmap of one row holding the given channel values as gray pixels.
TBitmap GrayRow(const std::vector<int>& values) {
  TBitmap bmp(static_cast<int>(values.size()), 1);
  for (size_t i = 0; i < values.size(); ++i) std::memset(bmp.ScanLine(0) + 3 * i, values[i], 3);
  return bmp;
}

TEST(ClampByteTest, AllNamesClampTheSameWay) {
  struct Case {
    int x, expected;
  } cases[] = {{-100000, 0}, {-1, 0}, {0, 0}, {128, 128}, {255, 255}, {256, 255}, {1 << 30, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(upf::ClampByte(c.x), c.expected) << c.x;
    EXPECT_EQ(upf::ClampByteMin(c.x), c.expected) << c.x;
    EXPECT_EQ(tovFX::ClampByte(c.x), c.expected) << c.x;
    EXPECT_EQ(UnitSpecialEffect::ClampByte(c.x), c.expected) << c.x;
  }
}

// Per-channel rules, with the signs the main window's buttons rely on (its "lighten" button runs
// Darkness(-20), its "darken" button Lightness(-20)) and the contrast pivot.
TEST(TonalTest, PerChannelRules) {
  struct Case {
    std::string name;
    std::function<void(TBitmap&)> op;
    int in, out;
  } cases[] = {
      {"Lightness -20 of 0 clamps", [](TBitmap& b) { upf::Lightness(b, -20); }, 0, 0},
      {"Lightness -20 of 255", [](TBitmap& b) { upf::Lightness(b, -20); }, 255, 255},
      {"Lightness -20 darkens", [](TBitmap& b) { tovFX::Lightness(b, -20); }, 100, 88},
      {"Lightness 20 lightens", [](TBitmap& b) { tovFX::Lightness(b, 20); }, 100, 112},
      {"Darkness -20 lightens", [](TBitmap& b) { upf::Darkness(b, -20); }, 200, 215},
      {"Darkness -20 of 0", [](TBitmap& b) { upf::Darkness(b, -20); }, 0, 0},
      {"Darkness -200 clamps", [](TBitmap& b) { tovFX::Darkness(b, -200); }, 200, 255},
      {"Darkness 20 darkens", [](TBitmap& b) { tovFX::Darkness(b, 20); }, 200, 185},
      {"Contrast 20 keeps 127", [](TBitmap& b) { upf::Contrast(b, 20); }, 127, 127},
      {"Contrast 20 keeps 128", [](TBitmap& b) { upf::Contrast(b, 20); }, 128, 128},
      {"Contrast 20 of 0 clamps", [](TBitmap& b) { upf::Contrast(b, 20); }, 0, 0},
      {"Contrast 20 of 255 clamps", [](TBitmap& b) { upf::Contrast(b, 20); }, 255, 255},
      {"Contrast 20 below pivot", [](TBitmap& b) { tovFX::Contrast(b, 20); }, 10, 1},
      {"Contrast 20 above pivot", [](TBitmap& b) { tovFX::Contrast(b, 20); }, 200, 205},
      {"Contrast -20 pulls 0 up", [](TBitmap& b) { upf::Contrast(b, -20); }, 0, 9},
      {"Contrast -20 pulls 255 down", [](TBitmap& b) { upf::Contrast(b, -20); }, 255, 245},
      {"Brightness 127 clamps", [](TBitmap& b) { upf::Brightness(b, 127); }, 200, 255},
      {"Brightness -128 clamps", [](TBitmap& b) { upf::Brightness(b, -128); }, 100, 0},
      {"Brightness -5", [](TBitmap& b) { upf::Brightness(b, -5); }, 100, 95},
      {"Invert", [](TBitmap& b) { tovFX::Invert(b); }, 200, 55},
      {"Invert 0", [](TBitmap& b) { upf::Invert(b); }, 0, 255},
  };
  for (const Case& c : cases) {
    TBitmap bmp = GrayRow({c.in, c.in, c.in});
    c.op(bmp);
    for (int i = 0; i < 9; ++i) ASSERT_EQ(bmp.ScanLine(0)[i], c.out) << c.name << " byte " << i;
  }
}

TEST(TonalTest, GrayScaleFastConvertsEveryColumnAndLeavesPadding) {
  // 5 pixels are 15 bytes: the row has one byte of padding, which must stay as it is.
  TBitmap bmp(5, 2);
  ASSERT_EQ(bmp.Stride(), 16);
  for (int y = 0; y < 2; ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < 5; ++x) {
      p[3 * x] = x == 4 ? 255 : 0;  // rightmost column pure blue
      p[3 * x + 1] = 0;
      p[3 * x + 2] = x == 4 ? 0 : 255;  // the others pure red
    }
    p[15] = 0xAB;
  }
  upf::GrayScaleFast(bmp);
  for (int y = 0; y < 2; ++y) {
    const uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < 5; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(p[3 * x + c], x == 4 ? 27 : 76) << x;
    EXPECT_EQ(p[15], 0xAB);
  }
}

TEST(TonalTest, GrayScaleRoundsTheExtendedLuma) {
  TBitmap bmp(3, 1);
  uint8_t* p = bmp.ScanLine(0);
  const uint8_t pixels[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};  // blue, green, red
  std::memcpy(p, pixels, 9);
  tovFX::GrayScale(bmp);
  EXPECT_EQ(p[0], 28);   // Round(28.05)
  EXPECT_EQ(p[3], 150);  // Round(150.45)
  EXPECT_EQ(p[6], 76);   // Round(76.5), a half: to even
}

// Every 24-bit colour once: pixel (x, y) of a 4096 x 4096 bitmap is colour y * 4096 + x,
// packed red shl 16 + green shl 8 + blue.
TBitmap AllColours() {
  TBitmap bmp(4096, 4096);
  for (int y = 0; y < 4096; ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < 4096; ++x) {
      const int c = y * 4096 + x;
      p[3 * x] = c & 255;
      p[3 * x + 1] = (c >> 8) & 255;
      p[3 * x + 2] = c >> 16;
    }
  }
  return bmp;
}

TEST(TonalTest, GrayScaleMatchesExtendedPrecisionOnEveryColour) {
  TBitmap bmp = AllColours();
  tovFX::GrayScale(bmp);
  int64_t mismatches = 0, doubleDiffers = 0;
  for (int y = 0; y < 4096; ++y) {
    const uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < 4096; ++x) {
      const int c = y * 4096 + x, r = c >> 16, g = (c >> 8) & 255, b = c & 255;
      const long double e = std::nearbyintl(0.3L * r + 0.59L * g + 0.11L * b);
      const double d = std::nearbyint(0.3 * r + 0.59 * g + 0.11 * b);
      if (p[3 * x] != e || p[3 * x + 1] != e || p[3 * x + 2] != e) ++mismatches;
      if (d != e) ++doubleDiffers;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The test can tell the two precisions apart.
  EXPECT_GT(doubleDiffers, 0);
}

// One channel of a 40 x 25 picture (1000 pixels) filled from a histogram.
struct Histogram {
  std::vector<std::pair<int, int>> bins;  // value, count
};

TEST(TonalTest, AutoLevelsStretchesEachChannelOnItsOwn) {
  struct Case {
    std::string name;
    Histogram hist;
    std::vector<std::pair<int, int>> expected;  // value before, value after
  } cases[] = {
      // 3 of 1000 below the 0.5 % low cut: the low level is 60, the high level 160 (997 > 995);
      // 110 maps to Round(127.5) = 128.
      {"tails cut",
       {{{10, 3}, {60, 400}, {110, 194}, {160, 400}, {250, 3}}},
       {{10, 0}, {60, 0}, {110, 128}, {160, 255}, {250, 255}}},
      // 6 at the bottom reach the low cut at once: low level 10, high level 160.
      {"low tail kept",
       {{{10, 6}, {60, 400}, {110, 191}, {160, 400}, {250, 3}}},
       {{10, 0}, {60, 85}, {110, 170}, {160, 255}, {250, 255}}},
      // Everything but 0.4 % sits at the top: the low level is the maximum, all becomes 0.
      {"skewed to the top", {{{20, 4}, {200, 996}}}, {{20, 0}, {200, 0}}},
      {"flat", {{{77, 1000}}}, {{77, 0}}},
  };
  for (const Case& c : cases) {
    TBitmap bmp(40, 25);
    int i = 0;
    for (auto [value, count] : c.hist.bins)
      for (int k = 0; k < count; ++k, ++i) bmp.ScanLine(i / 40)[3 * (i % 40) + 1] = value;
    ASSERT_EQ(i, 1000) << c.name;
    // Blue and red hold one flat value each, which turns black whatever green does.
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 40; ++x) {
        bmp.ScanLine(y)[3 * x] = 90;
        bmp.ScanLine(y)[3 * x + 2] = 255;
      }
    upf::AutoLevels(bmp);
    i = 0;
    for (auto [value, count] : c.hist.bins) {
      int after = -1;
      for (auto [v, a] : c.expected)
        if (v == value) after = a;
      for (int k = 0; k < count; ++k, ++i) {
        const uint8_t* p = bmp.ScanLine(i / 40) + 3 * (i % 40);
        ASSERT_EQ(p[1], after) << c.name << " value " << value;
        ASSERT_EQ(p[0], 0) << c.name;
        ASSERT_EQ(p[2], 0) << c.name;
      }
    }
  }
}

// The tonal rules run in 16-bit lanes for amounts within +-255 and through a table beyond; both
// must give the rule itself, in wide integers, for every channel value and for the amounts at
// and around every boundary. The row is 259 pixels wide, so the vector loops have a tail.
TEST(TonalTest, TonalRulesMatchTheirFormulaOnEveryValue) {
  constexpr int kW = 259;
  TBitmap src(kW, 2);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 3 * kW; ++i) src.ScanLine(y)[i] = static_cast<uint8_t>(i * 7 + y * 101);
  src.ScanLine(1)[3 * kW] = 0xAB;  // padding
  const auto clamp = [](int64_t v) { return v > 255 ? 255 : (v < 0 ? 0 : int(v)); };
  struct Rule {
    std::string name;
    void (*op)(TBitmap&, int);
    int (*rule)(int64_t c, int64_t a);
  } rules[] = {
      {"Lightness", [](TBitmap& b, int a) { upf::Lightness(b, a); },
       [](int64_t c, int64_t a) { return int(c + (255 - c) * a / 255); }},
      {"Darkness", [](TBitmap& b, int a) { upf::Darkness(b, a); },
       [](int64_t c, int64_t a) { return int(c - c * a / 255); }},
      {"Contrast", [](TBitmap& b, int a) { upf::Contrast(b, a); },
       [](int64_t c, int64_t a) {
         const int64_t d = (c < 127 ? 127 - c : c - 127) * a / 255;
         return int(std::clamp<int64_t>(c < 128 ? c - d : c + d, -1, 256));
       }},
  };
  for (const Rule& r : rules) {
    for (int a :
         {-100000, -65026, -65025, -65024, -1000, -256, -255, -254, -200, -128, -20,   -1,    0,
          1,       20,     127,    128,    200,   254,  255,  256,  300,  1000, 65025, 100000}) {
      TBitmap bmp = src;
      r.op(bmp, a);
      for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 3 * kW; ++i) {
          const int c = src.ScanLine(y)[i];
          ASSERT_EQ(bmp.ScanLine(y)[i], clamp(r.rule(c, a))) << r.name << " " << a << " of " << c;
        }
      ASSERT_EQ(bmp.ScanLine(1)[3 * kW], 0xAB) << r.name;
    }
  }
  for (int a = -128; a <= 127; ++a) {
    TBitmap bmp = src;
    upf::Brightness(bmp, static_cast<int8_t>(a));
    for (int i = 0; i < 3 * kW; ++i)
      ASSERT_EQ(bmp.ScanLine(0)[i], clamp(src.ScanLine(0)[i] + a)) << "Brightness " << a;
  }
}

TEST(TonalTest, EmptyBitmapsAreLeftAlone) {
  for (TBitmap bmp : {TBitmap(), TBitmap(0, 4), TBitmap(4, 0)}) {
    upf::GrayScaleFast(bmp);
    tovFX::GrayScale(bmp);
    upf::Invert(bmp);
    upf::Lightness(bmp, 30);
    upf::Darkness(bmp, 30);
    upf::Contrast(bmp, 30);
    upf::Brightness(bmp, 30);
    upf::AutoLevels(bmp);
    EXPECT_TRUE(bmp.Empty());
  }
}

}  // namespace
