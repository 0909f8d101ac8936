#include "tests/imaging/ColorReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

}  // namespace ColorReference
