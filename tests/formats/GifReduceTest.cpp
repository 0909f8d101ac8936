// Colour reduction for GIF: every reduction method with every dither engine keeps the size and
// the palette rules, the web lookup's levels, the octree's limits, and dithering that keeps the
// picture's average.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "formats/GIFColorReduction.h"
#include "platform/Graphics.h"

namespace {

struct RGB {
  uint8_t r, g, b;
};

RGB At(const TBitmap& bmp, int x, int y) {
  const uint8_t* p = bmp.ScanLine(y) + 3 * x;
  return {p[2], p[1], p[0]};
}

void Set(TBitmap& bmp, int x, int y, RGB c) {
  uint8_t* p = bmp.ScanLine(y) + 3 * x;
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

// Smooth gradients with a little noise: what a photo looks like to a quantizer.
TBitmap PhotoLike(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  TBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int n = int(rng() % 21) - 10;
      Set(bmp, x, y,
          {uint8_t(std::clamp(x * 255 / std::max(w - 1, 1) + n, 0, 255)),
           uint8_t(std::clamp(y * 255 / std::max(h - 1, 1) - n, 0, 255)),
           uint8_t(std::clamp((x + y) * 127 / std::max(w + h - 2, 1) + 64 + n, 0, 255))});
    }
  return bmp;
}

// A picture whose pixels are drawn from the given colours only.
TBitmap FromColors(const TGIFPalette& colors, int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  TBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TGIFColor& c = colors[rng() % colors.size()];
      Set(bmp, x, y, {c.Red, c.Green, c.Blue});
    }
  return bmp;
}

// The number of colours each method's lookup chooses from.
int LookupColors(int method, int bits) {
  switch (method) {
    case 1:
      return 20;
    case 2:
      return 256;
    case 3:
      return 4;
    case 4:
      return 2;
    case 5:
      return 256;
    case 6:
      return 216;
    case 7:
      return 1 << std::clamp(bits, 1, 8);
    case 8:
      return 256;
    case 9:
      return 5;
  }
  return 0;
}

const TGIFPalette kCustom = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {250, 250, 250}};

// Every method with every engine: the result has the bitmap's size, a 256-entry palette whose
// chosen part is the lookup's, and indices inside that part.
TEST(GifReduce, EveryMethodAndEngineKeepsSizeAndPaletteRules) {
  const TBitmap bmp = PhotoLike(37, 23, 1);
  for (int method = 1; method <= 9; ++method)
    for (int dither = 0; dither <= 6; ++dither) {
      SCOPED_TRACE("method " + std::to_string(method) + ", dither " + std::to_string(dither));
      const TIndexedBitmap r = ReduceBitmapColors(bmp, method, dither, &kCustom, 4);
      ASSERT_EQ(r.PixelFormat, pf8bit);
      ASSERT_EQ(r.Width, 37);
      ASSERT_EQ(r.Height, 23);
      ASSERT_EQ(r.Palette.size(), 256u);
      ASSERT_EQ(r.Indices.size(), size_t(37 * 23));
      const int colors = LookupColors(method, 4);
      EXPECT_EQ(r.ImportantColors, colors);
      for (int i = r.ImportantColors; i < 256; ++i) EXPECT_EQ(r.Palette[i], TGIFColor{}) << i;
      for (uint8_t index : r.Indices) ASSERT_LT(index, colors);
    }
}

