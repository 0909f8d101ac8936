#include "tests/imaging/ColorReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace ColorReference {

using UnitPhotoFunction::ClampByte;
using UnitPhotoFunction::Luma;

namespace {

int CommonWidth(const TBitmap& a, const TBitmap& b) {
  return std::min(a.Width(), b.Width());
}
int CommonHeight(const TBitmap& a, const TBitmap& b) {
  return std::min(a.Height(), b.Height());
}

inline uint64_t MapWord(uint64_t v, const uint8_t* t0, const uint8_t* t1, const uint8_t* t2) {
  return uint64_t(t0[v & 255]) | uint64_t(t1[(v >> 8) & 255]) << 8 |
         uint64_t(t2[(v >> 16) & 255]) << 16 | uint64_t(t0[(v >> 24) & 255]) << 24 |
         uint64_t(t1[(v >> 32) & 255]) << 32 | uint64_t(t2[(v >> 40) & 255]) << 40 |
         uint64_t(t0[(v >> 48) & 255]) << 48 | uint64_t(t1[v >> 56]) << 56;
}

void MapRow(const uint8_t* src, uint8_t* dst, int n, const uint8_t* const t[3]) {
  const uint8_t *lb = t[0], *lg = t[1], *lr = t[2];
  int i = 0;
  for (; i + 24 <= n; i += 24) {
    uint64_t v[3];
    std::memcpy(v, src + i, 24);
    v[0] = MapWord(v[0], lb, lg, lr);
    v[1] = MapWord(v[1], lr, lb, lg);
    v[2] = MapWord(v[2], lg, lr, lb);
    std::memcpy(dst + i, v, 24);
  }
  for (; i < n; ++i) dst[i] = t[i % 3][src[i]];
}

void PairMapRow(uint8_t* p, int n, const uint16_t* const t[3]) {
  const uint16_t *t0 = t[0], *t1 = t[1], *t2 = t[2];
  for (int i = 0; i + 6 <= n; i += 6) {
    uint16_t v[3];
    std::memcpy(v, p + i, 6);
    v[0] = t0[v[0]];
    v[1] = t1[v[1]];
    v[2] = t2[v[2]];
    std::memcpy(p + i, v, 6);
  }
}

void SpreadRow(const uint8_t* k, uint8_t* out, int w) {
  for (int x = 0; x < w; ++x) {
    out[3 * x] = k[x];
    out[3 * x + 1] = k[x];
    out[3 * x + 2] = k[x];
  }
}

void LumaRow(const uint8_t* p, uint8_t* out, int w) {
  for (int x = 0; x < w; ++x, p += 3) out[x] = Luma(p[2], p[1], p[0]);
}

void WeightedRow(uint8_t* b, const uint8_t* o, const uint8_t* k, int n) {
  for (int i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>(
        static_cast<uint16_t>(uint16_t(o[i] * k[i]) + uint16_t(b[i] * uint8_t(255 - k[i]))) / 255);
}

inline int ByteQuotient(int num, int den) {
  return static_cast<int>(static_cast<float>(num << 8) / static_cast<float>(den | (den == 0)));
}
inline uint8_t DodgeVec(uint8_t a, uint8_t b) {
  const int den = 255 - b, q = ByteQuotient(a, den);
  return static_cast<uint8_t>(den == 0 || q > 255 ? 255 : q);
}
inline uint8_t BurnVec(uint8_t a, uint8_t b) {
  const int q = ByteQuotient(255 - a, b);
  return static_cast<uint8_t>(b == 0 || q > 255 ? 0 : 255 - q);
}

template <class Kernel>
void ChunksInPlace(const TBitmap& Src, TBitmap& Dst, Kernel kernel) {
  constexpr int kChunk = 64;
  const int w = CommonWidth(Src, Dst), h = CommonHeight(Src, Dst);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (int x0 = 0; x0 < w; x0 += kChunk) {
      uint8_t in[3 * kChunk];
      const int n = std::min(kChunk, w - x0);
      std::memcpy(in, s + 3 * x0, 3 * size_t(n));
      kernel(in, d + 3 * x0, n);
    }
  }
}

void SaturationChunk(const uint8_t* s, uint8_t* d, int n, uint32_t f) {
  for (int x = 0; x < n; ++x) {
    const uint32_t b = s[3 * x], g = s[3 * x + 1], r = s[3 * x + 2];
    const uint32_t m = (r + g + b) / 3;
    const int32_t t = int32_t(m) - int32_t(uint16_t((m * f) >> 8));
    const int32_t vb = int32_t(uint16_t((b * f) >> 8)) + t;
    const int32_t vg = int32_t(uint16_t((g * f) >> 8)) + t;
    const int32_t vr = int32_t(uint16_t((r * f) >> 8)) + t;
    d[3 * x] = static_cast<uint8_t>(vb > 0 ? (vb < 255 ? vb : 255) : 0);
    d[3 * x + 1] = static_cast<uint8_t>(vg > 0 ? (vg < 255 ? vg : 255) : 0);
    d[3 * x + 2] = static_cast<uint8_t>(vr > 0 ? (vr < 255 ? vr : 255) : 0);
  }
}

}  // namespace

