// The faster forms of the colour operations give byte for byte what the reference code (the
// operations as they were first written) gives, over every input that decides their results.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/ChannelMap.h"
#include "imaging/LevelCounts.h"
#include "imaging/UnitPhotoFunction.h"
#include "tests/TestSupport.h"
#include "tests/imaging/ColorReference.h"

namespace {

namespace upf = UnitPhotoFunction;

// The sanitizer build runs these loops many times slower: there the pictures of every colour keep
// one row in kRowStep (still every blue and a spread of greens and reds) and the tables of
// parameters are the same. The release build goes through every colour.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRowStep = 9;
#else
constexpr int kRowStep = 1;
#endif

// 4096 x 4096 pixels holding every colour once (fewer rows under the sanitizer), blue in the low
// byte; turn moves the colour's bytes round so that each channel sees every value everywhere.
TBitmap AllColours(int turn = 0) {
  const int rows = (4096 + kRowStep - 1) / kRowStep;
  TBitmap bmp(4096, rows);
  for (int y = 0; y < rows; ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < 4096; ++x) {
      const int c = y * kRowStep * 4096 + x;
      const uint8_t v[3] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
      for (int k = 0; k < 3; ++k) p[3 * x + k] = v[(k + turn) % 3];
    }
  }
  return bmp;
}

// The first differing pixel, for the message.
std::string FirstDifference(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return "sizes " + std::to_string(a.Width()) + "x" + std::to_string(a.Height()) + " and " +
           std::to_string(b.Width()) + "x" + std::to_string(b.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < 3 * a.Width(); ++x)
      if (a.ScanLine(y)[x] != b.ScanLine(y)[x])
        return "byte " + std::to_string(x) + " of row " + std::to_string(y) + ": " +
               std::to_string(a.ScanLine(y)[x]) + " and " + std::to_string(b.ScanLine(y)[x]);
  return "none";
}

#define EXPECT_SAME(a, b, what) \
  EXPECT_TRUE((a).SamePixels(b)) << what << ": " << FirstDifference(a, b)

// Widths around the vector and word steps (tails of every length) and an odd height.
const int kWidths[] = {1, 2, 3, 7, 8, 21, 63, 64, 65, 66, 127, 128, 129, 680, 681, 1000};

// ---- Grayscale ----

// Each luma row path turns every pixel into its Luma in all three channels: over every colour,
// and over rows whose tails after the vector steps have every length, in place.
TEST(ColorEquivalence, LumaGrayRowsOnEveryColourAndRowLength) {
  const struct {
    const char* name;
    void (*row)(uint8_t*, int);
  } paths[] = {{"chosen", upf::LumaGrayRow}, {"portable", upf::LumaGrayRowPortable}};
  std::vector<TBitmap> pictures = {AllColours()};
  for (int w : kWidths) pictures.push_back(Noise(w, 3, 50 + w));
  for (const TBitmap& src : pictures) {
    TBitmap want = src;
    for (int y = 0; y < want.Height(); ++y) {
      uint8_t* p = want.ScanLine(y);
      for (int x = 0; x < want.Width(); ++x, p += 3)
        p[0] = p[1] = p[2] = upf::Luma(p[2], p[1], p[0]);
    }
    for (const auto& path : paths) {
      TBitmap got = src;
      for (int y = 0; y < got.Height(); ++y) path.row(got.ScanLine(y), got.Width());
      EXPECT_SAME(got, want, path.name << ", width " << src.Width());
    }
  }
}

// ---- Channels ----

TEST(ColorEquivalence, MergeChannelsOnEveryColour) {
  const TBitmap b = AllColours(0), g = AllColours(1), r = AllColours(2);
  TBitmap got(4096, b.Height()), want(4096, b.Height());
  upf::MergeChannels(b, g, r, got);
  ColorReference::MergeChannels(b, g, r, want);
  EXPECT_SAME(got, want, "same size");
}

