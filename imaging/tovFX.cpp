#include "imaging/tovFX.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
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
  const size_t bytes = static_cast<size_t>(Bmp.Width()) * 3;
  for (int r = 0; r <= (H - 1) / 2; ++r)
    if (H - 1 - r != r) std::memcpy(Bmp.ScanLine(H - 1 - r), Bmp.ScanLine(r), bytes);
}

void Tile(const TBitmap& Src, TBitmap& Dst, int Amount) {
  if (&Src != &Dst) {
    Dst.SetSize(Src.Width(), Src.Height());
    Dst.Canvas().Draw(0, 0, Src);
  }
  if (Amount < 1 || Src.Empty()) return;
  const int tileW = Src.Width() / Amount, tileH = Src.Height() / Amount;
  if (tileW < 5 || tileH < 5) return;
  TBitmap tile(tileW, tileH);
  SmoothResize(Src, tile);
  for (int j = 0; j < Amount; ++j)
    for (int i = 0; i < Amount; ++i) Dst.Canvas().Draw(i * tileW, j * tileH, tile);
}

void FishEye(const TBitmap& Src, TBitmap& Dst, float Amount) {
  if (Src.Empty() || Dst.Empty()) return;
  if (&Src == &Dst) {
    const TBitmap copy(Src);
    return FishEye(copy, Dst, Amount);
  }
  const int64_t W = Src.Width(), H = Src.Height();
  const float cx = static_cast<float>(W) / 2.0f, cy = static_cast<float>(H) / 2.0f;
  const float R = static_cast<float>(Dst.Width()) * Amount;
  // Source coordinates beyond this are treated like the rim of the lens.
  constexpr float kFar = 4.0e18f;
  for (int y = 0; y < Dst.Height(); ++y) {
    uint8_t* d = Dst.ScanLine(y);
    const float dy = static_cast<float>(y) - cy;
    for (int x = 0; x < Dst.Width(); ++x, d += 3) {
      const float dx = static_cast<float>(x) - cx;
      const float r = std::sqrt(dx * dx + dy * dy);
      float sx = cx, sy = cy;
      if (r != 0) {
        const float q = (1.0f / (1.0f - r / R) - 1.0f) * (R / 2.0f);
        sx = dx * q / r + cx;
        sy = dy * q / r + cy;
      }
      // On the rim (r = R) the lens has no finite value: take the source pixel underneath.
      if (!(std::fabs(sx) < kFar) || !(std::fabs(sy) < kFar)) {
        sx = static_cast<float>(x);
        sy = static_cast<float>(y);
      }
      int64_t ix = static_cast<int64_t>(sx), iy = static_cast<int64_t>(sy);
      float wx0, wx1, wy0, wy1;
      if (sx >= 0) {
        wx1 = sx - static_cast<float>(ix);
        wx0 = 1.0f - wx1;
      } else {
        wx0 = static_cast<float>(ix) - sx;
        wx1 = 1.0f - wx0;
      }
      if (sy >= 0) {
        wy1 = sy - static_cast<float>(iy);
        wy0 = 1.0f - wy1;
      } else {
        wy0 = static_cast<float>(iy) - sy;
        wy1 = 1.0f - wy0;
      }
      if (ix < 0)
        ix = W - 1 - ((-ix) % W);
      else if (ix > W - 1)
        ix = ix % W;
      if (iy < 0)
        iy = H - 1 - ((-iy) % H);
      else if (iy > H - 1)
        iy = iy % H;
      const int64_t ix2 = ix + 1 == W ? 0 : ix + 1;
      const int64_t iy2 = iy + 1 == H ? 0 : iy + 1;
      const uint8_t* r0 = Src.ScanLine(static_cast<int>(iy));
      const uint8_t* r1 = Src.ScanLine(static_cast<int>(iy2));
      for (int k = 0; k < 3; ++k) {
        const float v = static_cast<float>(r0[3 * ix + k]) * wx0 * wy0 +
                        static_cast<float>(r0[3 * ix2 + k]) * wx1 * wy0 +
                        static_cast<float>(r1[3 * ix + k]) * wx0 * wy1 +
                        static_cast<float>(r1[3 * ix2 + k]) * wx1 * wy1;
        d[k] = ClampByte(static_cast<int>(std::nearbyint(v)));
      }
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

float BoxFilter(float Value) {
  return (Value > -0.5f && Value <= 0.5f) ? 1.0f : 0.0f;
}

float TriangleFilter(float Value) {
  if (Value < 0) Value = -Value;
  return Value < 1.0f ? 1.0f - Value : 0.0f;
}

float HermiteFilter(float Value) {
  if (Value < 0) Value = -Value;
  return Value < 1.0f ? (2.0f * Value - 3.0f) * Value * Value + 1.0f : 0.0f;
}

float BellFilter(float Value) {
  if (Value < 0) Value = -Value;
  if (Value < 0.5f) return 0.75f - Value * Value;
  if (Value < 1.5f) {
    const float t = Value - 1.5f;
    return 0.5f * t * t;
  }
  return 0.0f;
}

float SplineFilter(float Value) {
  if (Value < 0) Value = -Value;
  if (Value < 1.0f) {
    const float t = Value * Value;
    return 0.5f * t * Value - t + 2.0f / 3.0f;
  }
  if (Value < 2.0f) {
    const float t = 2.0f - Value;
    return t * t * t / 6.0f;
  }
  return 0.0f;
}

float Sinc(float Value) {
  if (Value == 0) return 1.0f;
  const float t = Value * std::numbers::pi_v<float>;
  return std::sin(t) / t;
}

float Lanczos3Filter(float Value) {
  if (Value < 0) Value = -Value;
  return Value < 3.0f ? Sinc(Value) * Sinc(Value / 3.0f) : 0.0f;
}

float MitchellFilter(float Value) {
  constexpr float B = 1.0f / 3.0f, C = 1.0f / 3.0f;
  if (Value < 0) Value = -Value;
  const float t = Value * Value;
  if (Value < 1.0f)
    return ((12 - 9 * B - 6 * C) * (Value * t) + (-18 + 12 * B + 6 * C) * t + (6 - 2 * B)) / 6.0f;
  if (Value < 2.0f)
    return ((-B - 6 * C) * (Value * t) + (6 * B + 30 * C) * t + (-12 * B - 48 * C) * Value +
            (8 * B + 24 * C)) /
           6.0f;
  return 0.0f;
}

// ---- Noise, blurs and relief ----

void AddColorNoise(TBitmap& Bmp, int Amount) {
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
  const int x0 = std::max(1, X1), x1 = std::min(Bmp.Width() - 2, X2);
  const int y0 = std::max(1, Y1), y1 = std::min(Bmp.Height() - 2, Y2);
  if (x0 > x1 || y0 > y1) return;
  for (int y = y0; y <= y1; ++y) {
    const uint8_t* up = Bmp.ScanLine(y - 1);
    const uint8_t* down = Bmp.ScanLine(y + 1);
    uint8_t* row = Bmp.ScanLine(y);
    for (int i = 3 * x0; i < 3 * x1 + 3; ++i)
      row[i] = static_cast<uint8_t>((up[i] + down[i] + row[i - 3] + row[i + 3]) >> 2);
  }
}

void GaussianBlur(TBitmap& Bmp, int Amount) {
  for (int64_t i = 0; i <= Amount; ++i) SplitBlur(Bmp, 3);
}

void Emboss(TBitmap& Bmp) {
  const int W = Bmp.Width(), H = Bmp.Height();
  for (int y = 0; y + 1 < H; ++y) {
    uint8_t* p = Bmp.ScanLine(y);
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
  for (int k = 0; k < 3; ++k) p[k] = BevelClamp(p[k] + (255 - p[k]) * weight / 255);
}

void BevelDarken(TBitmap& Bmp, int64_t x, int64_t y, int64_t weight) {
  if (x < 0 || y < 0 || x >= Bmp.Width() || y >= Bmp.Height()) return;
  uint8_t* p = Bmp.ScanLine(static_cast<int>(y)) + 3 * x;
  for (int k = 0; k < 3; ++k) p[k] = BevelClamp(p[k] - p[k] * weight / 255);
}

}  // namespace

void Buttonize(TBitmap& Bmp, uint8_t Depth, int Weight) {
  if (Depth == 0 || Bmp.Empty()) return;
  const int64_t W = Bmp.Width(), H = Bmp.Height(), D = Depth + 1;
  for (int64_t i = 0; i < D; ++i) {
    const int64_t top = i, bottom = H - 1 - i;
    if (W - 1 - i >= i)
      for (int64_t x = i; x <= W - 1 - i; ++x) {
        BevelLighten(Bmp, x, top, Weight);
        BevelDarken(Bmp, x, bottom, Weight);
      }
    for (int64_t x = 0; x <= i; ++x) {
      BevelLighten(Bmp, x, top, Weight);
      BevelDarken(Bmp, W - 1 - x, top, Weight);
      BevelLighten(Bmp, x, bottom, Weight);
      BevelDarken(Bmp, W - 1 - x, bottom, Weight);
    }
  }
  for (int64_t y = D; y <= H - 1 - D; ++y)
    for (int64_t x = 0; x < D; ++x) {
      BevelLighten(Bmp, x, y, Weight);
      BevelDarken(Bmp, W - 1 - x, y, Weight);
    }
}

}  // namespace tovFX
