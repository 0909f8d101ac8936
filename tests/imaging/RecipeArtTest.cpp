// Art effect recipes: thresholds, the blurred-copy blends, the sketches and notepaper with its
// texture from a fake resource loader.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <functional>
#include <new>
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

TEST(RecipeArtTest, PrintmakingThresholdsTheRoundedLuma) {
  // Luma 30 red + 59 green + 11 blue over 100, halves to even: 128.5 is 128, so black.
  struct Case {
    uint8_t b, g, r;
    int threshold;
    uint8_t out;
  } cases[] = {
      {128, 128, 128, 128, 0},   {129, 129, 129, 128, 255}, {20, 150, 126, 128, 0},
      {0, 0, 0, 0, 0},           {1, 1, 1, 0, 255},         {255, 255, 255, 255, 0},
      {255, 255, 255, 254, 255}, {10, 10, 10, -1, 255},     {255, 255, 255, 1000, 0},
  };
  for (const Case& c : cases) {
    TBitmap b(1, 1);
    uint8_t* p = b.ScanLine(0);
    p[0] = c.b, p[1] = c.g, p[2] = c.r;
    use::Printmaking(b, c.threshold);
    EXPECT_EQ(Px(b, 0, 0), std::vector<uint8_t>(3, c.out))
        << int(c.b) << "," << int(c.g) << "," << int(c.r) << " at " << c.threshold;
  }
}

TEST(RecipeArtTest, PosterAndPrintmakingOverlayDependOnLumaAt128) {
  const TBitmap src = Noise(61, 13, 21);
  TBitmap poster(src), overlay(src);
  use::Poster(poster);
  use::PrintmakingOverlay(overlay);
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) {
      const uint8_t* s = src.ScanLine(y) + 3 * x;
      const bool dark = upf::Luma(s[2], s[1], s[0]) <= 128;
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(poster.ScanLine(y)[3 * x + k], dark ? 0 : s[k]);
        // The picture overlaid by the black-and-white one, the picture as first operand.
        ASSERT_EQ(overlay.ScanLine(y)[3 * x + k], upf::OverlayByte(s[k], dark ? 0 : 255));
      }
    }
}

TEST(RecipeArtTest, SketchOfAFlatPictureIs254) {
  for (TColor c : {clBlack, clWhite, TColor(0x808080), TColor(0x2060A0)}) {
    TBitmap b = Flat(23, 9, c);
    use::Sketch(b);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 23; ++x) ASSERT_EQ(Px(b, x, y), std::vector<uint8_t>(3, 254)) << c;
  }
}

struct ChainCase {
  const char* name;
  std::function<void(TBitmap&)> recipe, steps;
};

void WithBlurred(TBitmap& b, TBlendMode mode, bool blurredFirst) {
  TBitmap t(b);
  upf::FastBlur(t, 2);
  if (blurredFirst)
    upf::ApplyBlendModeReversed(b, t, mode);
  else
    upf::ApplyBlendMode(b, t, mode);
}

void Lift(TBitmap& b, int db, int dg, int dr) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      p[0] = upf::ClampByte(p[0] + db);
      p[1] = upf::ClampByte(p[1] + dg);
      p[2] = upf::ClampByte(p[2] + dr);
    }
}

void SketchSteps(TBitmap& b) {
  upf::GrayScaleFast(b);
  const TBitmap gray(b);
  upf::Invert(b);
  upf::FastBlur(b, 1);
  upf::ApplyBlendModeReversed(b, gray, TBlendMode::Dodge);
  const TBitmap t(b);
  upf::ApplyBlendModeReversed(b, t, TBlendMode::Multiply);
}

