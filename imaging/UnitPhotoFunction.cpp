#include "imaging/UnitPhotoFunction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace UnitPhotoFunction {

// ---- Tonal adjustments ----

namespace {

static_assert(sizeof(long double) >= 10 && sizeof(long double) > sizeof(double),
              "extended precision needs the x87 long double");

// Rows of one bitmap, or the area two bitmaps have in common, walked through row pointers.
int CommonWidth(const TBitmap& a, const TBitmap& b) {
  return std::min(a.Width(), b.Width());
}
int CommonHeight(const TBitmap& a, const TBitmap& b) {
  return std::min(a.Height(), b.Height());
}

// Maps every pixel byte through one 256-entry table.
void MapBytes(TBitmap& bmp, const uint8_t* lut) {
  const int n = bmp.Width() * 3;
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int i = 0; i < n; ++i) p[i] = lut[p[i]];
  }
}

// Maps blue, green and red through their own tables.
void MapChannels(const TBitmap& src, TBitmap& dst, const uint8_t* lb, const uint8_t* lg,
                 const uint8_t* lr) {
  const int w = CommonWidth(src, dst), h = CommonHeight(src, dst);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.ScanLine(y);
    uint8_t* d = dst.ScanLine(y);
    for (int x = 0; x < w; ++x, s += 3, d += 3) {
      const uint8_t b = lb[s[0]], g = lg[s[1]], r = lr[s[2]];
      d[0] = b;
      d[1] = g;
      d[2] = r;
    }
  }
}

}  // namespace

void GrayScaleFast(TBitmap& Bmp) {
  const int w = Bmp.Width();
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const uint8_t g = static_cast<uint8_t>((28 * p[0] + 151 * p[1] + 77 * p[2]) >> 8);
      p[0] = g;
      p[1] = g;
      p[2] = g;
    }
  }
}

void Invert(TBitmap& Bmp) {
  const int n = Bmp.Width() * 3;
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
  }
}

// The products are formed in 64 bits so that no Amount overflows; for every Amount whose
// products fit 32 bits the result is that of 32-bit arithmetic.
void Lightness(TBitmap& Bmp, int Amount) {
  uint8_t lut[256];
  for (int c = 0; c < 256; ++c)
    lut[c] = ClampByte(
        static_cast<int>(std::clamp<int64_t>(c + int64_t(255 - c) * Amount / 255, -1, 256)));
  MapBytes(Bmp, lut);
}

void Darkness(TBitmap& Bmp, int Amount) {
  uint8_t lut[256];
  for (int c = 0; c < 256; ++c)
    lut[c] =
        ClampByte(static_cast<int>(std::clamp<int64_t>(c - int64_t(c) * Amount / 255, -1, 256)));
  MapBytes(Bmp, lut);
}

void Contrast(TBitmap& Bmp, int Amount) {
  uint8_t lut[256];
  for (int c = 0; c < 256; ++c) {
    const int64_t d = int64_t(std::abs(c - 127)) * Amount / 255;
    const int64_t v = c < 128 ? c - d : c + d;
    lut[c] = ClampByte(static_cast<int>(std::clamp<int64_t>(v, -1, 256)));
  }
  MapBytes(Bmp, lut);
}

void Brightness(TBitmap& Bmp, int8_t Amount) {
  uint8_t lut[256];
  for (int c = 0; c < 256; ++c) lut[c] = ClampByte(c + Amount);
  MapBytes(Bmp, lut);
}

