// Every file of the GIF suite: each frame the painter composes matches the expected picture, and
// the editor's way of opening a GIF gives the first frame over white.
#include <algorithm>
#include <filesystem>

#include "formats/GIFImage.h"
#include "platform/Picture.h"
#include "tests/TestSupport.h"
#include "tests/formats/GifTestSupport.h"

namespace {

using namespace gif_fixtures;

const std::string kSuite = std::string(VEMLA_TESTDATA) + "/gifsuite/";

// A colour no suite file uses: what transparent areas must show.
constexpr TColor kKey = 0x3C1E5A;

std::vector<std::string> SuiteNames() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(kSuite))
    if (e.path().extension() == ".gif") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<TRgbaPicture> ExpectedFrames(const std::string& name) {
  std::vector<TRgbaPicture> frames;
  TRgbaPicture p;
  if (ReadPngRgba(kSuite + "frames/" + name + ".png", p)) frames.push_back(p);
  for (int i = 0; ReadPngRgba(kSuite + "frames/" + name + "-" + std::to_string(i) + ".png", p); ++i)
    frames.push_back(p);
  return frames;
}

// Counts the pixels of got (at least as large as want) that differ from want laid over back.
int Differences(const TBitmap& got, const TRgbaPicture& want, TColor back, std::string& first) {
  int bad = 0;
  for (int y = 0; y < want.Height; ++y)
    for (int x = 0; x < want.Width; ++x) {
      const uint8_t* w = want.At(x, y);
      uint8_t r = w[0], g = w[1], b = w[2];
      if (w[3] == 0) {
        r = GetRValue(back);
        g = GetGValue(back);
        b = GetBValue(back);
      }
      const uint8_t* p = got.ScanLine(y) + 3 * x;
      if (p[2] != r || p[1] != g || p[0] != b) {
        if (bad++ == 0)
          first = "(" + std::to_string(x) + "," + std::to_string(y) + ") got " +
                  std::to_string(p[2]) + "," + std::to_string(p[1]) + "," + std::to_string(p[0]) +
                  " want " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
      }
    }
  return bad;
}

class GifSuite : public ::testing::TestWithParam<std::string> {};

TEST_P(GifSuite, PainterComposesEveryExpectedFrame) {
  const std::string name = GetParam();
  const std::vector<TRgbaPicture> expected = ExpectedFrames(name);
  ASSERT_FALSE(expected.empty()) << name;

  TWarnedImage w;
  w.Image.LoadFromFile(kSuite + name + ".gif");
  EXPECT_TRUE(w.Warnings.empty()) << name << ": " << w.Warnings.front();
  ASSERT_GE(w.Image.Width(), expected[0].Width);
  ASSERT_GE(w.Image.Height(), expected[0].Height);

  TBitmap target = Flat(w.Image.Width(), w.Image.Height(), kKey);
  std::vector<TBitmap> painted;
  // One pass on this thread, straight onto the target, quickly.
  w.Image.DrawOptions = gdAnimate | gdTransparent | gdBackgroundBuffer | gdDirectDraw;
  w.Image.AnimationSpeed = 5000;
  w.Image.OnAfterPaint = [&](void*) { painted.push_back(target); };
  w.Image.Draw(target.Canvas(), Rect(0, 0, target.Width(), target.Height()));
  if (w.Image.Count() == 1) painted.push_back(target);

  ASSERT_EQ(painted.size(), expected.size()) << name;
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string first;
    EXPECT_EQ(Differences(painted[i], expected[i], kKey, first), 0)
        << name << " frame " << i << " first difference " << first;
  }
}

TEST_P(GifSuite, EditorOpensTheFirstFrameOverWhite) {
  RegisterGifFormat();
  const std::string name = GetParam();
  const std::vector<TRgbaPicture> expected = ExpectedFrames(name);
  ASSERT_FALSE(expected.empty());
  TBitmap bmp;  // a fresh bitmap's brush is white
  LoadPictureFile(kSuite + name + ".gif", bmp);
  ASSERT_GE(bmp.Width(), expected[0].Width);
  std::string first;
  EXPECT_EQ(Differences(bmp, expected[0], clWhite, first), 0) << name << " " << first;
}

INSTANTIATE_TEST_SUITE_P(Files, GifSuite, ::testing::ValuesIn(SuiteNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
