#include "imaging/UnitPhotoFunction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "imaging/ChannelMap.h"
#include "imaging/HslLanes.h"
#include "imaging/LevelCounts.h"
#include "imaging/PixelBlocks.h"

namespace UnitPhotoFunction {

// ---- Tonal adjustments ----

namespace {

static_assert(sizeof(long double) >= 10 && sizeof(long double) > sizeof(double),
              "extended precision needs the x87 long double");

// Hot row loops are compiled twice, for AVX2 and for the baseline, and picked at load time; both
// give the same integer results.
#define VEMLA_ROW_LOOP __attribute__((target_clones("avx2", "default")))

// The hardware prefetcher alone leaves a pass over a large picture waiting on memory much of the
// time: rows are worked in pieces, and the bytes a few pieces further on are asked for first.
// A piece is a whole number of pixels, of 24-byte words and of 4-pixel groups.
constexpr int kPiece = 2040, kAhead = 8192;

// Asks for the bytes [i, i + m) of a row, moved kAhead further on: a hint only, addresses past a
// bitmap's end are never read.
inline void AskAhead(const uint8_t* row, int i, int m) {
  const uintptr_t from = reinterpret_cast<uintptr_t>(row) + uintptr_t(i + kAhead);
  for (int k = 0; k < m; k += 64) __builtin_prefetch(reinterpret_cast<const void*>(from + k));
}

// f(i, m) for the pieces [i, i + m) of rows of n bytes, each after asking ahead in the rows given.
template <class F>
inline void InPieces(int n, std::initializer_list<const uint8_t*> rows, F f) {
  for (int i = 0; i < n; i += kPiece) {
    const int m = std::min(kPiece, n - i);
    for (const uint8_t* r : rows) AskAhead(r, i, m);
    f(i, m);
  }
}

// Rows of one bitmap, or the area two bitmaps have in common, walked through row pointers.
int CommonWidth(const TBitmap& a, const TBitmap& b) {
  return std::min(a.Width(), b.Width());
}
int CommonHeight(const TBitmap& a, const TBitmap& b) {
  return std::min(a.Height(), b.Height());
}

}  // namespace

void MapChannels(const TBitmap& src, TBitmap& dst, const uint8_t* lb, const uint8_t* lg,
                 const uint8_t* lr) {
  const uint8_t* const t[3] = {lb, lg, lr};
  const ChannelMap::RowMapper map = ChannelMap::BestRowMapper();
  const int n = CommonWidth(src, dst) * 3, h = CommonHeight(src, dst);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.ScanLine(y);
    uint8_t* d = dst.ScanLine(y);
    // The vector lookup takes whole rows: the loads run far enough ahead on their own.
    if (map != ChannelMap::MapRowPortable)
      map(s, d, n, t);
    else
      InPieces(n, {s, d}, [&](int i, int m) { map(s + i, d + i, m, t); });
  }
}

namespace {

// Maps every channel byte of the bitmap through one table.
void MapBytes(TBitmap& bmp, const uint8_t* lut) {
  MapChannels(bmp, bmp, lut, lut, lut);
}

}  // namespace

namespace {

VEMLA_ROW_LOOP void GrayFastRow(uint8_t* p, int w) {
  for (int x = 0; x < w; ++x, p += 3) {
    const uint8_t g = static_cast<uint8_t>((28 * p[0] + 151 * p[1] + 77 * p[2]) >> 8);
    p[0] = g;
    p[1] = g;
    p[2] = g;
  }
}

// Amounts beyond +-65025 saturate every channel that they move at all, so they are cut there
// and the products stay within 32 bits.
int TonalAmount(int amount) {
  return std::clamp(amount, -65025, 65025);
}

// The tonal rules with an amount within +-255 in 16-bit lanes: the products stay below 65536
// and division by 255 of a non-negative value truncates like the signed division of the rule.
VEMLA_ROW_LOOP void LightnessRow(uint8_t* p, int n, int a) {
  const uint16_t m = static_cast<uint16_t>(a < 0 ? -a : a);
  if (a >= 0) {
    for (int i = 0; i < n; ++i) {
      const uint16_t c = p[i], q = static_cast<uint16_t>(uint16_t((255 - c) * m) / 255);
      p[i] = static_cast<uint8_t>(c + q);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const uint16_t c = p[i], q = static_cast<uint16_t>(uint16_t((255 - c) * m) / 255);
      const int16_t v = static_cast<int16_t>(c - q);
      p[i] = static_cast<uint8_t>(v < 0 ? 0 : v);
    }
  }
}

VEMLA_ROW_LOOP void DarknessRow(uint8_t* p, int n, int a) {
  const uint16_t m = static_cast<uint16_t>(a < 0 ? -a : a);
  if (a >= 0) {
    for (int i = 0; i < n; ++i)
      p[i] = static_cast<uint8_t>(p[i] - uint16_t(uint16_t(p[i] * m) / 255));
  } else {
    for (int i = 0; i < n; ++i) {
      const uint16_t v = static_cast<uint16_t>(p[i] + uint16_t(uint16_t(p[i] * m) / 255));
      p[i] = static_cast<uint8_t>(v < 255 ? v : 255);
    }
  }
}

// With t = c - 127 and m = |Amount|, the channel moves to 127 + t + d or 127 + t - d with
// d = |t| m div 255 and the sign of t: its distance e from 127 is |t| + d = |t| (255 + m) div 255
// for a positive amount and |t| - d = (|t| (255 - m) + 254) div 255 for a negative one.
VEMLA_ROW_LOOP void ContrastRow(uint8_t* p, int n, int a) {
  const uint16_t k = static_cast<uint16_t>(255 + a);
  const uint16_t bias = static_cast<uint16_t>(a < 0 ? 254 : 0);
  for (int i = 0; i < n; ++i) {
    const int16_t t = static_cast<int16_t>(p[i] - 127);
    const int16_t s = static_cast<int16_t>(t >> 15);  // 0 or -1
    const uint16_t u = static_cast<uint16_t>((t ^ s) - s);
    const int16_t e = static_cast<int16_t>(uint16_t(u * k + bias) / 255);
    const int16_t v = static_cast<int16_t>(127 + ((e ^ s) - s));
    p[i] = static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
  }
}

VEMLA_ROW_LOOP void BrightnessRow(uint8_t* p, int n, int a) {
  const int16_t d = static_cast<int16_t>(a);
  for (int i = 0; i < n; ++i) {
    const int16_t v = static_cast<int16_t>(p[i] + d);
    p[i] = static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
  }
}

void EachRow(TBitmap& bmp, void (*row)(uint8_t*, int, int), int a) {
  const int n = bmp.Width() * 3;
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    InPieces(n, {p}, [&](int i, int m) { row(p + i, m, a); });
  }
}

// The tonal rules depend on the channel value only: each call fills a table of the 256 values by
// the rule itself and maps the picture through it.
template <class Rule>
void MapByRule(TBitmap& bmp, Rule rule) {
  uint8_t lut[256];
  for (int c = 0; c < 256; ++c) lut[c] = ClampByte(rule(c));
  MapBytes(bmp, lut);
}

// Spreads one byte per pixel over its three bytes.
VEMLA_ROW_LOOP void SpreadRow(const uint8_t* k, uint8_t* out, int w) {
  for (int x = 0; x < w; ++x) {
    out[3 * x] = k[x];
    out[3 * x + 1] = k[x];
    out[3 * x + 2] = k[x];
  }
}

// The luma of chunks of at most 256 pixels is computed in 16-bit lanes; the pixels whose
// 30 red + 59 green + 11 blue ends in exactly 50 are marked and take the extended expression.
constexpr int kLumaChunk = 256;

VEMLA_ROW_LOOP void LumaChunk(const uint8_t* p, uint8_t* out, uint8_t* half, int n) {
  for (int i = 0; i < n; ++i) {
    const uint16_t v = static_cast<uint16_t>(uint16_t(30 * p[3 * i + 2]) +
                                             uint16_t(59 * p[3 * i + 1]) + uint16_t(11 * p[3 * i]));
    const uint16_t up = static_cast<uint16_t>(v + 50);
    const uint16_t g = static_cast<uint16_t>(up / 100);
    out[i] = static_cast<uint8_t>(g);
    half[i] = static_cast<uint8_t>(uint16_t(g * 100) == up);
  }
}

}  // namespace

void LumaRow(const uint8_t* p, uint8_t* out, int w) {
  alignas(8) uint8_t half[kLumaChunk];
  for (int x0 = 0; x0 < w; x0 += kLumaChunk) {
    const int n = std::min(kLumaChunk, w - x0);
    AskAhead(p, 3 * x0, 3 * n);
    LumaChunk(p + 3 * x0, out + x0, half, n);
    for (int i = 0; i < n; i += 8) {
      uint64_t any = 0;
      if (i + 8 <= n)
        std::memcpy(&any, half + i, 8);
      else
        for (int j = i; j < n; ++j) any |= half[j];
      if (!any) continue;
      for (int j = i; j < std::min(i + 8, n); ++j) {
        const uint8_t* q = p + 3 * (x0 + j);
        if (half[j]) out[x0 + j] = Luma(q[2], q[1], q[0]);
      }
    }
  }
}

void LumaGrayRowPortable(uint8_t* p, int w) {
  uint8_t g[kLumaChunk];
  for (int x0 = 0; x0 < w; x0 += kLumaChunk) {
    const int n = std::min(kLumaChunk, w - x0);
    LumaRow(p + 3 * x0, g, n);
    SpreadRow(g, p + 3 * x0, n);
  }
}

void GrayScaleFast(TBitmap& Bmp) {
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    InPieces(3 * Bmp.Width(), {p}, [&](int i, int m) { GrayFastRow(p + i, m / 3); });
  }
}