void MapChannels(const TBitmap& src, TBitmap& dst, const uint8_t* lb, const uint8_t* lg,
                 const uint8_t* lr) {
  const uint8_t* const t[3] = {lb, lg, lr};
  const int n = CommonWidth(src, dst) * 3, h = CommonHeight(src, dst);
  for (int y = 0; y < h; ++y) MapRow(src.ScanLine(y), dst.ScanLine(y), n, t);
}

void AutoLevels(TBitmap& Bmp) {
  if (Bmp.Empty()) return;
  std::vector<uint32_t> pairs(3 * 65536);
  uint32_t* const pair0 = pairs.data();
  uint32_t* const pair1 = pair0 + 65536;
  uint32_t* const pair2 = pair1 + 65536;
  uint32_t hist[3][256] = {};
  const int w = Bmp.Width();
  for (int y = 0; y < Bmp.Height(); ++y) {
    const uint8_t* p = Bmp.ScanLine(y);
    int x = 0;
    for (; x + 2 <= w; x += 2, p += 6) {
      ++pair0[p[0] | p[1] << 8];
      ++pair1[p[2] | p[3] << 8];
      ++pair2[p[4] | p[5] << 8];
    }
    if (x < w) {
      ++hist[0][p[0]];
      ++hist[1][p[1]];
      ++hist[2][p[2]];
    }
  }
  for (int v = 0; v < 65536; ++v) {
    const int lo = v & 255, hi = v >> 8;
    hist[0][lo] += pair0[v];
    hist[1][hi] += pair0[v];
    hist[2][lo] += pair1[v];
    hist[0][hi] += pair1[v];
    hist[1][lo] += pair2[v];
    hist[2][hi] += pair2[v];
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
  std::vector<uint16_t> pairMap(3 * 65536);
  uint16_t* const map = pairMap.data();
  const uint16_t* const tables[3] = {map, map + 65536, map + 2 * 65536};
  for (int v = 0; v < 65536; ++v) {
    const int lo = v & 255, hi = v >> 8;
    map[v] = static_cast<uint16_t>(lut[0][lo] | lut[1][hi] << 8);
    map[65536 + v] = static_cast<uint16_t>(lut[2][lo] | lut[0][hi] << 8);
    map[2 * 65536 + v] = static_cast<uint16_t>(lut[1][lo] | lut[2][hi] << 8);
  }
  const uint8_t* const single[3] = {lut[0], lut[1], lut[2]};
  const int even = 3 * (w & ~1);
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    PairMapRow(p, even, tables);
    if (even < 3 * w) MapRow(p + even, p + even, 3, single);
  }
}

