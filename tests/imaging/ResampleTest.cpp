#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/UnitPhotoFunction.h"
#include "imaging/tovFX.h"
#include "platform/Graphics.h"
#include "platform/Random.h"
#include "tests/TestSupport.h"

namespace {

using UnitPhotoFunction::BilinearStretch;
using UnitPhotoFunction::ResizeBitmap;

// The stretch written out from its definition: spans a = DstW - 1 and b = DstH - 1 (1 for a
// destination one pixel across), each channel (TL wx wy + TR fx wy + BL wx fy + BR fx fy +
// ab div 2) div ab.
TBitmap ReferenceStretch(const TBitmap& src, int dw, int dh) {
  TBitmap out(dw, dh);
  const uint64_t a = dw > 1 ? dw - 1 : 1, b = dh > 1 ? dh - 1 : 1;
  for (int y = 0; y < dh; ++y) {
    const uint64_t sy = y * uint64_t(src.Height() - 1) / b, fy = y * uint64_t(src.Height() - 1) % b;
    const uint64_t wy = b - fy, sy2 = fy ? sy + 1 : sy;
    for (int x = 0; x < dw; ++x) {
      const uint64_t sx = x * uint64_t(src.Width() - 1) / a, fx = x * uint64_t(src.Width() - 1) % a;
      const uint64_t wx = a - fx, sx2 = fx ? sx + 1 : sx;
      for (int k = 0; k < 3; ++k) {
        const uint64_t TL = src.ScanLine(sy)[3 * sx + k], TR = src.ScanLine(sy)[3 * sx2 + k];
        const uint64_t BL = src.ScanLine(sy2)[3 * sx + k], BR = src.ScanLine(sy2)[3 * sx2 + k];
        out.ScanLine(y)[3 * x + k] = static_cast<uint8_t>(
            (TL * wx * wy + TR * fx * wy + BL * wx * fy + BR * fx * fy + a * b / 2) / (a * b));
      }
    }
  }
  return out;
}

// src stretched to dw x dh, every pixel against the definition.
void ExpectStretchAsDefined(const TBitmap& src, int dw, int dh) {
  SCOPED_TRACE(std::to_string(src.Width()) + "x" + std::to_string(src.Height()) + " -> " +
               std::to_string(dw) + "x" + std::to_string(dh));
  TBitmap dst(dw, dh);
  BilinearStretch(dst, src);
  EXPECT_TRUE(dst.SamePixels(ReferenceStretch(src, dw, dh)));
}

// The banded resize done the long way round: copy a strip of the source, stretch it on its own,
// draw it into place.
void StripInto(TBitmap& dst, const TBitmap& src, TRect srcRect, TRect dstRect) {
  TBitmap s(srcRect.Width(), srcRect.Height());
  s.Canvas().CopyRect(Rect(0, 0, s.Width(), s.Height()), src, srcRect);
  TBitmap d(dstRect.Width(), dstRect.Height());
  BilinearStretch(d, s);
  dst.Canvas().Draw(dstRect.Left, dstRect.Top, d);
}

}  // namespace

TEST(BilinearStretch, MatchesItsDefinitionOnEveryPixel) {
  const struct {
    int sw, sh, dw, dh;
  } cases[] = {{4, 4, 7, 7}, {5, 3, 2, 2}, {7, 5, 13, 2},      {2, 2, 3, 3},     {1, 5, 3, 3},
               {1, 1, 4, 4}, {9, 9, 3, 5}, {300, 200, 97, 61}, {3, 200, 1500, 9}};
  for (const auto& c : cases) ExpectStretchAsDefined(Noise(c.sw, c.sh, 7), c.dw, c.dh);
}

TEST(BilinearStretch, MatchesItsDefinitionAtExtremeSpansAndRatios) {
  // The division by the product of the spans is taken three ways by its size: below 2^23, below
  // 2^24, and beyond. Each is checked at its largest spans, where a rounding slip in the quotient
  // would first show, and at ratios of tens of thousands either way.
  const struct {
    int sw, sh, dw, dh;
  } cases[] = {
      {2, 2, 139, 60788},  // spans 138 x 60787 = 2^23 - 2, the largest of the first way
      {5, 3, 4097, 2049},  // 2^23 exactly: the second way
      {3, 5, 2049, 8193},  // 2048 x 8192 = 2^24: the third way
      {2, 3, 60001, 3},    // enlarged 60,000 times across
      {3, 2, 1, 60001},    // one column, enlarged 60,000 times down
      {60001, 3, 2, 2},    // reduced 30,000 times
      {1, 40000, 7, 1},    // one row from one column
      {131072, 1, 3, 1},   // the widest source to three pixels
  };
  for (const auto& c : cases) ExpectStretchAsDefined(Noise(c.sw, c.sh, 17), c.dw, c.dh);
  // White everywhere: every sum is at its largest, where a quotient lifted too far would wrap.
  for (auto [dw, dh] : {std::pair{139, 60788}, {2897, 2897}}) {
    const TBitmap white = Flat(3, 2, clWhite);
    TBitmap dst(dw, dh);
    BilinearStretch(dst, white);
    EXPECT_TRUE(dst.SamePixels(Flat(dw, dh, clWhite))) << dw << "x" << dh;
  }
}

