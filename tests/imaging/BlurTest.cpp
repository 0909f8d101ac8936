#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/UnitPhotoFunction.h"
#include "imaging/tovFX.h"
#include "platform/Graphics.h"
#include "platform/Random.h"
#include "tests/TestSupport.h"

namespace {

// The split blur one pixel at a time in place, partners y - A (or y) and y + A (or H - y),
// kept inside the picture.
void ReferenceSplitBlur(TBitmap& b, int A) {
  const int W = b.Width(), H = b.Height();
  auto before = [&](int i, int n) { return std::clamp(i - A < 0 ? i : i - A, 0, n - 1); };
  auto after = [&](int i, int n) { return std::clamp(i + A >= n ? n - i : i + A, 0, n - 1); };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int k = 0; k < 3; ++k) {
        auto at = [&](int xx, int yy) { return b.ScanLine(yy)[3 * xx + k]; };
        const int l = before(x, W), r = after(x, W), u = before(y, H), d = after(y, H);
        b.ScanLine(y)[3 * x + k] =
            static_cast<uint8_t>((at(l, u) + at(l, d) + at(r, u) + at(r, d)) >> 2);
      }
}

}  // namespace

TEST(Noise, AmountsOfOneOrLessChangeNothing) {
  const TBitmap src = Noise(20, 10, 4);
  for (int amount : {1, 0, -1, -50}) {
    TBitmap a(src), b(src);
    tovFX::AddColorNoise(a, amount);
    tovFX::AddMonoNoise(b, amount);
    EXPECT_TRUE(a.SamePixels(src)) << amount;
    EXPECT_TRUE(b.SamePixels(src)) << amount;
  }
}

TEST(Noise, ChannelsMoveWithinTheirRange) {
  // Amount n moves a channel by Random(n) - n div 2: -1..0 for 2, -5..4 for 10, -50..49 for 100.
  System::SetRandSeed(1234);
  for (int amount : {2, 10, 100}) {
    const int lo = -(amount / 2), hi = amount - 1 - amount / 2;
    TBitmap color = Flat(64, 64, RGB(128, 128, 128)), mono(color);
    tovFX::AddColorNoise(color, amount);
    tovFX::AddMonoNoise(mono, amount);
    int seenLo = 255, seenHi = -255;
    bool channelsDiffer = false;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const auto c = Px(color, x, y), m = Px(mono, x, y);
        for (int k = 0; k < 3; ++k) {
          seenLo = std::min(seenLo, c[k] - 128);
          seenHi = std::max(seenHi, c[k] - 128);
          ASSERT_GE(m[k] - 128, lo);
          ASSERT_LE(m[k] - 128, hi);
        }
        EXPECT_TRUE(m[0] == m[1] && m[1] == m[2]);
        channelsDiffer |= c[0] != c[1] || c[1] != c[2];
      }
    EXPECT_EQ(seenLo, lo) << amount;
    EXPECT_EQ(seenHi, hi) << amount;
    EXPECT_TRUE(channelsDiffer);
  }
  // Clamped at the ends.
  TBitmap black = Flat(16, 16, clBlack), white = Flat(16, 16, clWhite);
  tovFX::AddColorNoise(black, 400);
  tovFX::AddMonoNoise(white, 400);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_LE(Px(black, x, y)[0], 199);
      EXPECT_GE(Px(white, x, y)[0], 55);
    }
}

