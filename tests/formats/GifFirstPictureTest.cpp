// How the editor opens a GIF of several images: the picture a viewer shows first, that is every
// image up to and including the first that carries a delay, composed on the logical screen as
// the animation composes them, or the first image alone when the file is marked as an animation
// by a looping extension; and without a thread or events on the way.
#include <gtest/gtest.h>

#include <fstream>

#include "formats/GIFImage.h"
#include "platform/Picture.h"
#include "tests/TestSupport.h"
#include "tests/formats/GifTestSupport.h"

namespace {

using namespace gif_fixtures;

constexpr int C = 4, E = 5;  // clear and end codes of minimum code size 2

// A 16 x 16 tile of one colour index at (left, top), as literal codes.
void Tile(TGifBytes& g, int left, int top, int index) {
  std::vector<std::pair<int, int>> codes{{C, 3}};
  int width = 3, next = C + 2;
  for (int i = 0; i < 16 * 16; ++i) {
    codes.push_back({index, width});
    if (i > 0 && ++next == (1 << width)) ++width;
  }
  codes.push_back({E, width});
  g.Descriptor(left, top, 16, 16).Codes(2, codes);
}

// A graphic control extension: disposal and delay (hundredths of a second).
void Control(TGifBytes& g, int disposal, int delay) {
  g.Add({'!', 0xF9, 4, disposal << 2, delay & 0xFF, delay >> 8, 0, 0});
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
        // Marked as an animation, the images are played one by one with a default delay where
        // they carry none: the first image alone is the picture.
        TFirstPictureCase{"LoopingNoControl", "NETSCAPE2.0", {-1, -1, -1, -1}, {0, -1, -1, -1}},
        TFirstPictureCase{"LoopingZeroDelays", "NETSCAPE2.0", {0, 0, 0, 0}, {0, -1, -1, -1}},
        TFirstPictureCase{"LoopingOlderName", "ANIMEXTS1.0", {0, 0, 0, 0}, {0, -1, -1, -1}},
        TFirstPictureCase{"LoopingDelayOnSecond", "NETSCAPE2.0", {-1, 10, -1, -1}, {0, -1, -1, -1}},
        TFirstPictureCase{"LoopingDisposed", "NETSCAPE2.0", {2000, 0, 0, 0}, {0, -1, -1, -1}}),
    [](const auto& info) { return std::string(info.param.Name); });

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