TEST(BilinearStretch, CornersLandOnCornersAndMiddlesRoundToNearest) {
  // 2 x 2 to 3 x 3: a = b = 2, the centre is (TL + TR + BL + BR + 2) div 4.
  const struct {
    uint8_t tl, tr, bl, br, centre, top;
  } cases[] = {{0, 0, 0, 1, 0, 0},         {0, 0, 1, 1, 1, 0},         {0, 1, 1, 1, 1, 1},
               {0, 255, 0, 255, 128, 128}, {255, 254, 0, 0, 127, 255}, {10, 11, 12, 13, 12, 11}};
  for (const auto& c : cases) {
    TBitmap src(2, 2);
    src.ScanLine(0)[0] = c.tl;
    src.ScanLine(0)[3] = c.tr;
    src.ScanLine(1)[0] = c.bl;
    src.ScanLine(1)[3] = c.br;
    TBitmap dst(3, 3);
    BilinearStretch(dst, src);
    EXPECT_EQ(dst.ScanLine(1)[3], c.centre);
    EXPECT_EQ(dst.ScanLine(0)[3], c.top);
    EXPECT_EQ(dst.ScanLine(0)[0], c.tl);
    EXPECT_EQ(dst.ScanLine(0)[6], c.tr);
    EXPECT_EQ(dst.ScanLine(2)[0], c.bl);
    EXPECT_EQ(dst.ScanLine(2)[6], c.br);
  }
  // 2 to 4 columns: column 1 is (2 TL + TR + 1) div 3, column 2 (TL + 2 TR + 1) div 3.
  TBitmap src(2, 2), dst(4, 2);
  src.ScanLine(0)[0] = src.ScanLine(1)[0] = 100;
  src.ScanLine(0)[3] = src.ScanLine(1)[3] = 200;
  BilinearStretch(dst, src);
  EXPECT_EQ(dst.ScanLine(0)[3], 133);
  EXPECT_EQ(dst.ScanLine(0)[6], 167);
}

TEST(BilinearStretch, OnePixelDestinationsTakeTheFirstSourceLine) {
  const TBitmap src = Noise(6, 5, 3);
  TBitmap col(1, 9), row(9, 1), dot(1, 1);
  BilinearStretch(col, src);
  BilinearStretch(row, src);
  ResizeBitmap(dot, src);
  EXPECT_EQ(Px(dot, 0, 0), Px(src, 0, 0));
  EXPECT_EQ(Px(col, 0, 8), Px(src, 0, 4));
  EXPECT_EQ(Px(row, 8, 0), Px(src, 5, 0));
  TBitmap first(1, 5);
  first.Canvas().CopyRect(Rect(0, 0, 1, 5), src, Rect(0, 0, 1, 5));
  TBitmap expected(1, 9);
  BilinearStretch(expected, first);
  EXPECT_TRUE(col.SamePixels(expected));
}

TEST(BilinearStretch, EmptyBitmapsAreLeftAlone) {
  TBitmap empty, small = Noise(3, 3, 1);
  const TBitmap keep(small);
  BilinearStretch(empty, small);
  BilinearStretch(small, empty);
  ResizeBitmap(empty, small);
  ResizeBitmap(small, empty);
  tovFX::SmoothResize(empty, small);
  tovFX::SmoothResize(small, empty);
  EXPECT_TRUE(empty.Empty());
  EXPECT_TRUE(small.SamePixels(keep));
}

TEST(ResizeBitmap, UpToEightMillionPixelsIsOneStretch) {
  const TBitmap src = Noise(300, 200, 5);
  for (auto [w, h] : {std::pair{3000, 2000}, {4000, 2000}}) {
    TBitmap dst(w, h), expected(w, h);
    ResizeBitmap(dst, src);
    BilinearStretch(expected, src);
    EXPECT_TRUE(dst.SamePixels(expected)) << w;
  }
}

