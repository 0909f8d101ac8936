#include "imaging/LevelCounts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/PixelBlocks.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace LevelCounts {

Clip ClipOf(const uint32_t count[256]) {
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
  return {low, high};
}

void CountEvery(const TBitmap& bmp, uint32_t count[3][256]) {
  // Two pixels are six bytes, counted as three 16-bit pairs (blue and green of the first, red of
  // the first and blue of the second, green and red of the second): half as many increments as
  // bytes, spread over three tables. Each pair's two bytes then go to their channels' counters.
  // The bytes a few thousand further on are asked for ahead of the counting, which the hardware
  // prefetcher alone leaves waiting on memory.
  constexpr int kPiece = 2040, kAhead = 8192;
  std::vector<uint32_t> pairs(3 * 65536);
  uint32_t* const pair0 = pairs.data();
  uint32_t* const pair1 = pair0 + 65536;
  uint32_t* const pair2 = pair1 + 65536;
  std::memset(count, 0, 3 * 256 * sizeof(uint32_t));
  const int w = bmp.Width();
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* p = bmp.ScanLine(y);
    int x = 0;
    for (; x + 2 <= w; x += 2, p += 6) {
      if (x % (kPiece / 3) == 0)
        for (int k = 0; k < kPiece; k += 64) __builtin_prefetch(p + kAhead + k);
      ++pair0[p[0] | p[1] << 8];
      ++pair1[p[2] | p[3] << 8];
      ++pair2[p[4] | p[5] << 8];
    }
    if (x < w) {
      ++count[0][p[0]];
      ++count[1][p[1]];
      ++count[2][p[2]];
    }
  }
  for (int v = 0; v < 65536; ++v) {
    const int lo = v & 255, hi = v >> 8;
    count[0][lo] += pair0[v];
    count[1][hi] += pair0[v];
    count[2][lo] += pair1[v];
    count[0][hi] += pair1[v];
    count[1][lo] += pair2[v];
    count[2][hi] += pair2[v];
  }
}

void ClipsPortable(const TBitmap& bmp, Clip clip[3]) {
  uint32_t count[3][256];
  CountEvery(bmp, count);
  for (int c = 0; c < 3; ++c) clip[c] = ClipOf(count[c]);
}

