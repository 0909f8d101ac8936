/*
 * Keeps one shared 32-bit seed that every draw advances by a linear congruential step, wrapping
 * modulo 2^32; the seed functions read or replace it directly.
 */
#include "platform/Random.h"

#include <chrono>

namespace System {
namespace {
uint32_t g_seed = 0;

inline uint32_t Next() {
  g_seed = g_seed * 0x08088405u + 1u;
  return g_seed;
}
}  // namespace

int Random(int n) {
  const uint32_t r = Next();
  if (n <= 0) return 0;
  // Takes the high half of r * n, so r = 2^31 and n = 10 give 5.
  return static_cast<int>((static_cast<uint64_t>(r) * static_cast<uint32_t>(n)) >> 32);
}

double RandomFloat() { return Next() * (1.0 / 4294967296.0); }

void Randomize() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  g_seed = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetRandSeed(uint32_t seed) { g_seed = seed; }

uint32_t RandSeed() { return g_seed; }

}  // namespace System