void Invert(TBitmap& Bmp) {
  const int n = Bmp.Width() * 3;
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    InPieces(n, {p}, [&](int i0, int m) {
      for (int i = i0; i < i0 + m; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
    });
  }
}

void Lightness(TBitmap& Bmp, int Amount) {
  // From 255 up every channel becomes 255, as with 255 itself.
  const int a = std::min(TonalAmount(Amount), 255);
  if (a < -255)
    MapByRule(Bmp, [a](int c) { return c + (255 - c) * a / 255; });
  else
    EachRow(Bmp, LightnessRow, a);
}

void Darkness(TBitmap& Bmp, int Amount) {
  // From 255 up every channel becomes 0, as with 255 itself.
  const int a = std::min(TonalAmount(Amount), 255);
  if (a < -255)
    MapByRule(Bmp, [a](int c) { return c - c * a / 255; });
  else
    EachRow(Bmp, DarknessRow, a);
}

void Contrast(TBitmap& Bmp, int Amount) {
  const int a = TonalAmount(Amount);
  if (a < -255 || a > 255)
    MapByRule(Bmp, [a](int c) {
      const int d = (c < 127 ? 127 - c : c - 127) * a / 255;
      return c < 128 ? c - d : c + d;
    });
  else
    EachRow(Bmp, ContrastRow, a);
}

void Brightness(TBitmap& Bmp, int8_t Amount) {
  EachRow(Bmp, BrightnessRow, Amount);
}

namespace {

// Maps the first n bytes of p (n a multiple of 6) through three tables of byte pairs: the pairs
// at offsets 0, 2 and 4 of every 6 bytes through t[0], t[1] and t[2].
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

}  // namespace

namespace {

// Rewrites every channel through its stretch between its clipping levels: on the vector table
// lookup where the processor has one and vectorMap is set, else two pixels at a time through
// tables of byte pairs made from the channel tables (half as many lookups as bytes).
void StretchLevels(TBitmap& Bmp, const LevelCounts::Clip clip[3], bool vectorMap) {
  uint8_t lut[3][256];
  for (int ch = 0; ch < 3; ++ch) {
    const int low = clip[ch].low, high = clip[ch].high;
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
  if (vectorMap && ChannelMap::VectorRowMapper()) {
    MapChannels(Bmp, Bmp, lut[0], lut[1], lut[2]);
    return;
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
  const int w = Bmp.Width(), even = 3 * (w & ~1);
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    InPieces(even, {p}, [&](int i, int m) { PairMapRow(p + i, m, tables); });
    if (even < 3 * w) ChannelMap::MapRowPortable(p + even, p + even, 3, single);
  }
}

}  // namespace

void AutoLevels(TBitmap& Bmp) {
  if (Bmp.Empty()) return;
  LevelCounts::Clip clip[3];
  LevelCounts::Clips(Bmp, clip);
  StretchLevels(Bmp, clip, true);
}

void AutoLevelsPortable(TBitmap& Bmp) {
  if (Bmp.Empty()) return;
  LevelCounts::Clip clip[3];
  LevelCounts::ClipsPortable(Bmp, clip);
  StretchLevels(Bmp, clip, false);
}

// ---- Blending ----

namespace {

VEMLA_ROW_LOOP void BlendRow(uint8_t* d, const uint8_t* s, int n, int alpha) {
  const uint16_t a = static_cast<uint16_t>(alpha), ia = static_cast<uint16_t>(255 - alpha);
  for (int i = 0; i < n; ++i)
    d[i] = static_cast<uint8_t>(static_cast<uint16_t>(d[i] * a + s[i] * ia) / 255);
}

// b := (o * k + b * (255 - k)) div 255 with a weight per byte; the sum stays within 16 bits.
VEMLA_ROW_LOOP void WeightedRow(uint8_t* b, const uint8_t* o, const uint8_t* k, int n) {
  for (int i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>(
        static_cast<uint16_t>(uint16_t(o[i] * k[i]) + uint16_t(b[i] * uint8_t(255 - k[i]))) / 255);
}

}  // namespace

void BlendBitmaps(TBitmap& Dst, const TBitmap& Src, uint8_t Alpha) {
  const int n = CommonWidth(Dst, Src) * 3, h = CommonHeight(Dst, Src);
  for (int y = 0; y < h; ++y) {
    uint8_t* d = Dst.ScanLine(y);
    const uint8_t* s = Src.ScanLine(y);
    InPieces(n, {d, s}, [&](int i, int m) { BlendRow(d + i, s + i, m, Alpha); });
  }
}

void StrengthBlend(TBitmap& Dst, const TBitmap& Src, int Strength) {
  const uint8_t alpha = StrengthToAlpha(Strength);
  if (alpha != 255) BlendBitmaps(Dst, Src, alpha);
}

namespace {

#if defined(__x86_64__)

// Byte indices of the vector mask weights, for 32 pixels (96 bytes) in two registers.
struct WeightIndex {
  uint8_t blueGreen[64], red[64], spread[2][64];
  constexpr WeightIndex() : blueGreen(), red(), spread() {
    for (int j = 0; j < 32; ++j) {
      blueGreen[2 * j] = static_cast<uint8_t>(3 * j);
      blueGreen[2 * j + 1] = static_cast<uint8_t>(3 * j + 1);
      red[2 * j] = static_cast<uint8_t>(3 * j + 2);
      red[2 * j + 1] = static_cast<uint8_t>(3 * j + 2);
    }
    // The weight of pixel j is the low byte of word j.
    for (int i = 0; i < 64; ++i) {
      spread[0][i] = static_cast<uint8_t>(2 * (i / 3));
      spread[1][i] = static_cast<uint8_t>(i < 32 ? 2 * ((64 + i) / 3) : 0);
    }
  }
};
constexpr WeightIndex kWeightIndex;

// (o k + b r) div 255 in 16-bit lanes, the quotient by a multiply-high exact for every 16-bit
// value.
__attribute__((target("avx512f,avx512bw"))) inline __m512i WeightedWords(__m512i o, __m512i k,
                                                                         __m512i b, __m512i r) {
  const __m512i x = _mm512_add_epi16(_mm512_mullo_epi16(o, k), _mm512_mullo_epi16(b, r));
  return _mm512_srli_epi16(_mm512_mulhi_epu16(x, _mm512_set1_epi16(-32639)), 7);  // 0x8081
}
__attribute__((target("avx2"))) inline __m256i WeightedWords(__m256i o, __m256i k, __m256i b,
                                                             __m256i r) {
  const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(o, k), _mm256_mullo_epi16(b, r));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(-32639)), 7);
}

// b := (o * k + b * (255 - k)) div 255 for 64 bytes (or 32 in the 256-bit form), as WeightedRow.
__attribute__((target("avx512f,avx512bw"))) inline __m512i WeightedLanes(__m512i b, __m512i o,
                                                                         __m512i k) {
  const __m512i z = _mm512_setzero_si512(), r = _mm512_xor_si512(k, _mm512_set1_epi8(-1));
  return _mm512_packus_epi16(WeightedWords(_mm512_unpacklo_epi8(o, z), _mm512_unpacklo_epi8(k, z),
                                           _mm512_unpacklo_epi8(b, z), _mm512_unpacklo_epi8(r, z)),
                             WeightedWords(_mm512_unpackhi_epi8(o, z), _mm512_unpackhi_epi8(k, z),
                                           _mm512_unpackhi_epi8(b, z), _mm512_unpackhi_epi8(r, z)));
}
__attribute__((target("avx2"))) inline __m256i WeightedLanes(__m256i b, __m256i o, __m256i k) {
  const __m256i z = _mm256_setzero_si256(), r = _mm256_xor_si256(k, _mm256_set1_epi8(-1));
  return _mm256_packus_epi16(WeightedWords(_mm256_unpacklo_epi8(o, z), _mm256_unpacklo_epi8(k, z),
                                           _mm256_unpacklo_epi8(b, z), _mm256_unpacklo_epi8(r, z)),
                             WeightedWords(_mm256_unpackhi_epi8(o, z), _mm256_unpackhi_epi8(k, z),
                                           _mm256_unpackhi_epi8(b, z), _mm256_unpackhi_epi8(r, z)));
}

// The Luma of 32 pixels (96 bytes) in the low bytes of 16-bit lanes. The blue and green and the
// red bytes are gathered into 16-bit lanes by byte permutes, weighted by multiply-adds (at most
// 70 x 255, no saturation), v = 30 red + 59 green + 11 blue divided as (v + 50) div 100 by a
// multiply-high; where v ends in exactly 50 the extended expression decides, as in Luma.
struct LumaLanes {
  __m512i bg, rr, wbg, wr;
  __attribute__((target("avx512f,avx512bw,avx512vbmi"))) LumaLanes()
      : bg(_mm512_loadu_si512(kWeightIndex.blueGreen)),
        rr(_mm512_loadu_si512(kWeightIndex.red)),
        wbg(_mm512_set1_epi16(59 << 8 | 11)),
        wr(_mm512_set1_epi16(30)) {}
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx2"))) __m512i operator()(
      const uint8_t* q) const {
    const __m512i v0 = _mm512_loadu_si512(q);
    const __m512i v1 = _mm512_castsi256_si512(_mm256_loadu_si256((const __m256i*)(q + 64)));
    const __m512i v =
        _mm512_add_epi16(_mm512_maddubs_epi16(_mm512_permutex2var_epi8(v0, bg, v1), wbg),
                         _mm512_maddubs_epi16(_mm512_permutex2var_epi8(v0, rr, v1), wr));
    const __m512i up = _mm512_add_epi16(v, _mm512_set1_epi16(50));
    __m512i g = _mm512_srli_epi16(_mm512_mulhi_epu16(up, _mm512_set1_epi16(5243)), 3);
    uint32_t half = _mm512_cmpeq_epi16_mask(_mm512_mullo_epi16(g, _mm512_set1_epi16(100)), up);
    if (half) [[unlikely]] {
      alignas(64) uint16_t lanes[32];
      _mm512_store_si512(lanes, g);
      for (; half; half &= half - 1) {
        const int j = __builtin_ctz(half);
        const uint8_t* m = q + 3 * j;
        lanes[j] = Luma(m[2], m[1], m[0]);
      }
      g = _mm512_load_si512(lanes);
    }
    return g;
  }
};