// Every way the destination can be one of the sources, and sources and destination of other
// sizes: Dst takes BSrc's size, green and red reach as far as they go.
TEST(ColorEquivalence, MergeChannelsWithSharedAndMismatchedBitmaps) {
  struct Case {
    const char* name;
    int dst;          // -1: its own bitmap; else which source it is (0 blue, 1 green, 2 red)
    int sizes[4][2];  // blue, green, red, own destination
  } cases[] = {
      {"own destination", -1, {{67, 5}, {67, 5}, {67, 5}, {67, 5}}},
      {"destination of another size", -1, {{67, 5}, {67, 5}, {67, 5}, {10, 2}}},
      {"destination is blue", 0, {{67, 5}, {67, 5}, {67, 5}, {0, 0}}},
      {"destination is green", 1, {{67, 5}, {67, 5}, {67, 5}, {0, 0}}},
      {"destination is red", 2, {{67, 5}, {67, 5}, {67, 5}, {0, 0}}},
      {"green narrower, red lower", -1, {{67, 5}, {30, 5}, {67, 3}, {67, 5}}},
      {"green and red larger", -1, {{33, 4}, {70, 9}, {90, 6}, {33, 4}}},
      {"destination is a smaller green", 1, {{67, 5}, {20, 3}, {67, 5}, {0, 0}}},
      {"destination is a larger red", 2, {{20, 3}, {67, 5}, {80, 7}, {0, 0}}},
      {"destination is blue, red narrower", 0, {{67, 5}, {67, 5}, {40, 5}, {0, 0}}},
  };
  for (const Case& c : cases) {
    TBitmap got[4], want[4];
    for (int k = 0; k < 4; ++k) {
      got[k] = Noise(c.sizes[k][0], c.sizes[k][1], 11 + k);
      want[k] = got[k];
    }
    TBitmap& gd = c.dst < 0 ? got[3] : got[c.dst];
    TBitmap& wd = c.dst < 0 ? want[3] : want[c.dst];
    upf::MergeChannels(got[0], got[1], got[2], gd);
    ColorReference::MergeChannels(want[0], want[1], want[2], wd);
    for (int k = 0; k < 4; ++k) EXPECT_SAME(got[k], want[k], c.name << ", bitmap " << k);
  }
}

// ---- Saturation ----

// Saturation as chosen for this processor and on the portable path, which the others take.
struct SaturationPath {
  const char* name;
  void (*saturate)(TBitmap&, const TBitmap&, int);
};
const SaturationPath kSaturationPaths[] = {{"chosen", upf::Saturation},
                                           {"portable", upf::SaturationPortable}};

// Every colour for amounts at and around each end of the 16-bit lanes, the callers' amounts and
// amounts past them (clamped at the bottom, 32-bit products at the top).
TEST(ColorEquivalence, SaturationOnEveryColour) {
  const TBitmap all = AllColours();
  for (int amount : {INT_MIN, -1000, -255, -254, -253, -150, -40, -1,   0,     1,
                     40,      100,   200,  254,  255,  256,  257, 1000, 70000, INT_MAX}) {
    TBitmap want(all.Width(), all.Height());
    ColorReference::Saturation(want, all, amount);
    for (const SaturationPath& path : kSaturationPaths) {
      TBitmap got(all.Width(), all.Height());
      path.saturate(got, all, amount);
      EXPECT_SAME(got, want, path.name << ", amount " << amount);
    }
  }
}

// Every amount of the 16-bit lanes, in place and into another bitmap, on a noisy picture whose
// width leaves a tail in every vector step.
TEST(ColorEquivalence, SaturationEveryAmountInPlace) {
  const TBitmap src = Noise(261, 37, 5);
  for (int amount = -256; amount <= 258; ++amount) {
    TBitmap want = src;
    ColorReference::Saturation(want, want, amount);
    for (const SaturationPath& path : kSaturationPaths) {
      TBitmap got = src, into(261, 37);
      path.saturate(got, got, amount);
      EXPECT_SAME(got, want, path.name << ", amount " << amount << " in place");
      path.saturate(into, src, amount);
      EXPECT_SAME(into, want, path.name << ", amount " << amount << " into another bitmap");
    }
  }
}

