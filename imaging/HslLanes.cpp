#include "imaging/HslLanes.h"

#include <cstring>

#include "imaging/PixelBlocks.h"
#include "imaging/UnitPhotoFunction.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace HslLanes {

namespace {

#if defined(__x86_64__)

#define VEMLA_LANES __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2")))

// ---- Integer steps ----
//
// floor(t / D) is (t * M) >> (16 + s) in 16-bit lanes (a multiply-high and a shift) for every t
// the lanes meet, checked here over the whole range.
constexpr bool DividesBy(int D, int M, int s, int top) {
  for (int t = 0; t <= top; ++t)
    if (((t * M) >> (16 + s)) != t / D) return false;
  return true;
}
static_assert(DividesBy(100, 5243, 3, 25500 + 50), "saturation step");
static_assert(DividesBy(50, 5243, 2, 12750 + 25), "lightness step");
static_assert(DividesBy(102, 10281, 4, 20 * 510 + 51), "lightness of a colour");

// The conversion back from HSL rounds twice, in extended precision: the saturation step
// k = Round(c - (c - 128) (100 - S) / 100) of a pure hue channel c, then the lightness step
// Round(k (L - 50) / 50 + k) or Round((255 - k) (L - 50) / 50 + k). Both are quotients of
// integers, Round((c S + 128 (100 - S)) / 100) and Round(M / 50) with M = k L for L <= 50 and
// (255 - k) (L - 50) + 50 k above, and the extended-precision rounding takes every exact half to
// the even neighbour, as the lanes do, except at these five lightness steps, where its own
// rounding error decides. The tests compare every hue and saturation with every lightness.
struct MissedHalf {
  uint16_t L, k, value;
};
constexpr MissedHalf kMissedHalves[] = {
    {11, 75, 17}, {17, 75, 25}, {17, 175, 59}, {23, 25, 11}, {23, 225, 103}};
// The lightnesses among them.
constexpr int kMissedLights[] = {11, 17, 23};

// v in every 16-bit lane, opaque to the compiler: it would turn multiplies by constants into
// chains of shifts and adds, and broadcast the constants again at every use.
VEMLA_LANES inline __m512i Word(int v) {
  __m512i x = _mm512_set1_epi16(static_cast<short>(v));
  asm("" : "+v"(x));
  return x;
}

// Round(n / D), halves to the even neighbour, in 16-bit lanes, from t = n + D / 2 (the callers
// fold D / 2 into what they add anyway); half gets the lanes that were an exact half.
template <int D, int M, int Shift>
VEMLA_LANES inline __m512i RoundedQuotient(__m512i t, __mmask32& half) {
  const __m512i one = Word(1);
  __m512i q = _mm512_srli_epi16(_mm512_mulhi_epu16(t, Word(M)), Shift);
  const __m512i rem = _mm512_sub_epi16(t, _mm512_mullo_epi16(q, Word(D)));
  half = _mm512_cmpeq_epi16_mask(rem, _mm512_setzero_si512());
  const __mmask32 odd = _mm512_mask_test_epi16_mask(half, q, one);
  return _mm512_mask_sub_epi16(q, odd, q, one);
}

// ---- RGB to HSL ----

// Both quotients of the conversion, 100 d / folded for the saturation and 60 |diff| / d for the
// hue, divide a numerator n of at most 100 D by a denominator D of 1..255, in 16-bit lanes:
// with t = 2 n + D and the reciprocal R = ceil(2^15 / D), q = floor(t R / 2^16) exceeds
// floor(t / 2D) by less than t / 2^16 < 1, so it is floor(t / 2D), the rounded quotient with
// halves up, or one more, and it is exactly t / 2D where 2D divides t. The remainder t - 2D q
// tells which: below zero q is one too many, and zero is an exact half.
constexpr int Reciprocal(int D) {
  return (32768 + D - 1) / D;
}
constexpr bool QuotientHolds(int n, int D) {
  const int t = 2 * n + D, R = Reciprocal(D), q = (t * R) >> 16, rem = t - 2 * D * q;
  return t <= 65535 && R <= 65535 && rem >= -2 * D && rem < 2 * D &&
         (rem < 0 ? rem + 2 * D : rem) == t % (2 * D);
}
// Over the numerators the conversion meets: 100 d with d <= D, 60 |diff| with |diff| <= D.
constexpr bool QuotientsHold() {
  for (int D = 1; D <= 255; ++D)
    for (int m = 0; m <= D; ++m)
      if (!QuotientHolds(100 * m, D) || !QuotientHolds(60 * m, D)) return false;
  return true;
}
static_assert(QuotientsHold(), "reciprocal quotients");

// The reciprocals of D = 1..255 by D - 1, in the bytes of four vectors (low bytes) and two (high
// bytes of D - 1 below 128; the others are 0).
struct Reciprocals {
  alignas(64) uint8_t low[256];
  alignas(64) uint8_t high[128];
};
constexpr Reciprocals MakeReciprocals() {
  Reciprocals r{};
  for (int i = 0; i < 255; ++i) {
    r.low[i] = static_cast<uint8_t>(Reciprocal(i + 1) & 255);
    if (i < 128) r.high[i] = static_cast<uint8_t>(Reciprocal(i + 1) >> 8);
  }
  return r;
}
constexpr Reciprocals kReciprocals = MakeReciprocals();
static_assert(Reciprocal(129) < 256, "high bytes beyond the table");

// The reciprocals of the denominators of 64 lanes of bytes (1..255), as the 16-bit lanes of the
// two halves, in the order Widen gives.
VEMLA_LANES inline void Reciprocals64(__m512i den, __m512i R[2]) {
  const __m512i i = _mm512_subs_epu8(den, _mm512_set1_epi8(1));
  const __mmask64 big = _mm512_movepi8_mask(i);
  const __m512i* low = reinterpret_cast<const __m512i*>(kReciprocals.low);
  const __m512i* high = reinterpret_cast<const __m512i*>(kReciprocals.high);
  const __m512i lo = _mm512_mask_blend_epi8(big, _mm512_permutex2var_epi8(low[0], i, low[1]),
                                            _mm512_permutex2var_epi8(low[2], i, low[3]));
  const __m512i hi = _mm512_maskz_permutex2var_epi8(~big, high[0], i, high[1]);
  R[0] = _mm512_unpacklo_epi8(lo, hi);
  R[1] = _mm512_unpackhi_epi8(lo, hi);
}

// Round(n / D) from t = 2 n + D and the reciprocal R of D, right except at an exact half, whose
// lanes are set in half.
VEMLA_LANES inline __m512i Quotient(__m512i t, __m512i D, __m512i R, __mmask32& half) {
  const __m512i q = _mm512_mulhi_epu16(t, R);
  const __m512i rem = _mm512_sub_epi16(t, _mm512_mullo_epi16(q, _mm512_add_epi16(D, D)));
  half = _mm512_cmpeq_epi16_mask(rem, _mm512_setzero_si512());
  return _mm512_mask_sub_epi16(q, _mm512_movepi16_mask(rem), q, Word(1));
}

// What the conversion of 64 colours needs of their largest and smallest channels, worked on
// bytes: d = max - min, the denominators of the saturation (the smaller of max + min and
// 510 - max - min, at most 255) and of the hue (d), each at least 1, and their reciprocals.
struct Spans {
  __m512i mx, mn, d, satDen, hueDen;
  __m512i satR[2], hueR[2];
};

VEMLA_LANES inline Spans SpansOf(const __m512i plane[3]) {
  Spans s;
  const __m512i one = _mm512_set1_epi8(1);
  s.mx = _mm512_max_epu8(plane[2], _mm512_max_epu8(plane[1], plane[0]));
  s.mn = _mm512_min_epu8(plane[2], _mm512_min_epu8(plane[1], plane[0]));
  s.d = _mm512_sub_epi8(s.mx, s.mn);
  // max + min capped at 255, less what max + min exceeds 255 by.
  const __m512i over = _mm512_subs_epu8(s.mx, _mm512_sub_epi8(_mm512_set1_epi8(-1), s.mn));
  const __m512i folded = _mm512_sub_epi8(_mm512_adds_epu8(s.mx, s.mn), over);
  s.satDen = _mm512_max_epu8(folded, one);
  s.hueDen = _mm512_max_epu8(s.d, one);
  Reciprocals64(s.satDen, s.satR);
  Reciprocals64(s.hueDen, s.hueR);
  return s;
}

// The 16-bit lanes of one half of a plane of bytes, and the plane again from both halves.
VEMLA_LANES inline __m512i Widen(__m512i plane, int half) {
  return half ? _mm512_unpackhi_epi8(plane, _mm512_setzero_si512())
              : _mm512_unpacklo_epi8(plane, _mm512_setzero_si512());
}

// Hue (0..360, where 360 is 0) and saturation of the 32 colours of half i of a block in 16-bit
// lanes, as RGBToHSL gives them except at an exact half, where its double expression decides:
// the lanes of those are returned. sum gets the sum of each colour's largest and smallest
// channels.
VEMLA_LANES inline __mmask32 HueAndSaturation(const __m512i plane[3], const Spans& sp, int i,
                                              __m512i& H, __m512i& S, __m512i& sum) {
  const __m512i z = _mm512_setzero_si512();
  const __m512i b = Widen(plane[0], i), g = Widen(plane[1], i), r = Widen(plane[2], i);
  const __m512i mx = Widen(sp.mx, i), d = Widen(sp.d, i);
  sum = _mm512_add_epi16(mx, Widen(sp.mn, i));
  const __mmask32 redMax = _mm512_cmpeq_epi16_mask(r, mx);
  const __mmask32 greenMax = _mm512_mask_cmpeq_epi16_mask(~redMax, g, mx);
  __m512i diff = _mm512_sub_epi16(r, g);
  diff = _mm512_mask_sub_epi16(diff, greenMax, b, r);
  diff = _mm512_mask_sub_epi16(diff, redMax, g, b);
  const __mmask32 neg = _mm512_movepi16_mask(diff);
  __m512i base = Word(240);
  base = _mm512_mask_mov_epi16(base, greenMax, Word(120));
  base = _mm512_mask_mov_epi16(base, redMax, z);
  const __m512i below = _mm512_mask_mov_epi16(base, redMax, Word(360));
  __mmask32 halfS, halfH;
  const __m512i satDen = Widen(sp.satDen, i), hueDen = Widen(sp.hueDen, i);
  S = Quotient(_mm512_add_epi16(_mm512_mullo_epi16(d, Word(200)), satDen), satDen, sp.satR[i],
               halfS);
  const __m512i q =
      Quotient(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_abs_epi16(diff), Word(120)), hueDen),
               hueDen, sp.hueR[i], halfH);
  H = _mm512_add_epi16(base, q);
  H = _mm512_mask_sub_epi16(H, neg, below, q);
  return halfS | halfH;
}