// Every pixel of the first w of a row := its Luma in all three channels, 32 at a time (returns
// how many); each block is read whole before it is written.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx2"))) int LumaGrayVbmi(uint8_t* p, int w) {
  const LumaLanes luma;
  const __m512i s0 = _mm512_loadu_si512(kWeightIndex.spread[0]);
  const __m512i s1 = _mm512_loadu_si512(kWeightIndex.spread[1]);
  int x = 0;
  for (; x + 32 <= w; x += 32) {
    uint8_t* q = p + 3 * x;
    if (x % 224 == 0) AskAhead(q, 0, 3 * 224);
    const __m512i g = luma(q);
    _mm512_storeu_si512(q, _mm512_permutexvar_epi8(s0, g));
    _mm256_storeu_si256((__m256i*)(q + 64), _mm512_castsi512_si256(_mm512_permutexvar_epi8(s1, g)));
  }
  return x;
}

// The mask blend of the first w pixels of a row, 32 at a time (returns how many): the mask's
// weights in lanes, the blend beside them. The weights are spread back to three bytes per pixel
// and the 96 bytes blended; the mask is read before the base is written, as it may be the base
// itself.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx2"))) int MaskBlendVbmi(uint8_t* b,
                                                                              const uint8_t* o,
                                                                              const uint8_t* p,
                                                                              int w) {
  const LumaLanes luma;
  const __m512i s0 = _mm512_loadu_si512(kWeightIndex.spread[0]);
  const __m512i s1 = _mm512_loadu_si512(kWeightIndex.spread[1]);
  int x = 0;
  for (; x + 32 <= w; x += 32) {
    const __m512i g = luma(p + 3 * x);
    // Where the mask is black the base stays as it is: nothing is read of the overlay and
    // nothing written, which spares the memory traffic over the unpainted part of a wand's mask.
    if (_mm512_test_epi16_mask(g, g) == 0) continue;
    uint8_t* d = b + 3 * x;
    const uint8_t* s = o + 3 * x;
    _mm512_storeu_si512(d, WeightedLanes(_mm512_loadu_si512(d), _mm512_loadu_si512(s),
                                         _mm512_permutexvar_epi8(s0, g)));
    _mm256_storeu_si256((__m256i*)(d + 64),
                        WeightedLanes(_mm256_loadu_si256((const __m256i*)(d + 64)),
                                      _mm256_loadu_si256((const __m256i*)(s + 64)),
                                      _mm512_castsi512_si256(_mm512_permutexvar_epi8(s1, g))));
  }
  return x;
}

#endif

// Whether the processor has the wide byte permutes the vector rows of this file work with.
bool HasBytePermutes() {
#if defined(__x86_64__)
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return has;
#else
  return false;
#endif
}

// The vector mask blend where the processor has it.
using MaskBlendRow = int (*)(uint8_t*, const uint8_t*, const uint8_t*, int);
MaskBlendRow VectorMaskBlend() {
#if defined(__x86_64__)
  if (HasBytePermutes()) return MaskBlendVbmi;
#endif
  return nullptr;
}

}  // namespace

void LumaGrayRow(uint8_t* p, int w) {
#if defined(__x86_64__)
  if (HasBytePermutes()) {
    const int done = LumaGrayVbmi(p, w);
    p += 3 * done;
    w -= done;
  }
#endif
  LumaGrayRowPortable(p, w);
}

namespace {

// The mask blend through the vector rows given, or the portable path where there are none.
void MaskBlendOn(TBitmap& Base, const TBitmap& Overlay, const TBitmap& Mask, MaskBlendRow vector) {
  const int w = std::min(CommonWidth(Base, Overlay), Mask.Width());
  const int h = std::min(CommonHeight(Base, Overlay), Mask.Height());
  if (w <= 0 || h <= 0) return;
  if (vector) {
    // Pieces of whole vector steps, each asked for ahead; the last few pixels of a row take the
    // portable path.
    constexpr int kPixels = 672;
    uint8_t k[32], kb[96];
    for (int y = 0; y < h; ++y) {
      uint8_t* b = Base.ScanLine(y);
      const uint8_t* o = Overlay.ScanLine(y);
      const uint8_t* m = Mask.ScanLine(y);
      int x0 = 0;
      for (; x0 < w; x0 += kPixels) {
        const int n = std::min(kPixels, w - x0);
        for (const uint8_t* r : {m, static_cast<const uint8_t*>(b), o}) AskAhead(r, 3 * x0, 3 * n);
        const int done = vector(b + 3 * x0, o + 3 * x0, m + 3 * x0, n);
        if (done == n) continue;
        const int at = 3 * (x0 + done), rest = n - done;  // below 32
        LumaRow(m + at, k, rest);
        SpreadRow(k, kb, rest);
        WeightedRow(b + at, o + at, kb, 3 * rest);
      }
    }
    return;
  }
  // One row of mask weights, per pixel and per byte; the mask may be Base itself, so each row's
  // weights are taken before the row is rewritten.
  std::vector<uint8_t> weight(size_t(w) * 4);
  uint8_t* k = weight.data();
  uint8_t* kb = k + w;
  for (int y = 0; y < h; ++y) {
    uint8_t* b = Base.ScanLine(y);
    const uint8_t* o = Overlay.ScanLine(y);
    LumaRow(Mask.ScanLine(y), k, w);
    SpreadRow(k, kb, w);
    InPieces(3 * w, {b, o}, [&](int i, int n) { WeightedRow(b + i, o + i, kb + i, n); });
  }
}

}  // namespace

void MaskBlend(TBitmap& Base, const TBitmap& Overlay, const TBitmap& Mask) {
  MaskBlendOn(Base, Overlay, Mask, VectorMaskBlend());
}
void MaskBlendPortable(TBitmap& Base, const TBitmap& Overlay, const TBitmap& Mask) {
  MaskBlendOn(Base, Overlay, Mask, nullptr);
}

namespace {

// Dodge and burn divide a byte shifted left by 8 by another byte, in single precision: the
// operands are exact, the quotient correctly rounded, and below 256 its fraction is either 0 or
// at least 1/255, far beyond the rounding error, so truncating it gives the integer quotient;
// from 256 up the mode saturates. A zero divisor is replaced by 1 and its result by the
// saturated one, so the loop has no branch.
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
// Overlay and soft light in 16-bit lanes: every product and difference stays within 0..65535.
inline uint8_t OverlayVec(uint8_t a, uint8_t b) {
  const uint16_t lo = static_cast<uint16_t>(uint16_t(a * b) >> 7);
  const uint16_t hi =
      static_cast<uint16_t>(255 - (uint16_t(uint16_t(255 - a) * uint16_t(255 - b)) >> 7));
  return static_cast<uint8_t>(a >= 128 ? hi : lo);
}
inline uint8_t SoftLightVec(uint8_t a, uint8_t b) {
  const uint16_t m = static_cast<uint16_t>(uint16_t(a * b) >> 8);
  const uint16_t s =
      static_cast<uint16_t>(255 - (uint16_t(uint16_t(255 - a) * uint16_t(255 - b)) >> 8));
  // The screen of two bytes is never below their product, so s - m is not negative.
  return static_cast<uint8_t>(m + (uint16_t(uint16_t(s - m) * a) >> 8));
}
inline uint8_t MultiplyVec(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>(uint16_t(a * b) >> 8);
}
inline uint8_t ScreenVec(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>(255 - (uint16_t(uint16_t(255 - a) * uint16_t(255 - b)) >> 8));
}

// One row function per mode and operand order, so that each loop is vectorized on its own.
#define VEMLA_MODE_ROWS(Name, fn)                                              \
  VEMLA_ROW_LOOP void Name##Row(uint8_t* a, const uint8_t* b, int n) {         \
    for (int i = 0; i < n; ++i) a[i] = fn(a[i], b[i]);                         \
  }                                                                            \
  VEMLA_ROW_LOOP void Name##RowReversed(uint8_t* a, const uint8_t* b, int n) { \
    for (int i = 0; i < n; ++i) a[i] = fn(b[i], a[i]);                         \
  }
VEMLA_MODE_ROWS(Dodge, DodgeVec)
VEMLA_MODE_ROWS(Multiply, MultiplyVec)
VEMLA_MODE_ROWS(Screen, ScreenVec)
VEMLA_MODE_ROWS(Darken, DarkenByte)
VEMLA_MODE_ROWS(SoftLight, SoftLightVec)
VEMLA_MODE_ROWS(Burn, BurnVec)
VEMLA_MODE_ROWS(Overlay, OverlayVec)
#undef VEMLA_MODE_ROWS

using ModeRow = void (*)(uint8_t*, const uint8_t*, int);

#if defined(__x86_64__)

// Dodge and burn are both q = (n shl 8) div d of two bytes, saturated once q reaches 256, which
// happens exactly when n >= d (a divisor of 0 included): dodge takes n = a, d = 255 - b and gives
// q or 255, burn n = 255 - a, d = b and gives 255 - q or 0. Below saturation the quotient comes
// from a table of reciprocals r(d) = 65536 div d: q0 = (n shl 8) r(d) shr 16 is q or q - 1, as
// n shl 8 < 65536, and one step on the remainder n shl 8 - q0 d (below 2d) settles it. All of it
// fits 16-bit lanes; the table is read by byte permutes, its low and high bytes apart.
struct ReciprocalTable {
  alignas(64) uint8_t lo[256];
  alignas(64) uint8_t hi[256];
  constexpr ReciprocalTable() : lo(), hi() {
    for (int d = 0; d < 256; ++d) {
      const int r = d < 2 ? 0xFFFF : 65536 / d;  // d of 0 or 1 always saturates
      lo[d] = static_cast<uint8_t>(r);
      hi[d] = static_cast<uint8_t>(r >> 8);
    }
  }
};
constexpr ReciprocalTable kReciprocal;