// Widths with tails of every kind, in place, into a bitmap of the same size and into one of
// another size (the common area is worked, the rest of the destination left alone).
TEST(ColorEquivalence, SaturationWidthsAndSizes) {
  for (const SaturationPath& path : kSaturationPaths)
    for (int w : kWidths)
      for (int amount : {-150, 100, 1000}) {
        const TBitmap src = Noise(w, 5, 51);
        TBitmap want = src;
        ColorReference::Saturation(want, want, amount);
        TBitmap got = src, into(w, 5);
        path.saturate(got, got, amount);
        EXPECT_SAME(got, want, path.name << ", in place, width " << w << ", amount " << amount);
        path.saturate(into, src, amount);
        EXPECT_SAME(into, want,
                    path.name << ", into another, width " << w << ", amount " << amount);
        // A destination wider and lower than the source, and one narrower and higher.
        const TBitmap wide = Noise(w + 70, 3, 52);
        TBitmap wider = wide, widerWant = wide;
        path.saturate(wider, src, amount);
        ColorReference::Saturation(widerWant, src, amount);
        EXPECT_SAME(wider, widerWant,
                    path.name << ", wider destination, width " << w << ", amount " << amount);
        TBitmap narrower = src, narrowerWant = src;
        path.saturate(narrower, wide, amount);
        ColorReference::Saturation(narrowerWant, wide, amount);
        EXPECT_SAME(narrower, narrowerWant,
                    path.name << ", wider source, width " << w << ", amount " << amount);
      }
}

// ---- Dodge and burn ----

// Every pair of bytes in every channel position: a (the picture's byte) runs along each row
// three times, b (the layer's) down the rows; each mode in both operand orders.
TEST(ColorEquivalence, DodgeAndBurnOnEveryBytePair) {
  for (int width : {256, 259}) {
    TBitmap a(width, 256), b(width, 256);
    for (int y = 0; y < 256; ++y)
      for (int i = 0; i < 3 * width; ++i) {
        a.ScanLine(y)[i] = static_cast<uint8_t>(i);
        b.ScanLine(y)[i] = static_cast<uint8_t>(y);
      }
    for (upf::TBlendMode mode : {upf::TBlendMode::Dodge, upf::TBlendMode::Burn})
      for (bool reversed : {false, true}) {
        TBitmap got = a, portable = a, want = a;
        if (reversed)
          upf::ApplyBlendModeReversed(got, b, mode);
        else
          upf::ApplyBlendMode(got, b, mode);
        upf::ApplyBlendModePortable(portable, b, mode, reversed);
        ColorReference::ApplyBlendMode(want, b, mode, reversed);
        const std::string what = std::string(mode == upf::TBlendMode::Dodge ? "dodge" : "burn") +
                                 (reversed ? " reversed" : "") + ", width " + std::to_string(width);
        EXPECT_SAME(got, want, what);
        EXPECT_SAME(portable, want, what << ", portable");
      }
  }
}

// ---- Channel tables ----

// Three unrelated tables with every value, so that a byte read through the wrong channel's
// table or the wrong entry shows.
struct Tables {
  uint8_t t[3][256];
  Tables() {
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 256; ++i)
        t[c][i] = static_cast<uint8_t>((i * (2 * c + 3) + 71 * c) ^ 0x5A);
  }
};

TEST(ColorEquivalence, ChannelTablesOnEveryColourThroughEachLookup) {
  const Tables tb;
  const uint8_t* const t[3] = {tb.t[0], tb.t[1], tb.t[2]};
  const TBitmap all = AllColours();
  TBitmap want(all.Width(), all.Height());
  ColorReference::MapChannels(all, want, t[0], t[1], t[2]);
  TBitmap got(all.Width(), all.Height());
  upf::MapChannels(all, got, t[0], t[1], t[2]);
  EXPECT_SAME(got, want, "chosen lookup");
  // Each lookup on its own, row by row, into a copy and in place.
  std::vector<std::pair<const char*, ChannelMap::RowMapper>> mappers = {
      {"portable", ChannelMap::MapRowPortable}};
  if (ChannelMap::VectorRowMapper()) mappers.push_back({"vector", ChannelMap::VectorRowMapper()});
  for (const auto& [name, map] : mappers) {
    TBitmap into(all.Width(), all.Height()), inPlace = all;
    for (int y = 0; y < all.Height(); ++y) {
      map(all.ScanLine(y), into.ScanLine(y), 3 * all.Width(), t);
      map(inPlace.ScanLine(y), inPlace.ScanLine(y), 3 * all.Width(), t);
    }
    EXPECT_SAME(into, want, name);
    EXPECT_SAME(inPlace, want, name << " in place");
  }
}

