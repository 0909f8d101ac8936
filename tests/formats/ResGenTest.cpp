// The generated installation data: every packed picture unpacks to a baseline three-component
// JPEG, and each is the kind of picture its readers expect (gradient, vignette, ramp, texture).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../FakeServices.h"
#include "../TestSupport.h"
#include "formats/Ucompress.h"
#include "imaging/UnitSpecialEffect.h"
#include "imaging/tovFX.h"
#include "platform/JPEG.h"
#include "platform/SysUtils.h"
#include "resources/EffectResources.h"
#include "resources/StockThumbnails.h"
#include "resources/Textures.h"

namespace {

struct TUnpacked {
  std::vector<uint8_t> jpeg;
  TBitmap bmp;
};

// Unpacks and decodes one packed picture; fails the test when either step fails.
TUnpacked Unpack(const std::string& path) {
  TUnpacked u;
  TFakeServices fake;
  SetServices(&fake);
  TMemoryStream s;
  Ucompress::LoadPackedResource(path, s);
  SetServices(nullptr);
  EXPECT_TRUE(fake.messages.empty()) << path;
  u.jpeg.assign(s.Memory(), s.Memory() + s.Size());
  if (u.jpeg.empty()) {
    ADD_FAILURE() << "nothing unpacked from " << path;
    return u;
  }
  EXPECT_EQ(DecodeJPEG(u.jpeg.data(), u.jpeg.size(), u.bmp), u.jpeg.size()) << path;
  return u;
}

// The frame header's marker and component count: 0xC0 is baseline, 0xC2 progressive.
std::pair<int, int> FrameKind(const std::vector<uint8_t>& j) {
  for (size_t i = 2; i + 9 < j.size();) {
    if (j[i] != 0xFF) return {-1, 0};
    const int marker = j[i + 1];
    const size_t len = (j[i + 2] << 8) | j[i + 3];
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      return {marker, j[i + 9]};
    i += 2 + len;
  }
  return {-1, 0};
}

struct TStats {
  double mean = 0, sd = 0;
  int maxChannelSpread = 0;  // largest difference between a pixel's channels
};

TStats Stats(const TBitmap& b) {
  TStats st;
  double sum = 0, sum2 = 0;
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x, p += 3) {
      const int g = p[1];
      sum += g;
      sum2 += double(g) * g;
      st.maxChannelSpread =
          std::max({st.maxChannelSpread, std::abs(p[0] - p[1]), std::abs(p[2] - p[1])});
    }
  }
  const double n = double(b.Width()) * b.Height();
  st.mean = sum / n;
  st.sd = std::sqrt(std::max(0.0, sum2 / n - st.mean * st.mean));
  return st;
}

int Grey(const TBitmap& b, int x, int y) {
  return b.ScanLine(y)[3 * x + 1];
}

class ResGenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TTempDir;
    GenerateEffectResources(dir_->Path());
    GenerateTextures(dir_->Path());
    GenerateStockThumbnails(dir_->Path());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static TTempDir* dir_;
};
TTempDir* ResGenTest::dir_ = nullptr;

TEST_F(ResGenTest, EveryPackedPictureIsABaselineThreeComponentJPEG) {
  std::vector<std::string> names = {"gradientcool.ssl", "lomo.ssl", "maskyunying.ssl",
                                    "gradient/1.ssl", "gradient/2.ssl"};
  for (const char* t : kTextureNames) names.push_back(std::string("texture/") + t + ".ssl");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const TUnpacked u = Unpack(dir_->Path(name));
    EXPECT_EQ(FrameKind(u.jpeg), std::make_pair(0xC0, 3));
    EXPECT_FALSE(u.bmp.Empty());
  }
}

TEST_F(ResGenTest, ReadersFindEveryResourceAsTheyNameIt) {
  // The names as the recipes, the preview panel and the batch window write them; the lookup
  // ignores case, so "canvas A" must find the texture the texture window calls "Canvas A".
  const char* const names[] = {"gradientcool.ssl",
                               "lomo.ssl",
                               "maskyunying.ssl",
                               "gradient/1.ssl",
                               "gradient/2.ssl",
                               "\\texture\\canvas A.ssl",
                               "texture/sandstone A.ssl",
                               "texture\\brick c.ssl",
                               "thumbnail/art effects/Lomo plus.jpg"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(FileExists(FindResourceFile(dir_->Path(), name)));
  }
}

TEST_F(ResGenTest, ColdGradientKeepsEveryChannelLight) {
  const TBitmap b = Unpack(dir_->Path("gradientcool.ssl")).bmp;
  int64_t dark = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int i = 0; i < 3 * b.Width(); ++i) dark += b.ScanLine(y)[i] < 100;
  EXPECT_LT(dark, int64_t(b.Width()) * b.Height() * 3 / 100);
  // Cool: blue leads red everywhere.
  for (int y : {0, b.Height() / 2, b.Height() - 1})
    for (int x : {0, b.Width() / 2, b.Width() - 1})
      EXPECT_GT(b.ScanLine(y)[3 * x], b.ScanLine(y)[3 * x + 2] + 40) << x << "," << y;
}