void AutoLevels(TBitmap& Bmp) {
  if (Bmp.Empty()) return;
  uint32_t hist[3][256] = {};
  const int w = Bmp.Width();
  for (int y = 0; y < Bmp.Height(); ++y) {
    const uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      ++hist[0][p[0]];
      ++hist[1][p[1]];
      ++hist[2][p[2]];
    }
  }
  uint8_t lut[3][256];
  for (int ch = 0; ch < 3; ++ch) {
    const uint32_t* count = hist[ch];
    int lo = 0, hi = 255;
    while (count[lo] == 0) ++lo;
    while (count[hi] == 0) --hi;
    long double total = 0;
    for (int i = lo; i <= hi; ++i) total += count[i];
    long double sum = 0;
    int low = hi;
    for (int i = lo; i <= hi; ++i) {
      sum += count[i];
      if (sum >= total * 0.005L) {
        low = i;
        break;
      }
    }
    int high = -1;
    for (int i = low + 1; i <= hi; ++i) {
      sum += count[i];
      if (sum > total * 0.995L) {
        high = i;
        break;
      }
    }
    const int range = high - low;
    for (int c = 0; c < 256; ++c) {
      if (c <= low || high < 0)
        lut[ch][c] = 0;
      else if (c < high)
        lut[ch][c] = static_cast<uint8_t>(std::nearbyintl((c - low) * 255.0L / range));
      else
        lut[ch][c] = 255;
    }
  }
  MapChannels(Bmp, Bmp, lut[0], lut[1], lut[2]);
}

// ---- Blending ----

void BlendBitmaps(TBitmap& Dst, const TBitmap& Src, uint8_t Alpha) {
  const int n = CommonWidth(Dst, Src) * 3, h = CommonHeight(Dst, Src);
  const uint16_t a = Alpha, ia = static_cast<uint16_t>(255 - Alpha);
  for (int y = 0; y < h; ++y) {
    uint8_t* d = Dst.ScanLine(y);
    const uint8_t* s = Src.ScanLine(y);
    for (int i = 0; i < n; ++i)
      d[i] = static_cast<uint8_t>(static_cast<uint16_t>(d[i] * a + s[i] * ia) / 255);
  }
}

void MaskBlend(TBitmap& Base, const TBitmap& Overlay, const TBitmap& Mask) {
  const int w = std::min(CommonWidth(Base, Overlay), Mask.Width());
  const int h = std::min(CommonHeight(Base, Overlay), Mask.Height());
  for (int y = 0; y < h; ++y) {
    uint8_t* b = Base.ScanLine(y);
    const uint8_t* o = Overlay.ScanLine(y);
    const uint8_t* m = Mask.ScanLine(y);
    for (int x = 0; x < w; ++x, b += 3, o += 3, m += 3) {
      const int k = Luma(m[2], m[1], m[0]), ik = 255 - k;
      b[0] = static_cast<uint8_t>((o[0] * k + b[0] * ik) / 255);
      b[1] = static_cast<uint8_t>((o[1] * k + b[1] * ik) / 255);
      b[2] = static_cast<uint8_t>((o[2] * k + b[2] * ik) / 255);
    }
  }
}

namespace {

// The two modes that divide, as tables indexed by a shl 8 + b, built once.
const uint8_t* DivisionModeTable(TBlendMode mode) {
  static const auto tables = [] {
    auto t = std::make_unique<uint8_t[]>(2 * 65536);
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b) {
        t[(a << 8) | b] = DodgeByte(a, b);
        t[65536 + ((a << 8) | b)] = BurnByte(a, b);
      }
    return t;
  }();
  return tables.get() + (mode == TBlendMode::Dodge ? 0 : 65536);
}

template <bool kReversed, class Op>
void ByteWise(TBitmap& A, const TBitmap& B, Op op) {
  const int n = CommonWidth(A, B) * 3, h = CommonHeight(A, B);
  for (int y = 0; y < h; ++y) {
    uint8_t* a = A.ScanLine(y);
    const uint8_t* b = B.ScanLine(y);
    for (int i = 0; i < n; ++i) a[i] = kReversed ? op(b[i], a[i]) : op(a[i], b[i]);
  }
}

