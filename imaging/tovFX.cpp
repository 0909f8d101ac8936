/*
 * Tonal, geometric, resampling, noise, blur and relief operations on bitmaps of 3 bytes per pixel
 * in blue, green, red order. Most of them change the picture in place. FishEye, SmoothResize and
 * Tile read one bitmap and write another, and the first two copy the source first when both
 * arguments are the same object. FishEye and SmoothResize keep Dst's size, so the caller sizes Dst
 * beforehand, and an empty Dst changes nothing. Tile relies on SmoothResize and GaussianBlur on
 * SplitBlur, and the kernel functions map a distance to a weight in single precision.
 */
#include "imaging/tovFX.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Random.h"

namespace tovFX {

// ---- Tonal adjustments ----

void GrayScale(TBitmap& Bmp) {
  for (int y = 0; y < Bmp.Height(); ++y)
    UnitPhotoFunction::LumaGrayRow(Bmp.ScanLine(y), Bmp.Width());
}

// ---- Geometry ----

void MirrorRight(TBitmap& Bmp) {
  // Copies the left half of each row onto the right half in reverse order. For W = 5, columns 0, 1
  // and 2 land on 4, 3 and 2, so the middle column is copied onto itself.
  if (Bmp.Empty()) return;
  const int W = Bmp.Width();
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* row = Bmp.ScanLine(y);
    for (int c = 0; c <= (W - 1) / 2; ++c) {
      uint8_t* d = row + 3 * (W - 1 - c);
      const uint8_t* s = row + 3 * c;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
}

void MirrorDown(TBitmap& Bmp) {
  if (Bmp.Empty()) return;
  const int H = Bmp.Height();
  // Copies rows 0 .. (H - 1) / 2 onto the bottom rows in reverse order. The check skips the middle
  // row of an odd height, which would otherwise be copied onto itself.
  const size_t bytes = static_cast<size_t>(Bmp.Width()) * 3;
  for (int r = 0; r <= (H - 1) / 2; ++r)
    if (H - 1 - r != r) std::memcpy(Bmp.ScanLine(H - 1 - r), Bmp.ScanLine(r), bytes);
}

void Tile(const TBitmap& Src, TBitmap& Dst, int Amount) {
  // Dst first becomes a copy of Src, so whatever the grid leaves uncovered keeps the picture.
  if (&Src != &Dst) {
    Dst.SetSize(Src.Width(), Src.Height());
    Dst.Canvas().Draw(0, 0, Src);
  }
  if (Amount < 1 || Src.Empty()) return;
  // Integer division can leave a strip uncovered: 100 x 80 with Amount 3 gives 33 x 26 tiles
  // covering 99 x 78, and the last column and two rows stay as copied. Tiles under 5 pixels a side
  // are refused.
  const int tileW = Src.Width() / Amount, tileH = Src.Height() / Amount;
  if (tileW < 5 || tileH < 5) return;
  TBitmap tile(tileW, tileH);
  // Src is shrunk before any tile is drawn, so Tile(Bmp, Bmp, n) still reads the whole original
  // picture.
  SmoothResize(Src, tile);
  for (int j = 0; j < Amount; ++j)
    for (int i = 0; i < Amount; ++i) Dst.Canvas().Draw(i * tileW, j * tileH, tile);
}

namespace {

// i mod n for 0 <= i, n > 0; in 32 bits when i fits, where the division is quicker.
inline int64_t WrapIndex(int64_t i, int64_t n) {
  // n comes from a bitmap side, so it always fits the 32-bit division.
  if (i <= UINT32_MAX) return static_cast<uint32_t>(i) % static_cast<uint32_t>(n);
  return i % n;
}

// 1.5 x 2^23: adding and taking it away again rounds a single-precision value below 2^22 to a
// whole number, halves to even.
constexpr float kRoundShift = 12582912.0f;

// The blue, green and red bytes of a pixel as the first three lanes, the fourth 0.
inline __m128 PixelPs(const uint8_t* p) {
  const __m128i b = _mm_cvtsi32_si128(p[0] | (p[1] << 8) | (p[2] << 16));
  const __m128i zero = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(b, zero), zero));
}

}  // namespace

