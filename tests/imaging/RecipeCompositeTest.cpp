// Lomo vignettes through masks, texture overlay, transparent frames and the mirror merges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/UnitSpecialEffect.h"
#include "imaging/tovFX.h"
#include "tests/TestSupport.h"
#include "tests/imaging/RecipeFakeLoader.h"

namespace {

namespace upf = UnitPhotoFunction;
namespace use = UnitSpecialEffect;
using upf::TBlendMode;

// Gray ramp along x: black at the left to white at the right.
TBitmap Ramp(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(w > 1 ? x * 255 / (w - 1) : 0);
    }
  return b;
}

// Grey vignette: black centre, white edges, with a colour cast so that the luma matters.
TBitmap Vignette(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int dx = 2 * x - w + 1, dy = 2 * y - h + 1;
      const int v = std::min(255, (dx * dx + dy * dy) * 255 / (w * w + h * h) * 2);
      uint8_t* p = b.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v * 3 / 4);
      p[2] = static_cast<uint8_t>(255 - (255 - v) / 2);
    }
  return b;
}

// The vignette by its steps: trim d pixels, scale with ResizeBitmap, mask blend a flat colour,
// blend with the picture as it came.
void LomoPlusSteps(TBitmap& bmp, const TBitmap& mask, TColor color, int d, int strength,
                   TBitmap* scaledOut = nullptr) {
  TBitmap trimmed(mask.Width() - 2 * d, mask.Height() - 2 * d);
  trimmed.Canvas().CopyRect(Rect(0, 0, trimmed.Width(), trimmed.Height()), mask,
                            Rect(d, d, d + trimmed.Width(), d + trimmed.Height()));
  TBitmap scaled(bmp.Width(), bmp.Height());
  upf::ResizeBitmap(scaled, trimmed);
  const TBitmap before(bmp);
  upf::MaskBlend(bmp, Flat(bmp.Width(), bmp.Height(), color), scaled);
  upf::BlendBitmaps(bmp, before, upf::StrengthToAlpha(strength));
  if (scaledOut) *scaledOut = scaled;
}

TEST(RecipeCompositeTest, LomoPlusTrimsScalesAndBlends) {
  const TBitmap mask = Vignette(48, 40);
  const TBitmap src = Noise(30, 20, 4);
  // The trim is limited to (min side - 1) div 2 = 19, leaving a 10 x 2 mask.
  struct Case {
    int size, strength;
  } cases[] = {{100, 100}, {80, 100}, {120, 50}, {90, 37},
               {85, 100},  {100, 0},  {0, 60},   {-1000, 100}};
  for (const Case& c : cases) {
    TBitmap got(src), m(mask), want(src), scaled;
    use::LomoPlus(got, m, 0x00FFFF, c.size, c.strength);
    LomoPlusSteps(want, mask, 0x00FFFF, std::min(std::abs(100 - c.size), 19), c.strength, &scaled);
    EXPECT_TRUE(got.SamePixels(want)) << c.size << " " << c.strength;
    EXPECT_TRUE(m.SamePixels(scaled)) << "the mask holds the scaled mask, size " << c.size;
  }
  // Sizes 80 and 120 trim the same.
  TBitmap a(src), b(src), ma(mask), mb(mask);
  use::LomoPlus(a, ma, clBlack, 80, 70);
  use::LomoPlus(b, mb, clBlack, 120, 70);
  EXPECT_TRUE(a.SamePixels(b));
  // Strength 0 gives the picture back; 100 the full vignette, white mask areas pure colour.
  TBitmap zero(src), m0(mask);
  use::LomoPlus(zero, m0, clRed, 100, 0);
  EXPECT_TRUE(zero.SamePixels(src));
  TBitmap full(src), white = Flat(5, 5, clWhite);
  use::LomoPlus(full, white, clRed, 100, 100);
  EXPECT_TRUE(full.SamePixels(Flat(30, 20, clRed)));
}

TEST(RecipeCompositeTest, LomoPlusOnSmallMasksAndEmptyOnes) {
  const TBitmap src = Noise(12, 9, 8);
  // A display copy's mask of a few pixels with a size far from 100: never an empty mask.
  for (int side : {1, 2, 3, 4}) {
    TBitmap got(src), m = Vignette(side, side + 1), want(src);
    use::LomoPlus(got, m, clBlack, 10, 100);
    LomoPlusSteps(want, Vignette(side, side + 1), clBlack, (side - 1) / 2, 100);
    EXPECT_TRUE(got.SamePixels(want)) << side;
    EXPECT_EQ(m.Width(), 12);
    EXPECT_EQ(m.Height(), 9);
  }
  TBitmap got(src), empty;
  use::LomoPlus(got, empty, clBlack, 100, 100);
  use::Lomo(got, empty, 100, 100);
  EXPECT_TRUE(got.SamePixels(src)) << "a missing mask changes nothing";
}