template <bool kReversed>
void ApplyMode(TBitmap& A, const TBitmap& B, TBlendMode Mode) {
  switch (Mode) {
    case TBlendMode::Dodge:
    case TBlendMode::Burn: {
      const uint8_t* t = DivisionModeTable(Mode);
      ByteWise<kReversed>(A, B, [t](uint8_t a, uint8_t b) { return t[(a << 8) | b]; });
      break;
    }
    case TBlendMode::Multiply:
      ByteWise<kReversed>(A, B, [](uint8_t a, uint8_t b) { return MultiplyByte(a, b); });
      break;
    case TBlendMode::Screen:
      ByteWise<kReversed>(A, B, [](uint8_t a, uint8_t b) { return ScreenByte(a, b); });
      break;
    case TBlendMode::Darken:
      ByteWise<kReversed>(A, B, [](uint8_t a, uint8_t b) { return DarkenByte(a, b); });
      break;
    case TBlendMode::SoftLight:
      ByteWise<kReversed>(A, B, [](uint8_t a, uint8_t b) { return SoftLightByte(a, b); });
      break;
    case TBlendMode::Overlay:
      ByteWise<kReversed>(A, B, [](uint8_t a, uint8_t b) { return OverlayByte(a, b); });
      break;
  }
}

}  // namespace

void ApplyBlendMode(TBitmap& A, const TBitmap& B, TBlendMode Mode) {
  ApplyMode<false>(A, B, Mode);
}
void ApplyBlendModeReversed(TBitmap& A, const TBitmap& B, TBlendMode Mode) {
  ApplyMode<true>(A, B, Mode);
}

// ---- HSL and colour ----

void RGBToHSL(int& H, int& S, int& L, int Color) {
  const double r = ((Color >> 16) & 255) / 255.0;
  const double g = ((Color >> 8) & 255) / 255.0;
  const double b = (Color & 255) / 255.0;
  const double mx = std::max(r, std::max(g, b));
  const double mn = std::min(r, std::min(g, b));
  const double l = (mx + mn) / 2;
  double h = 0, s = 0;
  if (mx != mn) {
    const double d = mx - mn;
    s = l >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (r == mx)
      h = (g - b) / d;
    else if (g == mx)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h = h / 6;
    if (h < 0) h = h + 1;
  }
  H = static_cast<int>(std::nearbyint(h * 360));
  S = static_cast<int>(std::nearbyint(s * 100));
  L = static_cast<int>(std::nearbyint(l * 100));
  // Hues just below a full turn round up to 360, which is the same hue as 0.
  if (H == 360) H = 0;
}

