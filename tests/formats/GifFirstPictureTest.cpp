// How the editor opens a GIF of several images: the picture a viewer shows first, that is every
// image up to and including the first that carries a delay, composed on the logical screen as
// the animation composes them, or the first image alone when the file is marked as an animation
// by a looping extension; and without a thread or events on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>

#include "formats/GIFImage.h"
#include "platform/Picture.h"
#include "tests/TestSupport.h"
#include "tests/formats/GifTestSupport.h"

namespace {

using namespace gif_fixtures;

constexpr int C = 4, E = 5;  // clear and end codes of minimum code size 2

// An image of colour indices 0..3 at (left, top), as literal codes.
void Image(TGifBytes& g, int left, int top, int w, int h, const std::vector<int>& indices) {
  std::vector<std::pair<int, int>> codes{{C, 3}};
  int width = 3, next = C + 2;
  for (size_t i = 0; i < indices.size(); ++i) {
    codes.push_back({indices[i], width});
    if (i > 0 && ++next == (1 << width)) ++width;
  }
  codes.push_back({E, width});
  g.Descriptor(left, top, w, h).Codes(2, codes);
}

// A 16 x 16 tile of one colour index at (left, top).
void Tile(TGifBytes& g, int left, int top, int index) {
  Image(g, left, top, 16, 16, std::vector<int>(16 * 16, index));
}

// A graphic control extension: disposal, delay (hundredths of a second) and the transparent
// index (-1: none).
void Control(TGifBytes& g, int disposal, int delay, int transparent = -1) {
  g.Add({'!', 0xF9, 4, (disposal << 2) | (transparent >= 0), delay & 0xFF, delay >> 8,
         std::max(transparent, 0), 0});
}

uint8_t Grey(int index) {
  return static_cast<uint8_t>(index * 40);  // the header's table
}

struct TFirstPictureCase {
  const char* Name;
  // Identifier of a looping extension in front of the first tile, or null for none.
  const char* Looping;
  // Per tile (top left, top right, bottom left, bottom right): -1 no control extension, else
  // disposal * 1000 + delay.
  int Control[4];
  // The grey each quadrant must show: a tile index, or -1 for the white under the picture.
  int Want[4];
};

class GifFirstPicture : public ::testing::TestWithParam<TFirstPictureCase> {};

TEST_P(GifFirstPicture, OpensAsAViewerShowsItFirst) {
  const TFirstPictureCase& c = GetParam();
  TGifBytes g;
  g.Header(32, 32);
  if (c.Looping) g.Looping(0, c.Looping);
  for (int i = 0; i < 4; ++i) {
    if (c.Control[i] >= 0) Control(g, c.Control[i] / 1000, c.Control[i] % 1000);
    Tile(g, 16 * (i % 2), 16 * (i / 2), i);
  }
  g.Trailer();
  TTempDir tmp;
  const std::string path = tmp.Path("tiles.gif");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(g.B.data()), g.B.size());

