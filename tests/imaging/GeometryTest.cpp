#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "imaging/UnitPhotoFunction.h"
#include "imaging/tovFX.h"
#include "platform/Graphics.h"
#include "tests/TestSupport.h"

namespace {

using UnitPhotoFunction::Rotate180;
using UnitPhotoFunction::Rotate90CCW;
using UnitPhotoFunction::Rotate90CW;
using UnitPhotoFunction::RotateFree;

// A picture whose every pixel differs from its neighbours: blue = x, green = y, red = a mix.
TBitmap Numbered(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x * 7 + y * 13 + 1);
    }
  return b;
}

struct ExactCase {
  const char* name;
  std::function<void(TBitmap&)> op;
  bool swapsSize;
  // Source position of new pixel (c, r) for a W x H source.
  std::function<std::pair<int, int>(int c, int r, int W, int H)> from;
};

const std::vector<ExactCase>& ExactCases() {
  static const std::vector<ExactCase> cases = {
      {"Rotate90CW", Rotate90CW, true,
       [](int c, int r, int, int H) { return std::make_pair(r, H - 1 - c); }},
      {"Rotate90CCW", Rotate90CCW, true,
       [](int c, int r, int W, int) { return std::make_pair(W - 1 - r, c); }},
      {"Rotate180", Rotate180, false,
       [](int c, int r, int W, int H) { return std::make_pair(W - 1 - c, H - 1 - r); }},
      {"FlipVertical", UnitPhotoFunction::FlipVertical, false,
       [](int c, int r, int, int H) { return std::make_pair(c, H - 1 - r); }},
      {"FlipHorizontal", UnitPhotoFunction::FlipHorizontal, false,
       [](int c, int r, int W, int) { return std::make_pair(W - 1 - c, r); }},
  };
  return cases;
}

}  // namespace

TEST(Geometry, ExactTurnsAndFlipsMoveEveryPixelWhole) {
  // Odd and even sides, single rows and columns, and sizes that straddle the turn's tiles.
  const std::pair<int, int> sizes[] = {{3, 2}, {1, 1},   {1, 5},    {7, 1},    {5, 3},
                                       {4, 4}, {49, 97}, {130, 47}, {101, 100}};
  for (const ExactCase& op : ExactCases())
    for (auto [W, H] : sizes) {
      SCOPED_TRACE(std::string(op.name) + " " + std::to_string(W) + "x" + std::to_string(H));
      const TBitmap src = Numbered(W, H);
      TBitmap b(src);
      op.op(b);
      ASSERT_EQ(b.Width(), op.swapsSize ? H : W);
      ASSERT_EQ(b.Height(), op.swapsSize ? W : H);
      for (int r = 0; r < b.Height(); ++r)
        for (int c = 0; c < b.Width(); ++c) {
          const auto [sx, sy] = op.from(c, r, W, H);
          ASSERT_EQ(Px(b, c, r), Px(src, sx, sy)) << "at " << c << "," << r;
        }
    }
}

TEST(Geometry, QuarterTurnOfThreeByTwo) {
  // A B C        clockwise:  D A     counter-clockwise:  C F
  // D E F                    E B                         B E
  //                          F C                         A D
  const TBitmap src = Numbered(3, 2);
  auto at = [&](int x, int y) { return Px(src, x, y); };
  TBitmap cw(src), ccw(src);
  Rotate90CW(cw);
  Rotate90CCW(ccw);
  ASSERT_EQ(cw.Width(), 2);
  ASSERT_EQ(cw.Height(), 3);
  EXPECT_EQ(Px(cw, 0, 0), at(0, 1));
  EXPECT_EQ(Px(cw, 1, 0), at(0, 0));
  EXPECT_EQ(Px(cw, 0, 2), at(2, 1));
  EXPECT_EQ(Px(cw, 1, 2), at(2, 0));
  EXPECT_EQ(Px(ccw, 0, 0), at(2, 0));
  EXPECT_EQ(Px(ccw, 1, 0), at(2, 1));
  EXPECT_EQ(Px(ccw, 0, 2), at(0, 0));
  EXPECT_EQ(Px(ccw, 1, 2), at(0, 1));
}

