// Rows worked in blocks of 64 pixels: 192 bytes in three 64-byte vectors, whose lanes each hold a
// fixed channel. The vector row loops keep each channel's work to its lanes through these masks,
// or work on planes of one channel each.
#pragma once

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace PixelBlocks {

// The lanes of vector k of a block that hold channel c (0 blue, 1 green, 2 red): byte j is
// channel (64 k + j) mod 3.
constexpr uint64_t LaneMask(int k, int c) {
  uint64_t m = 0;
  for (int j = 0; j < 64; ++j)
    if ((64 * k + j) % 3 == c) m |= uint64_t(1) << j;
  return m;
}
constexpr uint64_t kLanes[3][3] = {{LaneMask(0, 0), LaneMask(0, 1), LaneMask(0, 2)},
                                   {LaneMask(1, 0), LaneMask(1, 1), LaneMask(1, 2)},
                                   {LaneMask(2, 0), LaneMask(2, 1), LaneMask(2, 2)}};

#if defined(__x86_64__)

// Byte indices between a block and its blue, green and red planes (64 bytes each).
struct PlaneIndex {
  // Channel c of pixel p is byte 3p + c: from the first two vectors by index (3p + c) mod 128, or,
  // where upper is set, from the third by the same index taken mod 64.
  alignas(64) uint8_t from[3][64];
  uint64_t upper[3];
  // Byte j of vector k back from the blue (index p) or green (64 + p) plane, or, where red is
  // set, from the red one (index p).
  alignas(64) uint8_t back[3][64];
  uint64_t red[3];
  constexpr PlaneIndex() : from(), upper(), back(), red() {
    for (int c = 0; c < 3; ++c)
      for (int p = 0; p < 64; ++p) {
        const int i = 3 * p + c;
        from[c][p] = static_cast<uint8_t>(i & 127);
        if (i >= 128) upper[c] |= uint64_t(1) << p;
      }
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 64; ++j) {
        const int i = 64 * k + j, p = i / 3, c = i % 3;
        back[k][j] = static_cast<uint8_t>(c == 1 ? 64 + p : p);
        if (c == 2) red[k] |= uint64_t(1) << j;
      }
  }
};
inline constexpr PlaneIndex kPlaneIndex;

// The planes of the block at p, by one two-vector permute and one merging permute each.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline void LoadPlanes(const uint8_t* p,
                                                                              __m512i plane[3]) {
  const __m512i v0 = _mm512_loadu_si512(p), v1 = _mm512_loadu_si512(p + 64);
  const __m512i v2 = _mm512_loadu_si512(p + 128);
  for (int c = 0; c < 3; ++c) {
    const __m512i idx = _mm512_load_si512(kPlaneIndex.from[c]);
    plane[c] = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(v0, idx, v1),
                                            kPlaneIndex.upper[c], idx, v2);
  }
}

// The block at p from its planes.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline void StorePlanes(
    uint8_t* p, const __m512i plane[3]) {
  for (int k = 0; k < 3; ++k) {
    const __m512i idx = _mm512_load_si512(kPlaneIndex.back[k]);
    const __m512i v = _mm512_mask_permutexvar_epi8(
        _mm512_permutex2var_epi8(plane[0], idx, plane[1]), kPlaneIndex.red[k], idx, plane[2]);
    _mm512_storeu_si512(p + 64 * k, v);
  }
}

#endif

}  // namespace PixelBlocks