TEST_F(ResGenTest, VignetteMasksAreBlackInTheMiddleAndWhiteAtTheCorners) {
  for (const char* name : {"lomo.ssl", "maskyunying.ssl"}) {
    SCOPED_TRACE(name);
    const TBitmap b = Unpack(dir_->Path(name)).bmp;
    // The lomo window trims up to 100 pixels from every side.
    EXPECT_GT(b.Width(), 200);
    EXPECT_GT(b.Height(), 200);
    EXPECT_LE(Stats(b).maxChannelSpread, 3);
    const int w = b.Width(), h = b.Height();
    EXPECT_LE(Grey(b, w / 2, h / 2), 5);
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
      EXPECT_GE(Grey(b, x, y), 245);
    // Rising from the middle out along each axis and the diagonal.
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}}) {
      int last = -1;
      for (int t = 0;; t += 4) {
        const int x = w / 2 + dx * t * w / h, y = h / 2 + dy * t;
        if (x < 0 || x >= w || y < 0 || y >= h) break;
        const int g = Grey(b, x, y);
        EXPECT_GE(g, last - 3) << x << "," << y;
        last = std::max(last, g);
      }
      EXPECT_GE(last, 150);
    }
  }
}

TEST_F(ResGenTest, GradientMasksRampFromBlackAtTheLeftToWhiteAtTheRight) {
  for (const char* name : {"gradient/1.ssl", "gradient/2.ssl"}) {
    SCOPED_TRACE(name);
    const TBitmap b = Unpack(dir_->Path(name)).bmp;
    EXPECT_LE(Stats(b).maxChannelSpread, 3);
    for (int y : {0, b.Height() / 2, b.Height() - 1}) {
      EXPECT_LE(Grey(b, 0, y), 4);
      EXPECT_GE(Grey(b, b.Width() - 1, y), 251);
      for (int x = 1; x < b.Width(); ++x) ASSERT_GE(Grey(b, x, y), Grey(b, x - 1, y) - 2) << x;
    }
  }
}

TEST_F(ResGenTest, TexturesAreSquareGreyCentredOn128AndDistinct) {
  std::map<std::string, TBitmap> textures;
  for (const char* name : kTextureNames) {
    SCOPED_TRACE(name);
    TBitmap b = Unpack(dir_->Path(std::string("texture/") + name + ".ssl")).bmp;
    EXPECT_EQ(b.Width(), b.Height());
    EXPECT_GE(b.Width(), 1600);
    const TStats st = Stats(b);
    EXPECT_NEAR(st.mean, 128, 4);
    EXPECT_LE(st.maxChannelSpread, 4);  // grey: the overlay must not tint
    EXPECT_GT(st.sd, 8);                // there is a texture to see
    textures[name] = std::move(b);
  }
  // No two textures alike: the mean absolute difference of their top-left corners is large.
  for (auto a = textures.begin(); a != textures.end(); ++a)
    for (auto b = std::next(a); b != textures.end(); ++b) {
      int64_t diff = 0;
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
          diff += std::abs(Grey(a->second, x, y) - Grey(b->second, x, y));
      EXPECT_GT(diff / (256 * 256), 5) << a->first << " vs " << b->first;
    }
}

// A stock thumbnail as written, decoded.
TBitmap Thumbnail(const std::string& folder, const std::string& caption) {
  std::vector<uint8_t> bytes = ReadFileBytes(folder + caption + ".jpg", 1 << 20);
  TBitmap b;
  DecodeJPEG(bytes.data(), bytes.size(), b);
  return b;
}

// Mean absolute difference of the bytes of a and of b, each pixel of a at (x, y) compared with b
// at map(x, y).
template <typename Map>
double MeanDiff(const TBitmap& a, const TBitmap& b, Map map) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const auto [bx, by] = map(x, y);
      for (int c = 0; c < 3; ++c)
        sum += std::abs(a.ScanLine(y)[3 * x + c] - b.ScanLine(by)[3 * bx + c]);
    }
  return sum / (3.0 * a.Width() * a.Height());
}

TEST_F(ResGenTest, StockThumbnailsAreWrittenUnderTheirCaptions) {
  const std::map<std::string, std::vector<std::string>> expected = {
      {"color effects",
       {"Color filter", "Negative reversal film", "Olive", "Grayscale", "Duotone", "Cold gradient",
        "Ghost green", "Negative", "Revive color", "Tranish color"}},
      {"art effects",
       {"Dream studio", "Soft light", "Art blur", "Crystal", "Sketch", "Color pencil",
        "Printmaking", "Notepaper", "Poster", "Emboss", "Lomo", "Lomo plus", "Texture",
        "Add noise"}},
      {"deform effects",
       {"Mirror right", "Mirror left", "Mirror down", "Mirror up", "Merge 1", "Merge 2", "Merge 3",
        "Layout"}}};
  const TBitmap source = StockThumbnailSource();
  for (const auto& [folder, captions] : expected)
    for (const std::string& caption : captions) {
      SCOPED_TRACE(folder + "/" + caption);
      const TBitmap b = Thumbnail(dir_->Path("thumbnail/" + folder + "/"), caption);
      EXPECT_EQ(b.Width(), kStockThumbWidth);
      EXPECT_EQ(b.Height(), kStockThumbHeight);
      // Every entry shows its effect: none is the plain picture.
      EXPECT_GT(MeanDiff(b, source, [](int x, int y) { return std::pair{x, y}; }), 3);
    }
}