// ---- Exact halves ----

// a / b rounded to nearest for a constant b, without a division: the product with the rounded
// reciprocal of b, corrected once by the exact remainder. Right for every byte over 255 and every
// hue over 6 that the colours meet, as the tests over every colour show.
VEMLA_LANES inline __m512d Over(__m512d a, double b) {
  const __m512d y = _mm512_set1_pd(1.0 / b);
  const __m512d q = _mm512_mul_pd(a, y);
  return _mm512_fmadd_pd(_mm512_fnmadd_pd(q, _mm512_set1_pd(b), a), y, q);
}

// H and S of eight colours (red, green and blue in 32-bit lanes) by the double expression of
// RGBToHSL, operation by operation: where it chooses between two divisions, the operands are
// chosen and divided once; halving is exact.
VEMLA_LANES inline void ExactHsl(__m256i ri, __m256i gi, __m256i bi, __m256i& H, __m256i& S) {
  const __m512d r = Over(_mm512_cvtepi32_pd(ri), 255.0);
  const __m512d g = Over(_mm512_cvtepi32_pd(gi), 255.0);
  const __m512d b = Over(_mm512_cvtepi32_pd(bi), 255.0);
  const __m512d mx = _mm512_max_pd(r, _mm512_max_pd(g, b));
  const __m512d mn = _mm512_min_pd(r, _mm512_min_pd(g, b));
  const __m512d two = _mm512_set1_pd(2.0);
  const __m512d l = _mm512_mul_pd(_mm512_add_pd(mx, mn), _mm512_set1_pd(0.5));
  const __m512d d = _mm512_sub_pd(mx, mn);
  const __m512d den =
      _mm512_mask_blend_pd(_mm512_cmp_pd_mask(l, _mm512_set1_pd(0.5), _CMP_GE_OQ),
                           _mm512_add_pd(mx, mn), _mm512_sub_pd(_mm512_sub_pd(two, mx), mn));
  const __m512d s = _mm512_div_pd(d, den);
  const __mmask8 redMax = _mm512_cmp_pd_mask(r, mx, _CMP_EQ_OQ);
  const __mmask8 greenMax = _mm512_mask_cmp_pd_mask(~redMax, g, mx, _CMP_EQ_OQ);
  __m512d num = _mm512_sub_pd(r, g), base = _mm512_set1_pd(4.0);
  num = _mm512_mask_sub_pd(num, greenMax, b, r);
  base = _mm512_mask_mov_pd(base, greenMax, two);
  num = _mm512_mask_sub_pd(num, redMax, g, b);
  __m512d h = _mm512_div_pd(num, d);
  h = _mm512_mask_add_pd(h, static_cast<__mmask8>(~redMax), h, base);
  h = Over(h, 6.0);
  h = _mm512_mask_add_pd(h, _mm512_cmp_pd_mask(h, _mm512_setzero_pd(), _CMP_LT_OQ), h,
                         _mm512_set1_pd(1.0));
  H = _mm512_cvt_roundpd_epi32(_mm512_mul_pd(h, _mm512_set1_pd(360.0)),
                               _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  // Hues just below a full turn round up to 360, which is the same hue as 0.
  H = _mm256_andnot_si256(_mm256_cmpeq_epi32(H, _mm256_set1_epi32(360)), H);
  S = _mm512_cvt_roundpd_epi32(_mm512_mul_pd(s, _mm512_set1_pd(100.0)),
                               _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

// Lightness Round(sum * 100 / 510) of colours whose largest and smallest channels add up to sum;
// never an exact half.
VEMLA_LANES inline __m512i Lightness(__m512i sum) {
  const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(sum, Word(20)), Word(51));
  return _mm512_srli_epi16(_mm512_mulhi_epu16(t, Word(10281)), 4);
}

// ---- HSL to RGB ----

// What one channel needs of a pixel's saturation and lightness, shared by its three channels.
struct Steps {
  // Saturation S and lightness L; K and B what the saturation and lightness steps add, with the
  // half of their divisors; A what the lightness step multiplies by.
  __m512i S, K, A, B, L;
  __mmask32 missable;  // a lightness with missed halves
};

VEMLA_LANES inline Steps StepsOf(__m512i S, __m512i L) {
  Steps st;
  st.S = S;
  st.K = _mm512_sub_epi16(Word(128 * 100 + 100 / 2), _mm512_slli_epi16(S, 7));
  st.A = _mm512_min_epu16(L, _mm512_sub_epi16(Word(100), L));
  st.B =
      _mm512_add_epi16(_mm512_mullo_epi16(_mm512_subs_epu16(L, Word(50)), Word(255)), Word(50 / 2));
  st.L = L;
  st.missable = 0;
  for (int l : kMissedLights) st.missable |= _mm512_cmpeq_epi16_mask(L, Word(l));
  return st;
}

// The lanes of v where the lightness step k of L is one of the missed halves.
__attribute__((noinline)) VEMLA_LANES __m512i SettleMissedHalves(__m512i v, __m512i k, __m512i L,
                                                                 __mmask32 lanes) {
  alignas(64) uint16_t lv[32], lk[32], ll[32];
  _mm512_store_si512(lv, v);
  _mm512_store_si512(lk, k);
  _mm512_store_si512(ll, L);
  for (uint32_t m = lanes; m; m &= m - 1) {
    const int i = __builtin_ctz(m);
    for (const MissedHalf& h : kMissedHalves)
      if (ll[i] == h.L && lk[i] == h.k) lv[i] = h.value;
  }
  return _mm512_load_si512(lv);
}

// A pure hue channel rises as Round(17 y / 4) with halves to even over y = 0..60 and is 255
// beyond: 64 entries, two vectors of 16-bit lanes.
struct Rise {
  alignas(64) uint16_t v[64];
};
constexpr Rise MakeRise() {
  Rise r{};
  for (int y = 0; y < 64; ++y) {
    const int m = 17 * y, q = m / 4, rem = m % 4;
    r.v[y] = static_cast<uint16_t>(y > 60 ? 255 : q + (rem > 2 || (rem == 2 && (q & 1))));
  }
  return r;
}
constexpr Rise kRise = MakeRise();

// One channel of 32 pixels that has risen by y (0..63) degrees of its pure hue: a channel rises
// and falls alike (Round((1020 - 17 (x - 180)) / 4), a fall at x, is the rise at 240 - x).
VEMLA_LANES inline __m512i Channel(__m512i y, const Steps& st, __m512i& k, __mmask32& half) {
  const __m512i c =
      _mm512_permutex2var_epi16(_mm512_load_si512(kRise.v), y, _mm512_load_si512(kRise.v + 32));
  k = RoundedQuotient<100, 5243, 3>(_mm512_add_epi16(_mm512_mullo_epi16(c, st.S), st.K), half);
  return RoundedQuotient<50, 5243, 2>(_mm512_add_epi16(_mm512_mullo_epi16(k, st.A), st.B), half);
}

// ---- Blocks of 64 pixels ----

using PixelBlocks::LoadPlanes;
using PixelBlocks::StorePlanes;

// The blue, green and red channels of 32 pixels of hue H turned by turn (0..359), saturation S
// and lightness L.
VEMLA_LANES inline void Colours(__m512i H, __m512i S, __m512i L, __m512i turn, __m512i out[3]) {
  const Steps st = StepsOf(S, L);
  // The turned hue, 0..359 (H may be 360, the same as 0), and how far each channel has risen
  // there, 63 standing for 60 and beyond: green rises over 0..60 and falls over 180..240, blue
  // rises over 120..180 and falls over 300..360, red falls over 60..120 and rises over 240..300.
  __m512i x = _mm512_add_epi16(H, turn);
  x = _mm512_min_epu16(x, _mm512_sub_epi16(x, Word(360)));
  __m512i y[3];
  y[0] = _mm512_min_epu16(
      _mm512_min_epu16(_mm512_subs_epu16(x, Word(120)), _mm512_subs_epu16(Word(360), x)), Word(63));
  y[1] = _mm512_min_epu16(_mm512_min_epu16(x, _mm512_subs_epu16(Word(240), x)), Word(63));
  y[2] = _mm512_min_epu16(
      _mm512_max_epu16(_mm512_subs_epu16(Word(120), x), _mm512_subs_epu16(x, Word(240))), Word(63));
  __m512i k[3];
  __mmask32 halves[3];
  for (int c = 0; c < 3; ++c) out[c] = Channel(y[c], st, k[c], halves[c]);
  // Few pixels have such a lightness, so their halves are looked for only where there are some.
  if (st.missable) [[unlikely]]
    if ((halves[0] | halves[1] | halves[2]) & st.missable)
      for (int c = 0; c < 3; ++c)
        out[c] = SettleMissedHalves(out[c], k[c], st.L, halves[c] & st.missable);
}

VEMLA_LANES inline void AskAhead(const uint8_t* p) {
  constexpr int kAhead = 4096;
  for (int k = 0; k < 192; k += 64) __builtin_prefetch(p + kAhead + k);
}

// ---- Strips of blocks ----
//
// A row is worked in strips of up to kStrip pixels: first the hue, saturation and lightness of
// every block of the strip, with the positions of the exact halves listed; then those halves by
// the double expression, eight at a time; then the conversion back. The halves are few and
// scattered, so gathering them over a whole strip keeps the double lanes full and the hot loop
// free of their branch.
constexpr int kStrip = 512;

struct Strip {
  // Hue, saturation and lightness in lane order: block by block, the 32 lanes of each half.
  alignas(64) uint16_t H[kStrip], S[kStrip], L[kStrip];
  // The blue, green and red planes of the colours, for the halves.
  alignas(64) uint8_t plane[3][kStrip];
  // Lane positions of the exact halves.
  alignas(64) uint16_t halves[kStrip + 32];
  int count;
};

// Lanes 0..31.
alignas(64) constexpr uint16_t kLaneIndex[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// Hue, saturation and lightness of the 64 colours of plane into the strip at lane position at;
// the lightness from the colours of other when it is given.
VEMLA_LANES inline void TakeBlock(Strip& st, int at, const __m512i plane[3], const __m512i* other) {
  for (int c = 0; c < 3; ++c) _mm512_store_si512(st.plane[c] + at, plane[c]);
  __m512i mx, mn;
  if (other) {
    mx = _mm512_max_epu8(other[0], _mm512_max_epu8(other[1], other[2]));
    mn = _mm512_min_epu8(other[0], _mm512_min_epu8(other[1], other[2]));
  }
  const Spans sp = SpansOf(plane);
  for (int i = 0; i < 2; ++i) {
    __m512i H, S, sum;
    const __mmask32 half = HueAndSaturation(plane, sp, i, H, S, sum);
    if (other) sum = _mm512_add_epi16(Widen(mx, i), Widen(mn, i));
    const int pos = at + 32 * i;
    _mm512_store_si512(st.H + pos, H);
    _mm512_store_si512(st.S + pos, S);
    _mm512_store_si512(st.L + pos, Lightness(sum));
    const __m512i where = _mm512_add_epi16(
        _mm512_maskz_compress_epi16(half, _mm512_load_si512(kLaneIndex)), Word(pos));
    _mm512_storeu_si512(st.halves + st.count, where);
    st.count += __builtin_popcount(half);
  }
}

// Puts the hue and saturation of the double expression at the listed halves: their colours are
// fetched first, then worked eight at a time, then put back, so that no step waits on the stores
// of the one before.
__attribute__((noinline)) VEMLA_LANES void SettleHalves(Strip& st) {
  const int n = st.count, whole = (n + 7) & ~7;
  alignas(32) uint8_t rgb[3][kStrip + 8];
  alignas(32) uint16_t hue[kStrip + 8], sat[kStrip + 8];
  for (int k = 0; k < n; ++k) {
    // The pixel of a lane: lane l of half c of a block holds byte 16 (l / 8) + 8 c + l % 8.
    const int q = st.halves[k];
    const int p = (q & ~56) | (q & 24) << 1 | (q & 32) >> 2;
    for (int c = 0; c < 3; ++c) rgb[c][k] = st.plane[c][p];
  }
  for (int k = n; k < whole; ++k) rgb[0][k] = rgb[1][k] = rgb[2][k] = 0;
  for (int j = 0; j < n; j += 8) {
    __m256i v[3];
    for (int c = 0; c < 3; ++c)
      v[c] = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rgb[c] + j)));
    __m256i h, s;
    ExactHsl(v[2], v[1], v[0], h, s);
    _mm_store_si128(reinterpret_cast<__m128i*>(hue + j), _mm256_cvtepi32_epi16(h));
    _mm_store_si128(reinterpret_cast<__m128i*>(sat + j), _mm256_cvtepi32_epi16(s));
  }
  for (int k = 0; k < n; ++k) {
    st.H[st.halves[k]] = hue[k];
    st.S[st.halves[k]] = sat[k];
  }
}