namespace {

// Levels whose running counts are taken per channel: three around each clipping level.
constexpr int kCounted = 6;
// The sample: every kSampleStep-th row, from the middle of the first step.
constexpr int kSampleStep = 32;

// Three levels around the level x at which the sample's running count run[] (run[v]: pixels at
// or below v) reaches `at`: x, the one below, and one more on the side whose edge the crossing
// lies nearer, where the picture's crossing may fall a level off the sample's.
void AroundCrossing(const uint64_t run[256], int x, double at, uint8_t* levels) {
  const double below = x > 0 ? static_cast<double>(run[x - 1]) : 0.0;
  const int first = at - below < static_cast<double>(run[x]) - at ? x - 2 : x - 1;
  for (int k = 0; k < 3; ++k) levels[k] = static_cast<uint8_t>(std::clamp(first + k, 0, 255));
}

// The levels to count first for one channel from the sample's counts per level and its running
// counts.
void ChooseLevels(const uint32_t sample[256], const uint64_t run[256], uint8_t levels[kCounted]) {
  const double total = static_cast<double>(run[255]);
  const Clip clip = ClipOf(sample);
  // A sample without pixels above its low level may still miss a few of the picture's.
  const int high = clip.high >= 0 ? clip.high : std::min(clip.low + 1, 255);
  AroundCrossing(run, clip.low, total * 0.005, levels);
  AroundCrossing(run, high, total * 0.995, levels + 3);
}

// What the passes have found of one channel: the running count run[v] (pixels at or below v) of
// every counted level v.
struct Known {
  bool counted[256];
  uint64_t run[256];
};

// The highest counted level below x, or -1.
int CountedBelow(const Known& known, int x) {
  int a = x - 1;
  while (a >= 0 && !known.counted[a]) --a;
  return a;
}

// The level in (a, x] where the picture's running count likely reaches `at` (passes it when
// strict): the sample's running counts between the counted levels a and x, scaled to meet the
// picture's there.
int Guess(const Known& known, const uint64_t sampled[256], int a, int x, double at, bool strict) {
  const double ca = a >= 0 ? static_cast<double>(known.run[a]) : 0.0;
  const double sa = a >= 0 ? static_cast<double>(sampled[a]) : 0.0;
  const double scale = (static_cast<double>(known.run[x]) - ca) / (sampled[x] - sa);
  if (!(scale < 1e300)) return x;  // the sample has nothing between them
  for (int l = a + 1; l < x; ++l) {
    const double run = ca + (static_cast<double>(sampled[l]) - sa) * scale;
    if (strict ? run > at : run >= at) return l;
  }
  return x;
}

// Up to m levels between a and x (both excluded, a may be -1) to count next: on the first
// return to a range, those nearest the guessed level and the one below it; later spread evenly,
// the one just below x among them, so that a sample that keeps misleading still costs only a
// few passes. Returns how many.
int Inside(int a, int x, int guess, int m, bool spread, uint8_t* levels) {
  const int between = x - a - 1;
  if (between <= m) {
    for (int k = 0; k < between; ++k) levels[k] = static_cast<uint8_t>(a + 1 + k);
    return between;
  }
  if (spread) {
    for (int k = 0; k < m; ++k)
      levels[k] = static_cast<uint8_t>(a + 1 + k * (between - 1) / (m - 1));
    return m;
  }
  int n = 0;
  for (int d = 0; n < m; ++d)
    for (const int l : {guess - 1 - d, guess + d})
      if (n < m && a < l && l < x) levels[n++] = static_cast<uint8_t>(l);
  return n;
}

// The walk over the running counts known so far, spread onto the counted levels as counts: it
// meets the picture's running count at every counted level and stays at or below it in between.
// Its low level is the picture's when the level below was counted too: that one is short of
// 0.5 %, and so is every level under it. Its high level is the picture's when it follows the low
// level or the level below was counted: that one is within 99.5 %, and so is every level between
// the low level and it. Otherwise the picture's level lies between the highest counted level
// below and the one found: returns how many levels it put in `levels` to count next there, 0
// when the levels found are the picture's.
int Walk(const Known& known, const uint64_t sampled[256], bool spread, Clip& clip,
         uint8_t levels[kCounted]) {
  uint32_t count[256] = {};
  uint64_t before = 0;
  for (int v = 0; v < 256; ++v)
    if (known.counted[v]) {
      count[v] = static_cast<uint32_t>(known.run[v] - before);
      before = known.run[v];
    }
  clip = ClipOf(count);
  const int low = clip.low, high = clip.high;
  const bool lowOpen = low > 0 && !known.counted[low - 1];
  const bool highOpen = high >= 0 && high - 1 != low && !known.counted[high - 1];
  const int each = lowOpen && highOpen ? kCounted / 2 : kCounted;
  const double pixels = static_cast<double>(known.run[255]);
  int n = 0;
  if (lowOpen) {
    const int a = CountedBelow(known, low);
    const int guess = Guess(known, sampled, a, low, pixels * 0.005, false);
    n += Inside(a, low, guess, each, spread, levels + n);
  }
  if (highOpen) {
    const int a = CountedBelow(known, high);
    const int guess = Guess(known, sampled, a, high, pixels * 0.995, true);
    n += Inside(a, high, guess, each, spread, levels + n);
  }
  return n;
}

#if defined(__x86_64__)

bool HasLanes() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
}

using PixelBlocks::kLanes;

