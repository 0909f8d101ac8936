// Rows worked in blocks of 64 pixels: 192 bytes in three 64-byte vectors, whose lanes each hold a
// fixed channel. The vector row loops keep each channel's work to its lanes through these masks.
#pragma once

#include <cstdint>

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

}  // namespace PixelBlocks
