// Free rotation, the lens and the resampling kernels checked value for value against their
// definitions written out the plain way, one pixel (or one value) at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/UnitPhotoFunction.h"
#include "imaging/tovFX.h"
#include "platform/Graphics.h"
#include "platform/Random.h"
#include "tests/TestSupport.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Free rotation pixel by pixel: corners turned by +Angle give the bounds, every new pixel takes
// the source pixel at Round(X cos b - Y sin b), Round(X sin b + Y cos b) with b = -Angle, or
// keeps the background.
TBitmap ReferenceRotateFreely(const TBitmap& T, TColor bk, double Angle) {
  const int W = T.Width(), H = T.Height();
  const long double a = static_cast<long double>(Angle) * kPi / 180;
  const int cx[4] = {0, W, W, 0}, cy[4] = {0, 0, H, H};
  long long minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const long double x = cx[i], y = cy[i];
    const long long tx = llrintl(x * cosl(a) - y * sinl(a));
    const long long ty = llrintl(x * sinl(a) + y * cosl(a));
    if (i == 0 || tx < minX) minX = tx;
    if (i == 0 || ty < minY) minY = ty;
    if (i == 0 || tx > maxX) maxX = tx;
    if (i == 0 || ty > maxY) maxY = ty;
  }
  TBitmap out(static_cast<int>(maxX - minX), static_cast<int>(maxY - minY));
  const long double b = -static_cast<long double>(Angle) * kPi / 180;
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      const long double X = static_cast<long double>(minX + x);
      const long double Y = static_cast<long double>(minY + y);
      const long long sx = llrintl(X * cosl(b) - Y * sinl(b));
      const long long sy = llrintl(X * sinl(b) + Y * cosl(b));
      uint8_t* d = out.ScanLine(y) + 3 * x;
      if (sx >= 0 && sx < W && sy >= 0 && sy < H) {
        const uint8_t* s = T.ScanLine(static_cast<int>(sy)) + 3 * sx;
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
      } else {
        d[0] = GetBValue(bk), d[1] = GetGValue(bk), d[2] = GetRValue(bk);
      }
    }
  return out;
}

// The first pixel where two bitmaps differ, for the failure message.
std::string FirstDifference(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return "size " + std::to_string(a.Width()) + "x" + std::to_string(a.Height()) + " vs " +
           std::to_string(b.Width()) + "x" + std::to_string(b.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int i = 0; i < 3 * a.Width(); ++i)
      if (a.ScanLine(y)[i] != b.ScanLine(y)[i])
        return "pixel (" + std::to_string(i / 3) + ", " + std::to_string(y) + ")";
  return "none";
}

// The lens pixel by pixel in single precision, straight from its steps; the rim pixel (no finite
// lens value) takes the source pixel under it.
TBitmap ReferenceFishEye(const TBitmap& Src, int dw, int dh, float Amount) {
  TBitmap Dst(dw, dh);
  const long long W = Src.Width(), H = Src.Height();
  const float cx = static_cast<float>(W) / 2, cy = static_cast<float>(H) / 2;
  const float R = static_cast<float>(dw) * Amount;
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
      const float r = std::sqrt(dx * dx + dy * dy);
      float sx = cx, sy = cy;
      if (r != 0) {
        const float q = (1 / (1 - r / R) - 1) * (R / 2);
        sx = dx * q / r + cx;
        sy = dy * q / r + cy;
      }
      if (!std::isfinite(sx) || !std::isfinite(sy)) {
        sx = static_cast<float>(x);
        sy = static_cast<float>(y);
      }
      long long ix = static_cast<long long>(sx), iy = static_cast<long long>(sy);
      float w0, w1, v0, v1;
      if (sx >= 0) {
        w1 = sx - static_cast<float>(ix);
        w0 = 1 - w1;
      } else {
        w0 = static_cast<float>(ix) - sx;
        w1 = 1 - w0;
      }
      if (sy >= 0) {
        v1 = sy - static_cast<float>(iy);
        v0 = 1 - v1;
      } else {
        v0 = static_cast<float>(iy) - sy;
        v1 = 1 - v0;
      }
      if (ix < 0)
        ix = W - 1 - ((-ix) % W);
      else if (ix > W - 1)
        ix = ix % W;
      if (iy < 0)
        iy = H - 1 - ((-iy) % H);
      else if (iy > H - 1)
        iy = iy % H;
      const long long ix2 = ix + 1 == W ? 0 : ix + 1, iy2 = iy + 1 == H ? 0 : iy + 1;
      auto at = [&](long long c, long long r, int k) {
        return static_cast<float>(Src.ScanLine(static_cast<int>(r))[3 * c + k]);
      };
      for (int k = 0; k < 3; ++k) {
        const float v = at(ix, iy, k) * w0 * v0 + at(ix2, iy, k) * w1 * v0 +
                        at(ix, iy2, k) * w0 * v1 + at(ix2, iy2, k) * w1 * v1;
        const long v2 = std::lrintf(v);
        Dst.ScanLine(y)[3 * x + k] = static_cast<uint8_t>(v2 < 0 ? 0 : v2 > 255 ? 255 : v2);
      }
    }
  return Dst;
}

}  // namespace