TEST(AntiAlias, LeavesTheOutermostPixelsAndRunsOnItsOwnOutput) {
  {
    const TBitmap src = Noise(2, 2, 1);
    TBitmap b(src);
    tovFX::AntiAlias(b);
    EXPECT_TRUE(b.SamePixels(src));
  }
  {
    const TBitmap src = Noise(3, 3, 2);
    TBitmap b(src);
    tovFX::AntiAlias(b);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        if (x != 1 || y != 1) {
          EXPECT_EQ(Px(b, x, y), Px(src, x, y));
        }
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(Px(b, 1, 1)[k],
                (Px(src, 1, 0)[k] + Px(src, 1, 2)[k] + Px(src, 0, 1)[k] + Px(src, 2, 1)[k]) >> 2);
  }
  {
    // On 4 x 4 the pixel (2, 2) reads (2, 1) and (1, 2) as already rewritten.
    const TBitmap src = Noise(4, 4, 3);
    TBitmap b(src);
    tovFX::AntiAlias(b);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(Px(b, 2, 2)[k],
                (Px(b, 2, 1)[k] + Px(src, 2, 3)[k] + Px(b, 1, 2)[k] + Px(src, 3, 2)[k]) >> 2);
  }
  {
    // Corners in any order; a rectangle reaching past the picture is clipped to its interior.
    const TBitmap src = Noise(30, 20, 4);
    TBitmap a(src), b(src), c(src), whole(src);
    tovFX::AntiAliasRect(a, 5, 4, 17, 12);
    tovFX::AntiAliasRect(b, 17, 12, 5, 4);
    tovFX::AntiAliasRect(c, 40, 30, -10, -10);
    tovFX::AntiAlias(whole);
    EXPECT_TRUE(a.SamePixels(b));
    EXPECT_TRUE(c.SamePixels(whole));
    EXPECT_EQ(Px(a, 4, 4), Px(src, 4, 4));
    EXPECT_EQ(Px(a, 17, 13), Px(src, 17, 13));
    EXPECT_NE(Px(a, 17, 12), Px(src, 17, 12));
  }
}

TEST(SplitBlur, ReadsDiagonalPartnersInPlaceAtEverySize) {
  // Pictures smaller than the distance included: partners are kept inside the picture.
  const std::pair<int, int> sizes[] = {{10, 10}, {37, 23}, {3, 3}, {2, 10}, {10, 2}, {1, 1},
                                       {1, 7},   {7, 1},   {6, 6}, {64, 5}, {5, 64}};
  for (auto [w, h] : sizes)
    for (int amount : {1, 3, 5, 40, -2}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " A=" + std::to_string(amount));
      TBitmap b = Noise(w, h, w * 100 + h), expected(b);
      UnitPhotoFunction::SplitBlur(b, amount);
      ReferenceSplitBlur(expected, amount);
      EXPECT_TRUE(b.SamePixels(expected));
    }
}

TEST(SplitBlur, NearTheBottomTheFarSideFeedsTheLastRows) {
  // One column, rows of distinct values: row 8 of 10 with A = 3 reads rows 5 and 10 - 8 = 2,
  // both already rewritten; row 0 reads itself and row 3.
  TBitmap b(1, 10);
  for (int y = 0; y < 10; ++y) b.ScanLine(y)[0] = static_cast<uint8_t>(y * 20);
  TBitmap original(b);
  tovFX::SplitBlur(b, 3);
  const int row0 = (0 + 60 + 0 + 60) >> 2;
  EXPECT_EQ(b.ScanLine(0)[0], row0);
  EXPECT_EQ(b.ScanLine(8)[0], (2 * b.ScanLine(5)[0] + 2 * b.ScanLine(2)[0]) >> 2);
  EXPECT_NE(b.ScanLine(5)[0], original.ScanLine(5)[0]);
  // Amount 0 does nothing.
  TBitmap c(original);
  tovFX::SplitBlur(c, 0);
  EXPECT_TRUE(c.SamePixels(original));
}

TEST(GaussianBlur, IsAmountPlusOneSplitBlursOfThree) {
  const TBitmap src = Noise(40, 30, 9);
  for (int amount : {-1, 0, 2}) {
    TBitmap b(src), expected(src);
    tovFX::GaussianBlur(b, amount);
    for (int i = 0; i <= amount; ++i) tovFX::SplitBlur(expected, 3);
    EXPECT_TRUE(b.SamePixels(expected)) << amount;
  }
}

TEST(FastBlur, BlursACopySixteenHundredPixelsWide) {
  // 400 x 300 blurs a 1600 x 1200 copy.
  const TBitmap src = Noise(400, 300, 10);
  TBitmap b(src), work(1600, 1200), expected(400, 300);
  UnitPhotoFunction::FastBlur(b, 1);
  UnitPhotoFunction::ResizeBitmap(work, src);
  tovFX::SplitBlur(work, 3);
  tovFX::SplitBlur(work, 3);
  UnitPhotoFunction::ResizeBitmap(expected, work);
  EXPECT_TRUE(b.SamePixels(expected));
  // Negative passes only scale there and back.
  TBitmap c(src), scaled(1600, 1200), back(400, 300);
  UnitPhotoFunction::FastBlur(c, -1);
  UnitPhotoFunction::ResizeBitmap(scaled, src);
  UnitPhotoFunction::ResizeBitmap(back, scaled);
  EXPECT_TRUE(c.SamePixels(back));
}