TEST(GifReduce, FixedPalettes) {
  const TBitmap bmp = PhotoLike(8, 8, 2);
  const TGIFPalette web = CreateWebPalette();
  ASSERT_EQ(web.size(), 216u);
  EXPECT_EQ(web[1], (TGIFColor{0, 0, 51}));
  EXPECT_EQ(web[36], (TGIFColor{51, 0, 0}));
  EXPECT_EQ(web[215], (TGIFColor{255, 255, 255}));
  const std::vector<std::pair<int, TGIFPalette>> cases = {{1, CreateSystemPalette()},
                                                          {2, CreateScreenHalftonePalette()},
                                                          {3, CreateFourGrayPalette()},
                                                          {4, CreateMonochromePalette()},
                                                          {5, CreateGrayScalePalette()},
                                                          {6, web},
                                                          {9, kCustom}};
  for (const auto& [method, palette] : cases) {
    const TIndexedBitmap r = ReduceBitmapColors(bmp, method, 0, &kCustom, 8);
    ASSERT_EQ(r.ImportantColors, int(palette.size())) << method;
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), r.Palette.begin())) << method;
  }
  // The halftone palette keeps the static colours at both ends and has no repeated entry
  // except where the static colours meet the cube.
  const TGIFPalette halftone = CreateScreenHalftonePalette();
  ASSERT_EQ(halftone.size(), 256u);
  EXPECT_EQ(halftone[0], (TGIFColor{0, 0, 0}));
  EXPECT_EQ(halftone[255], (TGIFColor{255, 255, 255}));
  EXPECT_EQ(CreateFourGrayPalette()[1], (TGIFColor{0x80, 0x80, 0x80}));
}

// Levels are (value + 3) div 51, not the nearest level: 47 is level 0, 48 level 1.
TEST(GifReduce, WebLevelsAndIndices) {
  const std::vector<std::pair<int, int>> levels = {{0, 0},   {47, 0},  {48, 1},  {98, 1},
                                                   {99, 2},  {149, 2}, {150, 3}, {200, 3},
                                                   {201, 4}, {251, 4}, {252, 5}, {255, 5}};
  TBitmap bmp(int(levels.size()), 1);
  for (size_t i = 0; i < levels.size(); ++i) {
    const uint8_t v = uint8_t(levels[i].first);
    Set(bmp, int(i), 0, {v, v, v});
  }
  const TIndexedBitmap r = ReduceBitmapColors(bmp, 6, 0, nullptr, 8);
  for (size_t i = 0; i < levels.size(); ++i)
    EXPECT_EQ(r.Indices[i], levels[i].second * 43) << levels[i].first;

  TBitmap corners(3, 1);
  Set(corners, 0, 0, {255, 255, 255});
  Set(corners, 1, 0, {0, 0, 0});
  Set(corners, 2, 0, {255, 0, 0});
  const TIndexedBitmap c = ReduceBitmapColors(corners, 6, 0, nullptr, 8);
  EXPECT_EQ(c.Indices, (std::vector<uint8_t>{215, 0, 180}));

  // The fast path, the lookup class and the index helper agree on every value of each channel.
  TNetscapeColorLookup lookup;
  for (int v = 0; v < 256; ++v)
    for (int channel = 0; channel < 3; ++channel) {
      uint8_t rgb[3] = {17, 140, 230};
      rgb[channel] = uint8_t(v);
      uint8_t R, G, B;
      const int index = lookup.Lookup(rgb[0], rgb[1], rgb[2], R, G, B);
      ASSERT_EQ(index, WebPaletteIndex(rgb[0], rgb[1], rgb[2]));
      TBitmap one(1, 1);
      Set(one, 0, 0, {rgb[0], rgb[1], rgb[2]});
      const TIndexedBitmap o = ReduceBitmapColors(one, 6, 0, nullptr, 8);
      ASSERT_EQ(o.Indices[0], index);
      ASSERT_EQ(o.Palette[index], (TGIFColor{R, G, B}));
    }
}