// Whatever shortcuts the rotation takes (products per column and per row, rows skipped outside
// the source), every pixel is the one the direct formula picks, for tiny angles whose rounding
// sits on halves, steep and negative angles and odd sizes.
TEST(GeometryReview, RotateFreeMatchesTheDirectFormulaOnEveryPixel) {
  const struct {
    int w, h;
  } sizes[] = {{1, 1}, {2, 3}, {37, 23}, {64, 64}, {101, 7}, {9, 130}, {257, 199}, {700, 450}};
  const double angles[] = {0.001, 45.5,  179.9, -33.3,  1e-9,  -1e-9,  0.5,  30.5, 89.99,
                           90.01, -90.5, 135.7, -179.5, 270.3, 359.99, 60.5, 60.0};
  for (const auto& s : sizes) {
    const TBitmap src = Noise(s.w, s.h, static_cast<uint32_t>(s.w * 1000 + s.h));
    for (double angle : angles) {
      TBitmap b(src);
      UnitPhotoFunction::RotateFree(b, RGB(1, 2, 3), angle);
      const TBitmap want = ReferenceRotateFreely(src, RGB(1, 2, 3), angle);
      ASSERT_TRUE(b.SamePixels(want))
          << s.w << "x" << s.h << " by " << angle << ": " << FirstDifference(b, want);
    }
  }
}

// Whole angles that are not quarter turns take the free path too. For 30, 60, 120 and 150
// degrees a sine or cosine is within a hair of a half, so along the column X = 0 the odd rows
// sit on a half or next to it, where only the extended-precision sum decides.
TEST(GeometryReview, RotateFreeRoundsHalvesLikeTheDirectFormula) {
  const TBitmap src = Noise(120, 81, 77);
  for (double angle : {30.0, 60.0, 120.0, 150.0, -30.0, -60.0, 210.0, 330.0, 45.0, 1.0}) {
    TBitmap b(src);
    UnitPhotoFunction::RotateFree(b, RGB(200, 100, 50), angle);
    const TBitmap want = ReferenceRotateFreely(src, RGB(200, 100, 50), angle);
    ASSERT_TRUE(b.SamePixels(want)) << angle << ": " << FirstDifference(b, want);
  }
}

TEST(GeometryReview, FishEyeMatchesItsStepsOnEveryPixel) {
  const struct {
    int sw, sh, dw, dh;
    float amount;
  } cases[] = {{40, 30, 40, 30, 0.6f}, {33, 17, 50, 21, 0.6f}, {64, 48, 64, 48, 0.25f},
               {31, 31, 31, 31, 1.5f}, {10, 10, 10, 10, 0.5f}, {57, 41, 23, 61, -0.4f},
               {7, 5, 40, 40, 0.0303f}};
  for (const auto& c : cases) {
    const TBitmap src = Noise(c.sw, c.sh, static_cast<uint32_t>(c.sw + c.dw));
    TBitmap dst(c.dw, c.dh);
    tovFX::FishEye(src, dst, c.amount);
    const TBitmap want = ReferenceFishEye(src, c.dw, c.dh, c.amount);
    ASSERT_TRUE(dst.SamePixels(want)) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh
                                      << " lens " << c.amount << ": " << FirstDifference(dst, want);
  }
}

// The kernels take and return single-precision values; what lies between is worked out in
// extended precision and rounded to single once, at the end.
TEST(GeometryReview, ResamplingKernelsWorkInExtendedPrecision) {
  using L = long double;
  auto abs = [](float v) { return v < 0 ? -static_cast<L>(v) : static_cast<L>(v); };
  auto sinc = [](L v) {
    if (v == 0) return L(1);
    v = v * kPi;
    return sinl(v) / v;
  };
  const L B = L(1) / 3, C = L(1) / 3;
  const struct {
    const char* name;
    float (*ours)(float);
    std::function<L(float)> want;
  } kernels[] = {
      {"Box", tovFX::BoxFilter, [](float v) { return L(v > -0.5f && v <= 0.5f ? 1 : 0); }},
      {"Triangle", tovFX::TriangleFilter, [&](float v) { return abs(v) < 1 ? 1 - abs(v) : L(0); }},
      {"Hermite", tovFX::HermiteFilter,
       [&](float v) {
         const L t = abs(v);
         return t < 1 ? (2 * t - 3) * t * t + 1 : L(0);
       }},
      {"Bell", tovFX::BellFilter,
       [&](float v) {
         const L t = abs(v);
         if (t < 0.5L) return 0.75L - t * t;
         if (t < 1.5L) return 0.5L * (t - 1.5L) * (t - 1.5L);
         return L(0);
       }},
      {"B-Spline", tovFX::SplineFilter,
       [&](float v) {
         const L t = abs(v);
         if (t < 1) return 0.5L * t * t * t - t * t + L(2) / 3;
         if (t < 2) return (2 - t) * (2 - t) * (2 - t) / 6;
         return L(0);
       }},
      {"Sinc", tovFX::Sinc, [&](float v) { return sinc(v); }},
      {"Lanczos3", tovFX::Lanczos3Filter,
       [&](float v) { return abs(v) < 3 ? sinc(abs(v)) * sinc(abs(v) / 3) : L(0); }},
      {"Mitchell", tovFX::MitchellFilter,
       [&](float v) {
         const L t = abs(v), tt = t * t;
         if (t < 1)
           return ((12 - 9 * B - 6 * C) * (t * tt) + (-18 + 12 * B + 6 * C) * tt + (6 - 2 * B)) / 6;
         if (t < 2)
           return ((-B - 6 * C) * (t * tt) + (6 * B + 30 * C) * tt + (-12 * B - 48 * C) * t +
                   (8 * B + 24 * C)) /
                  6;
         return L(0);
       }},
  };
  for (const auto& k : kernels) {
    int wrong = 0;
    float first = 0;
    for (int i = -40000; i <= 40000; ++i) {
      const float v = static_cast<float>(i) / 10000.0f;
      if (k.ours(v) != static_cast<float>(k.want(v)) && wrong++ == 0) first = v;
    }
    EXPECT_EQ(wrong, 0) << k.name << " first differs at " << first;
  }
}