// The 256-entry byte table t looked up at every byte of d.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i LookUp256(const uint8_t* t,
                                                                                __m512i d) {
  const __m512i low = _mm512_permutex2var_epi8(_mm512_load_si512(t), d, _mm512_load_si512(t + 64));
  const __m512i high =
      _mm512_permutex2var_epi8(_mm512_load_si512(t + 128), d, _mm512_load_si512(t + 192));
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(d), low, high);
}

// (n shl 8) div d in the 16-bit lanes given by unpack (its low or high half of each 128-bit lane)
// for lanes where n < d.
template <bool kHigh>
__attribute__((target("avx512f,avx512bw"))) inline __m512i QuotientHalf(__m512i n, __m512i d,
                                                                        __m512i rlo, __m512i rhi) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i num = kHigh ? _mm512_unpackhi_epi8(zero, n) : _mm512_unpacklo_epi8(zero, n);
  const __m512i den = kHigh ? _mm512_unpackhi_epi8(d, zero) : _mm512_unpacklo_epi8(d, zero);
  const __m512i r = kHigh ? _mm512_unpackhi_epi8(rlo, rhi) : _mm512_unpacklo_epi8(rlo, rhi);
  const __m512i q = _mm512_mulhi_epu16(num, r);
  const __m512i rest = _mm512_sub_epi16(num, _mm512_mullo_epi16(q, den));
  return _mm512_mask_add_epi16(q, _mm512_cmpge_epu16_mask(rest, den), q, _mm512_set1_epi16(1));
}

// mode(x, y) for 64 byte pairs.
template <bool kDodge>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i ModeLanes(__m512i x,
                                                                                __m512i y) {
  const __m512i ones = _mm512_set1_epi8(-1);
  const __m512i n = kDodge ? x : _mm512_xor_si512(x, ones);
  const __m512i d = kDodge ? _mm512_xor_si512(y, ones) : y;
  const __m512i rlo = LookUp256(kReciprocal.lo, d), rhi = LookUp256(kReciprocal.hi, d);
  const __m512i q =
      _mm512_packus_epi16(QuotientHalf<false>(n, d, rlo, rhi), QuotientHalf<true>(n, d, rlo, rhi));
  const __mmask64 full = _mm512_cmpge_epu8_mask(n, d);
  return kDodge ? _mm512_mask_mov_epi8(q, full, ones)
                : _mm512_maskz_mov_epi8(~full, _mm512_xor_si512(q, ones));
}

// A[i] := mode(A[i], B[i]), or mode(B[i], A[i]) when kReversed, 64 bytes at a time; the last
// few by masked loads and stores.
template <bool kDodge, bool kReversed>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void ModeRowVector(uint8_t* a,
                                                                          const uint8_t* b, int n) {
  for (int i = 0; i < n; i += 64) {
    const __mmask64 m = n - i >= 64 ? ~__mmask64(0) : (__mmask64(1) << (n - i)) - 1;
    const __m512i x = _mm512_maskz_loadu_epi8(m, a + i);
    const __m512i y = _mm512_maskz_loadu_epi8(m, b + i);
    _mm512_mask_storeu_epi8(a + i, m,
                            kReversed ? ModeLanes<kDodge>(y, x) : ModeLanes<kDodge>(x, y));
  }
}

#endif

// The row function of a mode: dodge and burn take the reciprocal in vector lanes where the
// processor has them.
ModeRow FastestRow(int mode, bool reversed, ModeRow portable) {
#if defined(__x86_64__)
  const bool vector = HasBytePermutes();
  if (vector && mode == static_cast<int>(TBlendMode::Dodge))
    return reversed ? ModeRowVector<true, true> : ModeRowVector<true, false>;
  if (vector && mode == static_cast<int>(TBlendMode::Burn))
    return reversed ? ModeRowVector<false, true> : ModeRowVector<false, false>;
#endif
  return portable;
}

void ApplyMode(TBitmap& A, const TBitmap& B, TBlendMode Mode, bool reversed, bool portable) {
  static constexpr ModeRow kRows[7][2] = {
      {DodgeRow, DodgeRowReversed},         {MultiplyRow, MultiplyRowReversed},
      {ScreenRow, ScreenRowReversed},       {DarkenRow, DarkenRowReversed},
      {SoftLightRow, SoftLightRowReversed}, {BurnRow, BurnRowReversed},
      {OverlayRow, OverlayRowReversed}};
  const int m = static_cast<int>(Mode);
  if (m < 0 || m > 6) return;
  const ModeRow plain = kRows[m][reversed ? 1 : 0];
  const ModeRow row = portable ? plain : FastestRow(m, reversed, plain);
  const int n = CommonWidth(A, B) * 3, h = CommonHeight(A, B);
  for (int y = 0; y < h; ++y) {
    uint8_t* a = A.ScanLine(y);
    const uint8_t* b = B.ScanLine(y);
    InPieces(n, {a, b}, [&](int i, int m) { row(a + i, b + i, m); });
  }
}

}  // namespace

void ApplyBlendMode(TBitmap& A, const TBitmap& B, TBlendMode Mode) {
  ApplyMode(A, B, Mode, false, false);
}
void ApplyBlendModeReversed(TBitmap& A, const TBitmap& B, TBlendMode Mode) {
  ApplyMode(A, B, Mode, true, false);
}
void ApplyBlendModePortable(TBitmap& A, const TBitmap& B, TBlendMode Mode, bool reversed) {
  ApplyMode(A, B, Mode, reversed, true);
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

inline uint32_t PackedBGR(const uint8_t* p) {
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Hue, saturation and lightness of n pixels in vector lanes, without branches: H[x], S[x],
// L[x] as RGBToHSL gives them, except where half[x] is set. The quotients 100 d / s and
// 60 |n| / d (at most 100) are divided in single precision, whose error (below 1e-5) is far
// smaller than the distance 1 / 510 from a half of every quotient that is not exactly one; a
// quotient within 1e-3 of a half is one, and is marked for the double expression.
VEMLA_ROW_LOOP void HslChunk(const uint8_t* p, int n, uint16_t* H, uint8_t* S, uint8_t* L,
                             uint8_t* half) {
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
        RGBToHSL(h, sat, l, PackedBGR(p + 3 * x));
        H[x] = static_cast<uint16_t>(h);
        S[x] = static_cast<uint8_t>(sat);
        L[x] = static_cast<uint8_t>(l);
      }
  }
};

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

void HueShiftPortable(TBitmap& Dst, const TBitmap& Src, int Degrees) {
  const HslTables& t = Tables();
  const int turn = static_cast<int>(((int64_t(Degrees) % 360) + 360) % 360);
  uint8_t shifted[360][3];
  for (int h = 0; h < 360; ++h) std::memcpy(shifted[h], t.pure[(h + turn) % 360], 3);
  PixelMemo memo;
  HslOfChunk hsl;
  const int w = CommonWidth(Dst, Src), h = CommonHeight(Dst, Src);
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
            AskAhead(s, 3 * x0, 3 * n);
            AskAhead(d, 3 * x0, 3 * n);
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
VEMLA_ROW_LOOP void BlendKeys(const uint8_t* d, const uint8_t* s, uint64_t* key, int n) {
  for (int x = 0; x < n; ++x) {
    const uint8_t* p = s + 3 * x;
    const uint32_t lsum =
        uint32_t(std::max(p[0], std::max(p[1], p[2]))) + std::min(p[0], std::min(p[1], p[2]));
    const uint32_t colour = uint32_t(d[3 * x + 2]) << 16 | uint32_t(d[3 * x + 1]) << 8 | d[3 * x];
    key[x] = uint64_t(colour) << 9 | lsum;
  }
}

}  // namespace

void ColorBlendPortable(TBitmap& Dst, const TBitmap& Src) {
  const HslTables& t = Tables();
  PixelMemo memo;
  const int w = CommonWidth(Dst, Src), h = CommonHeight(Dst, Src);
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

void HueShift(TBitmap& Dst, const TBitmap& Src, int Degrees) {
  const HslLanes::ShiftRow row = HslLanes::VectorShiftRow();
  if (!row) return HueShiftPortable(Dst, Src, Degrees);
  const int turn = static_cast<int>(((int64_t(Degrees) % 360) + 360) % 360);
  const int w = CommonWidth(Dst, Src), h = CommonHeight(Dst, Src);
  for (int y = 0; y < h && w > 0; ++y) row(Src.ScanLine(y), Dst.ScanLine(y), w, turn);
}

void ColorBlend(TBitmap& Dst, const TBitmap& Src) {
  const HslLanes::BlendRow row = HslLanes::VectorBlendRow();
  if (!row) return ColorBlendPortable(Dst, Src);
  const int w = CommonWidth(Dst, Src), h = CommonHeight(Dst, Src);
  for (int y = 0; y < h && w > 0; ++y) row(Dst.ScanLine(y), Src.ScanLine(y), w);
}

namespace {

// Runs kernel(in, out, n) over the area both bitmaps cover, 64 pixels at a time; each piece is
// copied out whole before it is written, so Dst may be Src.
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
      AskAhead(s, 3 * x0, 3 * n);
      AskAhead(d, 3 * x0, 3 * n);
      std::memcpy(in, s + 3 * x0, 3 * size_t(n));
      kernel(in, d + 3 * x0, n);
    }
  }
}

}  // namespace