// The fill of transparent pixels when a frame is dithered must be the web index of the
// transparent colour: always inside the 216 entries and the colour the lookup would give.
TEST(GifReduce, TransparentFillIsTheWebIndexOfTheColour) {
  const std::vector<std::tuple<RGB, int>> cases = {{{255, 255, 255}, 215},
                                                   {{0, 0, 0}, 0},
                                                   {{25, 0, 0}, 0},
                                                   {{255, 0, 0}, 180},
                                                   {{0, 255, 0}, 30},
                                                   {{0, 0, 255}, 5},
                                                   {{102, 153, 204}, 2 * 36 + 3 * 6 + 4},
                                                   {{48, 47, 252}, 36 + 0 + 5}};
  for (const auto& [c, index] : cases) {
    EXPECT_EQ(WebPaletteIndex(c.r, c.g, c.b), index)
        << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 7)
      for (int b = 0; b < 256; b += 11) ASSERT_LT(WebPaletteIndex(r, g, b), 216);
}

TEST(GifReduce, MethodZeroCopiesAndOtherValuesGiveNothing) {
  const TBitmap bmp = PhotoLike(9, 4, 3);
  const TIndexedBitmap copy = ReduceBitmapColors(bmp, 0, 3, nullptr, 8);
  EXPECT_EQ(copy.PixelFormat, pf24bit);
  EXPECT_TRUE(copy.Bitmap.SamePixels(bmp));

  const TGIFPalette empty;
  const std::vector<std::tuple<int, int, const TGIFPalette*>> none = {
      {10, 0, nullptr}, {-1, 0, nullptr}, {255, 0, nullptr}, {6, 7, nullptr},
      {6, -1, nullptr}, {9, 0, nullptr},  {9, 1, &empty}};
  for (const auto& [method, dither, palette] : none) {
    const TIndexedBitmap r = ReduceBitmapColors(bmp, method, dither, palette, 8);
    EXPECT_TRUE(r.Empty()) << method << "/" << dither;
    EXPECT_EQ(r.PixelFormat, pfDevice);
    EXPECT_TRUE(r.Indices.empty());
  }
}

// A picture made only of palette colours comes out unchanged with every engine: no error is
// ever spread.
TEST(GifReduce, PaletteColoursPassEveryEngineUnchanged) {
  const std::vector<std::pair<int, TGIFPalette>> cases = {{1, CreateSystemPalette()},
                                                          {2, CreateScreenHalftonePalette()},
                                                          {3, CreateFourGrayPalette()},
                                                          {4, CreateMonochromePalette()},
                                                          {5, CreateGrayScalePalette()},
                                                          {6, CreateWebPalette()},
                                                          {9, kCustom}};
  for (const auto& [method, palette] : cases) {
    const TBitmap bmp = FromColors(palette, 31, 17, uint32_t(method));
    for (int dither = 0; dither <= 6; ++dither) {
      const TIndexedBitmap r = ReduceBitmapColors(bmp, method, dither, &kCustom, 8);
      for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 31; ++x) {
          const RGB s = At(bmp, x, y);
          const TGIFColor& c = r.Palette[r.ScanLine(y)[x]];
          ASSERT_TRUE(c.Red == s.r && c.Green == s.g && c.Blue == s.b)
              << "method " << method << " dither " << dither << " at " << x << "," << y;
        }
    }
  }
}

// Error diffusion keeps the average: mid grey in black and white comes out about half white
// with every engine (the plain mapping makes it all white), over a picture wide and tall enough
// for the serpentine walk to matter.
TEST(GifReduce, EveryEngineKeepsTheAverageOfMidGrey) {
  for (int grey : {64, 128, 200}) {
    TBitmap bmp(240, 90);
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 240; ++x) Set(bmp, x, y, {uint8_t(grey), uint8_t(grey), uint8_t(grey)});
    for (int dither = 1; dither <= 6; ++dither) {
      const TIndexedBitmap r = ReduceBitmapColors(bmp, 4, dither, nullptr, 8);
      double sum = 0;
      for (uint8_t i : r.Indices) sum += i * 255.0;
      const double mean = sum / double(r.Indices.size());
      EXPECT_NEAR(mean, grey, 3.0) << "dither " << dither << " grey " << grey;
      // Spread evenly: every band of four rows holds both colours.
      for (int y = 0; y < 90; y += 4) {
        std::set<uint8_t> band(r.ScanLine(y), r.ScanLine(std::min(y + 4, 90) - 1) + 240);
        ASSERT_EQ(band.size(), 2u) << "dither " << dither << " rows from " << y;
      }
    }
  }
}