namespace {

// Tables of the HSL conversions, built once. The conversion back to RGB is in extended
// precision; the tables hold exactly the values of its expressions.
struct HslTables {
  // Pure hue: red, green, blue of every H in 0..359.
  uint8_t pure[360][3];
  // Saturation step: Round(c - (c - 128) * |S - 100| / 100) for S 0..100 and a pure channel c.
  uint8_t sat[101][256];
  // Lightness step applied to the saturated channel k, for L 0..100.
  uint8_t light[101][256];
  // Round(sum * 100 / 510), the lightness of a colour whose largest and smallest channels add up
  // to sum; never an exact half, so the integer value is that of the double expression.
  uint8_t lum[511];
  // Round(100 d / s) and Round(60 n / d): saturation and hue offset. kHalf marks the exact
  // halves, where the rounding errors of the double expression decide and it is evaluated.
  uint8_t satOf[256][256];  // [d][s], d <= s
  uint8_t hueOf[256][256];  // [d][n], n <= d
};
constexpr uint8_t kHalf = 255;

// Round(num / den) for non-negative values, or kHalf at an exact half.
uint8_t RoundOrHalf(int num, int den) {
  if ((2 * num) % den == 0 && ((2 * num) / den) % 2 == 1) return kHalf;
  return static_cast<uint8_t>((2 * num + den) / (2 * den));
}

const HslTables& Tables() {
  static const std::unique_ptr<HslTables> tables = [] {
    auto t = std::make_unique<HslTables>();
    for (int h = 0; h < 360; ++h) {
      int r, g, b;
      const auto up = [&](int from) {
        return static_cast<int>(std::nearbyintl((h - from) * 4.25L));
      };
      const auto down = [&](int from) {
        return static_cast<int>(std::nearbyintl(255 - (h - from) * 4.25L));
      };
      if (h <= 60) {
        r = 255, g = up(0), b = 0;
      } else if (h <= 120) {
        r = down(60), g = 255, b = 0;
      } else if (h <= 180) {
        r = 0, g = 255, b = up(120);
      } else if (h <= 240) {
        r = 0, g = down(180), b = 255;
      } else if (h <= 300) {
        r = up(240), g = 0, b = 255;
      } else {
        r = 255, g = 0, b = down(300);
      }
      t->pure[h][0] = static_cast<uint8_t>(r);
      t->pure[h][1] = static_cast<uint8_t>(g);
      t->pure[h][2] = static_cast<uint8_t>(b);
    }
    for (int s = 0; s <= 100; ++s) {
      const long double f = std::abs(s - 100) / 100.0L;
      for (int c = 0; c < 256; ++c)
        t->sat[s][c] = static_cast<uint8_t>(std::nearbyintl(c - (c - 128) * f));
    }
    for (int l = 0; l <= 100; ++l) {
      const long double f = (l - 50) / 50.0L;
      for (int k = 0; k < 256; ++k) {
        long double v = k;
        if (f < 0)
          v = std::nearbyintl(k * f + k);
        else if (f > 0)
          v = std::nearbyintl((255 - k) * f + k);
        t->light[l][k] = static_cast<uint8_t>(v);
      }
    }
    for (int sum = 0; sum <= 510; ++sum) t->lum[sum] = static_cast<uint8_t>((20 * sum + 51) / 102);
    for (int d = 1; d < 256; ++d) {
      for (int s = d; s < 256; ++s) t->satOf[d][s] = RoundOrHalf(100 * d, s);
      for (int n = 0; n <= d; ++n) t->hueOf[d][n] = RoundOrHalf(60 * n, d);
    }
    return t;
  }();
  return *tables;
}

// HSL of one pixel, equal to RGBToHSL of it.
inline void PixelHSL(const HslTables& t, int r, int g, int b, int& H, int& S, int& L) {
  const int mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
  const int sum = mx + mn, d = mx - mn;
  L = t.lum[sum];
  if (d == 0) {
    H = 0;
    S = 0;
    return;
  }
  int n, base;
  if (r == mx)
    n = g - b, base = 0;
  else if (g == mx)
    n = b - r, base = 120;
  else
    n = r - g, base = 240;
  const int s = t.satOf[d][sum <= 255 ? sum : 510 - sum];
  const int q = t.hueOf[d][n < 0 ? -n : n];
  if (s == kHalf || q == kHalf) {
    int l;
    RGBToHSL(H, S, l, (r << 16) | (g << 8) | b);
    return;
  }
  S = s;
  H = base + (n < 0 ? -q : q);
  if (H < 0) H += 360;
  if (H == 360) H = 0;
}

// Writes the colour of a pure hue (red, green, blue) with saturation S and lightness L.
inline void PutHSL(const HslTables& t, const uint8_t* pure, int S, int L, uint8_t* p) {
  const uint8_t* sat = t.sat[S];
  const uint8_t* light = t.light[L];
  p[2] = light[sat[pure[0]]];
  p[1] = light[sat[pure[1]]];
  p[0] = light[sat[pure[2]]];
}

}  // namespace

void HSLToRGB(BGRTriple& Pix, int H, int S, int L) {
  if (H < 0 || H > 359 || S < 0 || S > 100 || L < 0 || L > 100) {
    Pix = BGRTriple{0, 0, 0};
    return;
  }
  const HslTables& t = Tables();
  uint8_t p[3];
  PutHSL(t, t.pure[H], S, L, p);
  Pix = BGRTriple{p[0], p[1], p[2]};
}

void HueShift(TBitmap& Dst, const TBitmap& Src, int Degrees) {
  const HslTables& t = Tables();
  const int turn = static_cast<int>(((int64_t(Degrees) % 360) + 360) % 360);
  uint8_t shifted[360][3];
  for (int h = 0; h < 360; ++h) std::memcpy(shifted[h], t.pure[(h + turn) % 360], 3);
  const int w = CommonWidth(Dst, Src), h = CommonHeight(Dst, Src);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x < w; ++x, s += 3, d += 3) {
      int H, S, L;
      PixelHSL(t, s[2], s[1], s[0], H, S, L);
      PutHSL(t, shifted[H], S, L, d);
    }
  }
}