// Writes the 64 pixels at lane position at of the strip.
VEMLA_LANES inline void PutBlock(uint8_t* out, const Strip& st, int at, __m512i turn) {
  __m512i half[2][3];
  // Unrolled, so that both halves stay in registers until they are packed.
#pragma GCC unroll 2
  for (int i = 0; i < 2; ++i) {
    const int pos = at + 32 * i;
    Colours(_mm512_load_si512(st.H + pos), _mm512_load_si512(st.S + pos),
            _mm512_load_si512(st.L + pos), turn, half[i]);
  }
  __m512i plane[3];
  for (int c = 0; c < 3; ++c) plane[c] = _mm512_packus_epi16(half[0][c], half[1][c]);
  StorePlanes(out, plane);
}

// Hue, saturation and lightness of the m pixels at own (and other), with their halves listed.
VEMLA_LANES inline void TakeStrip(Strip& st, const uint8_t* own, const uint8_t* other, int m) {
  st.count = 0;
  for (int at = 0; at < m; at += 64) {
    const size_t from = 3 * size_t(at);
    __m512i plane[3], oplane[3];
    if (at + 64 <= m) {
      AskAhead(own + from);
      LoadPlanes(own + from, plane);
      if (other) {
        AskAhead(other + from);
        LoadPlanes(other + from, oplane);
      }
    } else {
      alignas(64) uint8_t tail[192] = {}, otail[192] = {};
      const size_t bytes = 3 * size_t(m - at);
      std::memcpy(tail, own + from, bytes);
      LoadPlanes(tail, plane);
      if (other) {
        std::memcpy(otail, other + from, bytes);
        LoadPlanes(otail, oplane);
      }
    }
    TakeBlock(st, at, plane, other ? oplane : nullptr);
  }
}

