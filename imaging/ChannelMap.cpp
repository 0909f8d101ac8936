#include "imaging/ChannelMap.h"

#include <cstring>

#include "imaging/PixelBlocks.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ChannelMap {

namespace {

// Table lookups eight bytes at a time: one load and one store per word, the eight lookups
// independent of each other.
inline uint64_t MapWord(uint64_t v, const uint8_t* t0, const uint8_t* t1, const uint8_t* t2) {
  return uint64_t(t0[v & 255]) | uint64_t(t1[(v >> 8) & 255]) << 8 |
         uint64_t(t2[(v >> 16) & 255]) << 16 | uint64_t(t0[(v >> 24) & 255]) << 24 |
         uint64_t(t1[(v >> 32) & 255]) << 32 | uint64_t(t2[(v >> 40) & 255]) << 40 |
         uint64_t(t0[(v >> 48) & 255]) << 48 | uint64_t(t1[v >> 56]) << 56;
}

#if defined(__x86_64__)

using PixelBlocks::kLanes;

// 64 bytes at a time with byte permutes over two registers: a table of 256 bytes is four
// registers, its low and high halves each looked up by one permute (which reads the low seven
// bits of the index) and chosen by the index's top bit. The lanes of each of the three vectors
// of 192 bytes belong to fixed channels, so each channel's lookups are kept only in its lanes.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void MapRowVbmi(const uint8_t* src,
                                                                       uint8_t* dst, int n,
                                                                       const uint8_t* const t[3]) {
  __m512i lo[3][2], hi[3][2];
  for (int c = 0; c < 3; ++c) {
    lo[c][0] = _mm512_loadu_si512(t[c]);
    lo[c][1] = _mm512_loadu_si512(t[c] + 64);
    hi[c][0] = _mm512_loadu_si512(t[c] + 128);
    hi[c][1] = _mm512_loadu_si512(t[c] + 192);
  }
  int i = 0;
  for (; i + 192 <= n; i += 192) {
    for (int k = 0; k < 3; ++k) {
      const __m512i v = _mm512_loadu_si512(src + i + 64 * k);
      const __mmask64 top = _mm512_movepi8_mask(v);
      __m512i out = _mm512_setzero_si512();
      for (int c = 0; c < 3; ++c) {
        const __m512i a =
            _mm512_maskz_permutex2var_epi8(kLanes[k][c] & ~top, lo[c][0], v, lo[c][1]);
        const __m512i b = _mm512_maskz_permutex2var_epi8(kLanes[k][c] & top, hi[c][0], v, hi[c][1]);
        out = _mm512_ternarylogic_epi32(out, a, b, 0xFE);
      }
      _mm512_storeu_si512(dst + i + 64 * k, out);
    }
  }
  if (i < n) MapRowPortable(src + i, dst + i, n - i, t);
}

#endif

}  // namespace

void MapRowPortable(const uint8_t* src, uint8_t* dst, int n, const uint8_t* const t[3]) {
  const uint8_t *lb = t[0], *lg = t[1], *lr = t[2];
  int i = 0;
  // 24 bytes are three words, each starting on another channel.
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

RowMapper VectorRowMapper() {
#if defined(__x86_64__)
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  if (has) return MapRowVbmi;
#endif
  return nullptr;
}

RowMapper BestRowMapper() {
  static const RowMapper best = VectorRowMapper() ? VectorRowMapper() : MapRowPortable;
  return best;
}

}  // namespace ChannelMap