TEST(ResizeBitmap, LargeDestinationsAreStretchedInIndependentBands) {
  // 20,000,000 pixels from a landscape source: two vertical strips of 1250 source columns, each
  // stretched to 2500 x 4000, at x = 0 and x = 2500 (no blending across the seam).
  {
    const TBitmap src = Noise(2500, 2000, 11);
    TBitmap dst(5000, 4000), expected(5000, 4000);
    ResizeBitmap(dst, src);
    StripInto(expected, src, Rect(0, 0, 1250, 2000), Rect(0, 0, 2500, 4000));
    StripInto(expected, src, Rect(1250, 0, 2500, 2000), Rect(2500, 0, 5000, 4000));
    EXPECT_TRUE(dst.SamePixels(expected));
  }
  // 12,000,000 pixels: one band over the whole picture.
  {
    const TBitmap src = Noise(400, 300, 12);
    TBitmap dst(4000, 3000), expected(4000, 3000);
    ResizeBitmap(dst, src);
    BilinearStretch(expected, src);
    EXPECT_TRUE(dst.SamePixels(expected));
  }
  // Portrait source with a remainder: 20,000,000 pixels give two strips of 750 source rows
  // (2498 rows each) and a last band from the single remaining source row onto rows 4996-4999.
  {
    const TBitmap src = Noise(99, 1501, 13);
    TBitmap dst(4000, 5000), expected(4000, 5000);
    ResizeBitmap(dst, src);
    StripInto(expected, src, Rect(0, 0, 99, 750), Rect(0, 0, 4000, 2498));
    StripInto(expected, src, Rect(0, 750, 99, 1500), Rect(0, 2498, 4000, 4996));
    StripInto(expected, src, Rect(0, 1500, 99, 1501), Rect(0, 4996, 4000, 5000));
    EXPECT_TRUE(dst.SamePixels(expected));
  }
}

TEST(ResizeBitmap, BandsReachTheEdgesOfTheDestination) {
  // 3000 x 2000 to 6100 x 4000: three bands of 2033 columns leave column 6099, which the last
  // band must still cover. A white source shows any pixel no band wrote.
  const struct {
    int sw, sh, dw, dh;
  } cases[] = {{3000, 2000, 6100, 4000}, {2000, 3000, 4000, 6100}, {2001, 1000, 4100, 3001},
               {7, 3, 9000, 2000},       {3, 2, 8000, 1001},       {2, 3, 1001, 8000},
               {123, 3, 123, 130082}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.dw) +
                 "x" + std::to_string(c.dh));
    const TBitmap src = Flat(c.sw, c.sh, clWhite);
    TBitmap dst(c.dw, c.dh);
    ResizeBitmap(dst, src);
    for (int y = 0; y < c.dh; ++y) {
      const uint8_t* row = dst.ScanLine(y);
      for (int i = 0; i < 3 * c.dw; ++i)
        if (row[i] != 255) FAIL() << "unwritten at " << i / 3 << "," << y;
    }
  }
}

TEST(ResizeBitmap, WholeBandsKeepTheirShapeWhereTheEdgeIsReached) {
  // The first two of three bands of 3000 x 2000 -> 6100 x 4000 are the plain strips.
  const TBitmap src = Noise(3000, 2000, 21);
  TBitmap dst(6100, 4000), expected(6100, 4000);
  ResizeBitmap(dst, src);
  StripInto(expected, src, Rect(0, 0, 1000, 2000), Rect(0, 0, 2033, 4000));
  StripInto(expected, src, Rect(1000, 0, 2000, 2000), Rect(2033, 0, 4066, 4000));
  StripInto(expected, src, Rect(2000, 0, 3000, 2000), Rect(4066, 0, 6100, 4000));
  EXPECT_TRUE(dst.SamePixels(expected));
}

TEST(ResizeBitmap, ARemainderTooThinForABandJoinsTheLastBand) {
  // 123 x 3 to 123 x 130082: two strips of 61 source columns become 61 columns each, and the one
  // column left over would make a band of a single column; the last band takes it instead.
  const TBitmap src = Noise(123, 3, 22);
  TBitmap dst(123, 130082), expected(123, 130082);
  ResizeBitmap(dst, src);
  StripInto(expected, src, Rect(0, 0, 61, 3), Rect(0, 0, 61, 130082));
  StripInto(expected, src, Rect(61, 0, 123, 3), Rect(61, 0, 123, 130082));
  EXPECT_TRUE(dst.SamePixels(expected));
}

