// Pictures shared by the benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/Graphics.h"

// Something like a photo: smooth shading with fine noise and blocks, so entropy coders and
// palette reductions have real work to do. The same seed gives the same picture in every program.
inline TBitmap PhotoLike(int w, int h) {
  TBitmap b(w, h);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      seed = seed * 1664525u + 1013904223u;
      const int n = static_cast<int>(seed >> 28) - 8;
      p[0] = static_cast<uint8_t>(std::clamp(x * 255 / w + n, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(y * 255 / h + n, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(((x / 97 + y / 61) & 1) * 120 + 60 + n, 0, 255));
    }
  }
  return b;
}