// Writes the m pixels of the strip to out.
VEMLA_LANES inline void PutStrip(const Strip& st, uint8_t* out, int m, __m512i turn) {
  for (int at = 0; at < m; at += 64) {
    const size_t to = 3 * size_t(at);
    if (at + 64 <= m) {
      PutBlock(out + to, st, at, turn);
    } else {
      alignas(64) uint8_t tail[192];
      PutBlock(tail, st, at, turn);
      std::memcpy(out + to, tail, 3 * size_t(m - at));
    }
  }
}

// Works the n pixels of a row: own are the colours whose hue and saturation are kept (and whose
// lightness, without other), out where the result goes; out may be own or other. The halves of
// a strip are settled while the next strip is taken, which does not wait for them, and only then
// is the strip written: a strip is written after the next one is read, which is safe when out is
// own or other, as the strips do not overlap.
VEMLA_LANES inline void Row(const uint8_t* own, const uint8_t* other, uint8_t* out, int n,
                            __m512i turn) {
  Strip st[2];
  const auto size = [n](int x0) { return n - x0 < kStrip ? n - x0 : kStrip; };
  TakeStrip(st[0], own, other, size(0));
  for (int x0 = 0, k = 0; x0 < n; x0 += kStrip, k ^= 1) {
    if (st[k].count) SettleHalves(st[k]);
    const int next = x0 + kStrip;
    if (next < n)
      TakeStrip(st[k ^ 1], own + 3 * size_t(next), other ? other + 3 * size_t(next) : nullptr,
                size(next));
    PutStrip(st[k], out + 3 * size_t(x0), size(x0), turn);
  }
}

VEMLA_LANES void ShiftRowLanes(const uint8_t* src, uint8_t* dst, int n, int turn) {
  Row(src, nullptr, dst, n, Word(turn));
}

VEMLA_LANES void BlendRowLanes(uint8_t* d, const uint8_t* s, int n) {
  Row(d, s, d, n, Word(0));
}

bool HasLanes() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl") &&
                          __builtin_cpu_supports("avx512vbmi") &&
                          __builtin_cpu_supports("avx512vbmi2");
  return has;
}

#endif

}  // namespace

ShiftRow VectorShiftRow() {
#if defined(__x86_64__)
  if (HasLanes()) return ShiftRowLanes;
#endif
  return nullptr;
}

BlendRow VectorBlendRow() {
#if defined(__x86_64__)
  if (HasLanes()) return BlendRowLanes;
#endif
  return nullptr;
}

}  // namespace HslLanes