// Maps each Dst pixel to a point of Src through a lens centred on Src's middle, then mixes the
// four source pixels around that point. With R = DW x Amount = 200, a distance r = 50 gives q = (1
// / 0.75 - 1) x 100 = 33.3, which samples nearer the centre, while r = 100 gives q = 100, which
// samples in place.
void FishEye(const TBitmap& Src, TBitmap& Dst, float Amount) {
  if (Src.Empty() || Dst.Empty()) return;
  // Dst is written while Src is read, so an aliased call first works from a copy.
  if (&Src == &Dst) {
    const TBitmap copy(Src);
    return FishEye(copy, Dst, Amount);
  }
  const int64_t W = Src.Width(), H = Src.Height();
  const int DW = Dst.Width(), DH = Dst.Height();
  const float cx = static_cast<float>(W) / 2.0f, cy = static_cast<float>(H) / 2.0f;
  const float R = static_cast<float>(DW) * Amount;
  const float halfR = R / 2.0f;
  // Source coordinates beyond this are treated like the rim of the lens.
  constexpr float kFar = 4.0e18f;
  // Row pointers are looked up once, so the taps can refer to the top and bottom rows directly.
  std::vector<const uint8_t*> rows(static_cast<size_t>(H));
  for (int64_t y = 0; y < H; ++y) rows[y] = Src.ScanLine(static_cast<int>(y));
  // dx and its square depend on the column only.
  std::vector<float> colDx(static_cast<size_t>(DW)), colDx2(static_cast<size_t>(DW));
  for (int x = 0; x < DW; ++x) {
    colDx[x] = static_cast<float>(x) - cx;
    colDx2[x] = colDx[x] * colDx[x];
  }
  // Each row in two passes: first where every pixel's four source pixels lie and their weights,
  // then the mixing, which asks for source rows a few pixels ahead so that the scattered reads
  // near the rim overlap.
  struct Tap {
    const uint8_t* top;
    const uint8_t* bottom;
    int64_t left, right;  // byte offsets of the two columns
    float wx0, wx1, wy0, wy1;
  };
  std::vector<Tap> taps(static_cast<size_t>(DW));
  // The lens coordinates of a row, four pixels at a time (the same single-precision operations
  // in the same order, so the same values).
  std::vector<float> rowSx(static_cast<size_t>(DW)), rowSy(static_cast<size_t>(DW));
  for (int y = 0; y < DH; ++y) {
    const float dy = static_cast<float>(y) - cy, dy2 = dy * dy;
    int x = 0;
    {
      const __m128 vdy = _mm_set1_ps(dy), vdy2 = _mm_set1_ps(dy2), vR = _mm_set1_ps(R),
                   vHalfR = _mm_set1_ps(halfR), vcx = _mm_set1_ps(cx), vcy = _mm_set1_ps(cy),
                   one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
      for (; x + 4 <= DW; x += 4) {
        const __m128 dx = _mm_loadu_ps(&colDx[x]);
        const __m128 r = _mm_sqrt_ps(_mm_add_ps(_mm_loadu_ps(&colDx2[x]), vdy2));
        const __m128 q = _mm_mul_ps(
            _mm_sub_ps(_mm_div_ps(one, _mm_sub_ps(one, _mm_div_ps(r, vR))), one), vHalfR);
        const __m128 sx = _mm_add_ps(_mm_div_ps(_mm_mul_ps(dx, q), r), vcx);
        const __m128 sy = _mm_add_ps(_mm_div_ps(_mm_mul_ps(vdy, q), r), vcy);
        // At r = 0 the division gives NaN, so the mask puts the centre (cx, cy) in those lanes, as
        // the scalar loop does.
        const __m128 centre = _mm_cmpeq_ps(r, zero);
        _mm_storeu_ps(&rowSx[x], _mm_or_ps(_mm_and_ps(centre, vcx), _mm_andnot_ps(centre, sx)));
        _mm_storeu_ps(&rowSy[x], _mm_or_ps(_mm_and_ps(centre, vcy), _mm_andnot_ps(centre, sy)));
      }
    }
    // Handles the last DW mod 4 columns.
    for (; x < DW; ++x) {
      const float dx = colDx[x];
      const float r = std::sqrt(colDx2[x] + dy2);
      float sx = cx, sy = cy;
      if (r != 0) {
        const float q = (1.0f / (1.0f - r / R) - 1.0f) * halfR;
        sx = dx * q / r + cx;
        sy = dy * q / r + cy;
      }
      rowSx[x] = sx;
      rowSy[x] = sy;
    }
    for (x = 0; x < DW; ++x) {
      float sx = rowSx[x], sy = rowSy[x];
      // On the rim (r = R) the lens has no finite value: take the source pixel underneath.
      if (!(std::fabs(sx) < kFar) || !(std::fabs(sy) < kFar)) {
        // The negated comparisons also catch NaN, which 0 x infinity gives on the rim where dx or
        // dy is 0.
        sx = static_cast<float>(x);
        sy = static_cast<float>(y);
      }
      // kFar keeps |sx| and |sy| below 2^63, so the conversion to int64_t is defined. The
      // conversion truncates toward zero.
      int64_t ix = static_cast<int64_t>(sx), iy = static_cast<int64_t>(sy);
      Tap& t = taps[x];
      // For negative coordinates the truncated ix lies above sx, so the weights are measured from
      // the other side: sx = -0.3 gives ix = 0, wx0 = 0.3 and wx1 = 0.7.
      if (sx >= 0) {
        t.wx1 = sx - static_cast<float>(ix);
        t.wx0 = 1.0f - t.wx1;
      } else {
        t.wx0 = static_cast<float>(ix) - sx;
        t.wx1 = 1.0f - t.wx0;
      }
      if (sy >= 0) {
        t.wy1 = sy - static_cast<float>(iy);
        t.wy0 = 1.0f - t.wy1;
      } else {
        t.wy0 = static_cast<float>(iy) - sy;
        t.wy1 = 1.0f - t.wy0;
      }
      // Out-of-range indices wrap around the picture. With W = 10, ix = -3 becomes 10 - 1 - 3 = 6,
      // and ix = 12 becomes 2.
      if (ix < 0)
        ix = W - 1 - WrapIndex(-ix, W);
      else if (ix > W - 1)
        ix = WrapIndex(ix, W);
      if (iy < 0)
        iy = H - 1 - WrapIndex(-iy, H);
      else if (iy > H - 1)
        iy = WrapIndex(iy, H);
      t.left = 3 * ix;
      // The right neighbour of the last column is column 0, and the row below the last row is row
      // 0.
      t.right = 3 * (ix + 1 == W ? 0 : ix + 1);
      t.top = rows[iy];
      t.bottom = rows[iy + 1 == H ? 0 : iy + 1];
    }
    constexpr int kAhead = 48;
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x < DW; ++x, d += 3) {
      if (x + kAhead < DW) {
        const Tap& a = taps[x + kAhead];
        __builtin_prefetch(a.top + a.left);
        __builtin_prefetch(a.bottom + a.left);
      }
      const Tap& t = taps[x];
      // The three channels side by side: each lane forms value x column weight x row weight and
      // the sum of the four in the scalar order, rounded half to even by the shift.
      const __m128 wx0 = _mm_set1_ps(t.wx0), wx1 = _mm_set1_ps(t.wx1), wy0 = _mm_set1_ps(t.wy0),
                   wy1 = _mm_set1_ps(t.wy1);
      const __m128 v = _mm_add_ps(
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(PixelPs(t.top + t.left), wx0), wy0),
                                _mm_mul_ps(_mm_mul_ps(PixelPs(t.top + t.right), wx1), wy0)),
                     _mm_mul_ps(_mm_mul_ps(PixelPs(t.bottom + t.left), wx0), wy1)),
          _mm_mul_ps(_mm_mul_ps(PixelPs(t.bottom + t.right), wx1), wy1));
      const __m128 shift = _mm_set1_ps(kRoundShift);
      // With the shift, v = 126.5 becomes 126 and v = 127.5 becomes 128 before truncation.
      const __m128i n = _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(v, shift), shift));
      // Saturating packs clamp to 0 .. 255.
      const __m128i n16 = _mm_packs_epi32(n, n);
      const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(n16, n16)));
      d[0] = static_cast<uint8_t>(bytes);
      d[1] = static_cast<uint8_t>(bytes >> 8);
      d[2] = static_cast<uint8_t>(bytes >> 16);
    }
  }
}

