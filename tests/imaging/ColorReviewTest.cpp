// Second look at the colour procedures: references written straight from the rules, compared on
// every colour or on pictures whose histograms sit exactly on the thresholds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/UnitPhotoFunction.h"

namespace {

namespace upf = UnitPhotoFunction;

// Hue, saturation and lightness in double precision, as the rule states them; a hue that rounds
// to a full turn is the same hue as 0.
void ReferenceHSL(int red, int green, int blue, int& H, int& S, int& L) {
  const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double l = (mx + mn) / 2;
  double h = 0, s = 0;
  if (mx != mn) {
    const double d = mx - mn;
    s = l >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (r == mx)
      h = (g - b) / d;
    else if (g == mx)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h = h / 6;
    if (h < 0) h = h + 1;
  }
  H = static_cast<int>(std::nearbyint(h * 360)) % 360;
  S = static_cast<int>(std::nearbyint(s * 100));
  L = static_cast<int>(std::nearbyint(l * 100));
}

TEST(ColorReviewTest, RGBToHSLOnEveryColour) {
  int mismatches = 0;
  for (int c = 0; c < (1 << 24); ++c) {
    int h, s, l, eh, es, el;
    upf::RGBToHSL(h, s, l, c);
    ReferenceHSL(c >> 16, (c >> 8) & 255, c & 255, eh, es, el);
    if ((h != eh || s != es || l != el) && ++mismatches < 10)
      ADD_FAILURE() << std::hex << c << std::dec << ": " << h << " " << s << " " << l
                    << ", expected " << eh << " " << es << " " << el;
  }
  EXPECT_EQ(mismatches, 0);
}

// Automatic levels as written: histograms, the low walk (S >= T * 0.005), the high walk going
// on with the same running sum (S > T * 0.995), all 0 when the low level is the maximum.
void ReferenceAutoLevels(TBitmap& bmp) {
  uint32_t hist[3][256] = {};
  for (int y = 0; y < bmp.Height(); ++y)
    for (int i = 0; i < 3 * bmp.Width(); ++i) ++hist[i % 3][bmp.ScanLine(y)[i]];
  uint8_t lut[3][256];
  for (int ch = 0; ch < 3; ++ch) {
    int m = 0, M = 255;
    while (hist[ch][m] == 0) ++m;
    while (hist[ch][M] == 0) --M;
    uint64_t total = 0;
    for (int i = m; i <= M; ++i) total += hist[ch][i];
    const long double T = total;
    long double S = 0;
    int L = m;
    for (; L <= M; ++L) {
      S += hist[ch][L];
      if (S >= T * 0.005L) break;
    }
    int H = -1;
    for (int i = L + 1; i <= M; ++i) {
      S += hist[ch][i];
      if (S > T * 0.995L) {
        H = i;
        break;
      }
    }
    for (int c = 0; c < 256; ++c) {
      if (H < 0 || c <= L)
        lut[ch][c] = 0;
      else if (c < H)
        lut[ch][c] = static_cast<uint8_t>(std::nearbyintl((c - L) * 255 / (long double)(H - L)));
      else
        lut[ch][c] = 255;
    }
  }
  for (int y = 0; y < bmp.Height(); ++y)
    for (int i = 0; i < 3 * bmp.Width(); ++i) bmp.ScanLine(y)[i] = lut[i % 3][bmp.ScanLine(y)[i]];
}

// Fills the channel ch of the picture, in reading order, with the runs (value, count).
void FillChannel(TBitmap& bmp, int ch, const std::vector<std::pair<int, int>>& runs) {
  int i = 0;
  for (auto [value, count] : runs)
    for (int k = 0; k < count; ++k, ++i)
      bmp.ScanLine(i / bmp.Width())[3 * (i % bmp.Width()) + ch] = static_cast<uint8_t>(value);
  ASSERT_EQ(i, bmp.Width() * bmp.Height());
}

// Counts that land exactly on T * 0.005 and T * 0.995, or just short of them, decide between >=
// and > and between a floating and an integer threshold.
TEST(ColorReviewTest, AutoLevelsThresholdsAreExact) {
  struct Case {
    std::string name;
    int w, h;
    std::vector<std::pair<int, int>> runs;
    std::vector<std::pair<int, int>> expected;  // value before, value after
  } cases[] = {
      // T = 1000: 5 reach the low cut (>=), 995 do not pass the high cut (>), so L = 10, H = 200.
      {"exactly on both cuts",
       40,
       25,
       {{10, 5}, {100, 990}, {200, 5}},
       {{10, 0}, {100, 121}, {200, 255}}},
      // T = 1001: the low cut is 5.005, so 5 pixels fall short and the low level is 20; the high
      // cut is 995.995, not passed at 995 but at 996.
      {"cut between integers",
       7,
       143,
       {{10, 5}, {20, 6}, {100, 984}, {150, 1}, {200, 5}},
       {{10, 0}, {20, 0}, {100, 157}, {150, 255}, {200, 255}}},
      // The low level is reached on the last level: nothing is left for the high walk.
      {"low level at the maximum", 40, 25, {{30, 4}, {31, 996}}, {{30, 0}, {31, 0}}},
      // Two levels, the low one large enough: H is the maximum, the top becomes 255.
      {"two levels", 40, 25, {{30, 500}, {31, 500}}, {{30, 0}, {31, 255}}},
  };
  for (const Case& c : cases) {
    TBitmap bmp(c.w, c.h);
    for (int ch = 0; ch < 3; ++ch) FillChannel(bmp, ch, c.runs);
    TBitmap ref = bmp;
    ReferenceAutoLevels(ref);
    upf::AutoLevels(bmp);
    EXPECT_TRUE(bmp.SamePixels(ref)) << c.name;
    int i = 0;
    for (auto [value, count] : c.runs) {
      int after = -1;
      for (auto [v, a] : c.expected)
        if (v == value) after = a;
      const uint8_t* p = bmp.ScanLine(i / c.w) + 3 * (i % c.w);
      EXPECT_EQ(p[0], after) << c.name << " value " << value;
      EXPECT_EQ(p[2], after) << c.name << " value " << value;
      i += count;
    }
  }
}

// Pictures of many shapes of histogram and widths that leave every tail of the row loops.
TEST(ColorReviewTest, AutoLevelsMatchesTheWalkOnVariedPictures) {
  uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int trial = 0; trial < 60; ++trial) {
    const int w = 1 + static_cast<int>(next() % 97), h = 1 + static_cast<int>(next() % 53);
    TBitmap bmp(w, h);
    // Each channel: a narrow band of values, a few outliers at either end.
    int lo[3], span[3];
    for (int ch = 0; ch < 3; ++ch) {
      lo[ch] = static_cast<int>(next() % 256);
      span[ch] = static_cast<int>(next() % 40);
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const uint32_t r = next();
          int v = lo[ch] + static_cast<int>(r % (span[ch] + 1));
          if (r % 1000 < 3) v = static_cast<int>(r % 256);
          bmp.ScanLine(y)[3 * x + ch] = static_cast<uint8_t>(std::min(v, 255));
        }
    TBitmap ref = bmp;
    ReferenceAutoLevels(ref);
    upf::AutoLevels(bmp);
    ASSERT_TRUE(bmp.SamePixels(ref)) << "trial " << trial << ", " << w << " x " << h;
  }
}