TEST(RecipeCompositeTest, LomoLowersBlueAndRaisesContrastBeforeTheVignette) {
  const TBitmap mask = Vignette(40, 40);
  const TBitmap src = Noise(25, 18, 12);
  for (int strength : {100, 40, 0}) {
    TBitmap got(src), m(mask), want(src);
    use::Lomo(got, m, 90, strength);
    const TBitmap t(want);
    upf::ColorBalance(t, want, 0, 0, -20);
    tovFX::Darkness(want, -30);
    tovFX::Lightness(want, -30);
    LomoPlusSteps(want, mask, clBlack, 10, strength);
    EXPECT_TRUE(got.SamePixels(want)) << strength;
  }
}

// A texture with no black pixel whose bytes tell where they came from.
TBitmap Texture(int w, int h) {
  TBitmap t(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = t.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>(1 + x % 250);
      p[1] = static_cast<uint8_t>(1 + y % 250);
      p[2] = static_cast<uint8_t>(1 + (x * 7 + y * 3) % 250);
    }
  return t;
}

TEST(RecipeCompositeTest, TextureOverlayCropsToTheProportionsAndStretches) {
  // cw x ch is the texture's top-left rectangle used; 0 x 0 means copied unscaled.
  struct Case {
    int w, h, tw, th, cw, ch;
  } cases[] = {
      {64, 48, 32, 32, 32, 24},  // landscape, small texture: 32 x 24 stretched
      {20, 12, 32, 32, 0, 0},    // texture covers the picture: top-left crop as it is
      {24, 32, 16, 16, 12, 16},  // portrait
      {32, 32, 16, 16, 16, 16},  // square
      {30, 40, 40, 40, 0, 0},    // exactly the longer side
      {20, 10, 40, 8, 16, 8},    // a flat texture: its full height
      {10, 20, 6, 50, 6, 12},    // a tall, narrow texture: its full width
      {200, 2, 16, 16, 16, 1},   // would be a crop 0 rows high
      {2, 200, 16, 16, 1, 16},   // would be a crop 0 columns wide
      {50, 10, 60, 4, 20, 4},    // wide enough but too short
  };
  for (const Case& c : cases) {
    const TBitmap tex = Texture(c.tw, c.th);
    const TBitmap src = Noise(c.w, c.h, c.w * 31 + c.h);
    TBitmap got(src);
    use::TextureOverlay(got, tex);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const int sx = c.cw ? x * c.cw / c.w : x, sy = c.ch ? y * c.ch / c.h : y;
        const uint8_t* t = tex.ScanLine(sy) + 3 * sx;
        const uint8_t* s = src.ScanLine(y) + 3 * x;
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(got.ScanLine(y)[3 * x + k], upf::OverlayByte(s[k], t[k]))
              << c.w << "x" << c.h << " on " << c.tw << "x" << c.th << " at " << x << "," << y;
      }
  }
  const TBitmap src = Noise(10, 10, 1);
  TBitmap got(src);
  use::TextureOverlay(got, TBitmap());
  EXPECT_TRUE(got.SamePixels(src));
}

// The frames by their steps: tint all, copy the inside back (square), or mask-blend through an
// anti-aliased rounded rectangle (round).
void FrameSteps(TBitmap& b, TColor color, int m, uint8_t alpha) {
  const TBitmap t1(b);
  upf::BlendBitmaps(b, Flat(b.Width(), b.Height(), color), alpha);
  b.Canvas().CopyRect(Rect(m, m, b.Width() - 1 - m, b.Height() - 1 - m), t1,
                      Rect(m, m, b.Width() - 1 - m, b.Height() - 1 - m));
}

void RoundFrameSteps(TBitmap& b, TColor color, int m, uint8_t alpha) {
  TBitmap t1(b), mask = Flat(b.Width(), b.Height(), color);
  upf::BlendBitmaps(b, mask, alpha);
  mask = Flat(b.Width(), b.Height(), clWhite);
  mask.Canvas().Brush.Color = clBlack;
  use::FillRoundRect(mask, m + 1, m + 1, b.Width() - m, b.Height() - m, 60, 60);
  tovFX::AntiAlias(mask);
  tovFX::AntiAlias(mask);
  upf::MaskBlend(t1, b, mask);
  b = t1;
}