// Rows of every length around the vector steps, starting at any byte of a pixel.
TEST(ColorEquivalence, ChannelTablesOnRowsOfEveryLength) {
  const Tables tb;
  const uint8_t* const t[3] = {tb.t[0], tb.t[1], tb.t[2]};
  std::vector<ChannelMap::RowMapper> mappers = {ChannelMap::MapRowPortable};
  if (ChannelMap::VectorRowMapper()) mappers.push_back(ChannelMap::VectorRowMapper());
  std::vector<uint8_t> src(700), want(700);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 97 + 13);
  for (int n = 0; n <= 640; ++n)
    for (const auto map : mappers) {
      std::vector<uint8_t> got(700, 0xEE);
      map(src.data(), got.data(), n, t);
      for (int i = 0; i < 700; ++i) {
        const uint8_t expected = i < n ? t[i % 3][src[i]] : 0xEE;
        if (got[i] != expected) {
          ADD_FAILURE() << "length " << n << ", byte " << i;
          break;
        }
      }
    }
}

// ---- Automatic levels ----

// The automatic levels as chosen for this processor (counting around sampled levels where it has
// wide byte compares) and on the portable path (counting every level), which the others take.
struct LevelsPath {
  const char* name;
  void (*levels)(TBitmap&);
};
const LevelsPath kLevelsPaths[] = {{"chosen", upf::AutoLevels},
                                   {"portable", upf::AutoLevelsPortable}};

// Both paths give what the reference gives, and the counting around sampled levels finds the
// clipping levels that counting every level finds.
void ExpectLevelsAsBefore(const TBitmap& bmp, const std::string& name) {
  TBitmap want = bmp;
  ColorReference::AutoLevels(want);
  for (const LevelsPath& path : kLevelsPaths) {
    TBitmap got = bmp;
    path.levels(got);
    EXPECT_SAME(got, want, name + ", " + path.name);
  }
  LevelCounts::Clip around[3], every[3];
  if (!LevelCounts::ClipsAroundSample(bmp, around)) return;  // no wide lanes here
  LevelCounts::ClipsPortable(bmp, every);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(around[c].low, every[c].low) << name << ", channel " << c;
    EXPECT_EQ(around[c].high, every[c].high) << name << ", channel " << c;
  }
}

// Pictures whose histograms take each road of the rule: every colour (flat histograms), noise
// with thin tails, a channel of one value, few values, odd widths (a last pixel on its own, rows
// ending inside a vector block), a single pixel, and counts past what a byte or 16-bit counter
// holds (in one level, and in one row longer than the vector counters go before they are added
// up).
TEST(ColorEquivalence, AutoLevelsOnPicturesOfEveryKind) {
  struct Case {
    std::string name;
    TBitmap bmp;
  };
  std::vector<Case> cases;
  cases.push_back({"every colour", AllColours()});
  for (int w : kWidths) cases.push_back({"noise " + std::to_string(w), Noise(w, 7, w)});
  {
    TBitmap b = Noise(301, 203, 3);
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        uint8_t* p = b.ScanLine(y) + 3 * x;
        p[0] = static_cast<uint8_t>(60 + p[0] % 40);        // a narrow band
        p[1] = 77;                                          // one value
        p[2] = static_cast<uint8_t>((p[2] & 1) ? 250 : 3);  // two values
      }
    b.ScanLine(0)[0] = 0;  // a lone outlier below the band
    cases.push_back({"narrow, flat and two-valued channels", std::move(b)});
  }
  {
    TBitmap b(333, 211);
    for (int y = 0; y < b.Height(); ++y)
      for (int i = 0; i < 3 * b.Width(); ++i)
        b.ScanLine(y)[i] = static_cast<uint8_t>((i * i + 7 * y * y) % 256 * (i % 3 + 1) / 3);
    cases.push_back({"skewed", std::move(b)});
  }
  cases.push_back({"one pixel", Noise(1, 1, 9)});
  cases.push_back({"one black pixel", Flat(1, 1, 0x000000)});
  cases.push_back({"one white pixel", Flat(1, 1, 0xFFFFFF)});
  cases.push_back({"channels of one value at both ends", Flat(67, 5, 0x80FF00)});
  {
    // 90,601 pixels, nearly all of one value in each channel, a few outliers either side.
    TBitmap b = Flat(301, 301, 0x405060);
    for (int k = 0; k < 600; ++k) b.ScanLine(k % 301)[3 * (k * 7 % 301) + k % 3] = uint8_t(k % 256);
    cases.push_back({"one level past 65535 pixels", std::move(b)});
  }
  {
    // One row of 21,001 pixels: 328 blocks of 64 pixels, and a tail.
    TBitmap b = Noise(21001, 1, 4);
    for (int i = 0; i < 3 * 21001; ++i) b.ScanLine(0)[i] = uint8_t(100 + b.ScanLine(0)[i] % 3);
    cases.push_back({"one long row of few values", std::move(b)});
  }
  {
    TBitmap b = Noise(70, 2000, 6);  // rows of one block and a tail, far more than 255 of them
    for (int y = 0; y < 2000; ++y)
      for (int i = 0; i < 3 * 70; ++i) b.ScanLine(y)[i] = uint8_t(b.ScanLine(y)[i] % 5 + 200);
    cases.push_back({"many short rows of few values", std::move(b)});
  }
  {
    // The rows a sample would take (every 16th and more) dark, the others light.
    TBitmap b = Noise(257, 130, 8);
    for (int y = 0; y < b.Height(); ++y)
      for (int i = 0; i < 3 * b.Width(); ++i) {
        uint8_t& v = b.ScanLine(y)[i];
        v = static_cast<uint8_t>(y % 16 == 0 ? v % 40 : 180 + v % 60);
      }
    cases.push_back({"sampled rows unlike the rest", std::move(b)});
  }
  for (const Case& c : cases) ExpectLevelsAsBefore(c.bmp, c.name);
}