// Merging takes Dst's size and picture from the blue source first.
TEST(ColorReviewTest, MergeChannelsTakesSizeAndPictureFromTheBlueSource) {
  TBitmap b(3, 2), g(3, 2), r(3, 2), dst(9, 9);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 9; ++i) {
      b.ScanLine(y)[i] = static_cast<uint8_t>(10 + i + 20 * y);
      g.ScanLine(y)[i] = static_cast<uint8_t>(100 + i + 20 * y);
      r.ScanLine(y)[i] = static_cast<uint8_t>(200 + i + 20 * y);
    }
  upf::MergeChannels(b, g, r, dst);
  ASSERT_EQ(dst.Width(), 3);
  ASSERT_EQ(dst.Height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 9; ++i) {
      const TBitmap& from = i % 3 == 0 ? b : (i % 3 == 1 ? g : r);
      EXPECT_EQ(dst.ScanLine(y)[i], from.ScanLine(y)[i]) << y << "," << i;
    }
}

// Every colour once in a scrambled order (colour = i * an odd number, modulo 2^24): no colour
// repeats and the largest channel changes from pixel to pixel, as in a noisy picture.
TEST(ColorReviewTest, HueShiftAndColorBlendOnEveryColourInNoisyOrder) {
  TBitmap src(4096, 4096), other(4096, 4096);
  for (int y = 0; y < 4096; ++y)
    for (int x = 0; x < 4096; ++x) {
      const uint32_t i = uint32_t(y) * 4096 + uint32_t(x);
      const uint32_t c = (i * 0x9E3779B1u) & 0xFFFFFF, o = (i * 0x2545F491u + 77) & 0xFFFFFF;
      for (int k = 0; k < 3; ++k) {
        src.ScanLine(y)[3 * x + k] = static_cast<uint8_t>(c >> (8 * k));
        other.ScanLine(y)[3 * x + k] = static_cast<uint8_t>(o >> (8 * k));
      }
    }
  const auto packed = [](const uint8_t* p) { return p[2] << 16 | p[1] << 8 | p[0]; };
  const auto at = [](const TBitmap& b, int x, int y) {
    upf::BGRTriple p;
    std::memcpy(&p, b.ScanLine(y) + 3 * x, 3);
    return p;
  };
  TBitmap shifted(4096, 4096), blended = src;
  upf::HueShift(shifted, src, 200);
  upf::ColorBlend(blended, other);
  int mismatches = 0;
  for (int y = 0; y < 4096; ++y)
    for (int x = 0; x < 4096; ++x) {
      int h, s, l, ho, so, lo;
      upf::RGBToHSL(h, s, l, packed(src.ScanLine(y) + 3 * x));
      upf::RGBToHSL(ho, so, lo, packed(other.ScanLine(y) + 3 * x));
      upf::BGRTriple e{}, f{};
      upf::HSLToRGB(e, (h + 200) % 360, s, l);
      upf::HSLToRGB(f, h, s, lo);
      if ((at(shifted, x, y) != e || at(blended, x, y) != f) && ++mismatches < 10)
        ADD_FAILURE() << "colour " << std::hex << packed(src.ScanLine(y) + 3 * x);
    }
  EXPECT_EQ(mismatches, 0);
  // In place, each chunk is read before it is written.
  TBitmap turned = src;
  upf::HueShift(turned, turned, 200);
  EXPECT_TRUE(turned.SamePixels(shifted));
}

}  // namespace