// ---- Resampling ----

void SmoothResize(const TBitmap& Src, TBitmap& Dst) {
  if (Src.Empty() || Dst.Empty()) return;
  if (&Src == &Dst) {
    const TBitmap copy(Src);
    return SmoothResize(copy, Dst);
  }
  // The steps are 15-bit fixed point. For SW = 3 and DW = 4, xs = 2 x 32768 / 4 = 16384, so the
  // columns sample source x = 0, 0.5, 1 and 1.5. X stays below (SW - 1) shl 15, so sx + 1 never
  // passes SW - 1.
  const int SW = Src.Width(), SH = Src.Height(), DW = Dst.Width(), DH = Dst.Height();
  // 64-bit steps: (SrcW - 1) shl 15 passes 2^31 for sources wider than 65536 pixels.
  const int64_t xs = (static_cast<int64_t>(SW - 1) << 15) / DW;
  const int64_t ys = (static_cast<int64_t>(SH - 1) << 15) / DH;
  // Per column: byte offsets of the left and right samples and the fraction.
  std::vector<int64_t> colL(static_cast<size_t>(DW)), colR(static_cast<size_t>(DW));
  std::vector<uint32_t> colF(static_cast<size_t>(DW));
  int64_t X = 0;
  for (int x = 0; x < DW; ++x, X += xs) {
    const int64_t sx = X >> 15;
    colL[x] = 3 * sx;
    // A one-pixel-wide source has a zero step and no right neighbour, so both samples come from
    // the same column. One-pixel-high sources use the same rows the same way.
    colR[x] = 3 * (SW == 1 ? sx : sx + 1);
    colF[x] = static_cast<uint32_t>(X & 32767);
  }
  int64_t Y = 0;
  for (int y = 0; y < DH; ++y, Y += ys) {
    const int64_t sy = Y >> 15;
    const uint8_t* top = Src.ScanLine(static_cast<int>(sy));
    const uint8_t* bot = Src.ScanLine(static_cast<int>(SH == 1 ? sy : sy + 1));
    const uint32_t fy = static_cast<uint32_t>(Y & 32767), wy = 32768 - fy;
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x < DW; ++x, d += 3) {
      const uint32_t fx = colF[x];
      // The four weights add up to wy + fy = 32768. The sum therefore stays within 255 shl 15 and
      // shifts back to at most 255.
      const uint32_t wTR = (fx * wy) >> 15, wTL = wy - wTR;
      const uint32_t wBR = (fx * fy) >> 15, wBL = fy - wBR;
      const uint8_t* tl = top + colL[x];
      const uint8_t* tr = top + colR[x];
      const uint8_t* bl = bot + colL[x];
      const uint8_t* br = bot + colR[x];
      for (int k = 0; k < 3; ++k)
        d[k] = static_cast<uint8_t>((tl[k] * wTL + tr[k] * wTR + bl[k] * wBL + br[k] * wBR) >> 15);
    }
  }
}