// Same for each colour channel with the web palette on a photo: the dithered picture's mean
// stays within a level's rounding of the source, where plain mapping is off by the level
// bias.
TEST(GifReduce, WebDitheringKeepsChannelMeans) {
  const TBitmap bmp = PhotoLike(160, 120, 4);
  double src[3] = {};
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const RGB c = At(bmp, x, y);
      src[0] += c.r;
      src[1] += c.g;
      src[2] += c.b;
    }
  for (int dither = 1; dither <= 6; ++dither) {
    const TIndexedBitmap r = ReduceBitmapColors(bmp, 6, dither, nullptr, 8);
    double out[3] = {};
    for (uint8_t i : r.Indices) {
      out[0] += r.Palette[i].Red;
      out[1] += r.Palette[i].Green;
      out[2] += r.Palette[i].Blue;
    }
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(out[k] / (160 * 120), src[k] / (160 * 120), 1.5) << dither << "/" << k;
  }
}

// Error diffusion written the plain way, as an oracle: a whole picture of accumulators per
// component, rows walked left to right and back, each error spread over the kernel mirrored on
// leftward rows, shares falling outside the picture dropped.
struct Tap {
  int row, offset, weight;
};
struct Kernel {
  int divisor;
  std::vector<Tap> taps;
};

const std::map<int, Kernel>& Kernels() {
  static const std::map<int, Kernel> kernels = {
      {1, {16, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}}},
      {2,
       {42,
        {{0, 1, 8},
         {0, 2, 4},
         {1, -2, 2},
         {1, -1, 4},
         {1, 0, 8},
         {1, 1, 4},
         {1, 2, 2},
         {2, -2, 1},
         {2, -1, 2},
         {2, 0, 4},
         {2, 1, 2},
         {2, 2, 1}}}},
      {3,
       {32,
        {{0, 1, 5},
         {0, 2, 3},
         {1, -2, 2},
         {1, -1, 4},
         {1, 0, 5},
         {1, 1, 4},
         {1, 2, 2},
         {2, -1, 2},
         {2, 0, 3},
         {2, 1, 2}}}},
      {4,
       {48,
        {{0, 1, 7},
         {0, 2, 5},
         {1, -2, 3},
         {1, -1, 5},
         {1, 0, 7},
         {1, 1, 5},
         {1, 2, 3},
         {2, -2, 1},
         {2, -1, 3},
         {2, 0, 5},
         {2, 1, 3},
         {2, 2, 1}}}},
      {5,
       {200,
        {{0, 2, 32},
         {1, -3, 12},
         {1, -1, 26},
         {1, 1, 30},
         {1, 3, 16},
         {2, -2, 12},
         {2, 0, 26},
         {2, 2, 12},
         {3, -3, 5},
         {3, -1, 12},
         {3, 1, 12},
         {3, 3, 5}}}},
      {6, {32, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}}}};
  return kernels;
}

template <class TLookup>
std::vector<uint8_t> PlainDiffusion(const TBitmap& bmp, const Kernel& k, TLookup& lookup) {
  const int w = bmp.Width(), h = bmp.Height();
  std::vector<int> err(size_t(w) * size_t(h + 4) * 3, 0);
  std::vector<uint8_t> out(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    const int d = y % 2 == 0 ? 1 : -1;
    for (int i = 0; i < w; ++i) {
      const int x = d > 0 ? i : w - 1 - i;
      const RGB s = At(bmp, x, y);
      const int src[3] = {s.r, s.g, s.b};
      int v[3];
      for (int c = 0; c < 3; ++c) {
        const int acc = err[(size_t(y) * w + x) * 3 + c];
        v[c] = std::clamp(src[c] + (acc + k.divisor / 2) / k.divisor, 0, 255);
      }
      uint8_t R, G, B;
      out[size_t(y) * w + x] = lookup.Lookup(uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), R, G, B);
      const int e[3] = {v[0] - R, v[1] - G, v[2] - B};
      for (const Tap& t : k.taps) {
        const int xx = x + t.offset * d;
        if (xx < 0 || xx >= w) continue;
        for (int c = 0; c < 3; ++c) err[(size_t(y + t.row) * w + xx) * 3 + c] += t.weight * e[c];
      }
    }
  }
  return out;
}