// Pictures of 4000 pixels whose channels hold a few levels in given numbers: written row by row
// in order (the low levels in the top rows, so that rows taken as a sample mislead) or scattered.
using Runs = std::vector<std::pair<int, int>>;  // level, pixels
TBitmap FromRuns(int w, int h, const Runs runs[3], bool scatter) {
  TBitmap b(w, h);
  std::vector<int> at(w * h);
  for (int i = 0; i < w * h; ++i) at[i] = i;
  if (scatter) {
    System::SetRandSeed(w);
    for (int i = w * h - 1; i > 0; --i) std::swap(at[i], at[System::Random(i + 1)]);
  }
  for (int c = 0; c < 3; ++c) {
    int i = 0;
    for (const auto& [level, n] : runs[c])
      for (int k = 0; k < n; ++k, ++i) b.ScanLine(at[i] / w)[3 * (at[i] % w) + c] = uint8_t(level);
  }
  return b;
}

// The clipping levels on every level, with running counts right at 0.5 % and 99.5 % of the
// pixels and a pixel either side of them, over picture shapes from one column to one row.
TEST(ColorEquivalence, AutoLevelsWithTheClippingAtEveryLevel) {
  const int shapes[][2] = {{125, 32}, {1, 4000}, {4000, 1}, {80, 50}, {160, 25}};
  for (int v = 0; v < 256; ++v)
    for (const bool scatter : {false, true}) {
      const int up = v + (255 - v) / 2;  // between v and 255
      const Runs runs[3] = {
          {{v, 20}, {up, 3960}, {255, 20}},               // 0.5 % up to v, 99.5 % up to `up`
          {{v, 21}, {up, 3958}, {255, 21}},               // a pixel past both
          {{v / 3, 19}, {v, 1}, {up, 3959}, {255, 21}}};  // a pixel short of 0.5 % below v
      const int* shape = shapes[(v + scatter) % 5];
      ExpectLevelsAsBefore(FromRuns(shape[0], shape[1], runs, scatter),
                           "level " + std::to_string(v) + (scatter ? ", scattered" : ", in order"));
    }
}

// ---- Mask blend ----

// The mask blend as chosen for this processor and on the portable path, which the others take.
struct MaskPath {
  const char* name;
  void (*blend)(TBitmap&, const TBitmap&, const TBitmap&);
};
const MaskPath kMaskPaths[] = {{"chosen", upf::MaskBlend}, {"portable", upf::MaskBlendPortable}};

// Both paths give what the earlier code gives for these three pictures.
void ExpectMaskBlendsAsBefore(const TBitmap& base, const TBitmap& overlay, const TBitmap& mask,
                              const char* what) {
  TBitmap want = base;
  ColorReference::MaskBlend(want, overlay, mask);
  for (const MaskPath& path : kMaskPaths) {
    TBitmap got = base;
    path.blend(got, overlay, mask);
    EXPECT_SAME(got, want, what << ", " << path.name);
  }
}