namespace {

// The saturation tables written out: Alpha[i] = (i * factor) shr 8 kept to its low 16 bits, which
// depend only on the low 24 bits of the factor, so every product fits 32 bits; the pixel's
// mean is (red + green + blue) div 3.
VEMLA_ROW_LOOP void SaturationChunk(const uint8_t* s, uint8_t* d, int n, uint32_t f) {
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

// The same for a factor of at most 510 (|Amount| up to 255) in 16-bit lanes: (c * f) shr 8 is
// the high half of (c shl 8) * f, every table value is at most 508, t lies in -253..255 and each
// channel's sum in -253..763.
inline uint16_t SatAlpha(uint16_t c, uint16_t f) {
  return static_cast<uint16_t>((uint32_t(uint16_t(c << 8)) * f) >> 16);
}
VEMLA_ROW_LOOP void SaturationChunk16(const uint8_t* s, uint8_t* d, int n, uint16_t f) {
  for (int x = 0; x < n; ++x) {
    const uint16_t b = s[3 * x], g = s[3 * x + 1], r = s[3 * x + 2];
    const uint16_t m = static_cast<uint16_t>(uint16_t(r + g + b) / 3);
    const int16_t t = static_cast<int16_t>(m - SatAlpha(m, f));
    const int16_t vb = static_cast<int16_t>(SatAlpha(b, f) + t);
    const int16_t vg = static_cast<int16_t>(SatAlpha(g, f) + t);
    const int16_t vr = static_cast<int16_t>(SatAlpha(r, f) + t);
    d[3 * x] = static_cast<uint8_t>(vb > 0 ? (vb < 255 ? vb : 255) : 0);
    d[3 * x + 1] = static_cast<uint8_t>(vg > 0 ? (vg < 255 ? vg : 255) : 0);
    d[3 * x + 2] = static_cast<uint8_t>(vr > 0 ? (vr < 255 ? vr : 255) : 0);
  }
}

#if defined(__x86_64__)

// The sum of a pixel's channels (at most 765) divided by 3 as the high half of its product with
// 21846, which is 2^16 / 3 rounded up.
constexpr bool ThirdByMultiplyHighIsExact() {
  for (uint32_t s = 0; s <= 765; ++s)
    if (((s * 21846) >> 16) != s / 3) return false;
  return true;
}
static_assert(ThirdByMultiplyHighIsExact());

// SaturationChunk16 on 32 pixels whose channels are in the 16-bit lanes b, g and r; the results
// in the same lanes. Each channel's sum lies in -253..763, and the signed saturation of the later
// pack to bytes is the clamp to 0..255.
__attribute__((target("avx512f,avx512bw"))) inline void SaturationWords(__m512i& b, __m512i& g,
                                                                        __m512i& r, __m512i f) {
  const __m512i m =
      _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_add_epi16(b, g), r), _mm512_set1_epi16(21846));
  const __m512i t = _mm512_sub_epi16(m, _mm512_mulhi_epu16(_mm512_slli_epi16(m, 8), f));
  b = _mm512_add_epi16(_mm512_mulhi_epu16(_mm512_slli_epi16(b, 8), f), t);
  g = _mm512_add_epi16(_mm512_mulhi_epu16(_mm512_slli_epi16(g, 8), f), t);
  r = _mm512_add_epi16(_mm512_mulhi_epu16(_mm512_slli_epi16(r, 8), f), t);
}

// SaturationChunk16 on the first w pixels of a row, 64 at a time (returns how many): each block
// of 192 bytes is read whole before it is written, so d may be s.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int SaturationVbmi(const uint8_t* s,
                                                                          uint8_t* d, int w,
                                                                          uint16_t factor) {
  const __m512i f = _mm512_set1_epi16(static_cast<short>(factor)), z = _mm512_setzero_si512();
  int x = 0;
  for (; x + 64 <= w; x += 64) {
    const uint8_t* q = s + 3 * size_t(x);
    uint8_t* o = d + 3 * size_t(x);
    AskAhead(q, 0, 192);
    AskAhead(o, 0, 192);
    __m512i plane[3];
    PixelBlocks::LoadPlanes(q, plane);
    // Unpacking and packing work within the same 128-bit lanes, so the pack restores the order.
    __m512i lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
      lo[c] = _mm512_unpacklo_epi8(plane[c], z);
      hi[c] = _mm512_unpackhi_epi8(plane[c], z);
    }
    SaturationWords(lo[0], lo[1], lo[2], f);
    SaturationWords(hi[0], hi[1], hi[2], f);
    for (int c = 0; c < 3; ++c) plane[c] = _mm512_packus_epi16(lo[c], hi[c]);
    PixelBlocks::StorePlanes(o, plane);
  }
  return x;
}

#endif

// The 16-bit saturation rows in vector lanes where the processor has them.
using SaturationRow = int (*)(const uint8_t*, uint8_t*, int, uint16_t);
SaturationRow VectorSaturation() {
#if defined(__x86_64__)
  if (HasBytePermutes()) return SaturationVbmi;
#endif
  return nullptr;
}

void SaturationOn(TBitmap& Dst, const TBitmap& Src, int Amount, SaturationRow vector) {
  // Amount + 255 must stay positive.
  const int64_t factor = std::max(Amount, -254) + int64_t(255);
  if (factor > 510) {
    const uint32_t f = static_cast<uint32_t>(factor & 0xFFFFFF);
    ChunksInPlace(Src, Dst,
                  [f](const uint8_t* in, uint8_t* out, int n) { SaturationChunk(in, out, n, f); });
    return;
  }
  const uint16_t f = static_cast<uint16_t>(factor);
  if (!vector) {
    ChunksInPlace(Src, Dst, [f](const uint8_t* in, uint8_t* out, int n) {
      SaturationChunk16(in, out, n, f);
    });
    return;
  }
  const int w = CommonWidth(Src, Dst), h = CommonHeight(Src, Dst);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    const int done = vector(s, d, w, f);
    if (done == w) continue;
    // The last few pixels (below 64), copied out first as d may be s.
    uint8_t in[192];
    const size_t at = 3 * size_t(done), bytes = 3 * size_t(w - done);
    std::memcpy(in, s + at, bytes);
    SaturationChunk16(in, d + at, w - done, f);
  }
}

}  // namespace

void Saturation(TBitmap& Dst, const TBitmap& Src, int Amount) {
  SaturationOn(Dst, Src, Amount, VectorSaturation());
}
void SaturationPortable(TBitmap& Dst, const TBitmap& Src, int Amount) {
  SaturationOn(Dst, Src, Amount, nullptr);
}

namespace {

// Deltas beyond +-256 clamp every channel they move, so they are cut there and the sums stay
// within 16 bits.
VEMLA_ROW_LOOP void BalanceChunk(const uint8_t* s, uint8_t* d, int n, int16_t db, int16_t dg,
                                 int16_t dr) {
  const auto put = [](int16_t v) { return static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v)); };
  for (int x = 0; x < n; ++x) {
    d[3 * x] = put(static_cast<int16_t>(s[3 * x] + db));
    d[3 * x + 1] = put(static_cast<int16_t>(s[3 * x + 1] + dg));
    d[3 * x + 2] = put(static_cast<int16_t>(s[3 * x + 2] + dr));
  }
}

}  // namespace

void ColorBalance(const TBitmap& Src, TBitmap& Dst, int DeltaRed, int DeltaGreen, int DeltaBlue) {
  const auto cut = [](int delta) { return static_cast<int16_t>(std::clamp(delta, -256, 256)); };
  const int16_t db = cut(DeltaBlue), dg = cut(DeltaGreen), dr = cut(DeltaRed);
  ChunksInPlace(Src, Dst, [db, dg, dr](const uint8_t* in, uint8_t* out, int n) {
    BalanceChunk(in, out, n, db, dg, dr);
  });
}

