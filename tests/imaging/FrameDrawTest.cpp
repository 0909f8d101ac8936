// Drawing a picture frame from its eight pieces: edges tiled from the top-left and cut at the
// picture's edge, corners on top, the inner picture kept also under corners larger than the
// edges, and a picture smaller than its edges covered whole without inverting anything.
#include <gtest/gtest.h>

#include <array>

#include "../TestSupport.h"
#include "imaging/UnitSpecialEffect.h"

namespace {

// Piece k is a flat colour with its number in blue and its x and y in green and red, so every
// pixel tells which piece and which of its pixels it came from.
std::array<TBitmap, 8> Pieces(int side, int edge, int tile, int corner) {
  const int sizes[8][2] = {{side, tile},     {side, tile},     {tile, edge},     {tile, edge},
                           {corner, corner}, {corner, corner}, {corner, corner}, {corner, corner}};
  std::array<TBitmap, 8> p;
  for (int k = 0; k < 8; ++k) {
    p[k].SetSize(sizes[k][0], sizes[k][1]);
    for (int y = 0; y < p[k].Height(); ++y)
      for (int x = 0; x < p[k].Width(); ++x) {
        uint8_t* px = p[k].ScanLine(y) + 3 * x;
        px[0] = static_cast<uint8_t>(200 + k);
        px[1] = static_cast<uint8_t>(x);
        px[2] = static_cast<uint8_t>(y);
      }
  }
  return p;
}

// Which piece (0..7) a pixel came from, or -1 for the picture's own pixel.
int From(const TBitmap& b, int x, int y) {
  const int v = b.ScanLine(y)[3 * x];
  return v >= 200 && v < 208 ? v - 200 : -1;
}

// A picture whose blue bytes stay below 200.
TBitmap Picture(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) b.ScanLine(y)[x] = static_cast<uint8_t>((x * 7 + y) % 199);
  return b;
}

TEST(FrameDrawTest, EdgesTileFromTheTopLeftAndCornersSitInTheirCorners) {
  TBitmap b = Picture(100, 70);
  const TBitmap before(b);
  UnitSpecialEffect::DrawFrame(b, Pieces(6, 8, 30, 8));
  // Top edge: tile x repeats every 30 pixels from the left, the last tile cut at x = 100.
  for (int x = 8; x < 92; ++x) {
    ASSERT_EQ(From(b, x, 3), 2) << x;
    ASSERT_EQ(b.ScanLine(3)[3 * x + 1], x % 30) << x;
  }
  // Bottom edge rows are the bottom tile's rows from its top.
  EXPECT_EQ(From(b, 50, 62), 3);
  EXPECT_EQ(b.ScanLine(62)[3 * 50 + 2], 0);
  // Left and right edges tile downwards from y = 0.
  EXPECT_EQ(From(b, 2, 40), 0);
  EXPECT_EQ(b.ScanLine(40)[3 * 2 + 2], 40 % 30);
  EXPECT_EQ(From(b, 97, 40), 1);
  EXPECT_EQ(b.ScanLine(40)[3 * 97 + 1], 3);  // x = 97 is column 3 of the right tile at 94
  // Corners.
  EXPECT_EQ(From(b, 0, 0), 4);
  EXPECT_EQ(From(b, 0, 69), 5);
  EXPECT_EQ(From(b, 99, 0), 6);
  EXPECT_EQ(From(b, 99, 69), 7);
  EXPECT_EQ(b.ScanLine(69)[3 * 99 + 1], 7);  // the corner's own last pixel
  // Inside the edges the picture is untouched.
  for (int y = 8; y < 62; ++y)
    for (int x = 6; x < 94; ++x) ASSERT_EQ(From(b, x, y), -1) << x << "," << y;
  for (int y = 8; y < 62; ++y)
    ASSERT_TRUE(std::equal(b.ScanLine(y) + 18, b.ScanLine(y) + 3 * 94, before.ScanLine(y) + 18));
}

TEST(FrameDrawTest, CornersLargerThanTheEdgesStopAtTheInnerPicture) {
  TBitmap b = Picture(120, 90);
  const TBitmap before(b);
  UnitSpecialEffect::DrawFrame(b, Pieces(6, 8, 25, 30));
  // Along the edges the corner reaches 30 pixels, over the edge tiles.
  EXPECT_EQ(From(b, 29, 2), 4);
  EXPECT_EQ(From(b, 2, 29), 4);
  EXPECT_EQ(From(b, 30, 2), 2);
  EXPECT_EQ(From(b, 90, 2), 6);
  EXPECT_EQ(From(b, 2, 60), 5);
  // Inside the edges the picture stays, also within the corners' squares.
  for (int y = 8; y < 82; ++y)
    ASSERT_TRUE(std::equal(b.ScanLine(y) + 18, b.ScanLine(y) + 3 * 114, before.ScanLine(y) + 18))
        << y;
}

TEST(FrameDrawTest, APictureNarrowerThanATileGetsOneCutTile) {
  TBitmap b = Picture(20, 40);
  UnitSpecialEffect::DrawFrame(b, Pieces(4, 5, 64, 5));
  for (int x = 5; x < 15; ++x) {
    EXPECT_EQ(From(b, x, 1), 2);
    EXPECT_EQ(b.ScanLine(1)[3 * x + 1], x);
  }
  EXPECT_EQ(From(b, 10, 20), -1);
}

TEST(FrameDrawTest, APictureSmallerThanItsEdgesIsCoveredWithoutInverting) {
  for (const auto [w, h] :
       {std::pair{10, 10}, std::pair{1, 1}, std::pair{40, 12}, std::pair{12, 40}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    TBitmap b = Picture(w, h);
    UnitSpecialEffect::DrawFrame(b, Pieces(8, 8, 16, 20));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_NE(From(b, x, y), -1) << x << "," << y;
    // The corners are laid whole, the last one (bottom-right) on top.
    EXPECT_EQ(From(b, w - 1, h - 1), 7);
  }
}

TEST(FrameDrawTest, ColourThroughAMaskStretchesTheMask) {
  // A mask white on its left half and black on its right, a fifth of the picture's size.
  TBitmap mask(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) std::fill_n(mask.ScanLine(y) + 3 * x, 3, 255);
  TBitmap b = Picture(100, 50);
  const TBitmap before(b);
  UnitSpecialEffect::ColorThroughMask(b, mask, 0x0000FF);  // red
  EXPECT_EQ(Px(b, 10, 25), (std::vector<uint8_t>{0, 0, 255}));
  EXPECT_EQ(Px(b, 90, 25), Px(before, 90, 25));
  TBitmap same = Picture(30, 30);
  UnitSpecialEffect::ColorThroughMask(same, TBitmap(), 0x0000FF);
  EXPECT_TRUE(same.SamePixels(Picture(30, 30)));
}

}  // namespace