// The kernels take and return single-precision values; between the two they work in extended
// precision, rounded to single once at the end.
namespace {

using Ext = long double;

constexpr Ext kExtPi = 3.141592653589793238462643383279502884L;

// Computes |Value| in extended precision, so every kernel is symmetric around 0.
inline Ext Magnitude(float Value) {
  return Value < 0 ? -static_cast<Ext>(Value) : static_cast<Ext>(Value);
}

Ext SincExt(Ext Value) {
  if (Value == 0) return 1;
  Value = Value * kExtPi;
  return sinl(Value) / Value;
}

}  // namespace

// 1 on (-0.5, 0.5] and 0 elsewhere, so a sample exactly half-way between two pixels counts for one
// side only.
float BoxFilter(float Value) {
  return (Value > -0.5f && Value <= 0.5f) ? 1.0f : 0.0f;
}

// 1 - |t| within a distance of 1, which is linear interpolation.
float TriangleFilter(float Value) {
  const Ext t = Magnitude(Value);
  return t < 1 ? static_cast<float>(1 - t) : 0.0f;
}

// 2t^3 - 3t^2 + 1, which falls from 1 to 0 with zero slope at both ends.
float HermiteFilter(float Value) {
  const Ext t = Magnitude(Value);
  return t < 1 ? static_cast<float>((2 * t - 3) * t * t + 1) : 0.0f;
}