  RegisterGifFormat();
  TBitmap bmp;  // a fresh bitmap's brush is white
  LoadPictureFile(path, bmp);
  ASSERT_EQ(bmp.Width(), 32);
  ASSERT_EQ(bmp.Height(), 32);
  for (int q = 0; q < 4; ++q) {
    const uint8_t want = c.Want[q] < 0 ? 255 : Grey(c.Want[q]);
    for (int y = 16 * (q / 2); y < 16 * (q / 2) + 16; ++y)
      for (int x = 16 * (q % 2); x < 16 * (q % 2) + 16; ++x)
        ASSERT_EQ(Px(bmp, x, y), (std::vector<uint8_t>{want, want, want}))
            << c.Name << " quadrant " << q << " at " << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, GifFirstPicture,
    ::testing::Values(
        // A high-colour picture built from tiles: no delays, so all of it.
        TFirstPictureCase{"NoControl", nullptr, {-1, -1, -1, -1}, {0, 1, 2, 3}},
        // The second tile carries a delay: the first picture ends with it.
        TFirstPictureCase{"DelayOnSecond", nullptr, {-1, 10, -1, -1}, {0, 1, -1, -1}},
        // Control extensions without a delay don't end it either.
        TFirstPictureCase{"ZeroDelays", nullptr, {0, 0, 0, 0}, {0, 1, 2, 3}},
        // The first tile is disposed to the background before the second is drawn.
        TFirstPictureCase{"DisposedToBackground", nullptr, {2000, -1, -1, 1005}, {-1, 1, 2, 3}},
        // A tile disposed to the previous picture is gone again when the next is drawn; the last
        // tile stays whatever its disposal, and one with a delay ends the picture as it is.
        TFirstPictureCase{"RestoredToPrevious", nullptr, {-1, 3000, -1, -1}, {0, -1, 2, 3}},
        TFirstPictureCase{"RestoredToPreviousFirst", nullptr, {3000, -1, -1, -1}, {-1, 1, 2, 3}},
        TFirstPictureCase{
            "RestoredToPreviousLast", nullptr, {-1, 3000, 3000, 3000}, {0, -1, -1, 3}},
        TFirstPictureCase{
            "RestoredToPreviousWithDelay", nullptr, {3000, 3010, -1, -1}, {-1, 1, -1, -1}},
        // Marked as an animation, the images are played one by one with a default delay where
        // they carry none: the first image alone is the picture.
        TFirstPictureCase{"LoopingNoControl", "NETSCAPE2.0", {-1, -1, -1, -1}, {0, -1, -1, -1}},
        TFirstPictureCase{"LoopingZeroDelays", "NETSCAPE2.0", {0, 0, 0, 0}, {0, -1, -1, -1}},
        TFirstPictureCase{"LoopingOlderName", "ANIMEXTS1.0", {0, 0, 0, 0}, {0, -1, -1, -1}},
        TFirstPictureCase{"LoopingDelayOnSecond", "NETSCAPE2.0", {-1, 10, -1, -1}, {0, -1, -1, -1}},
        TFirstPictureCase{"LoopingDisposed", "NETSCAPE2.0", {2000, 0, 0, 0}, {0, -1, -1, -1}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The editor's picture is the animation's picture at the frame that ends the first picture:
// files of a few frames at random places, with every disposal, transparency, with and without
// delays and a looping extension, opened with and without transparency, against what the
// animation painter shows after that frame.
TEST(GifFirstPicture, IsWhatTheAnimationShowsAtTheFrameThatEndsIt) {
  std::mt19937 random(23);
  auto pick = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
  for (int round = 0; round < 400; ++round) {
    const int sw = 6 + pick(6), sh = 5 + pick(6), frames = 2 + pick(3);
    const bool looping = pick(4) == 0, transparent = pick(2) == 0;
    TGifBytes g;
    g.Header(sw, sh);
    g.B[11] = static_cast<uint8_t>(pick(4));  // background index
    if (looping) g.Looping(0);
    int ends = -1;  // the frame that ends the first picture
    std::string what = std::string(looping ? "looping" : "") + (transparent ? " transparent" : "");
    for (int i = 0; i < frames; ++i) {
      const int w = 1 + pick(sw), h = 1 + pick(sh), left = pick(sw - w + 1), top = pick(sh - h + 1);
      const int control = pick(6);  // 0: none, else disposal control - 1 ... (4, 5: disposal 1)
      const int delay = pick(3) == 0 ? 5 : 0;
      const int see = pick(2) ? pick(4) : -1;  // the transparent index
      if (control > 0) Control(g, std::min(control - 1, 3), delay, see);
      what += " [" + std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(w) +
              "x" + std::to_string(h) +
              (control > 0 ? " disposal " + std::to_string(std::min(control - 1, 3)) + " delay " +
                                 std::to_string(delay) + " see " + std::to_string(see)
                           : std::string(" no control")) +
              "]";
      if (ends < 0 && (looping || (control > 0 && delay > 0))) ends = i;
      std::vector<int> indices(size_t(w) * h);
      for (int& v : indices) v = pick(4);
      Image(g, left, top, w, h, indices);
    }
    if (ends < 0) ends = frames - 1;
    g.Trailer();
    const unsigned options = transparent ? unsigned(gdTransparent) : 0u;

    TWarnedImage opened;
    opened.Load(g.B);
    opened.Image.DrawOptions = options;
    TBitmap got;  // a fresh bitmap's brush is white
    opened.Image.AssignTo(got);

    TWarnedImage played;
    played.Load(g.B);
    TBitmap target = Flat(sw, sh, clWhite);
    std::vector<TBitmap> painted;
    played.Image.DrawOptions = gdAnimate | gdBackgroundBuffer | gdDirectDraw | options;
    played.Image.AnimationSpeed = 100000;
    played.Image.OnAfterPaint = [&](void*) { painted.push_back(target); };
    played.Image.Draw(target.Canvas(), Rect(0, 0, sw, sh));

    ASSERT_EQ(painted.size(), size_t(frames)) << round;
    ASSERT_TRUE(got.SamePixels(painted[size_t(ends)])) << what;
  }
}

// Opening reads the picture straight from the file, decoding only its images, one at a time. It
// must give what loading the whole file and composing its first picture gives, on files that
// stress what decides the picture: frames placed off the screen (which enlarge it), frames that
// name no size (which take the screen's size as the file gives it), a looping extension on any
// frame, empty frames, interlaced and cut-short data, damaged files; and it must fail where that
// fails, with the same message, leaving the bitmap as it was.
TEST(GifFirstPicture, ReadStraightFromTheFileIsTheWholeFilesFirstPicture) {
  std::mt19937 random(5);
  auto pick = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
  int composed = 0, refused = 0;
  for (int round = 0; round < 600; ++round) {
    const int sw = pick(8) == 0 ? 0 : 4 + pick(8), sh = 3 + pick(8), frames = 1 + pick(5);
    const int loopingAt = pick(3) == 0 ? pick(frames) : -1;
    TGifBytes g;
    g.Header(sw, sh);
    g.B[11] = static_cast<uint8_t>(pick(4));  // background index
    for (int i = 0; i < frames; ++i) {
      if (i == loopingAt) g.Looping(0);
      const int control = pick(5);  // 0: none, else disposal control - 1
      if (control > 0) Control(g, control - 1, pick(3) == 0 ? 5 : 0, pick(2) ? pick(4) : -1);
      const int w = pick(6) == 0 ? 0 : 1 + pick(6), h = pick(6) == 0 ? 0 : 1 + pick(5);
      const int left = pick(4) == 0 ? sw + pick(3) : pick(std::max(sw, 1));
      const int top = pick(std::max(sh, 1) + 2);
      const int values = (w ? w : sw) * (h ? h : sh);
      std::vector<std::pair<int, int>> codes{{C, 3}};
      int width = 3, next = C + 2;
      const int given = pick(4) == 0 ? pick(values + 1) : values;  // cut short
      for (int k = 0; k < given; ++k) {
        codes.push_back({pick(4), width});
        if (k > 0 && ++next == (1 << width)) ++width;
      }
      if (given == values) codes.push_back({E, width});
      g.Descriptor(left, top, w, h, pick(3) == 0 ? 0x40 : 0).Codes(2, codes);
    }
    if (pick(3) > 0) g.Trailer();
    if (pick(6) == 0) g.B.resize(13 + size_t(pick(int(g.B.size()) - 12)));  // damaged
    const bool transparent = pick(2) == 0;
    const TColor under = RGB(pick(256), pick(256), pick(256));
    SCOPED_TRACE("round " + std::to_string(round));

    TMemoryStream file;
    file.WriteBuffer(g.B.data(), int64_t(g.B.size()));
    TWarnedImage whole;
    whole.Image.DrawOptions = transparent ? unsigned(gdTransparent) : 0u;
    TBitmap want;
    want.Canvas().Brush.Color = under;
    std::string wantError;
    file.SetPosition(0);
    try {
      whole.Image.LoadFromStream(file);
      whole.Image.AssignTo(want);
    } catch (const GIFException& e) {
      wantError = e.what();
    }
    const int64_t wantEnd = file.Position();

    TWarnedImage read;
    read.Image.DrawOptions = whole.Image.DrawOptions;
    TBitmap got = Flat(2, 2, clRed);
    got.Canvas().Brush.Color = under;
    std::string gotError;
    file.SetPosition(0);
    try {
      read.Image.LoadToBitmap(file, got);
    } catch (const GIFException& e) {
      gotError = e.what();
    }
    ASSERT_EQ(gotError, wantError);
    EXPECT_EQ(file.Position(), wantEnd);
    EXPECT_TRUE(read.Image.Empty());
    if (!wantError.empty()) {
      ++refused;
      EXPECT_TRUE(got.SamePixels(Flat(2, 2, clRed)));
      continue;
    }
    ++composed;
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    if (!want.Empty()) ASSERT_TRUE(got.SamePixels(want));  // no width: no pixels to compare
    // Every message it gives, the whole file's reading gives too (which also tells of the data
    // of images after the picture).
    std::multiset<std::string> all(whole.Warnings.begin(), whole.Warnings.end());
    for (const std::string& w : read.Warnings) {
      ASSERT_TRUE(all.count(w)) << w;
      all.erase(all.find(w));
    }
  }
  // Both kinds of file came up often enough to count.
  EXPECT_GT(composed, 300);
  EXPECT_GT(refused, 30);
}

TEST(GifFirstPicture, StartsNoPainter) {
  TGifBytes g;
  g.Header(32, 16);
  Tile(g, 0, 0, 1);
  Tile(g, 16, 0, 2);
  TWarnedImage w;
  w.Load(g.Trailer().B);
  TBitmap bmp;
  w.Image.AssignTo(bmp);
  EXPECT_FALSE(w.Image.Painting());
  EXPECT_EQ(Px(bmp, 20, 5), (std::vector<uint8_t>{Grey(2), Grey(2), Grey(2)}));
}

}  // namespace