// Every mask colour (its luma and the exact halves settled in extended precision), over noise.
TEST(ColorEquivalence, MaskBlendOnEveryMaskColour) {
  const TBitmap mask = AllColours();
  const TBitmap base = Noise(mask.Width(), mask.Height(), 21);
  const TBitmap overlay = Noise(mask.Width(), mask.Height(), 22);
  ExpectMaskBlendsAsBefore(base, overlay, mask, "every mask colour");
}

// Every weight with every pair of base and overlay bytes: a gray mask of each level m (whose
// luma is m) under all 65,536 pairs, the pair spread over the three channels.
TEST(ColorEquivalence, MaskBlendOnEveryWeightAndBytePair) {
  const int rows = 4096 / kRowStep;
  TBitmap base(4096, rows), overlay(4096, rows), mask(4096, rows);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 4096; ++x) {
      const int i = y * kRowStep * 4096 + x;  // weight i >> 16, pair i & 65535
      for (int k = 0; k < 3; ++k) {
        base.ScanLine(y)[3 * x + k] = static_cast<uint8_t>(i + 85 * k);
        overlay.ScanLine(y)[3 * x + k] = static_cast<uint8_t>((i >> 8) + 85 * k);
        mask.ScanLine(y)[3 * x + k] = static_cast<uint8_t>(i >> 16);
      }
    }
  ExpectMaskBlendsAsBefore(base, overlay, mask, "every weight and pair");
}

// A wand's mask is black almost everywhere: rows where a single pixel, at every place in a
// vector step and the tail, has a weight (the least and the most) among black ones.
TEST(ColorEquivalence, MaskBlendOnBlackMasksWithOnePaintedPixel) {
  const int w = 75, rows = 2 * w;
  TBitmap mask(w, rows);
  for (int y = 0; y < rows; ++y) {
    std::memset(mask.ScanLine(y), 0, 3 * w);
    std::memset(mask.ScanLine(y) + 3 * (y % w), y < w ? 1 : 255, 3);
  }
  const TBitmap base = Noise(w, rows, 41), overlay = Noise(w, rows, 42);
  ExpectMaskBlendsAsBefore(base, overlay, mask, "one painted pixel");
}

// The mask may be the base itself, and the three may differ in size: the common area is blended.
TEST(ColorEquivalence, MaskBlendSharedAndMismatchedBitmaps) {
  for (const MaskPath& path : kMaskPaths)
    for (int w : kWidths) {
      const TBitmap overlay = Noise(w, 5, 31);
      TBitmap got = Noise(w, 5, 32), want = got;
      path.blend(got, overlay, got);
      ColorReference::MaskBlend(want, overlay, want);
      EXPECT_SAME(got, want, path.name << ", mask is base, width " << w);
      const TBitmap mask = Noise(w + 3, 4, 33), small = Noise(w > 1 ? w - 1 : 1, 6, 34);
      TBitmap got2 = Noise(w, 5, 35), want2 = got2;
      path.blend(got2, small, mask);
      ColorReference::MaskBlend(want2, small, mask);
      EXPECT_SAME(got2, want2, path.name << ", other sizes, width " << w);
    }
}

// ---- Hue shift and colour blend ----

// The operations as chosen for this processor (vector lanes where it has them) and the portable
// path, which the others take.
struct HslPath {
  const char* name;
  void (*shift)(TBitmap&, const TBitmap&, int);
  void (*blend)(TBitmap&, const TBitmap&);
};
const HslPath kHslPaths[] = {{"chosen", upf::HueShift, upf::ColorBlend},
                             {"portable", upf::HueShiftPortable, upf::ColorBlendPortable}};

// Every colour turned by amounts at and around each sector's ends, a full turn and past it, and
// the extremes of the argument.
TEST(ColorEquivalence, HueShiftOnEveryColour) {
  const TBitmap all = AllColours();
  for (int degrees :
       {0, 1, 59, 60, 61, 119, 180, 239, 300, 359, 360, 397, -1, -30, -360, INT_MIN, INT_MAX}) {
    TBitmap want(all.Width(), all.Height());
    ColorReference::HueShift(want, all, degrees);
    for (const HslPath& path : kHslPaths) {
      TBitmap got(all.Width(), all.Height());
      path.shift(got, all, degrees);
      EXPECT_SAME(got, want, path.name << ", degrees " << degrees);
    }
  }
}