// Besides a photo, pictures narrower than the kernels' reach on both sides and single rows and
// columns, where shares fall into the margins and must never come back.
TEST(GifReduce, EnginesMatchPlainErrorDiffusion) {
  for (const auto& [w, h] :
       std::vector<std::pair<int, int>>{{53, 29}, {1, 1}, {1, 9}, {9, 1}, {2, 7}, {3, 6}, {5, 5}})
    for (const auto& [dither, kernel] : Kernels()) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", dither " +
                   std::to_string(dither));
      const TBitmap bmp = PhotoLike(w, h, uint32_t(13 + w));
      TNetscapeColorLookup web;
      TMonochromeLookup mono;
      TGrayScaleLookup grey;
      TSlowColorLookup custom(kCustom);
      EXPECT_EQ(ReduceBitmapColors(bmp, 6, dither, nullptr, 8).Indices,
                PlainDiffusion(bmp, kernel, web));
      EXPECT_EQ(ReduceBitmapColors(bmp, 4, dither, nullptr, 8).Indices,
                PlainDiffusion(bmp, kernel, mono));
      EXPECT_EQ(ReduceBitmapColors(bmp, 5, dither, nullptr, 8).Indices,
                PlainDiffusion(bmp, kernel, grey));
      EXPECT_EQ(ReduceBitmapColors(bmp, 9, dither, &kCustom, 8).Indices,
                PlainDiffusion(bmp, kernel, custom));
    }
}

TEST(GifReduce, EnginesWalkRowsInSerpentineOrder) {
  TMonochromeLookup lookup;
  TDitherEngine plain(5, lookup);
  TFloydSteinbergDitherer fs(5, lookup);
  TStuckiDitherer stucki(5, lookup);
  TSierraDitherer sierra(5, lookup);
  TJaJuNiDitherer jajuni(5, lookup);
  TSteveArcheDitherer sa(5, lookup);
  TBurkesDitherer burkes(5, lookup);
  for (TDitherEngine* e :
       std::vector<TDitherEngine*>{&plain, &fs, &stucki, &sierra, &jajuni, &sa, &burkes}) {
    uint8_t r, g, b;
    EXPECT_EQ(e->Column(), 0);
    EXPECT_EQ(e->Direction(), 1);
    for (int i = 0; i < 5; ++i) e->Dither(0, 0, 0, r, g, b);
    EXPECT_EQ(e->Column(), 5);
    e->NextLine();
    EXPECT_EQ(e->Column(), 4);
    EXPECT_EQ(e->Direction(), -1);
    e->Dither(0, 0, 0, r, g, b);
    e->Skip();
    EXPECT_EQ(e->Column(), 2);
    e->NextLine();
    EXPECT_EQ(e->Column(), 0);
    EXPECT_EQ(e->Direction(), 1);
  }
}