TEST(RecipeArtTest, RecipesFollowTheirSteps) {
  const auto dream = [](int db, int dg, int dr) {
    return [=](TBitmap& b) {
      Lift(b, db, dg, dr);
      tovFX::Lightness(b, -40);
      WithBlurred(b, TBlendMode::Overlay, false);
    };
  };
  const ChainCase cases[] = {
      {"DreamStudio 1", [](TBitmap& b) { use::DreamStudio(b, 1); }, dream(60, 40, 0)},
      {"DreamStudio 2", [](TBitmap& b) { use::DreamStudio(b, 2); }, dream(0, 30, 50)},
      {"DreamStudio 3", [](TBitmap& b) { use::DreamStudio(b, 3); }, dream(0, 30, 0)},
      {"DreamStudio 4 lightens and overlays only", [](TBitmap& b) { use::DreamStudio(b, 4); },
       dream(0, 0, 0)},
      {"SoftLight", use::SoftLight, [](TBitmap& b) { WithBlurred(b, TBlendMode::Screen, false); }},
      {"ArtBlur", use::ArtBlur, [](TBitmap& b) { WithBlurred(b, TBlendMode::Overlay, false); }},
      {"Crystal", use::Crystal, [](TBitmap& b) { WithBlurred(b, TBlendMode::Darken, true); }},
      {"Sketch", use::Sketch, SketchSteps},
      {"ColorPencil", use::ColorPencil,
       [](TBitmap& b) {
         TBitmap t(b);
         upf::Invert(t);
         upf::FastBlur(t, 2);
         upf::ApplyBlendMode(b, t, TBlendMode::Dodge);
         const TBitmap c(b);
         upf::ApplyBlendMode(b, c, TBlendMode::Multiply);
       }},
      {"SketchBurnColor", [](TBitmap& b) { use::SketchBurnColor(b, 0x30A0F0); },
       [](TBitmap& b) {
         SketchSteps(b);
         upf::ApplyBlendMode(b, Flat(b.Width(), b.Height(), 0x30A0F0), TBlendMode::Burn);
       }},
      {"SketchMultiplyColor", [](TBitmap& b) { use::SketchMultiplyColor(b, 0x30A0F0); },
       [](TBitmap& b) {
         SketchSteps(b);
         upf::ApplyBlendMode(b, Flat(b.Width(), b.Height(), 0x30A0F0), TBlendMode::Multiply);
       }},
      {"InvertedSoftLight", use::InvertedSoftLight,
       [](TBitmap& b) {
         TBitmap t(b);
         upf::Invert(t);
         upf::ColorBlend(t, b);
         b = t;
         upf::ApplyBlendMode(b, t, TBlendMode::SoftLight);
       }},
  };
  // Smooth areas and hard edges, so that the blurs and dodges have something to work on.
  TBitmap src = Noise(90, 40, 9);
  src.Canvas().Brush.Color = 0x406080;
  src.Canvas().FillRect(Rect(10, 5, 50, 30));
  for (const ChainCase& c : cases) {
    TBitmap got(src), want(src);
    c.recipe(got);
    c.steps(want);
    EXPECT_TRUE(got.SamePixels(want)) << c.name;
  }
}

TEST(RecipeArtTest, NotePaperOverlaysTwoGrayLevelsWithTheSandstone) {
  FakeLoader loader;
  // A texture with every byte different along a row, larger than the picture.
  TBitmap texture(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int i = 0; i < 192; ++i) texture.ScanLine(y)[i] = static_cast<uint8_t>(i + y);
  loader.pictures.push_back({"source/texture/sandstone A.ssl", texture});
  TBitmap src = Noise(40, 30, 5);
  // Luma exactly 129 turns light; 128 dark.
  src.Canvas().SetPixel(0, 0, RGB(129, 129, 129));
  src.Canvas().SetPixel(1, 0, RGB(128, 128, 128));
  TBitmap b(src);
  ASSERT_TRUE(use::NotePaper(b));
  EXPECT_EQ(loader.asked, std::vector<std::string>{"source/texture/sandstone A.ssl"});
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint8_t* s = src.ScanLine(y) + 3 * x;
      const int level = upf::Luma(s[2], s[1], s[0]) < 129 ? 180 : 240;
      if (x == 0 && y == 0) ASSERT_EQ(level, 240);
      if (x == 1 && y == 0) ASSERT_EQ(level, 180);
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(b.ScanLine(y)[3 * x + k], upf::OverlayByte(level, texture.ScanLine(y)[3 * x + k]))
            << x << "," << y;
    }
}