// A quadratic bell of 0.75 at 0, joining 0.5 x (t - 1.5)^2 at |t| = 0.5 and reaching 0 at 1.5.
float BellFilter(float Value) {
  const Ext t = Magnitude(Value);
  if (t < 0.5L) return static_cast<float>(0.75L - t * t);
  if (t < 1.5L) return static_cast<float>(0.5L * (t - 1.5L) * (t - 1.5L));
  return 0.0f;
}

// A cubic B-spline of 2/3 at 0 and 1/6 at |t| = 1, with support |t| < 2.
float SplineFilter(float Value) {
  const Ext t = Magnitude(Value);
  if (t < 1) return static_cast<float>(0.5L * t * t * t - t * t + Ext(2) / 3);
  if (t < 2) return static_cast<float>((2 - t) * (2 - t) * (2 - t) / 6);
  return 0.0f;
}

// sin(pi x) / (pi x), defined as 1 at 0.
float Sinc(float Value) {
  return static_cast<float>(SincExt(Value));
}

// sinc(t) x sinc(t / 3) within a distance of 3, and 0 beyond.
float Lanczos3Filter(float Value) {
  const Ext t = Magnitude(Value);
  return t < 3 ? static_cast<float>(SincExt(t) * SincExt(t / 3)) : 0.0f;
}

// The cubic with B = C = 1/3, giving 16/18 at 0 and 0 from |t| = 2 on.
float MitchellFilter(float Value) {
  constexpr Ext B = Ext(1) / 3, C = Ext(1) / 3;
  const Ext t = Magnitude(Value), tt = t * t;
  if (t < 1)
    return static_cast<float>(
        ((12 - 9 * B - 6 * C) * (t * tt) + (-18 + 12 * B + 6 * C) * tt + (6 - 2 * B)) / 6);
  if (t < 2)
    return static_cast<float>(((-B - 6 * C) * (t * tt) + (6 * B + 30 * C) * tt +
                               (-12 * B - 48 * C) * t + (8 * B + 24 * C)) /
                              6);
  return 0.0f;
}

// ---- Noise, blurs and relief ----

void AddColorNoise(TBitmap& Bmp, int Amount) {
  // Each channel moves by its own System::Random(Amount) - Amount / 2 and is clamped to 0 .. 255.
  // Amounts of 1 or less change nothing.
  if (Amount <= 1 || Bmp.Empty()) return;
  const int half = Amount / 2;
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < Bmp.Width(); ++x, p += 3)
      for (int k = 0; k < 3; ++k) p[k] = ClampByte(p[k] + System::Random(Amount) - half);
  }
}

void AddMonoNoise(TBitmap& Bmp, int Amount) {
  if (Amount <= 1 || Bmp.Empty()) return;
  const int half = Amount / 2;
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < Bmp.Width(); ++x, p += 3) {
      // One offset per pixel moves all three channels together, so a grey pixel stays grey unless
      // a channel is clamped.
      const int n = System::Random(Amount) - half;
      for (int k = 0; k < 3; ++k) p[k] = ClampByte(p[k] + n);
    }
  }
}

void AntiAlias(TBitmap& Bmp) {
  AntiAliasRect(Bmp, 0, 0, Bmp.Width(), Bmp.Height());
}

void AntiAliasRect(TBitmap& Bmp, int X1, int Y1, int X2, int Y2) {
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  // The rectangle is inclusive and is limited to the interior, so every pixel has four neighbours.
  // A 10 x 10 picture is smoothed in columns and rows 1 .. 8.
  const int x0 = std::max(1, X1), x1 = std::min(Bmp.Width() - 2, X2);
  const int y0 = std::max(1, Y1), y1 = std::min(Bmp.Height() - 2, Y2);
  if (x0 > x1 || y0 > y1) return;
  // Each byte becomes the mean of its upper, lower, left and right neighbours, not of itself.
  // Because the pass runs in place, the left and upper neighbours inside the rectangle already
  // hold smoothed values.
  for (int y = y0; y <= y1; ++y) {
    const uint8_t* up = Bmp.ScanLine(y - 1);
    const uint8_t* down = Bmp.ScanLine(y + 1);
    uint8_t* row = Bmp.ScanLine(y);
    for (int i = 3 * x0; i < 3 * x1 + 3; ++i)
      row[i] = static_cast<uint8_t>((up[i] + down[i] + row[i - 3] + row[i + 3]) >> 2);
  }
}