TEST(SmoothResize, EnlargesInFifteenBitSteps) {
  // 2 x 2 to 4 x 4: steps of 8192, column 3 reads columns 0 and 1 with fx = 24576.
  TBitmap src(2, 2);
  for (int y = 0; y < 2; ++y) {
    src.ScanLine(y)[0] = 0;
    src.ScanLine(y)[3] = 255;
  }
  TBitmap dst(4, 4);
  tovFX::SmoothResize(src, dst);
  const int expected[4] = {0, 63, 127, 191};  // 255 * fx shr 15
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.ScanLine(y)[3 * x], expected[x]) << x << "," << y;
}

TEST(SmoothResize, MixesRowsAndColumnsWithTruncatedWeights) {
  // 3 x 3 to 2 x 2: steps of 32768, every destination pixel lands on a source pixel.
  const TBitmap src = Noise(3, 3, 8);
  TBitmap dst(2, 2);
  tovFX::SmoothResize(src, dst);
  EXPECT_EQ(Px(dst, 0, 0), Px(src, 0, 0));
  EXPECT_EQ(Px(dst, 1, 1), Px(src, 1, 1));
  // 2 x 2 to 3 x 3 on one channel: steps of 10922; pixel (1, 1) has fx = fy = 10922.
  TBitmap s(2, 2);
  s.ScanLine(0)[0] = 0;
  s.ScanLine(0)[3] = 90;
  s.ScanLine(1)[0] = 180;
  s.ScanLine(1)[3] = 255;
  TBitmap d(3, 3);
  tovFX::SmoothResize(s, d);
  const uint32_t f = 10922, w = 32768 - f;
  const uint32_t wTR = (f * w) >> 15, wTL = w - wTR, wBR = (f * f) >> 15, wBL = f - wBR;
  EXPECT_EQ(d.ScanLine(1)[3], (0 * wTL + 90 * wTR + 180 * wBL + 255 * wBR) >> 15);
}

TEST(SmoothResize, OnePixelSourcesAndVeryWideSources) {
  TBitmap dot(1, 1);
  dot.ScanLine(0)[0] = 77;
  TBitmap dst(5, 4);
  tovFX::SmoothResize(dot, dst);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.ScanLine(y)[3 * x], 77);
  // 70,000 columns: (SrcW - 1) shl 15 passes 2^31. Two destination columns read source column
  // 0 and the pair 34999 / 35000 at half weight.
  TBitmap wide(70000, 1);
  for (int x = 0; x < 70000; ++x) wide.ScanLine(0)[3 * x] = static_cast<uint8_t>(x % 251);
  TBitmap two(2, 1);
  tovFX::SmoothResize(wide, two);
  EXPECT_EQ(two.ScanLine(0)[0], 0);
  EXPECT_EQ(two.ScanLine(0)[3], ((34999 % 251) * 16384 + (35000 % 251) * 16384) >> 15);
}

TEST(ResampleFilters, KernelsAndTable) {
  using namespace tovFX;
  EXPECT_EQ(BoxFilter(0.5f), 1.0f);
  EXPECT_EQ(BoxFilter(-0.5f), 0.0f);
  EXPECT_EQ(TriangleFilter(-0.25f), 0.75f);
  EXPECT_EQ(HermiteFilter(0.5f), 0.5f);
  EXPECT_EQ(BellFilter(1.0f), 0.125f);
  EXPECT_NEAR(SplineFilter(0.0f), 2.0f / 3.0f, 1e-6);
  EXPECT_NEAR(SplineFilter(1.0f), 1.0f / 6.0f, 1e-6);
  EXPECT_EQ(Sinc(0.0f), 1.0f);
  EXPECT_NEAR(Sinc(1.0f), 0.0f, 1e-6);
  EXPECT_NEAR(Lanczos3Filter(0.5f), Sinc(0.5f) * Sinc(0.5f / 3), 1e-6);
  EXPECT_EQ(Lanczos3Filter(3.0f), 0.0f);
  EXPECT_NEAR(MitchellFilter(0.0f), 8.0f / 9.0f, 1e-6);
  EXPECT_NEAR(MitchellFilter(1.0f), 1.0f / 18.0f, 1e-6);
  EXPECT_EQ(MitchellFilter(2.0f), 0.0f);
  const char* names[] = {"Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell"};
  const float widths[] = {0.5f, 1, 1, 1.5f, 2, 3, 2};
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(ResampleFilters[i].Name, names[i]);
    EXPECT_EQ(ResampleFilters[i].Width, widths[i]);
  }
}