// Floyd-Steinberg by hand, grey pixels through the web lookup (grey index = level x 43).
TEST(GifReduce, FloydSteinbergSharesAndRounding) {
  TNetscapeColorLookup lookup;
  uint8_t r, g, b;
  {
    // 252 becomes 255 (error -3, 7 x -3 = -21 carried); the next pixel gets
    // (-21 + 8) / 16 = 0 toward zero, so 48 stays at level 1 (flooring would give 47, level 0).
    TFloydSteinbergDitherer fs(2, lookup);
    EXPECT_EQ(fs.Dither(252, 252, 252, r, g, b), 215);
    EXPECT_EQ(fs.Dither(48, 48, 48, r, g, b), 43);
  }
  {
    // Row 1: 47 -> level 0 (error 47); 47 + (329 + 8) / 16 = 68 -> level 1 (error 17).
    // Below: column 0 gets 5 x 47 + 3 x 17 = 286, column 1 gets 47 + 5 x 17 = 132.
    // Row 2 runs right to left: 40 + (132 + 8) / 16 = 48 -> level 1 (error -3);
    // 40 + (-21 + 286 + 8) / 16 = 57 -> level 1. Without the shares both would be level 0.
    TFloydSteinbergDitherer fs(2, lookup);
    EXPECT_EQ(fs.Dither(47, 47, 47, r, g, b), 0);
    EXPECT_EQ(fs.Dither(47, 47, 47, r, g, b), 43);
    fs.NextLine();
    EXPECT_EQ(fs.Column(), 1);
    EXPECT_EQ(fs.Dither(40, 40, 40, r, g, b), 43);
    EXPECT_EQ(fs.Dither(40, 40, 40, r, g, b), 43);
  }
}

// Octree: 3 colours with the system colours reserved land in entries 10, 11, 12; the rest of
// the quantized part is black, and every pixel maps to its exact colour.
TEST(GifReduce, OctreeWithStaticColoursKeepsAFewColoursExactly) {
  const TGIFPalette three = {{12, 34, 56}, {200, 100, 50}, {90, 91, 92}};
  const TBitmap bmp = FromColors(three, 20, 10, 5);
  const TIndexedBitmap r = ReduceBitmapColors(bmp, 8, 0, nullptr, 8);
  ASSERT_EQ(r.ImportantColors, 256);
  const TGIFPalette sys = CreateSystemPalette();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(r.Palette[i], sys[i]);
    EXPECT_EQ(r.Palette[246 + i], sys[10 + i]);
  }
  std::set<std::tuple<int, int, int>> got, want;
  for (int i = 10; i < 13; ++i)
    got.insert({r.Palette[i].Red, r.Palette[i].Green, r.Palette[i].Blue});
  for (const TGIFColor& c : three) want.insert({c.Red, c.Green, c.Blue});
  EXPECT_EQ(got, want);
  for (int i = 13; i < 246; ++i) EXPECT_EQ(r.Palette[i], TGIFColor{}) << i;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      const RGB s = At(bmp, x, y);
      const TGIFColor& c = r.Palette[r.ScanLine(y)[x]];
      ASSERT_TRUE(c.Red == s.r && c.Green == s.g && c.Blue == s.b);
    }
}

// Method 7: 1 shl ReductionBits colours, bits clamped to 1..8 (0 or negative or too many bits
// neither overflow the shift nor the palette), and pictures with no more colours than that keep
// every colour exactly.
TEST(GifReduce, OctreeReductionBitsAreClamped) {
  const std::vector<std::pair<int, int>> cases = {{-5, 2},  {0, 2},   {1, 2},    {3, 8},
                                                  {8, 256}, {9, 256}, {31, 256}, {1000, 256}};
  const TBitmap photo = PhotoLike(64, 48, 6);
  for (const auto& [bits, colors] : cases) {
    const TIndexedBitmap r = ReduceBitmapColors(photo, 7, 1, nullptr, bits);
    ASSERT_EQ(r.ImportantColors, colors) << bits;
    for (uint8_t i : r.Indices) ASSERT_LT(i, colors) << bits;
  }
  for (int bits : {1, 2, 4, 8}) {
    TGIFPalette few;
    std::mt19937 rng{uint32_t(bits)};
    std::set<std::tuple<int, int, int>> seen;
    while (int(few.size()) < (1 << bits)) {
      const TGIFColor c{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
      if (seen.insert({c.Red, c.Green, c.Blue}).second) few.push_back(c);
    }
    const TBitmap bmp = FromColors(few, 40, 40, 9);
    const TIndexedBitmap r = ReduceBitmapColors(bmp, 7, 0, nullptr, bits);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const RGB s = At(bmp, x, y);
        const TGIFColor& c = r.Palette[r.ScanLine(y)[x]];
        ASSERT_TRUE(c.Red == s.r && c.Green == s.g && c.Blue == s.b) << bits;
      }
  }
}

