// Colour effect recipes: the worked pixel values, and every recipe against its chain of steps run
// one primitive after another on whole bitmaps (the recipes fold per-channel steps into tables).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "imaging/UnitSpecialEffect.h"
#include "imaging/tovFX.h"
#include "tests/TestSupport.h"

namespace {

namespace upf = UnitPhotoFunction;
namespace use = UnitSpecialEffect;
using upf::TBlendMode;

TBitmap Pixel(uint8_t b, uint8_t g, uint8_t r) {
  TBitmap bmp(1, 1);
  uint8_t* p = bmp.ScanLine(0);
  p[0] = b;
  p[1] = g;
  p[2] = r;
  return bmp;
}

// Holds one worked case: `in` and `out` are three bytes each, in the same blue, green, red order
// that `Pixel` and `Px` use.
struct PixelCase {
  const char* name;
  std::function<void(TBitmap&)> recipe;
  std::vector<uint8_t> in, out;  // blue, green, red
};

// Each case builds a one-pixel picture from `in`, runs the recipe and compares the pixel with
// `out`. In the red-squared case, 156 equals 200 × 200 / 255 with the fraction dropped.
TEST(RecipeColorTest, WorkedPixels) {
  const PixelCase cases[] = {
      {"ColorFilter 2: red := |green - red|",
       [](TBitmap& b) { use::ColorFilter(b, 2); },
       {10, 100, 40},
       {10, 100, 60}},
      {"ColorFilter 1: blue := red + green, clamped",
       [](TBitmap& b) { use::ColorFilter(b, 1); },
       {10, 200, 100},
       {255, 200, 100}},
      {"ColorFilter 3: blue := |green - red|",
       [](TBitmap& b) { use::ColorFilter(b, 3); },
       {10, 100, 140},
       {40, 100, 140}},
      {"ColorFilter 4: red squared",
       [](TBitmap& b) { use::ColorFilter(b, 4); },
       {10, 100, 200},
       {10, 100, 156}},
      // Colour 5 is red 5: blue and green burned by 0 become 0; red 255 burned by 5 stays 255.
      {"ColorFilter 5 burns with dark red",
       [](TBitmap& b) { use::ColorFilter(b, 5); },
       {200, 200, 255},
       {0, 0, 255}},
      // Light grays: blue less 30 and then grown by 200/255 saturates like the other two, so all
      // differences are 0 and the screen of 0 with 0 gives 1. Darker grays keep a blue gap.
      {"GhostGreen of light gray", use::GhostGreen, {200, 200, 200}, {1, 1, 1}},
      {"GhostGreen of black", use::GhostGreen, {0, 0, 0}, {1, 1, 1}},
      {"GhostGreen of mid-gray", use::GhostGreen, {90, 90, 90}, {1, 42, 42}},
      {"Olive keeps white", use::Olive, {255, 255, 255}, {255, 255, 255}},
      {"Olive of pure red gives blue 76", use::Olive, {0, 0, 255}, {76, 0, 255}},
      {"AutoAdjust of mid-gray", use::AutoAdjust, {128, 128, 128}, {130, 130, 130}},
  };
  for (const PixelCase& c : cases) {
    TBitmap b = Pixel(c.in[0], c.in[1], c.in[2]);
    c.recipe(b);
    EXPECT_EQ(Px(b, 0, 0), c.out) << c.name;
  }
}

// Modes 0 to 4 are checked on every pixel. Green never changes. Blue changes only in modes 1 and
// 3, and red only in mode 2, so modes 0 and 4 must leave the picture as it is.
TEST(RecipeColorTest, ChannelMixChangesOnlyItsChannel) {
  const TBitmap src = Noise(37, 5, 11);
  for (int mode = 0; mode <= 4; ++mode) {
    TBitmap b(src);
    use::ChannelMix(b, mode);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 37; ++x) {
        const uint8_t* s = src.ScanLine(y) + 3 * x;
        const uint8_t* d = b.ScanLine(y) + 3 * x;
        // Mode 1 sets blue to green plus red, capped at 255: green 200 and red 100 give 255. Mode
        // 3 sets blue to the absolute difference of green and red.
        const int bl = mode == 1   ? std::min(255, s[2] + s[1])
                       : mode == 3 ? std::abs(s[1] - s[2])
                                   : s[0];
        const int rd = mode == 2 ? std::abs(s[1] - s[2]) : s[2];
        ASSERT_EQ(d[0], bl) << mode;
        ASSERT_EQ(d[1], s[1]) << mode;
        ASSERT_EQ(d[2], rd) << mode;
      }
  }
}

// Each recipe against its steps, one primitive at a time on whole bitmaps.
struct ChainCase {
  // `recipe` is the function under test and `steps` is its reference chain. Each runs on its own
  // copy of the same source, and `name` labels a failure.
  const char* name;
  std::function<void(TBitmap&)> recipe, steps;
};