void GaussianBlur(TBitmap& Bmp, int Amount) {
  // Runs Amount + 1 passes, so Amount 0 still blurs once and a negative Amount does nothing.
  for (int64_t i = 0; i <= Amount; ++i) SplitBlur(Bmp, 3);
}

// Each pixel gets the mean of its three channels' (own - lower-right neighbour + 128), clamped to
// 0 .. 255, and the result is grey. The last row and column are left unchanged.
void Emboss(TBitmap& Bmp) {
  const int W = Bmp.Width(), H = Bmp.Height();
  for (int y = 0; y + 1 < H; ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    // Row y + 1 is rewritten only after row y, so q always reads the original lower-right pixel.
    const uint8_t* q = Bmp.ScanLine(y + 1) + 3;
    for (int x = 0; x + 1 < W; ++x, p += 3, q += 3) {
      const int r = std::clamp(p[2] - q[2] + 128, 0, 255);
      const int g = std::clamp(p[1] - q[1] + 128, 0, 255);
      const int b = std::clamp(p[0] - q[0] + 128, 0, 255);
      p[0] = p[1] = p[2] = static_cast<uint8_t>((r + g + b) / 3);
    }
  }
}

namespace {

// The bevel's lighten and darken of one pixel; products in 64 bits for any Weight.
inline uint8_t BevelClamp(int64_t v) {
  return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

void BevelLighten(TBitmap& Bmp, int64_t x, int64_t y, int64_t weight) {
  if (x < 0 || y < 0 || x >= Bmp.Width() || y >= Bmp.Height()) return;
  uint8_t* p = Bmp.ScanLine(static_cast<int>(y)) + 3 * x;
  // Moves each channel Weight / 255 of the way to white: p = 100 with Weight 51 gives 100 + 155 x
  // 51 / 255 = 131. Weight 255 gives white and a negative Weight darkens instead. Coordinates
  // outside the picture are ignored.
  for (int k = 0; k < 3; ++k) p[k] = BevelClamp(p[k] + (255 - p[k]) * weight / 255);
}

void BevelDarken(TBitmap& Bmp, int64_t x, int64_t y, int64_t weight) {
  if (x < 0 || y < 0 || x >= Bmp.Width() || y >= Bmp.Height()) return;
  uint8_t* p = Bmp.ScanLine(static_cast<int>(y)) + 3 * x;
  // Moves each channel Weight / 255 of the way to black: 100 with Weight 51 gives 80.
  for (int k = 0; k < 3; ++k) p[k] = BevelClamp(p[k] - p[k] * weight / 255);
}

}  // namespace

void Buttonize(TBitmap& Bmp, uint8_t Depth, int Weight) {
  if (Depth == 0 || Bmp.Empty()) return;
  // Depth + 1 bands are shaded. The top rows and left columns are lightened and the bottom rows
  // and right columns darkened.
  const int64_t W = Bmp.Width(), H = Bmp.Height(), D = Depth + 1;
  for (int64_t i = 0; i < D; ++i) {
    const int64_t top = i, bottom = H - 1 - i;
    if (W - 1 - i >= i)
      for (int64_t x = i; x <= W - 1 - i; ++x) {
        BevelLighten(Bmp, x, top, Weight);
        BevelDarken(Bmp, x, bottom, Weight);
      }
    // Band i covers the first and last i + 1 pixels of its top and bottom rows. It lightens their
    // left ends and darkens their right ends.
    for (int64_t x = 0; x <= i; ++x) {
      BevelLighten(Bmp, x, top, Weight);
      BevelDarken(Bmp, W - 1 - x, top, Weight);
      BevelLighten(Bmp, x, bottom, Weight);
      BevelDarken(Bmp, W - 1 - x, bottom, Weight);
    }
  }
  // The side columns run between the top and bottom bands. They are lightened on the left and
  // darkened on the right.
  for (int64_t y = D; y <= H - 1 - D; ++y)
    for (int64_t x = 0; x < D; ++x) {
      BevelLighten(Bmp, x, y, Weight);
      BevelDarken(Bmp, W - 1 - x, y, Weight);
    }
}

}  // namespace tovFX