// below[c][t] := the pixels whose channel c is at most levels[c][t]. Rows go 192 bytes at a
// time, three vectors whose lanes each hold a fixed channel: every lane is compared with its
// channel's level and counts in a byte, and the byte counters are added up by channel every 255
// blocks, before they could wrap.
__attribute__((target("avx512f,avx512bw"))) void CountAtMost(const TBitmap& bmp,
                                                             const uint8_t levels[3][kCounted],
                                                             uint64_t below[3][kCounted]) {
  __m512i limit[3][kCounted], tally[3][kCounted];
  for (int k = 0; k < 3; ++k)
    for (int t = 0; t < kCounted; ++t) {
      alignas(64) uint8_t lanes[64];
      for (int j = 0; j < 64; ++j) lanes[j] = levels[(64 * k + j) % 3][t];
      limit[k][t] = _mm512_load_si512(lanes);
      tally[k][t] = _mm512_setzero_si512();
    }
  // Per channel and level, eight 64-bit sums.
  __m512i sums[3][kCounted];
  for (int c = 0; c < 3; ++c)
    for (int t = 0; t < kCounted; ++t) sums[c][t] = _mm512_setzero_si512();
  const __m512i minusOne = _mm512_set1_epi8(-1);
  int blocks = 0;
  const auto empty = [&]() __attribute__((target("avx512f,avx512bw"))) {
    for (int k = 0; k < 3; ++k)
      for (int t = 0; t < kCounted; ++t) {
        for (int c = 0; c < 3; ++c) {
          const __m512i mine = _mm512_maskz_mov_epi8(kLanes[k][c], tally[k][t]);
          sums[c][t] = _mm512_add_epi64(sums[c][t], _mm512_sad_epu8(mine, _mm512_setzero_si512()));
        }
        tally[k][t] = _mm512_setzero_si512();
      }
  };
  const int n = 3 * bmp.Width();
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* p = bmp.ScanLine(y);
    int i = 0;
    for (; i + 192 <= n; i += 192) {
      if (blocks == 255) {
        empty();
        blocks = 0;
      }
      ++blocks;
#pragma GCC unroll 3
      for (int k = 0; k < 3; ++k) {
        const __m512i v = _mm512_loadu_si512(p + i + 64 * k);
#pragma GCC unroll 6
        for (int t = 0; t < kCounted; ++t)
          tally[k][t] = _mm512_mask_sub_epi8(tally[k][t], _mm512_cmple_epu8_mask(v, limit[k][t]),
                                             tally[k][t], minusOne);
      }
    }
    if (i < n) {
      if (blocks == 255) {
        empty();
        blocks = 0;
      }
      ++blocks;
      for (int k = 0; k < 3; ++k) {
        const int m = std::clamp(n - i - 64 * k, 0, 64);
        const __mmask64 valid = m == 64 ? ~__mmask64(0) : (__mmask64(1) << m) - 1;
        const __m512i v = _mm512_maskz_loadu_epi8(valid, p + i + 64 * k);
        for (int t = 0; t < kCounted; ++t)
          tally[k][t] =
              _mm512_mask_sub_epi8(tally[k][t], _mm512_mask_cmple_epu8_mask(valid, v, limit[k][t]),
                                   tally[k][t], minusOne);
      }
    }
  }
  empty();
  for (int c = 0; c < 3; ++c)
    for (int t = 0; t < kCounted; ++t) {
      alignas(64) uint64_t lanes[8];
      _mm512_store_si512(lanes, sums[c][t]);
      below[c][t] = 0;
      for (uint64_t v : lanes) below[c][t] += v;
    }
}

#endif

}  // namespace

bool ClipsAroundSample(const TBitmap& bmp, Clip clip[3]) {
#if defined(__x86_64__)
  if (!HasLanes()) return false;
  uint32_t sample[3][256] = {};
  for (int y = std::min(kSampleStep / 2, bmp.Height() - 1); y < bmp.Height(); y += kSampleStep) {
    const uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x, p += 3) {
      ++sample[0][p[0]];
      ++sample[1][p[1]];
      ++sample[2][p[2]];
    }
  }
  Known known[3] = {};
  uint64_t sampled[3][256];
  uint8_t levels[3][kCounted];
  for (int c = 0; c < 3; ++c) {
    known[c].counted[255] = true;
    known[c].run[255] = uint64_t(bmp.Width()) * uint64_t(bmp.Height());
    uint64_t sum = 0;
    for (int v = 0; v < 256; ++v) sampled[c][v] = sum += sample[c][v];
    ChooseLevels(sample[c], sampled[c], levels[c]);
  }
  // Each further pass counts levels inside the ranges that still hold a true level, so every
  // pass narrows them: where the sample misled, the first time where its shape between the
  // counted levels puts the true one, then spread evenly over what is left.
  for (int pass = 0, open = 1; open; ++pass) {
    uint64_t below[3][kCounted];
    CountAtMost(bmp, levels, below);
    open = 0;
    for (int c = 0; c < 3; ++c) {
      for (int t = 0; t < kCounted; ++t) {
        known[c].counted[levels[c][t]] = true;
        known[c].run[levels[c][t]] = below[c][t];
      }
      const int n = Walk(known[c], sampled[c], pass > 0, clip[c], levels[c]);
      // A channel already settled counts its top level again, which changes nothing.
      std::fill(levels[c] + n, levels[c] + kCounted, uint8_t(255));
      open += n;
    }
  }
  return true;
#else
  (void)bmp;
  (void)clip;
  return false;
#endif
}

void Clips(const TBitmap& bmp, Clip clip[3]) {
  if (!ClipsAroundSample(bmp, clip)) ClipsPortable(bmp, clip);
}

}  // namespace LevelCounts