TEST(RecipeCompositeTest, TransparentFramesFollowTheirSteps) {
  struct Case {
    int w, h, margin;
    uint8_t alpha;
  } cases[] = {{10, 10, 0, 100},
               {30, 20, 3, 40},
               {150, 120, 20, 0},
               {150, 120, 20, 255},
               {160, 130, 5, 77},
               {100, 40, 25, 60},
               {9, 7, -4, 90},
               {9, 7, 1000, 90},
               // Too small to smooth, and just large enough.
               {1, 1, 0, 90},
               {2, 5, 0, 90},
               {5, 2, -1, 90},
               {3, 3, 0, 90},
               {3, 40, -2, 90},
               // Smoothing reaches far into the tinted bands right of and below the corners;
               // odd widths, corners larger than the rectangle, the editor's display size.
               {401, 301, 30, 128},
               {301, 217, -3, 200},
               {64, 64, 1, 1},
               {123, 90, 15, 254},
               {1126, 750, 93, 30}};
  for (const Case& c : cases) {
    const TBitmap src = Noise(c.w, c.h, c.w + c.margin);
    TBitmap got(src), want(src);
    use::TransparentFrame(got, 0x3080F0, c.margin, c.alpha);
    FrameSteps(want, 0x3080F0, c.margin, c.alpha);
    EXPECT_TRUE(got.SamePixels(want)) << "square " << c.w << "x" << c.h << " " << c.margin;
    got = src, want = src;
    use::RoundTransparentFrame(got, 0x3080F0, c.margin, c.alpha);
    RoundFrameSteps(want, 0x3080F0, c.margin, c.alpha);
    EXPECT_TRUE(got.SamePixels(want)) << "round " << c.w << "x" << c.h << " " << c.margin;
  }
}

TEST(RecipeCompositeTest, TransparentFrameBandWidths) {
  const TBitmap src = Flat(10, 10, 0x808080);
  TBitmap b(src);
  use::TransparentFrame(b, clBlack, 0, 128);
  // Margin 0 restores (0, 0) to (9, 9), right and bottom excluded: only row 9 and column 9 tinted.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(Px(b, x, y)[0], (x == 9 || y == 9) ? 128 * 128 / 255 : 128) << x << "," << y;
  // Percent forms: a quarter of the longer side times the percentage.
  struct Case {
    int percent, margin;
  } cases[] = {{100, 200}, {10, 20}, {0, 0}};
  for (const Case& c : cases) {
    TBitmap p = Flat(800, 600, clWhite);
    use::TransparentFramePercent(p, clBlack, c.percent, 0);
    EXPECT_EQ(Px(p, c.margin, 300)[0], 255) << c.percent;
    EXPECT_EQ(Px(p, 799 - c.margin - 1, 300)[0], 255) << c.percent;
    EXPECT_EQ(Px(p, 799 - c.margin, 300)[0], 0) << c.percent;
    if (c.margin > 0) EXPECT_EQ(Px(p, c.margin - 1, 300)[0], 0) << c.percent;
  }
}

TEST(RecipeCompositeTest, FramesOnPicturesWiderThanTwoToOneTintEverything) {
  // A margin of a quarter of the width inverts the inner rectangle of a 100 x 40 picture: it is
  // empty, so the whole picture is tinted, with no mirrored or stray inner area.
  const TBitmap src = Noise(100, 40, 77);
  TBitmap tinted(src);
  upf::BlendBitmaps(tinted, Flat(100, 40, 0x204060), 50);
  TBitmap square(src), round(src);
  use::TransparentFramePercent(square, 0x204060, 100, 50);
  use::RoundTransparentFramePercent(round, 0x204060, 100, 50);
  EXPECT_TRUE(square.SamePixels(tinted));
  EXPECT_TRUE(round.SamePixels(tinted));
}

TEST(RecipeCompositeTest, FillRoundRectRoundsCornersAndIgnoresInvertedRectangles) {
  TBitmap b = Flat(40, 40, clWhite);
  b.Canvas().Brush.Color = clBlack;
  use::FillRoundRect(b, 30, 30, 10, 10, 8, 8);
  EXPECT_TRUE(b.SamePixels(Flat(40, 40, clWhite)));
  use::FillRoundRect(b, 5, 5, 35, 35, 20, 20);
  EXPECT_EQ(Px(b, 20, 20)[0], 0);
  EXPECT_EQ(Px(b, 5, 20)[0], 0);
  EXPECT_EQ(Px(b, 5, 5)[0], 255) << "corner cut";
  EXPECT_EQ(Px(b, 35, 20)[0], 255) << "right edge excluded";
}

// Merge masks of the generator's kind, served by a fake loader.
struct MergeFixture : ::testing::Test {
  FakeLoader loader;
  void Serve(const TBitmap& one, const TBitmap& two) {
    loader.pictures = {{"source/gradient/1.ssl", one}, {"source/gradient/2.ssl", two}};
  }
};

using RecipeMergeTest = MergeFixture;