// The flat bitmap matches the picture's size, so every pixel is burned by the same colour.
void BurnWithFlat(TBitmap& b, TColor c) {
  upf::ApplyBlendMode(b, Flat(b.Width(), b.Height(), c), TBlendMode::Burn);
}

// The comparison needs every byte to match exactly. A recipe that differs by a single rounding
// step from its chain fails here.
TEST(RecipeColorTest, RecipesFollowTheirSteps) {
  const ChainCase cases[] = {
      {"AutoAdjust", use::AutoAdjust,
       [](TBitmap& b) {
         tovFX::Darkness(b, -20);
         tovFX::Lightness(b, -20);
         tovFX::Darkness(b, -20);
         tovFX::Lightness(b, -20);
         tovFX::Contrast(b, 20);
       }},
      {"NegativeReversalFilm", use::NegativeReversalFilm,
       [](TBitmap& b) {
         TBitmap t0(b);
         upf::BlueToGray(t0);
         TBitmap t1(t0);
         upf::Invert(t1);
         upf::ApplyBlendModeReversed(t1, t0, TBlendMode::Multiply);
         upf::BlendBitmaps(t1, t0, 128);
         // Each channel's gray is taken from `b` as it came, because `b` is not changed until the
         // channels are merged.
         t0 = b;
         upf::GreenToGray(t0);
         TBitmap t2(t0);
         upf::Invert(t2);
         upf::ApplyBlendModeReversed(t2, t0, TBlendMode::Multiply);
         upf::BlendBitmaps(t2, t0, 51);
         t0 = b;
         upf::RedToGray(t0);
         TBitmap t3(t0);
         upf::ApplyBlendModeReversed(t3, t0, TBlendMode::Burn);
         // Argument order is blue, green, red sources, then the target. In the Olive worked case,
         // the fast gray of pure red lands in blue as 76.
         upf::MergeChannels(t1, t2, t3, b);
         t0 = b;
         // `t0` keeps the merged picture, so the balance reads it while writing the result into
         // `b`.
         upf::ColorBalance(t0, b, 30, 0, 0);
         tovFX::Darkness(b, -20);
       }},
      {"Duotone with contrast", [](TBitmap& b) { use::Duotone(b, 0x8CE8FB, 50); },
       [](TBitmap& b) {
         upf::GrayScaleFast(b);
         tovFX::Contrast(b, 50);
         BurnWithFlat(b, 0x8CE8FB);
       }},
      {"Duotone without contrast", [](TBitmap& b) { use::Duotone(b, 0x3060C0, 0); },
       [](TBitmap& b) {
         // With contrast 0 the reference chain has no contrast step, so the recipe must skip it or
         // leave the picture unchanged.
         upf::GrayScaleFast(b);
         BurnWithFlat(b, 0x3060C0);
       }},
      {"Olive", use::Olive,
       [](TBitmap& b) {
         // Blue comes from the fast gray of the whole pixel, while green and red come from their
         // own channel's gray.
         TBitmap g(b), r(b), y(b);
         upf::GreenToGray(g);
         upf::RedToGray(r);
         upf::GrayScaleFast(y);
         upf::MergeChannels(y, g, r, b);
       }},
      {"SquareRedChannel", use::SquareRedChannel,
       [](TBitmap& b) {
         TBitmap r(b);
         upf::RedToGray(r);
         TBitmap sq(r);
         upf::ApplyBlendMode(sq, r, TBlendMode::Multiply);
         TBitmap keep(b);
         // Blue and green are copied from the untouched picture; only red is replaced by the
         // squared red gray.
         upf::MergeChannels(keep, keep, sq, b);
       }},
      {"ColorFilter with a colour", [](TBitmap& b) { use::ColorFilter(b, 0x4080C0); },
       [](TBitmap& b) {
         // A value that is not one of the modes 1 to 4 is taken as a colour: 5 in the worked cases
         // and 0x4080C0 here both burn and then darken.
         BurnWithFlat(b, 0x4080C0);
         tovFX::Darkness(b, -20);
       }},
      {"GhostGreen", use::GhostGreen,
       [](TBitmap& b) {
         TBitmap t(b);
         upf::ColorBalance(t, b, 0, 0, -30);
         tovFX::Darkness(b, -200);
         for (int y = 0; y < b.Height(); ++y)
           for (int x = 0; x < b.Width(); ++x) {
             uint8_t* p = b.ScanLine(y) + 3 * x;
             const int bl = p[0], g = p[1], r = p[2];
             // The differences are squared, so their sign does not matter. `ClampByte` is needed
             // because a difference of 182 gives 33124 / 128 = 258, which caps at 255; a
             // difference of 20 gives 400 / 128 = 3.
             p[0] = upf::ClampByte((r - g) * (r - g) / 128);
             p[1] = upf::ClampByte((r - bl) * (r - bl) / 128);
             p[2] = upf::ClampByte((bl - g) * (bl - g) / 128);
           }
         // Screen needs a second operand, so the pixel is screened with a copy of itself rather
         // than the bitmap being passed twice.
         const TBitmap same(b);
         upf::ApplyBlendMode(b, same, TBlendMode::Screen);
       }},
      {"TarnishColor", use::TarnishColor,
       [](TBitmap& b) {
         const TBitmap t(b);
         upf::Saturation(b, t, -150);
         tovFX::Darkness(b, -20);
         tovFX::Lightness(b, -20);
       }},
      {"ReviveColor", use::ReviveColor,
       [](TBitmap& b) {
         const TBitmap t(b);
         upf::Saturation(b, t, 100);
         tovFX::Darkness(b, -20);
         tovFX::Lightness(b, -20);
       }},
      {"GrayscaleSoft", use::GrayscaleSoft,
       [](TBitmap& b) {
         upf::GrayScaleFast(b);
         tovFX::Contrast(b, 50);
         TBitmap t(b);
         upf::FastBlur(t, 2);
         upf::ApplyBlendMode(b, t, TBlendMode::Screen);
       }},
      {"GrayscaleTinted", use::GrayscaleTinted,
       [](TBitmap& b) {
         upf::GrayScaleFast(b);
         const TBitmap same(b);
         upf::ApplyBlendMode(b, same, TBlendMode::Overlay);
         BurnWithFlat(b, RGB(216, 214, 186));
       }},
  };
  // Noise, and a picture with every value in every channel beside every value of the others,
  // so that a table entry no noise sample reaches is checked too.
  TBitmap every(256, 256);
  // Blue runs over x and green over y, so all 65536 blue-green pairs occur. Red is 7x + 3y cut to
  // a byte: x = 40, y = 10 gives 310, stored as 54.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = every.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x * 7 + y * 3);
    }
  // Every case runs on both sources, and the failure message gives the size so the two can be told
  // apart.
  for (const TBitmap& src : {Noise(53, 17, 7), every})
    for (const ChainCase& c : cases) {
      TBitmap got(src), want(src);
      c.recipe(got);
      c.steps(want);
      EXPECT_TRUE(got.SamePixels(want)) << c.name << " on " << src.Width() << "x" << src.Height();
    }
}