void MaskBlend(TBitmap& Base, const TBitmap& Overlay, const TBitmap& Mask) {
  const int w = std::min(CommonWidth(Base, Overlay), Mask.Width());
  const int h = std::min(CommonHeight(Base, Overlay), Mask.Height());
  if (w <= 0 || h <= 0) return;
  std::vector<uint8_t> weight(size_t(w) * 4);
  uint8_t* k = weight.data();
  uint8_t* kb = k + w;
  for (int y = 0; y < h; ++y) {
    uint8_t* b = Base.ScanLine(y);
    const uint8_t* o = Overlay.ScanLine(y);
    LumaRow(Mask.ScanLine(y), k, w);
    SpreadRow(k, kb, w);
    WeightedRow(b, o, kb, 3 * w);
  }
}

void ApplyBlendMode(TBitmap& A, const TBitmap& B, UnitPhotoFunction::TBlendMode Mode,
                    bool reversed) {
  const bool dodge = Mode == UnitPhotoFunction::TBlendMode::Dodge;
  const int n = CommonWidth(A, B) * 3, h = CommonHeight(A, B);
  for (int y = 0; y < h; ++y) {
    uint8_t* a = A.ScanLine(y);
    const uint8_t* b = B.ScanLine(y);
    for (int i = 0; i < n; ++i) {
      const uint8_t x = reversed ? b[i] : a[i], z = reversed ? a[i] : b[i];
      a[i] = dodge ? DodgeVec(x, z) : BurnVec(x, z);
    }
  }
}

void Saturation(TBitmap& Dst, const TBitmap& Src, int Amount) {
  const int64_t factor = std::max(Amount, -254) + int64_t(255);
  const uint32_t f = static_cast<uint32_t>(factor & 0xFFFFFF);
  ChunksInPlace(Src, Dst,
                [f](const uint8_t* in, uint8_t* out, int n) { SaturationChunk(in, out, n, f); });
}