TEST_F(ResGenTest, StockThumbnailsShowTheirOwnEffects) {
  const TBitmap source = StockThumbnailSource();
  const int w = kStockThumbWidth, h = kStockThumbHeight;
  const std::string colour = dir_->Path("thumbnail/color effects/");
  const std::string art = dir_->Path("thumbnail/art effects/");
  const std::string deform = dir_->Path("thumbnail/deform effects/");
  auto same = [](int x, int y) { return std::pair{x, y}; };
  // JPEG moves bytes by a few levels; the tolerances leave room for that and nothing more.
  EXPECT_LE(Stats(Thumbnail(colour, "Grayscale")).maxChannelSpread, 6);
  {
    TBitmap negative = Thumbnail(colour, "Negative");
    tovFX::Invert(negative);
    EXPECT_LT(MeanDiff(negative, source, same), 8);
  }
  {
    const TBitmap b = Thumbnail(deform, "Mirror right");
    EXPECT_LT(MeanDiff(b, b, [&](int x, int y) { return std::pair{w - 1 - x, y}; }), 6);
    EXPECT_LT(MeanDiff(b, source,
                       [&](int x, int y) {
                         return std::pair{std::min(x, w - 1 - x), y};
                       }),
              6);
  }
  {
    const TBitmap b = Thumbnail(deform, "Mirror down");
    EXPECT_LT(MeanDiff(b, b, [&](int x, int y) { return std::pair{x, h - 1 - y}; }), 6);
  }
  {
    // Black and white only, split at the luma of 128.
    const TBitmap b = Thumbnail(art, "Printmaking");
    int mid = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) mid += Grey(b, x, y) > 40 && Grey(b, x, y) < 215;
    EXPECT_LT(mid, w * h / 20);
  }
  {
    // The vignettes: black corners for the lomo, yellow (blue low, red and green high) for the
    // plus.
    const TBitmap lomo = Thumbnail(art, "Lomo"), plus = Thumbnail(art, "Lomo plus");
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
      const auto l = Px(lomo, x, y), p = Px(plus, x, y);
      EXPECT_LE(std::max({l[0], l[1], l[2]}), 24) << x << "," << y;
      EXPECT_LE(p[0], 60) << x << "," << y;
      EXPECT_GE(std::min(p[1], p[2]), 200) << x << "," << y;
    }
  }
}

TEST_F(ResGenTest, GeneratingAgainWritesTheSameBytes) {
  // Fixed seeds, no shared state between the threads, no byte left unwritten: a second run
  // writes every file exactly as the first.
  TTempDir again;
  GenerateEffectResources(again.Path());
  GenerateTextures(again.Path());
  GenerateStockThumbnails(again.Path());
  namespace fs = std::filesystem;
  int files = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_->Path())) {
    if (!e.is_regular_file()) continue;
    const std::string relative = fs::relative(e.path(), dir_->Path()).string();
    SCOPED_TRACE(relative);
    ++files;
    EXPECT_TRUE(ReadFileBytes(e.path().string(), 64 << 20) ==
                ReadFileBytes(again.Path(relative), 64 << 20));
  }
  EXPECT_EQ(files, 5 + 15 + 32);
}

TEST(ResGenPictures, ThumbnailsRefuseToBeMadeWithoutTheirResources) {
  // An effect whose picture is missing must stop the generator, not write the unchanged picture.
  TTempDir empty;
  const TBitmap source = StockThumbnailSource();
  for (size_t i = 0; i < kStockThumbnails.size(); ++i) {
    const std::string caption = kStockThumbnails[i].Caption;
    const bool needsResource = caption == "Cold gradient" || caption == "Notepaper" ||
                               caption == "Lomo" || caption == "Lomo plus" ||
                               caption == "Texture" || caption.rfind("Merge", 0) == 0;
    SCOPED_TRACE(caption);
    if (needsResource)
      EXPECT_THROW(StockThumbnail(static_cast<int>(i), source, empty.Path()), Exception);
    else
      EXPECT_NO_THROW(StockThumbnail(static_cast<int>(i), source, empty.Path()));
  }
  // The generator's loader is gone again afterwards.
  TBitmap b;
  EXPECT_FALSE(UnitSpecialEffect::LoadResourceBitmap("source/gradient/1.ssl", b));
}

TEST(ResGenPictures, GeneratedPicturesDoNotDependOnTheRun) {
  // Fixed seeds: the same picture every time, whatever ran before.
  System::SetRandSeed(1);
  const TBitmap a = TexturePicture("Cracking");
  System::SetRandSeed(2);
  EXPECT_TRUE(TexturePicture("Cracking").SamePixels(a));
  EXPECT_TRUE(LomoMaskPicture().SamePixels(LomoMaskPicture()));
  EXPECT_THROW(TexturePicture("Marble"), Exception);
}

}  // namespace