// Every turn, in place and into another bitmap, on noise whose width leaves a tail.
TEST(ColorEquivalence, HueShiftEveryTurnInPlace) {
  const TBitmap src = Noise(131, 5, 41);
  for (int degrees = -360; degrees <= 360; ++degrees) {
    TBitmap want = src;
    ColorReference::HueShift(want, want, degrees);
    for (const HslPath& path : kHslPaths) {
      TBitmap got = src, into(131, 5);
      path.shift(got, got, degrees);
      EXPECT_SAME(got, want, path.name << ", degrees " << degrees << " in place");
      path.shift(into, src, degrees);
      EXPECT_SAME(into, want, path.name << ", degrees " << degrees << " into another bitmap");
    }
  }
}

// Every colour with the lightness of another colour (the channels turned round, so that each
// colour meets a spread of lightnesses), and every colour with its own lightness in place.
TEST(ColorEquivalence, ColorBlendOnEveryColour) {
  const TBitmap all = AllColours(), other = AllColours(1);
  TBitmap want = all;
  ColorReference::ColorBlend(want, other);
  TBitmap wantSelf = all;
  ColorReference::ColorBlend(wantSelf, wantSelf);
  for (const HslPath& path : kHslPaths) {
    TBitmap got = all, self = all;
    path.blend(got, other);
    EXPECT_SAME(got, want, path.name);
    path.blend(self, self);
    EXPECT_SAME(self, wantSelf, path.name << ", in place");
  }
}

// Every hue and saturation a colour can have with every lightness: the conversion back from HSL
// over its whole domain. Row L blends one colour of each hue and saturation with a gray of
// lightness L.
TEST(ColorEquivalence, ColorBlendOnEveryHueSaturationAndLightness) {
  std::vector<int> reps;  // one colour of each hue and saturation, packed red, green, blue
  std::vector<bool> seen(360 * 101);
  for (int c = 0; c < (1 << 24); c += kRowStep) {
    int h, s, l;
    upf::RGBToHSL(h, s, l, c);
    if (!seen[h * 101 + s]) {
      seen[h * 101 + s] = true;
      reps.push_back(c);
    }
  }
  int grays[101];
  for (int v = 0; v < 256; ++v) {
    int h, s, l;
    upf::RGBToHSL(h, s, l, v * 0x010101);
    grays[l] = v;
  }
  const int w = static_cast<int>(reps.size());
  TBitmap dst(w, 101), src(w, 101);
  for (int l = 0; l <= 100; ++l)
    for (int x = 0; x < w; ++x) {
      uint8_t* d = dst.ScanLine(l) + 3 * x;
      d[0] = static_cast<uint8_t>(reps[x]);
      d[1] = static_cast<uint8_t>(reps[x] >> 8);
      d[2] = static_cast<uint8_t>(reps[x] >> 16);
      std::memset(src.ScanLine(l) + 3 * x, grays[l], 3);
    }
  TBitmap want = dst;
  ColorReference::ColorBlend(want, src);
  for (const HslPath& path : kHslPaths) {
    TBitmap got = dst;
    path.blend(got, src);
    EXPECT_SAME(got, want, path.name << ", " << w << " hues and saturations");
  }
}

// Rows of every length around the 64-pixel blocks, and bitmaps of other sizes: the common area
// changes, the rest of the destination stays.
TEST(ColorEquivalence, HueShiftAndColorBlendOnRowsOfEveryLength) {
  for (int w = 1; w <= 200; ++w) {
    const TBitmap src = Noise(w, 3, w), other = Noise(w + 5, 2, w + 1);
    TBitmap wantShift(w + 2, 4), wantBlend = src, wantOther = src;
    ColorReference::HueShift(wantShift, src, 77);
    ColorReference::ColorBlend(wantBlend, wantBlend);
    ColorReference::ColorBlend(wantOther, other);
    for (const HslPath& path : kHslPaths) {
      TBitmap shifted(w + 2, 4), blended = src, blendedOther = src;
      path.shift(shifted, src, 77);
      path.blend(blended, blended);
      path.blend(blendedOther, other);
      EXPECT_SAME(shifted, wantShift, path.name << ", shift, width " << w);
      EXPECT_SAME(blended, wantBlend, path.name << ", blend in place, width " << w);
      EXPECT_SAME(blendedOther, wantOther, path.name << ", blend with another size, width " << w);
    }
  }
}

}  // namespace