void MergeChannels(const TBitmap& BSrc, const TBitmap& GSrc, const TBitmap& RSrc, TBitmap& Dst) {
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

// ---- Hue shift and colour blend: the tables, the memo of repeated colours and the chunked
// conversion of noisy rows ----

namespace {

// The double conversion of a colour packed as red shl 16 + green shl 8 + blue.
void HslOf(int& H, int& S, int& L, int Color) {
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

}  // namespace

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
    HslOf(H, S, l, (r << 16) | (g << 8) | b);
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

inline uint32_t PackedBGR(const uint8_t* p) {
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Hue, saturation and lightness of n pixels in vector lanes, without branches: H[x], S[x],
// L[x] as RGBToHSL gives them, except where half[x] is set. The quotients 100 d / s and
// 60 |n| / d (at most 100) are divided in single precision, whose error (below 1e-5) is far
// smaller than the distance 1 / 510 from a half of every quotient that is not exactly one; a
// quotient within 1e-3 of a half is one, and is marked for the double expression.
void HslChunk(const uint8_t* p, int n, uint16_t* H, uint8_t* S, uint8_t* L, uint8_t* half) {
  for (int x = 0; x < n; ++x) {
    const int b = p[3 * x], g = p[3 * x + 1], r = p[3 * x + 2];
    const int mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    const int sum = mx + mn, d = mx - mn;
    const int folded = sum <= 255 ? sum : 510 - sum;
    const bool redMax = r == mx, greenMax = (r != mx) & (g == mx);
    const int diff = redMax ? g - b : (greenMax ? b - r : r - g);
    const int base = redMax ? 0 : (greenMax ? 120 : 240);
    const int ad = diff < 0 ? -diff : diff;
    // A gray (d = 0) divides 0 by at least 1.
    const float vs = static_cast<float>(100 * d) / static_cast<float>(folded + (folded == 0));
    const float vq = static_cast<float>(60 * ad) / static_cast<float>(d + (d == 0));
    const int ks = static_cast<int>(vs), kq = static_cast<int>(vq);
    const float fs = vs - static_cast<float>(ks), fq = vq - static_cast<float>(kq);
    const int q = kq + (fq > 0.5f ? 1 : 0);
    int h = base + (diff < 0 ? -q : q);
    h = h < 0 ? h + 360 : h;
    H[x] = static_cast<uint16_t>(h == 360 ? 0 : h);
    S[x] = static_cast<uint8_t>(ks + (fs > 0.5f ? 1 : 0));
    // Round(sum * 100 / 510), never an exact half.
    L[x] = static_cast<uint8_t>(uint16_t(20 * sum + 51) / 102);
    const float es = fs - 0.5f, eq = fq - 0.5f;
    half[x] = static_cast<uint8_t>((es * es < 1e-6f) | (eq * eq < 1e-6f));
  }
}

constexpr int kHslChunk = 256;

// Whether the largest channel moves to another one between many neighbouring pixels of the n at
// p: then the branches of the pixel conversion mispredict (a noisy picture) and vector lanes pay;
// in smooth pictures the branches are predicted and the pixel conversion is faster.
bool Unpredictable(const uint8_t* p, int n) {
  int changes = 0, last = 0;
  for (int x = 0; x < n; ++x, p += 3) {
    const int sector = p[2] >= p[1] && p[2] >= p[0] ? 0 : (p[1] >= p[0] ? 1 : 2);
    changes += sector != last;
    last = sector;
  }
  return changes * 8 > n;
}

// The HSL of a chunk of at most kHslChunk pixels, exact halves settled by RGBToHSL.
struct HslOfChunk {
  uint16_t H[kHslChunk];
  uint8_t S[kHslChunk], L[kHslChunk], half[kHslChunk];

  void Take(const uint8_t* p, int n) {
    HslChunk(p, n, H, S, L, half);
    for (int x = 0; x < n; ++x)
      if (half[x]) [[unlikely]] {
        int h, sat, l;
        HslOf(h, sat, l, PackedBGR(p + 3 * x));
        H[x] = static_cast<uint16_t>(h);
        S[x] = static_cast<uint8_t>(sat);
        L[x] = static_cast<uint8_t>(l);
      }
  }
};

}  // namespace

namespace {

// A direct-mapped memo of whole-pixel results for one call: neighbouring pixels of a photo often
// share their colour. Each slot holds its key above the 24 bits of the result (blue in the low
// byte); keys are below 2^40, so an empty slot (all ones) never matches.
class PixelMemo {
 public:
  PixelMemo() : slot_(std::make_unique<uint64_t[]>(kSlots)) {
    std::fill_n(slot_.get(), kSlots, ~uint64_t(0));
  }

  // Rewrites the w pixels of row d. key(x) is the key of pixel x; convert(x, key, out) writes its
  // result as blue, green, red into out and may read pixel x of d, which is written after it. The
  // first pixels of the row measure the hit rate; when it is low (a picture with few repeated
  // colours, where the memo and its unpredictable branch would cost more than they save),
  // bulk(x0) converts the rest of the row from pixel x0 on without it.
  template <class Key, class Convert, class Bulk>
  void Row(uint8_t* d, int w, Key key, Convert convert, Bulk bulk) {
    const int probe = std::min(w, kProbe);
    int x = 0, hits = 0;
    for (; x < probe; ++x) hits += Pixel(d + 3 * x, x, key, convert);
    if (hits * 4 >= probe * 3) {
      for (; x < w; ++x) Pixel(d + 3 * x, x, key, convert);
    } else if (x < w) {
      bulk(x);
    }
  }

  static constexpr int kProbe = 256;

 private:
  static constexpr int kBits = 14;
  static constexpr size_t kSlots = size_t(1) << kBits;

  template <class Key, class Convert>
  bool Pixel(uint8_t* p, int x, Key& key, Convert& convert) {
    const uint64_t k = key(x);
    uint64_t& slot = slot_[(k * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
    if ((slot >> 24) == k) {
      p[0] = static_cast<uint8_t>(slot);
      p[1] = static_cast<uint8_t>(slot >> 8);
      p[2] = static_cast<uint8_t>(slot >> 16);
      return true;
    }
    convert(x, k, p);
    slot = k << 24 | uint64_t(p[2]) << 16 | uint64_t(p[1]) << 8 | p[0];
    return false;
  }

  std::unique_ptr<uint64_t[]> slot_;
};

}  // namespace

void HueShift(TBitmap& Dst, const TBitmap& Src, int Degrees) {
  const HslTables& t = Tables();
  const int turn = static_cast<int>(((int64_t(Degrees) % 360) + 360) % 360);
  uint8_t shifted[360][3];
  for (int h = 0; h < 360; ++h) std::memcpy(shifted[h], t.pure[(h + turn) % 360], 3);
  PixelMemo memo;
  HslOfChunk hsl;
  const int w = std::min(Dst.Width(), Src.Width()), h = std::min(Dst.Height(), Src.Height());
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    memo.Row(
        d, w, [s](int x) { return uint64_t(PackedBGR(s + 3 * x)); },
        [&t, &shifted, s](int x, uint64_t, uint8_t* out) {
          const uint8_t* p = s + 3 * x;
          int H, S, L;
          PixelHSL(t, p[2], p[1], p[0], H, S, L);
          PutHSL(t, shifted[H], S, L, out);
        },
        [&](int from) {
          if (!Unpredictable(s, from)) {
            for (int x = from; x < w; ++x) {
              const uint8_t* p = s + 3 * x;
              int H, S, L;
              PixelHSL(t, p[2], p[1], p[0], H, S, L);
              PutHSL(t, shifted[H], S, L, d + 3 * x);
            }
            return;
          }
          for (int x0 = from; x0 < w; x0 += kHslChunk) {
            // Src may be Dst: the chunk is read whole before it is written.
            const int n = std::min(kHslChunk, w - x0);
            hsl.Take(s + 3 * x0, n);
            for (int x = 0; x < n; ++x)
              PutHSL(t, shifted[hsl.H[x]], hsl.S[x], hsl.L[x], d + 3 * (x0 + x));
          }
        });
  }
}

namespace {

// The keys of a row of colour blends: the Dst colour above the sum of the Src's largest and
// smallest channels (its lightness, 0..510) in the low 9 bits.
void BlendKeys(const uint8_t* d, const uint8_t* s, uint64_t* key, int n) {
  for (int x = 0; x < n; ++x) {
    const uint8_t* p = s + 3 * x;
    const uint32_t lsum =
        uint32_t(std::max(p[0], std::max(p[1], p[2]))) + std::min(p[0], std::min(p[1], p[2]));
    const uint32_t colour = uint32_t(d[3 * x + 2]) << 16 | uint32_t(d[3 * x + 1]) << 8 | d[3 * x];
    key[x] = uint64_t(colour) << 9 | lsum;
  }
}

}  // namespace

void ColorBlend(TBitmap& Dst, const TBitmap& Src) {
  const HslTables& t = Tables();
  PixelMemo memo;
  const int w = std::min(Dst.Width(), Src.Width()), h = std::min(Dst.Height(), Src.Height());
  if (w <= 0) return;
  std::vector<uint64_t> keys(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    // Src may be Dst: the keys hold everything a pixel's result needs except the Dst colour's
    // hue and saturation, which are read before the pixel is written.
    BlendKeys(d, s, keys.data(), w);
    const uint64_t* k = keys.data();
    memo.Row(
        d, w, [k](int x) { return k[x]; },
        [&t, d](int x, uint64_t key, uint8_t* out) {
          const uint8_t* p = d + 3 * x;
          int H, S, L;
          PixelHSL(t, p[2], p[1], p[0], H, S, L);
          PutHSL(t, t.pure[H], S, t.lum[key & 511], out);
        },
        [&t, d, k, w](int from) {
          for (int x = from; x < w; ++x) {
            const uint8_t* p = d + 3 * x;
            int H, S, L;
            PixelHSL(t, p[2], p[1], p[0], H, S, L);
            PutHSL(t, t.pure[H], S, t.lum[k[x] & 511], d + 3 * x);
          }
        });
  }
}

}  // namespace ColorReference