TEST_F(RecipeMergeTest, Mode1BlendsTheLeftHalfOverTheRightThroughTheMask) {
  // A 101-wide picture: w = 50; the mask is 50 wide already, so its stretch keeps its columns.
  TBitmap mask(50, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 50; ++x) {
      uint8_t* p = mask.ScanLine(y) + 3 * x;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(5 * x);
    }
  Serve(mask, Ramp(8, 8));
  const TBitmap src = Noise(101, 21, 3);
  TBitmap b(src);
  ASSERT_TRUE(use::MirrorMerge(b, 1));
  EXPECT_EQ(loader.asked, std::vector<std::string>{"source/gradient/1.ssl"});
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 101; ++x)
      for (int k = 0; k < 3; ++k) {
        const int got = b.ScanLine(y)[3 * x + k];
        if (x >= 50) {
          ASSERT_EQ(got, src.ScanLine(y)[3 * x + k]) << "right half and column 100 stay";
        } else {
          const int m = 5 * x, left = src.ScanLine(y)[3 * x + k],
                    right = src.ScanLine(y)[3 * (x + 50) + k];
          ASSERT_EQ(got, (left * m + right * (255 - m)) / 255) << x << "," << y;
        }
      }
}

TEST_F(RecipeMergeTest, Mode2PutsAMirroredStripOverTheTopHalf) {
  // Mask 1 is a ramp across 15 columns and 40 rows: turned clockwise it is 40 x 15, exactly the
  // strip's size, running from black in the top row to white in the bottom one.
  Serve(Ramp(15, 40), Ramp(8, 8));
  const TBitmap src = Noise(41, 31, 5);  // w = 20, h = 15
  TBitmap b(src);
  ASSERT_TRUE(use::MirrorMerge(b, 2));
  TBitmap s(20, 15);
  upf::ResizeBitmap(s, src);
  for (int y = 0; y < 31; ++y)
    for (int x = 0; x < 41; ++x) {
      if (y >= 15 || x >= 40) {
        ASSERT_EQ(Px(b, x, y), Px(src, x, y)) << x << "," << y;
        continue;
      }
      // The strip is the scaled picture and its mirror image; the picture shows through more
      // toward the bottom of the half.
      const int m = y * 255 / 14;
      const std::vector<uint8_t> strip = Px(s, x < 20 ? x : 39 - x, y), pic = Px(src, x, y);
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(Px(b, x, y)[k], (pic[k] * m + strip[k] * (255 - m)) / 255) << x << "," << y;
    }
}

TEST_F(RecipeMergeTest, Mode3PutsScaledAndMirroredCopiesInTheBottomQuarters) {
  const TBitmap src = Noise(33, 22, 6);  // w = 16, h = 11
  TBitmap s(16, 11);
  upf::ResizeBitmap(s, src);
  // A black mask keeps the scaled copies whole; a white one keeps the picture.
  Serve(Ramp(8, 8), Flat(30, 30, clBlack));
  TBitmap b(src);
  ASSERT_TRUE(use::MirrorMerge(b, 3));
  EXPECT_EQ(loader.asked, std::vector<std::string>{"source/gradient/2.ssl"});
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 33; ++x) {
      if (y < 11 || x == 32) {
        ASSERT_EQ(Px(b, x, y), Px(src, x, y)) << x << "," << y;
      } else {
        ASSERT_EQ(Px(b, x, y), Px(s, x < 16 ? x : 31 - x, y - 11)) << x << "," << y;
      }
    }
  Serve(Ramp(8, 8), Flat(30, 30, clWhite));
  b = src;
  ASSERT_TRUE(use::MirrorMerge(b, 3));
  EXPECT_TRUE(b.SamePixels(src));
}

TEST_F(RecipeMergeTest, NothingChangesWithoutMasksOnTinyPicturesOrOtherModes) {
  const TBitmap src = Noise(30, 20, 9);
  for (int mode : {1, 2, 3}) {
    TBitmap b(src);
    EXPECT_FALSE(use::MirrorMerge(b, mode)) << "no mask served";
    EXPECT_TRUE(b.SamePixels(src)) << mode;
  }
  Serve(Ramp(16, 16), Ramp(16, 16));
  for (int mode : {0, 4, -1}) {
    TBitmap b(src);
    EXPECT_TRUE(use::MirrorMerge(b, mode));
    EXPECT_TRUE(b.SamePixels(src)) << mode;
  }
  for (auto [w, h] : {std::pair{1, 9}, {9, 1}, {1, 1}, {0, 0}}) {
    const TBitmap tiny = Noise(w, h, 2);
    for (int mode : {1, 2, 3}) {
      TBitmap b(tiny);
      EXPECT_TRUE(use::MirrorMerge(b, mode));
      EXPECT_TRUE(b.SamePixels(tiny)) << w << "x" << h << " mode " << mode;
    }
  }
  // The smallest picture that merges: 2 x 2.
  TBitmap b = Noise(2, 2, 4);
  for (int mode : {1, 2, 3}) EXPECT_TRUE(use::MirrorMerge(b, mode));
}

}  // namespace