TEST(FastBlur, ThinPicturesGetAWorkableCopyOrAreLeftAlone) {
  // 20000 x 3 would give a copy 0 rows high: it is 2 rows high and the picture is blurred.
  TBitmap wide = Noise(20000, 3, 11);
  const TBitmap keepWide(wide);
  UnitPhotoFunction::FastBlur(wide, 0);
  EXPECT_EQ(wide.Width(), 20000);
  EXPECT_FALSE(wide.SamePixels(keepWide));
  // 2 x 60000 would need a copy of 1600 x 48,000,000: the picture stays as it is.
  TBitmap tall = Noise(2, 60000, 12);
  const TBitmap keepTall(tall);
  UnitPhotoFunction::FastBlur(tall, 3);
  EXPECT_TRUE(tall.SamePixels(keepTall));
  TBitmap empty;
  UnitPhotoFunction::FastBlur(empty, 2);
  tovFX::GaussianBlur(empty, 2);
  tovFX::Emboss(empty);
  tovFX::Buttonize(empty, 3, 100);
  tovFX::AntiAlias(empty);
  EXPECT_TRUE(empty.Empty());
}

TEST(Emboss, FlatPictureTurnsMidGrayButTheLastRowAndColumn) {
  TBitmap b = Flat(7, 5, RGB(200, 30, 90));
  tovFX::Emboss(b);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool edge = x == 6 || y == 4;
      const std::vector<uint8_t> want =
          edge ? std::vector<uint8_t>{90, 30, 200} : std::vector<uint8_t>{128, 128, 128};
      EXPECT_EQ(Px(b, x, y), want) << x << "," << y;
    }
  // Each channel is clamped before the mean: red 255 over 0, green and blue 0 over 255.
  TBitmap c(2, 2);
  c.ScanLine(0)[2] = 255;
  c.ScanLine(1)[3] = c.ScanLine(1)[4] = 255;
  tovFX::Emboss(c);
  EXPECT_EQ(Px(c, 0, 0), (std::vector<uint8_t>{85, 85, 85}));  // (255 + 0 + 0) div 3
}

TEST(Buttonize, BevelsTheEdgesWithMitredCorners) {
  // Depth 1 (two rings) at full weight on gray: W white, B black, g untouched.
  TBitmap b = Flat(8, 6, RGB(100, 100, 100));
  tovFX::Buttonize(b, 1, 255);
  const char* expected[6] = {"WWWWWWWB", "WWWWWWBB", "WWggggBB",
                             "WWggggBB", "WWBBBBBB", "WBBBBBBB"};
  for (int y = 0; y < 6; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x) {
      const int v = Px(b, x, y)[0];
      row += v == 255 ? 'W' : v == 0 ? 'B' : v == 100 ? 'g' : '?';
    }
    EXPECT_EQ(row, expected[y]) << y;
  }
  // Weight 51 lightens 100 by 155 * 51 div 255 = 31 and darkens by 100 * 51 div 255 = 20.
  TBitmap w = Flat(8, 6, RGB(100, 100, 100));
  tovFX::Buttonize(w, 1, 51);
  EXPECT_EQ(Px(w, 3, 0)[0], 131);
  EXPECT_EQ(Px(w, 3, 5)[0], 80);
  EXPECT_EQ(Px(w, 0, 3)[0], 131);
  EXPECT_EQ(Px(w, 7, 3)[0], 80);
}

TEST(Buttonize, DepthZeroDoesNothingAndDeepBevelsStayInside) {
  const TBitmap src = Noise(9, 7, 5);
  TBitmap b(src);
  tovFX::Buttonize(b, 0, 255);
  EXPECT_TRUE(b.SamePixels(src));
  // Depth beyond half the picture: band rows and columns outside it are skipped.
  for (auto [w, h] : {std::pair{5, 5}, {1, 1}, {3, 40}, {40, 2}}) {
    TBitmap d = Noise(w, h, 6);
    tovFX::Buttonize(d, 200, 128);
    tovFX::Buttonize(d, 255, -1000000000);
    EXPECT_EQ(d.Width(), w);
  }
}