// With fewer colours allowed than the octants the picture uses, the tree runs out of nodes to
// merge below the root: reduction must stop there, and the table holds no more than asked.
TEST(GifReduce, OctreeReductionStopsWhenNothingIsLeft) {
  TGIFPalette corners;
  for (int i = 0; i < 8; ++i)
    corners.push_back(
        {uint8_t(i & 4 ? 250 : 5), uint8_t(i & 2 ? 250 : 5), uint8_t(i & 1 ? 250 : 5)});
  const TBitmap bmp = FromColors(corners, 30, 30, 10);
  for (int bits : {1, 8}) {
    TColorQuantizer q(2, bits);
    q.ProcessImage(TDIBReader(bmp, pf24bit));
    EXPECT_EQ(q.ColorCount(), 8);
    TGIFColor table[8];
    EXPECT_EQ(q.GetColorTable(table, 2), 2);
    EXPECT_EQ(q.GetColorTable(table, 8), 8);
  }
  const TGIFPalette p = CreateOptimizedPaletteFromBitmap(bmp, 2, 8, false);
  EXPECT_EQ(p.size(), 2u);
  const TIndexedBitmap r = ReduceBitmapColors(bmp, 7, 2, nullptr, 1);
  EXPECT_EQ(r.ImportantColors, 2);
  for (uint8_t i : r.Indices) ASSERT_LT(i, 2);
}

// Leaves are averages of their pixels; a bigger budget gives a closer picture.
TEST(GifReduce, OctreeColoursAreMeansAndMoreColoursFitBetter) {
  TBitmap two(2, 1);
  Set(two, 0, 0, {100, 100, 100});
  Set(two, 1, 0, {102, 104, 106});
  TColorQuantizer q(1, 8);
  q.ProcessImage(TDIBReader(two, pf24bit));
  TGIFColor c[2];
  ASSERT_EQ(q.GetColorTable(c, 2), 1);
  EXPECT_EQ(c[0], (TGIFColor{101, 102, 103}));

  const TBitmap photo = PhotoLike(80, 60, 11);
  double previous = 1e18;
  for (int bits : {2, 4, 6, 8}) {
    const TIndexedBitmap r = ReduceBitmapColors(photo, 7, 0, nullptr, bits);
    double err = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        const RGB s = At(photo, x, y);
        const TGIFColor& p = r.Palette[r.ScanLine(y)[x]];
        err += std::pow(s.r - p.Red, 2) + std::pow(s.g - p.Green, 2) + std::pow(s.b - p.Blue, 2);
      }
    EXPECT_LT(err, previous) << bits;
    previous = err;
  }
}