TEST(RecipeArtTest, NotePaperWithoutItsTextureLeavesThePicture) {
  const TBitmap src = Noise(20, 10, 6);
  {
    TBitmap b(src);
    EXPECT_FALSE(use::NotePaper(b)) << "no loader installed";
    EXPECT_TRUE(b.SamePixels(src));
  }
  FakeLoader loader;  // serves nothing: a missing or damaged file
  TBitmap b(src);
  EXPECT_FALSE(use::NotePaper(b));
  EXPECT_TRUE(b.SamePixels(src)) << "posterised before the texture was there";
  EXPECT_EQ(loader.asked.size(), 1u);
  // A loader that reports success but gives no picture is no better.
  loader.pictures.push_back({"source/texture/sandstone A.ssl", TBitmap()});
  EXPECT_FALSE(use::NotePaper(b));
  EXPECT_TRUE(b.SamePixels(src));
}

// Runs op with the address space capped at what the process holds now plus 12 MB; returns
// whether op ran out of memory.
bool RunsOutOfMemory(const std::function<void()>& op) {
  long vmKb = 0;
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;)
    if (key == "VmSize:") {
      status >> vmKb;
      break;
    }
  EXPECT_GT(vmKb, 0);
  rlimit old;
  if (vmKb <= 0 || getrlimit(RLIMIT_AS, &old) != 0) return false;
  rlimit capped = old;
  capped.rlim_cur = static_cast<rlim_t>(vmKb) * 1024 + (12 << 20);
  if (setrlimit(RLIMIT_AS, &capped) != 0) return false;
  bool threw = false;
  try {
    op();
  } catch (const std::bad_alloc&) {
    threw = true;
  }
  setrlimit(RLIMIT_AS, &old);
  return threw;
}

#if defined(__SANITIZE_ADDRESS__)
#define RECIPE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RECIPE_TEST_ASAN 1
#endif
#endif

TEST(RecipeArtTest, RecipesShortOfMemoryForTheirCopiesLeaveThePicture) {
#if defined(RECIPE_TEST_ASAN)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#else
  // The picture is 37 MB: above the largest block the C library takes from its heap, so each
  // copy as large as the picture is mapped afresh and never fits a hole left by earlier tests.
  // With less than one more such copy to be had, each recipe must fail before it changes
  // anything: notepaper before posterising, dream studio before lifting the channels, the gray
  // recipes before turning the picture gray, lomo before lowering blue.
  FakeLoader loader;
  loader.pictures.push_back({"source/texture/sandstone A.ssl", Noise(16, 16, 3)});
  const TBitmap src = Noise(3500, 3500, 8);
  const struct {
    const char* name;
    std::function<void(TBitmap&)> recipe;
  } cases[] = {
      {"NotePaper", [](TBitmap& b) { use::NotePaper(b); }},
      {"DreamStudio", [](TBitmap& b) { use::DreamStudio(b, 1); }},
      {"GrayscaleSoft", use::GrayscaleSoft},
      {"Sketch", use::Sketch},
      {"SketchBurnColor", [](TBitmap& b) { use::SketchBurnColor(b, 0x30A0F0); }},
      {"Lomo",
       [](TBitmap& b) {
         TBitmap mask = Noise(64, 64, 4);
         use::Lomo(b, mask, 90, 100);
       }},
  };
  for (const auto& c : cases) {
    TBitmap b(src);
    EXPECT_TRUE(RunsOutOfMemory([&] { c.recipe(b); })) << c.name;
    EXPECT_TRUE(b.SamePixels(src)) << c.name << " changed the picture, then ran out of memory";
  }
#endif
}

}  // namespace
