// The process-wide pseudo-random generator: a 32-bit linear congruential generator, seeded from
// the clock at start-up (Randomize) and seedable by tests.
#pragma once

#include <cstdint>

namespace System {

// A uniformly drawn integer in 0 .. n - 1; 0 when n <= 0.
int Random(int n);
// A uniformly drawn number in [0, 1).
double RandomFloat();
void Randomize();
void SetRandSeed(uint32_t seed);
uint32_t RandSeed();

}  // namespace System