TEST(Geometry, EmptyBitmapsAreLeftAlone) {
  for (const ExactCase& op : ExactCases()) {
    TBitmap b;
    op.op(b);
    EXPECT_TRUE(b.Empty()) << op.name;
  }
  TBitmap b;
  RotateFree(b, clRed, 30.5);
  tovFX::MirrorRight(b);
  tovFX::MirrorDown(b);
  EXPECT_TRUE(b.Empty());
  TBitmap src, dst(4, 4);
  tovFX::FishEye(src, dst, 0.6f);
  tovFX::FishEye(dst, src, 0.6f);
  tovFX::Tile(src, dst, 3);
  EXPECT_TRUE(dst.Empty());
}

TEST(Geometry, RotateFreeTurnsWholeQuartersExactlyWhateverTheirSign) {
  const TBitmap src = Numbered(5, 3);
  TBitmap cw(src), ccw(src), half(src);
  Rotate90CW(cw);
  Rotate90CCW(ccw);
  Rotate180(half);
  const struct {
    double angle;
    const TBitmap* expected;
  } cases[] = {{0, &src},    {360, &src}, {-360, &src}, {720, &src},  {90, &cw},
               {-270, &cw},  {450, &cw},  {-630, &cw},  {180, &half}, {-180, &half},
               {540, &half}, {270, &ccw}, {-90, &ccw},  {-450, &ccw}};
  for (const auto& c : cases) {
    TBitmap b(src);
    RotateFree(b, clRed, c.angle);
    EXPECT_TRUE(b.SamePixels(*c.expected)) << c.angle;
  }
}

TEST(Geometry, RotateFreeSizeForetellsTheSizeRotateFreeGives) {
  const struct {
    int w, h;
    double angle;
  } cases[] = {{100, 100, 45}, {400, 200, 90}, {400, 200, -90}, {400, 200, 270}, {7, 3, 180},
               {7, 3, 0},      {37, 11, 30.5}, {37, 11, -17},   {1, 1, 45},      {10, 1, 1}};
  for (const auto& c : cases) {
    TBitmap b(c.w, c.h);
    RotateFree(b, clRed, c.angle);
    const auto [w, h] = UnitPhotoFunction::RotateFreeSize(c.w, c.h, c.angle);
    EXPECT_EQ(w, b.Width()) << c.w << "x" << c.h << " at " << c.angle;
    EXPECT_EQ(h, b.Height()) << c.w << "x" << c.h << " at " << c.angle;
  }
  // Sizes no bitmap could hold are still computed, in 64 bits, for the caller to refuse.
  const auto [w, h] = UnitPhotoFunction::RotateFreeSize(3000000000LL, 2000000000LL, 45);
  EXPECT_GT(w, 3000000000LL);
  EXPECT_GT(h, 3000000000LL);
}

TEST(Geometry, RotateFreeBy45DegreesGrowsTheCanvasAndPaintsTheCorners) {
  TBitmap b(100, 100);
  b.Canvas().Brush.Color = clWhite;
  b.Canvas().FillRect(Rect(0, 0, 100, 100));
  RotateFree(b, clBlue, 45.0);
  // Corners (0, 0), (71, 71), (0, 141), (-71, 71).
  ASSERT_EQ(b.Width(), 142);
  ASSERT_EQ(b.Height(), 141);
  for (auto [x, y] : {std::pair{0, 0}, {141, 0}, {0, 140}, {141, 140}})
    EXPECT_EQ(Px(b, x, y), Px(clBlue)) << x << "," << y;
  EXPECT_EQ(Px(b, 71, 70), Px(clWhite));
  EXPECT_EQ(Px(b, 71, 2), Px(clWhite));
}

TEST(Geometry, RotateFreeTakesTheFreePathForAnyFractionalAngle) {
  // 90.000001 is not a whole number: the free turn maps new(x, y) to old(y, W - x) for this
  // 4 x 3 source, so the left column falls outside the source and shows the background.
  const TBitmap src = Numbered(4, 3);
  TBitmap b(src);
  RotateFree(b, clRed, 90.000001);
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 4);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(Px(b, 0, y), Px(clRed));
    for (int x = 1; x < 3; ++x) EXPECT_EQ(Px(b, x, y), Px(src, y, 3 - x)) << x << "," << y;
  }
}

TEST(Geometry, RotateFreeIgnoresAnglesThatAreNotNumbers) {
  const TBitmap src = Numbered(6, 4);
  for (double a :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    TBitmap b(src);
    RotateFree(b, clRed, a);
    EXPECT_TRUE(b.SamePixels(src)) << a;
  }
}