void ColorBlend(TBitmap& Dst, const TBitmap& Src) {
  const HslTables& t = Tables();
  const int w = CommonWidth(Dst, Src), h = CommonHeight(Dst, Src);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x < w; ++x, s += 3, d += 3) {
      int H, S, L;
      PixelHSL(t, d[2], d[1], d[0], H, S, L);
      L = t.lum[std::max(s[0], std::max(s[1], s[2])) + std::min(s[0], std::min(s[1], s[2]))];
      PutHSL(t, t.pure[H], S, L, d);
    }
  }
}

void Saturation(TBitmap& Dst, const TBitmap& Src, int Amount) {
  // Amount + 255 must stay positive.
  const int64_t factor = std::max(Amount, -254) + int64_t(255);
  uint16_t alpha[256];
  for (int i = 0; i < 256; ++i) alpha[i] = static_cast<uint16_t>((i * factor) >> 8);
  int gray[768];
  for (int i = 0; i < 256; ++i) gray[3 * i] = gray[3 * i + 1] = gray[3 * i + 2] = i - alpha[i];
  const auto put = [](int v) { return static_cast<uint8_t>(v > 0 ? std::min(255, v) : 0); };
  const int w = CommonWidth(Dst, Src), h = CommonHeight(Dst, Src);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x < w; ++x, s += 3, d += 3) {
      const int b = s[0], g = s[1], r = s[2];
      const int t = gray[r + g + b];
      d[2] = put(alpha[r] + t);
      d[1] = put(alpha[g] + t);
      d[0] = put(alpha[b] + t);
    }
  }
}

void ColorBalance(const TBitmap& Src, TBitmap& Dst, int DeltaRed, int DeltaGreen, int DeltaBlue) {
  uint8_t lut[3][256];
  const int delta[3] = {DeltaBlue, DeltaGreen, DeltaRed};
  for (int ch = 0; ch < 3; ++ch)
    for (int c = 0; c < 256; ++c)
      lut[ch][c] =
          ClampByte(static_cast<int>(std::clamp<int64_t>(c + int64_t(delta[ch]), -1, 256)));
  MapChannels(Src, Dst, lut[0], lut[1], lut[2]);
}

namespace {

// All three channels := channel ch.
void ChannelToGray(TBitmap& Bmp, int ch) {
  const int w = Bmp.Width();
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const uint8_t v = p[ch];
      p[0] = v;
      p[1] = v;
      p[2] = v;
    }
  }
}

}  // namespace

void GreenToGray(TBitmap& Bmp) {
  ChannelToGray(Bmp, 1);
}
void RedToGray(TBitmap& Bmp) {
  ChannelToGray(Bmp, 2);
}
void BlueToGray(TBitmap& Bmp) {
  ChannelToGray(Bmp, 0);
}

void MergeChannels(const TBitmap& BSrc, const TBitmap& GSrc, const TBitmap& RSrc, TBitmap& Dst) {
  // Dst takes BSrc's picture first; a green or red source that is Dst itself is read from a copy.
  TBitmap gCopy, rCopy;
  const TBitmap* g = &GSrc;
  const TBitmap* r = &RSrc;
  if (g == &Dst && &BSrc != &Dst) g = &(gCopy = GSrc);
  if (r == &Dst && &BSrc != &Dst) r = &(rCopy = RSrc);
  if (&BSrc != &Dst) Dst.Assign(BSrc);
  const int w = std::min({Dst.Width(), g->Width(), r->Width()});
  const int h = std::min({Dst.Height(), g->Height(), r->Height()});
  for (int y = 0; y < h; ++y) {
    uint8_t* d = Dst.ScanLine(y);
    const uint8_t* gs = g->ScanLine(y);
    const uint8_t* rs = r->ScanLine(y);
    for (int x = 0; x < w; ++x) {
      d[3 * x + 1] = gs[3 * x + 1];
      d[3 * x + 2] = rs[3 * x + 2];
    }
  }
}

// ---- Geometry ----

// ---- Resampling ----

// ---- Blurs ----

}  // namespace UnitPhotoFunction