// The nearest-colour lookup remembers answers and searches only the entries that can win in a
// region of colours: repeated and colliding colours must still get the nearest entry (the first
// of equals, also when entries repeat or lie at equal distances), pure black and white included.
TEST(GifReduce, SlowLookupIsNearestWithTheCache) {
  TGIFPalette ties;
  for (int i = 0; i < 40; ++i) ties.push_back({uint8_t(i * 6), uint8_t(i * 6), uint8_t(i * 6)});
  for (int i = 0; i < 40; ++i) ties.push_back({uint8_t(i * 6), uint8_t(i * 6), uint8_t(i * 6)});
  for (int i = 0; i < 30; ++i) ties.push_back({uint8_t(i * 8), 0, uint8_t(255 - i * 8)});
  ties.push_back({3, 3, 3});
  TGIFPalette halftone = CreateScreenHalftonePalette();
  halftone.push_back({1, 1, 1});  // ignored: a lookup holds 256 entries at most
  for (const TGIFPalette& pal : {halftone, ties, TGIFPalette{{9, 9, 9}}}) {
    TSlowColorLookup lookup(pal);
    const int n = std::min<int>(int(pal.size()), 256);
    EXPECT_EQ(lookup.Colors, n);
    std::mt19937 rng(12);
    std::vector<RGB> colors = {{0, 0, 0}, {255, 255, 255}, {1, 1, 1}, {254, 255, 255}, {3, 3, 3}};
    for (int i = 0; i < 100000; ++i)
      colors.push_back({uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
    for (int i = 0; i < 256; ++i) colors.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
    for (int pass = 0; pass < 2; ++pass)
      for (const RGB& c : colors) {
        int best = 0, bestD = 1 << 30;
        for (int i = 0; i < n; ++i) {
          const int d = (pal[i].Red - c.r) * (pal[i].Red - c.r) +
                        (pal[i].Green - c.g) * (pal[i].Green - c.g) +
                        (pal[i].Blue - c.b) * (pal[i].Blue - c.b);
          if (d < bestD) bestD = d, best = i;
        }
        uint8_t R, G, B;
        ASSERT_EQ(lookup.Lookup(c.r, c.g, c.b, R, G, B), best)
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
        ASSERT_EQ((TGIFColor{R, G, B}), pal[best]);
      }
  }
}

TEST(GifReduce, GreyAndMonochromeLookups) {
  TGrayScaleLookup grey;
  TMonochromeLookup mono;
  uint8_t R, G, B;
  EXPECT_EQ(grey.Lookup(255, 255, 255, R, G, B), 255);
  EXPECT_EQ(grey.Lookup(10, 200, 30, R, G, B), (10 * 77 + 200 * 150 + 30 * 29) >> 8);
  EXPECT_EQ(R, G);
  // 77 r + 150 g + 29 b against 32513: (127,127,127) gives 32512, (127,127,128) 32541.
  EXPECT_EQ(mono.Lookup(127, 127, 127, R, G, B), 0);
  EXPECT_EQ(mono.Lookup(127, 127, 128, R, G, B), 1);
  EXPECT_EQ(R, 255);
}

TEST(GifReduce, WriterRefusesBadFormatsSizesAndRows) {
  TIndexedBitmap target;
  const TGIFPalette pal = CreateWebPalette();
  const std::vector<std::tuple<TPixelFormat, int, int, std::string>> bad = {
      {pf4bit, 2, 2, "Unsupported PixelFormat"},
      {pf32bit, 2, 2, "Unsupported PixelFormat"},
      {pf8bit, 0, 2, "Invalid image dimensions"},
      {pf24bit, 2, 0, "Invalid image dimensions"}};
  for (const auto& [format, w, h, message] : bad) {
    try {
      TDIBWriter writer(target, format, w, h, pal);
      ADD_FAILURE() << message;
    } catch (const GIFException& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  EXPECT_THROW(TDIBWriter(target, pf8bit, 1 << 17, 1 << 17, pal), std::bad_alloc);
  {
    TDIBWriter writer(target, pf8bit, 3, 2, pal);
    EXPECT_THROW(writer.GetScanline(2), EInvalidGraphic);
    EXPECT_THROW(writer.GetScanline(-1), EInvalidGraphic);
    writer.GetScanline(1)[2] = 7;
  }
  EXPECT_EQ(target.PixelFormat, pf8bit);
  EXPECT_EQ(target.ImportantColors, 216);
  EXPECT_EQ(target.ScanLine(1)[2], 7);
  // Methods that need the writer refuse an empty bitmap.
  EXPECT_THROW(ReduceBitmapColors(TBitmap(), 6, 0, nullptr, 8), GIFException);
}

}  // namespace