TEST(Geometry, MirrorsCopyTheFirstHalfOntoTheSecond) {
  struct {
    int W;
    std::vector<int> columns;  // source column of every new column
  } rows[] = {{5, {0, 1, 2, 1, 0}}, {4, {0, 1, 1, 0}}, {1, {0}}, {2, {0, 0}}};
  for (const auto& c : rows) {
    const TBitmap src = Numbered(c.W, 2);
    TBitmap b(src);
    tovFX::MirrorRight(b);
    for (int x = 0; x < c.W; ++x)
      for (int y = 0; y < 2; ++y) EXPECT_EQ(Px(b, x, y), Px(src, c.columns[x], y)) << c.W;
    // Mirroring down is the same on the rows.
    TBitmap t(src);
    Rotate90CW(t);
    TBitmap expected(b);
    Rotate90CW(expected);
    tovFX::MirrorDown(t);
    EXPECT_TRUE(t.SamePixels(expected)) << c.W;
  }
}

TEST(Geometry, TileLaysScaledCopiesAndKeepsTheUncoveredRemainder) {
  const TBitmap src = Numbered(1000, 600);
  TBitmap dst;
  tovFX::Tile(src, dst, 3);
  ASSERT_EQ(dst.Width(), 1000);
  ASSERT_EQ(dst.Height(), 600);
  TBitmap tile(333, 200);
  tovFX::SmoothResize(src, tile);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      for (auto [x, y] : {std::pair{0, 0}, {332, 199}, {100, 57}})
        ASSERT_EQ(Px(dst, i * 333 + x, j * 200 + y), Px(tile, x, y)) << i << "," << j;
  // Column 999 is covered by no tile and keeps the picture.
  for (int y = 0; y < 600; y += 37) EXPECT_EQ(Px(dst, 999, y), Px(src, 999, y));
}

TEST(Geometry, TileIsOnlyACopyWhenTilesWouldBeTooSmall) {
  const TBitmap src = Numbered(1000, 600);
  for (int amount : {200, 0, -3, 121}) {
    TBitmap dst(3, 3);
    tovFX::Tile(src, dst, amount);
    EXPECT_TRUE(dst.SamePixels(src)) << amount;
  }
  // Tiling a picture onto itself works from the picture as it was.
  TBitmap self(src);
  TBitmap other;
  tovFX::Tile(src, other, 4);
  tovFX::Tile(self, self, 4);
  EXPECT_TRUE(self.SamePixels(other));
}

TEST(Geometry, FishEyeCentreTakesTheSourcePixelThere) {
  const TBitmap src = Numbered(40, 30);
  TBitmap dst(40, 30);
  tovFX::FishEye(src, dst, 0.6f);
  EXPECT_EQ(Px(dst, 20, 15), Px(src, 20, 15));
}

TEST(Geometry, FishEyeRimTakesThePixelUnderneath) {
  // R = 10 x 0.5 = 5; (0, 5) and (5, 0) lie exactly 5 from the centre (5, 5).
  const TBitmap src = Numbered(10, 10);
  TBitmap dst(10, 10);
  tovFX::FishEye(src, dst, 0.5f);
  EXPECT_EQ(Px(dst, 0, 5), Px(src, 0, 5));
  EXPECT_EQ(Px(dst, 5, 0), Px(src, 5, 0));
  EXPECT_EQ(Px(dst, 5, 5), Px(src, 5, 5));
}

TEST(Geometry, FishEyeStaysInsideTheSourceForAnyLens) {
  // Near the rim the lens sends coordinates very far; beyond it they are negative. Every one
  // must wrap into the source (checked by the sanitizers) and give a colour of the source.
  TBitmap src(33, 17);
  src.Canvas().Brush.Color = RGB(9, 99, 199);
  src.Canvas().FillRect(Rect(0, 0, 33, 17));
  for (float amount : {0.6f, 0.0f, -0.4f, 0.0303f, 1e-30f, 1e30f, 5.0f}) {
    TBitmap dst(50, 21);
    tovFX::FishEye(src, dst, amount);
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 50; ++x) ASSERT_EQ(Px(dst, x, y), Px(RGB(9, 99, 199))) << amount;
  }
}