namespace {

// All three channels := channel ch.
VEMLA_ROW_LOOP void ChannelToGrayRow(uint8_t* p, int w, int ch) {
  for (int x = 0; x < w; ++x, p += 3) {
    const uint8_t v = p[ch];
    p[0] = v;
    p[1] = v;
    p[2] = v;
  }
}

void ChannelToGray(TBitmap& Bmp, int ch) {
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    InPieces(3 * Bmp.Width(), {p}, [&](int i, int m) { ChannelToGrayRow(p + i, m / 3, ch); });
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

namespace {

// Blue of b, green of g and red of r for the first n bytes of a row (n a multiple of 3), 24 bytes
// (three words, each starting on another channel) at a time. Every word is read from all three
// before it is written, so any of them may be d.
void MergeRow(uint8_t* d, const uint8_t* b, const uint8_t* g, const uint8_t* r, int n) {
  // Byte i of the 24 belongs to channel i mod 3: the masks of blue and green in each word.
  constexpr uint64_t kBlue[3] = {0x00FF0000FF0000FFull, 0xFF0000FF0000FF00ull,
                                 0x0000FF0000FF0000ull};
  constexpr uint64_t kGreen[3] = {0xFF0000FF0000FF00ull, 0x0000FF0000FF0000ull,
                                  0x00FF0000FF0000FFull};
  int i = 0;
  for (; i + 24 <= n; i += 24) {
    uint64_t vb[3], vg[3], vr[3];
    std::memcpy(vb, b + i, 24);
    std::memcpy(vg, g + i, 24);
    std::memcpy(vr, r + i, 24);
    for (int k = 0; k < 3; ++k)
      vb[k] = (vb[k] & kBlue[k]) | (vg[k] & kGreen[k]) | (vr[k] & ~(kBlue[k] | kGreen[k]));
    std::memcpy(d + i, vb, 24);
  }
  for (; i < n; i += 3) {
    const uint8_t pb = b[i], pg = g[i + 1], pr = r[i + 2];
    d[i] = pb;
    d[i + 1] = pg;
    d[i + 2] = pr;
  }
}

}  // namespace

void MergeChannels(const TBitmap& BSrc, const TBitmap& GSrc, const TBitmap& RSrc, TBitmap& Dst) {
  // Dst takes BSrc's size and picture, with green and red from the other two where they reach.
  // When Dst changes its size, a green or red source that is Dst itself is read from a copy.
  TBitmap gCopy, rCopy;
  const TBitmap* g = &GSrc;
  const TBitmap* r = &RSrc;
  if (&BSrc != &Dst && (Dst.Width() != BSrc.Width() || Dst.Height() != BSrc.Height())) {
    if (g == &Dst) g = &(gCopy = GSrc);
    if (r == &Dst) r = &(rCopy = RSrc);
    Dst.SetSize(BSrc.Width(), BSrc.Height());
  }
  // One pass: where green and red don't reach, the row is BSrc's.
  const int W = Dst.Width();
  const int w = std::min({W, g->Width(), r->Width()});
  const int h = std::min({Dst.Height(), g->Height(), r->Height()});
  for (int y = 0; y < Dst.Height(); ++y) {
    uint8_t* d = Dst.ScanLine(y);
    const uint8_t* bs = BSrc.ScanLine(y);
    const int n = y < h ? 3 * w : 0;
    if (n > 0) {
      const uint8_t* gs = g->ScanLine(y);
      const uint8_t* rs = r->ScanLine(y);
      InPieces(n, {bs, gs, rs}, [&](int i, int m) { MergeRow(d + i, bs + i, gs + i, rs + i, m); });
    }
    if (d != bs && n < 3 * W) std::memcpy(d + n, bs + n, size_t(3 * W - n));
  }
}

// ---- Geometry ----

namespace {

inline void MovePixel(uint8_t* d, const uint8_t* s) {
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
}

// Quarter turns go through square tiles: a tile's source rows are read along their length and
// its destination rows stay in the first-level cache while the tile is written.
constexpr int kTurnTile = 32;

// dst (already H x W) := src (W x H) turned by a quarter, clockwise or counter-clockwise.
void TurnQuarter(TBitmap& dst, const TBitmap& src, bool clockwise) {
  const int W = src.Width(), H = src.Height();
  const ptrdiff_t stride = dst.Stride();
  for (int y0 = 0; y0 < H; y0 += kTurnTile) {
    const int y1 = std::min(y0 + kTurnTile, H);
    for (int x0 = 0; x0 < W; x0 += kTurnTile) {
      const int x1 = std::min(x0 + kTurnTile, W);
      for (int y = y0; y < y1; ++y) {
        const uint8_t* s = src.ScanLine(y) + 3 * x0;
        // Clockwise, old(x, y) goes to new(H - 1 - y, x): down new column H - 1 - y.
        // Counter-clockwise, old(x, y) goes to new(y, W - 1 - x): up new column y.
        uint8_t* d =
            clockwise ? dst.ScanLine(x0) + 3 * (H - 1 - y) : dst.ScanLine(W - 1 - x0) + 3 * y;
        const ptrdiff_t step = clockwise ? stride : -stride;
        for (int x = x0; x < x1; ++x, s += 3, d += step) MovePixel(d, s);
      }
    }
  }
}

// Reverses the pixel order of a row of n pixels from src into dst (distinct rows).
void ReverseRow(uint8_t* __restrict dst, const uint8_t* __restrict src, int n) {
  const uint8_t* s = src + 3 * (n - 1);
  for (int x = 0; x < n; ++x, dst += 3, s -= 3) MovePixel(dst, s);
}

// Reverses a row of n pixels in place.
void ReverseRowInPlace(uint8_t* row, int n) {
  uint8_t* a = row;
  uint8_t* b = row + 3 * (n - 1);
  for (; a < b; a += 3, b -= 3) {
    uint8_t t[3];
    MovePixel(t, a);
    MovePixel(a, b);
    MovePixel(b, t);
  }
}

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Rounds v (|v| < 2^51) to the nearest integer, halves to even, in double precision.
inline double RoundDouble(double v) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 x 2^52: its units are whole numbers
  return (v + kShift) - kShift;
}

// True when v - RoundDouble(v) = e lies so close to a half that a value within the double
// computation's error of v might round the other way.
inline bool NearHalf(double e) {
  return std::fabs(std::fabs(e) - 0.5) < 1e-8;
}

// For f monotone over [0, n): the range [first, last) of the i with lo <= f(i) <= hi.
template <class F>
std::pair<int64_t, int64_t> MonotoneRange(const F& f, int64_t n, int64_t lo, int64_t hi) {
  if (n <= 0) return {0, 0};
  const bool rising = f(0) <= f(n - 1);
  // Smallest i in [0, n] for which pred(f(i)) holds, pred turning from false to true once.
  auto firstWhere = [&](auto pred) {
    int64_t a = 0, b = n;
    while (a < b) {
      const int64_t m = a + (b - a) / 2;
      if (pred(f(m)))
        b = m;
      else
        a = m + 1;
    }
    return a;
  };
  const int64_t first = rising ? firstWhere([&](int64_t v) { return v >= lo; })
                               : firstWhere([&](int64_t v) { return v <= hi; });
  const int64_t last = rising ? firstWhere([&](int64_t v) { return v > hi; })
                              : firstWhere([&](int64_t v) { return v < lo; });
  return {first, std::max(first, last)};
}

// Rotation by a free angle: the source corners turned about (0, 0) give the new bounds, and each
// new pixel takes the nearest source pixel under the inverse turn, or BkColor.
//
// Each new pixel's source column is Round(X cos b - Y sin b) and its row Round(X sin b +
// Y cos b), in extended precision. Both are monotone along a row, so the pixels that land inside
// the source form one run per row, found by bisection with that formula. Inside the run the same
// sums are formed from double copies of the products, whose error stays far below 2^-30; where
// a sum lies that close to a half the extended formula decides.
// The bounds of the corners of a W x H rectangle turned about (0, 0) by Angle degrees.
struct TTurnedBounds {
  int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

TTurnedBounds TurnedBounds(int64_t W, int64_t H, double Angle) {
  const long double a = static_cast<long double>(Angle) * kPi / 180;
  const long double ca = cosl(a), sa = sinl(a);
  const int64_t cornersX[4] = {0, W, W, 0}, cornersY[4] = {0, 0, H, H};
  // The corner (0, 0) stays where it is, so the bounds start there.
  TTurnedBounds b;
  for (int i = 1; i < 4; ++i) {
    const long double x = cornersX[i], y = cornersY[i];
    const int64_t tx = llrintl(x * ca - y * sa), ty = llrintl(x * sa + y * ca);
    b.minX = std::min(b.minX, tx);
    b.minY = std::min(b.minY, ty);
    b.maxX = std::max(b.maxX, tx);
    b.maxY = std::max(b.maxY, ty);
  }
  return b;
}

// The whole-degree angles RotateFree turns exactly: 0, 90, 180 or 270 after folding into
// 0..359; -1 for every other angle, which is turned freely.
int ExactTurn(double Angle) {
  if (Angle != std::trunc(Angle)) return -1;
  double turn = std::fmod(Angle, 360.0);
  if (turn < 0) turn += 360.0;
  return turn == 0 || turn == 90 || turn == 180 || turn == 270 ? static_cast<int>(turn) : -1;
}

void RotateFreely(TBitmap& Bmp, TColor BkColor, double Angle) {
  const int W = Bmp.Width(), H = Bmp.Height();
  const TTurnedBounds bounds = TurnedBounds(W, H, Angle);
  const int64_t minX = bounds.minX, minY = bounds.minY;
  const int64_t newW = bounds.maxX - minX, newH = bounds.maxY - minY;
  if (newW > TBitmap::kMaxSide || newH > TBitmap::kMaxSide) throw std::bad_alloc();
  TBitmap out(static_cast<int>(newW), static_cast<int>(newH));
  // One row of background through the canvas brush; each row takes it where no source pixel
  // lands.
  TBitmap background(static_cast<int>(newW), newW > 0 && newH > 0 ? 1 : 0);
  background.Canvas().Brush.Color = BkColor;
  background.Canvas().FillRect(Rect(0, 0, background.Width(), background.Height()));

  const long double b = -static_cast<long double>(Angle) * kPi / 180;
  const long double cb = cosl(b), sb = sinl(b);
  // The products X cos b and X sin b depend on the column only.
  std::vector<double> xCos(static_cast<size_t>(newW)), xSin(static_cast<size_t>(newW));
  for (int64_t x = 0; x < newW; ++x) {
    const long double X = static_cast<long double>(minX + x);
    xCos[x] = static_cast<double>(X * cb);
    xSin[x] = static_cast<double>(X * sb);
  }
  std::vector<const uint8_t*> rows(static_cast<size_t>(H));
  for (int y = 0; y < H; ++y) rows[y] = Bmp.ScanLine(y);

  // Per row: the run of pixels inside the source, and the row's products in double.
  std::vector<int64_t> runFirst(static_cast<size_t>(newH)), runLast(static_cast<size_t>(newH));
  std::vector<double> rowSin(static_cast<size_t>(newH)), rowCos(static_cast<size_t>(newH));
  auto exactX = [&](int64_t x, int64_t y) {
    const long double X = static_cast<long double>(minX + x);
    const long double Y = static_cast<long double>(minY + y);
    return static_cast<int64_t>(llrintl(X * cb - Y * sb));
  };
  auto exactY = [&](int64_t x, int64_t y) {
    const long double X = static_cast<long double>(minX + x);
    const long double Y = static_cast<long double>(minY + y);
    return static_cast<int64_t>(llrintl(X * sb + Y * cb));
  };
  for (int64_t y = 0; y < newH; ++y) {
    const long double Y = static_cast<long double>(minY + y);
    rowSin[y] = static_cast<double>(Y * sb);
    rowCos[y] = static_cast<double>(Y * cb);
    const auto [fx, lx] = MonotoneRange([&](int64_t x) { return exactX(x, y); }, newW, 0, W - 1);
    const auto [fy, ly] = MonotoneRange([&](int64_t x) { return exactY(x, y); }, newW, 0, H - 1);
    runFirst[y] = std::max(fx, fy);
    runLast[y] = std::max(runFirst[y], std::min(lx, ly));
    if (newW == 0) continue;
    uint8_t* row = out.ScanLine(static_cast<int>(y));
    const uint8_t* bk = background.ScanLine(0);
    std::memcpy(row, bk, 3 * static_cast<size_t>(runFirst[y]));
    std::memcpy(row + 3 * runLast[y], bk + 3 * runLast[y],
                3 * static_cast<size_t>(newW - runLast[y]));
  }
  // Blocks of new pixels whose source pixels lie close together: a block's source rows stay in
  // the caches while it is written.
  constexpr int64_t kBlockRows = 64, kBlockCols = 256;
  for (int64_t y0 = 0; y0 < newH; y0 += kBlockRows) {
    const int64_t y1 = std::min(newH, y0 + kBlockRows);
    for (int64_t x0 = 0; x0 < newW; x0 += kBlockCols) {
      const int64_t x1 = std::min(newW, x0 + kBlockCols);
      for (int64_t y = y0; y < y1; ++y) {
        const int64_t first = std::max(x0, runFirst[y]), last = std::min(x1, runLast[y]);
        if (first >= last) continue;
        const double ys = rowSin[y], yc = rowCos[y];
        uint8_t* d = out.ScanLine(static_cast<int>(y)) + 3 * first;
        for (int64_t x = first; x < last; ++x, d += 3) {
          const double u = xCos[x] - ys, v = xSin[x] + yc;
          const double ru = RoundDouble(u), rv = RoundDouble(v);
          int64_t sx = static_cast<int64_t>(ru), sy = static_cast<int64_t>(rv);
          if (NearHalf(u - ru) || NearHalf(v - rv)) {
            sx = exactX(x, y);
            sy = exactY(x, y);
          }
          if (static_cast<uint64_t>(sx) < static_cast<uint64_t>(W) &&
              static_cast<uint64_t>(sy) < static_cast<uint64_t>(H))
            MovePixel(d, rows[sy] + 3 * sx);
        }
      }
    }
  }
  Bmp.Swap(out);
}

}  // namespace

void Rotate90CW(TBitmap& Bmp) {
  if (Bmp.Empty()) return;
  TBitmap out(Bmp.Height(), Bmp.Width());
  TurnQuarter(out, Bmp, true);
  Bmp.Swap(out);
}

void Rotate90CCW(TBitmap& Bmp) {
  if (Bmp.Empty()) return;
  TBitmap out(Bmp.Height(), Bmp.Width());
  TurnQuarter(out, Bmp, false);
  Bmp.Swap(out);
}

void Rotate180(TBitmap& Bmp) {
  if (Bmp.Empty()) return;
  const int W = Bmp.Width(), H = Bmp.Height();
  std::vector<uint8_t> keep(static_cast<size_t>(W) * 3);
  for (int top = 0, bottom = H - 1; top < bottom; ++top, --bottom) {
    uint8_t* t = Bmp.ScanLine(top);
    uint8_t* b = Bmp.ScanLine(bottom);
    ReverseRow(keep.data(), t, W);
    ReverseRow(t, b, W);
    std::memcpy(b, keep.data(), keep.size());
  }
  if (H % 2 == 1) ReverseRowInPlace(Bmp.ScanLine(H / 2), W);
}

void FlipVertical(TBitmap& Bmp) {
  if (Bmp.Empty()) return;
  const size_t bytes = static_cast<size_t>(Bmp.Width()) * 3;
  std::vector<uint8_t> keep(bytes);
  for (int top = 0, bottom = Bmp.Height() - 1; top < bottom; ++top, --bottom) {
    std::memcpy(keep.data(), Bmp.ScanLine(top), bytes);
    std::memcpy(Bmp.ScanLine(top), Bmp.ScanLine(bottom), bytes);
    std::memcpy(Bmp.ScanLine(bottom), keep.data(), bytes);
  }
}

void FlipHorizontal(TBitmap& Bmp) {
  if (Bmp.Empty()) return;
  for (int y = 0; y < Bmp.Height(); ++y) ReverseRowInPlace(Bmp.ScanLine(y), Bmp.Width());
}

void RotateFree(TBitmap& Bmp, TColor BkColor, double Angle) {
  if (Bmp.Empty() || !std::isfinite(Angle)) return;
  // Whole degrees: every multiple of 90 turns exactly, whatever its sign or number of turns.
  switch (ExactTurn(Angle)) {
    case 0:
      return;
    case 90:
      return Rotate90CW(Bmp);
    case 180:
      return Rotate180(Bmp);
    case 270:
      return Rotate90CCW(Bmp);
    default:
      RotateFreely(Bmp, BkColor, Angle);
  }
}

std::pair<int64_t, int64_t> RotateFreeSize(int64_t Width, int64_t Height, double Angle) {
  if (Width <= 0 || Height <= 0 || !std::isfinite(Angle)) return {Width, Height};
  switch (ExactTurn(Angle)) {
    case 0:
    case 180:
      return {Width, Height};
    case 90:
    case 270:
      return {Height, Width};
    default: {
      const TTurnedBounds b = TurnedBounds(Width, Height, Angle);
      return {b.maxX - b.minX, b.maxY - b.minY};
    }
  }
}

// ---- Resampling ----

namespace {

// Largest destination area scaled in one piece by ResizeBitmap.
constexpr int64_t kBandArea = 8000000;

// Source index, fraction and weights of one destination row or column of the stretch.
struct StretchTap {
  int64_t near;   // first source index (byte offset for columns)
  int64_t far;    // second source index: near + 1, or near itself when the fraction is 0
  uint32_t frac;  // weight of the second sample
  uint32_t rest;  // weight of the first sample
};

// Taps for n destination positions over m source positions: the ends land exactly on the ends.
// A single destination position takes the first source position.
std::vector<StretchTap> StretchTaps(int n, int m) {
  std::vector<StretchTap> taps(static_cast<size_t>(n));
  const uint64_t span = n > 1 ? static_cast<uint64_t>(n - 1) : 1;
  for (int i = 0; i < n; ++i) {
    const uint64_t t = static_cast<uint64_t>(i) * static_cast<uint64_t>(m - 1);
    const uint64_t s = t / span, f = t % span;
    taps[i] = StretchTap{static_cast<int64_t>(s), static_cast<int64_t>(f ? s + 1 : s),
                         static_cast<uint32_t>(f), static_cast<uint32_t>(span - f)};
  }
  return taps;
}

// The bilinear sum taken in two steps: each source row is first interpolated across, h = near x
// rest + far x frac per channel (at most 255 spanX), then two such rows down, n = top x rest +
// bottom x frac + den / 2, which is the four-sample sum exactly. When den < 2^23 every n is below
// 2^31 and n div den is the truncation of n x (1 / den) + 2^-30 in double precision: the product
// is off by at most 2^-44 (n / den < 256), an exact quotient is thus lifted over its integer by
// the bias, and any other lies at least 1 / den > 2^-23 from an integer on either side.
VEMLA_ROW_LOOP void StretchAcross(const uint8_t* src, const StretchTap* cols, int dw, int32_t* h) {
  for (int x = 0; x < dw; ++x) {
    const StretchTap& c = cols[x];
    const int32_t rest = static_cast<int32_t>(c.rest), frac = static_cast<int32_t>(c.frac);
    const uint8_t* a = src + c.near;
    const uint8_t* b = src + c.far;
    h[3 * x] = a[0] * rest + b[0] * frac;
    h[3 * x + 1] = a[1] * rest + b[1] * frac;
    h[3 * x + 2] = a[2] * rest + b[2] * frac;
  }
}

VEMLA_ROW_LOOP void StretchDown(const int32_t* top, const int32_t* bot, int n, int32_t wy,
                                int32_t fy, int32_t half, double inv, uint8_t* d) {
  for (int i = 0; i < n; ++i) {
    const int32_t sum = top[i] * wy + bot[i] * fy + half;
    d[i] = static_cast<uint8_t>(static_cast<int32_t>(sum * inv + 0x1p-30));
  }
}

// Integer bilinear stretch of the source rectangle (sx0, sy0, sw, sh) of src onto the rectangle
// (dx0, dy0, dw, dh) of dst. Each channel is the weighted sum of its four samples divided by the
// product of the spans, rounded to nearest.
void StretchArea(TBitmap& dst, int dx0, int dy0, int dw, int dh, const TBitmap& src, int sx0,
                 int sy0, int sw, int sh) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  std::vector<StretchTap> cols = StretchTaps(dw, sw);
  const std::vector<StretchTap> rows = StretchTaps(dh, sh);
  for (StretchTap& c : cols) {
    c.near = 3 * (sx0 + c.near);
    c.far = 3 * (sx0 + c.far);
  }
  const uint64_t spanX = dw > 1 ? dw - 1 : 1, spanY = dh > 1 ? dh - 1 : 1;
  const uint64_t den = spanX * spanY, half = den >> 1;
  if (den < (uint64_t(1) << 23)) {
    // Rows across are kept in two slots, so that destination rows between the same two source
    // rows (enlarging) interpolate them across only once.
    std::vector<int32_t> slot[2] = {std::vector<int32_t>(3 * size_t(dw)),
                                    std::vector<int32_t>(3 * size_t(dw))};
    int64_t held[2] = {-1, -1};
    const auto across = [&](int64_t r, int64_t keep) -> const int32_t* {
      for (int k = 0; k < 2; ++k)
        if (held[k] == r) return slot[k].data();
      const int k = held[0] == keep ? 1 : 0;
      StretchAcross(src.ScanLine(sy0 + static_cast<int>(r)), cols.data(), dw, slot[k].data());
      held[k] = r;
      return slot[k].data();
    };
    const double inv = 1.0 / static_cast<double>(den);
    for (int y = 0; y < dh; ++y) {
      const StretchTap& ry = rows[y];
      const int32_t* top = across(ry.near, ry.far);
      const int32_t* bot = across(ry.far, ry.near);
      StretchDown(top, bot, 3 * dw, static_cast<int32_t>(ry.rest), static_cast<int32_t>(ry.frac),
                  static_cast<int32_t>(half), inv,
                  dst.ScanLine(dy0 + y) + 3 * static_cast<ptrdiff_t>(dx0));
    }
    return;
  }
  if (den < (uint64_t(1) << 24)) {
    // Every sum stays below 256 * den + den / 2 < 2^32: 32-bit sums, and the division by the
    // constant den done as a multiplication by ceil(2^64 / den), exact for every 32-bit sum.
    const uint64_t inv = den > 1 ? UINT64_MAX / den + 1 : 0;
    const uint32_t h32 = static_cast<uint32_t>(half);
    for (int y = 0; y < dh; ++y) {
      const StretchTap& ry = rows[y];
      const uint8_t* top = src.ScanLine(sy0 + static_cast<int>(ry.near));
      const uint8_t* bot = src.ScanLine(sy0 + static_cast<int>(ry.far));
      uint8_t* d = dst.ScanLine(dy0 + y) + 3 * static_cast<ptrdiff_t>(dx0);
      const uint32_t wy = ry.rest, fy = ry.frac;
      for (int x = 0; x < dw; ++x, d += 3) {
        const StretchTap& cx = cols[x];
        const uint32_t wTL = cx.rest * wy, wTR = cx.frac * wy, wBL = cx.rest * fy,
                       wBR = cx.frac * fy;
        const uint8_t* tl = top + cx.near;
        const uint8_t* tr = top + cx.far;
        const uint8_t* bl = bot + cx.near;
        const uint8_t* br = bot + cx.far;
        for (int k = 0; k < 3; ++k) {
          const uint32_t n = tl[k] * wTL + tr[k] * wTR + bl[k] * wBL + br[k] * wBR + h32;
          d[k] = den > 1 ? static_cast<uint8_t>((static_cast<unsigned __int128>(n) * inv) >> 64)
                         : static_cast<uint8_t>(n);
        }
      }
    }
    return;
  }
  // Very large spans: the same sums in 64 bits.
  for (int y = 0; y < dh; ++y) {
    const StretchTap& ry = rows[y];
    const uint8_t* top = src.ScanLine(sy0 + static_cast<int>(ry.near));
    const uint8_t* bot = src.ScanLine(sy0 + static_cast<int>(ry.far));
    uint8_t* d = dst.ScanLine(dy0 + y) + 3 * static_cast<ptrdiff_t>(dx0);
    const uint64_t wy = ry.rest, fy = ry.frac;
    for (int x = 0; x < dw; ++x, d += 3) {
      const StretchTap& cx = cols[x];
      const uint64_t wTL = cx.rest * wy, wTR = cx.frac * wy, wBL = cx.rest * fy, wBR = cx.frac * fy;
      for (int k = 0; k < 3; ++k) {
        const uint64_t n = top[cx.near + k] * wTL + top[cx.far + k] * wTR + bot[cx.near + k] * wBL +
                           bot[cx.far + k] * wBR + half;
        d[k] = static_cast<uint8_t>(n / den);
      }
    }
  }
}

}  // namespace

void BilinearStretch(TBitmap& Dst, const TBitmap& Src) {
  if (Dst.Empty() || Src.Empty() || &Dst == &Src) return;
  StretchArea(Dst, 0, 0, Dst.Width(), Dst.Height(), Src, 0, 0, Src.Width(), Src.Height());
}

void ResizeBitmap(TBitmap& Dst, const TBitmap& Src) {
  if (Dst.Empty() || Src.Empty() || &Dst == &Src) return;
  const int64_t DW = Dst.Width(), DH = Dst.Height(), SW = Src.Width(), SH = Src.Height();
  const int64_t area = DW * DH;
  if (area <= kBandArea) return BilinearStretch(Dst, Src);
  // Bands across the source's longer side. Each band is stretched on its own from its source
  // strip, its first and last lines landing on the strip's first and last lines.
  const bool rows = SW < SH;
  const int64_t srcLen = rows ? SH : SW, dstLen = rows ? DH : DW;
  // Source strips at least 2 lines thick.
  const int64_t n = std::max<int64_t>(1, std::min(area / kBandArea, srcLen / 2));
  const int64_t strip = srcLen / n, rest = srcLen - n * strip;
  const int64_t band = strip * dstLen / srcLen;
  auto stretch = [&](int64_t s0, int64_t s1, int64_t d0, int64_t d1) {
    if (rows)
      StretchArea(Dst, 0, static_cast<int>(d0), static_cast<int>(DW), static_cast<int>(d1 - d0),
                  Src, 0, static_cast<int>(s0), static_cast<int>(SW), static_cast<int>(s1 - s0));
    else
      StretchArea(Dst, static_cast<int>(d0), 0, static_cast<int>(d1 - d0), static_cast<int>(DH),
                  Src, static_cast<int>(s0), 0, static_cast<int>(s1 - s0), static_cast<int>(SH));
  };
  if (band < 2) return BilinearStretch(Dst, Src);
  // What is left after n whole bands: its own band when that is at least 2 lines, otherwise the
  // last whole band reaches to the edge (a remainder band of 1 line has no span to divide by, and
  // one of 0 lines would leave the edge unwritten).
  const int64_t restBand = dstLen - n * band;
  const bool ownRest = rest > 0 && restBand >= 2;
  for (int64_t k = 0; k < n; ++k) {
    const bool last = k == n - 1 && !ownRest;
    stretch(k * strip, last ? srcLen : k * strip + strip, k * band,
            last ? dstLen : k * band + band);
  }
  if (ownRest) stretch(n * strip, srcLen, n * band, dstLen);
}

// ---- Blurs ----

namespace {

// The split blur's partner of index i at distance a in a line of n: i - a (or i itself before
// the start) and i + a (or n - i past the end), kept inside the line for lines shorter than the
// distance.
inline int SplitBefore(int64_t i, int64_t a, int64_t n) {
  const int64_t j = i - a < 0 ? i : i - a;
  return static_cast<int>(std::clamp<int64_t>(j, 0, n - 1));
}
inline int SplitAfter(int64_t i, int64_t a, int64_t n) {
  const int64_t j = i + a >= n ? n - i : i + a;
  return static_cast<int>(std::clamp<int64_t>(j, 0, n - 1));
}

// Working copies of the fast blur are 1600 pixels wide and at most this high.
constexpr int64_t kFastBlurWidth = 1600;
constexpr int64_t kFastBlurMaxHeight = 20000;

}  // namespace

void SplitBlur(TBitmap& Bmp, int Amount) {
  if (Amount == 0 || Bmp.Empty()) return;
  const int W = Bmp.Width(), H = Bmp.Height();
  const int64_t A = Amount;
  std::vector<int> left(static_cast<size_t>(W)), right(static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) {
    left[x] = 3 * SplitBefore(x, A, W);
    right[x] = 3 * SplitAfter(x, A, W);
  }
  // Columns whose partners are x - A and x + A: there a row is a plain sum of shifted bytes.
  const int64_t innerFrom = A > 0 ? A : W, innerTo = A > 0 ? W - A : 0;  // [innerFrom, innerTo)
  for (int y = 0; y < H; ++y) {
    const int up = SplitBefore(y, A, H), down = SplitAfter(y, A, H);
    uint8_t* d = Bmp.ScanLine(y);
    if (up == y || down == y) {
      // The row reads itself: go pixel by pixel so that each read sees the pixels to its left
      // as already rewritten.
      const uint8_t* u = Bmp.ScanLine(up);
      const uint8_t* l = Bmp.ScanLine(down);
      for (int x = 0; x < W; ++x)
        for (int k = 0; k < 3; ++k)
          d[3 * x + k] = static_cast<uint8_t>(
              (u[left[x] + k] + l[left[x] + k] + u[right[x] + k] + l[right[x] + k]) >> 2);
      continue;
    }
    const uint8_t* __restrict u = Bmp.ScanLine(up);
    const uint8_t* __restrict l = Bmp.ScanLine(down);
    uint8_t* __restrict out = d;
    auto edge = [&](int x) {
      for (int k = 0; k < 3; ++k)
        out[3 * x + k] = static_cast<uint8_t>(
            (u[left[x] + k] + l[left[x] + k] + u[right[x] + k] + l[right[x] + k]) >> 2);
    };
    if (innerFrom < innerTo) {
      for (int x = 0; x < innerFrom; ++x) edge(x);
      const ptrdiff_t shift = 3 * A;
      const ptrdiff_t i0 = 3 * innerFrom, i1 = 3 * innerTo;
      for (ptrdiff_t i = i0; i < i1; ++i)
        out[i] =
            static_cast<uint8_t>((u[i - shift] + l[i - shift] + u[i + shift] + l[i + shift]) >> 2);
      for (int x = static_cast<int>(innerTo); x < W; ++x) edge(x);
    } else {
      for (int x = 0; x < W; ++x) edge(x);
    }
  }
}

void FastBlur(TBitmap& Bmp, int Passes) {
  if (Bmp.Empty()) return;
  const int64_t h = std::max<int64_t>(2, Bmp.Height() * kFastBlurWidth / Bmp.Width());
  if (h > kFastBlurMaxHeight) return;
  TBitmap work(static_cast<int>(kFastBlurWidth), static_cast<int>(h));
  ResizeBitmap(work, Bmp);
  for (int64_t i = 0; i <= Passes; ++i) SplitBlur(work, 3);
  ResizeBitmap(Bmp, work);
}

}  // namespace UnitPhotoFunction