TEST(RecipeColorTest, ColdGradientBurnsWithTheStretchedGradient) {
  // A 4 x 2 gradient of distinct colours stretched over 8 x 6: each picture pixel is burned by
  // the gradient pixel (x * 4 / 8, y * 2 / 6), then overlaid with itself.
  TBitmap gradient(4, 2);
  // The bytes are 100 + 10i + y, so all 24 are distinct (100 to 211). A wrong gradient pixel
  // therefore shows up as a wrong value.
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 12; ++i) gradient.ScanLine(y)[i] = static_cast<uint8_t>(100 + 10 * i + y);
  const TBitmap src = Noise(8, 6, 3);
  // `g` is a copy because `ColdGradient` resizes the gradient it is given to the picture's size,
  // as the next asserts check.
  TBitmap got(src), g(gradient);
  use::ColdGradient(got, g);
  ASSERT_EQ(g.Width(), 8);
  ASSERT_EQ(g.Height(), 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t* s = src.ScanLine(y) + 3 * x;
      // Nearest neighbour: picture pixel (5, 4) reads gradient pixel (5 × 4 / 8, 4 × 2 / 6) = (2,
      // 1).
      const uint8_t* gp = gradient.ScanLine(y * 2 / 6) + 3 * (x * 4 / 8);
      ASSERT_EQ(Px(g, x, y), std::vector<uint8_t>({gp[0], gp[1], gp[2]}));
      // The weights add up to 256, so the shift by 8 keeps white at 255 and black at 0.
      const int gray = (28 * s[0] + 151 * s[1] + 77 * s[2]) >> 8;
      for (int k = 0; k < 3; ++k) {
        const int burned = upf::BurnByte(gray, gp[k]);
        ASSERT_EQ(got.ScanLine(y)[3 * x + k], upf::OverlayByte(burned, burned)) << x << "," << y;
      }
    }
}

// An empty gradient leaves every pixel of the picture as it was.
TEST(RecipeColorTest, ColdGradientWithoutGradientLeavesThePicture) {
  const TBitmap src = Noise(9, 4, 5);
  TBitmap got(src), empty;
  use::ColdGradient(got, empty);
  EXPECT_TRUE(got.SamePixels(src));
}

}  // namespace
