// Deterministic noise for the generated pictures: integer hashes, smooth value-noise fields and
// Voronoi cells, all from fixed seeds so every build writes the same files.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Graphics.h"

namespace ResNoise {

inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}
// The hash as a value in [0, 1).
inline float Unit(uint32_t h) {
  return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}
// The hash as a value in [-1, 1).
inline float Signed(uint32_t h) {
  return Unit(h) * 2.0f - 1.0f;
}

// A w x h field of floats, row after row.
struct TField {
  int w = 0, h = 0;
  std::vector<float> v;
  TField() = default;
  TField(int width, int height, float fill = 0.0f)
      : w(width), h(height), v(static_cast<size_t>(width) * height, fill) {}
  float* Row(int y) { return v.data() + static_cast<size_t>(y) * w; }
  const float* Row(int y) const { return v.data() + static_cast<size_t>(y) * w; }
  float At(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
};

// Smooth noise in [-1, 1): random values on a lattice of cellX x cellY pixels, blended with a
// smooth step between lattice points.
TField ValueNoise(int w, int h, float cellX, float cellY, uint32_t seed);
// Octaves of value noise, each half the cell and half the weight of the one before, scaled back
// to about [-1, 1].
TField Fractal(int w, int h, float cell, int octaves, uint32_t seed);
// Independent values in [-1, 1) per pixel.
TField WhiteNoise(int w, int h, uint32_t seed);
// Box blur of radius r, twice (close to a small Gaussian).
void Blur(TField& f, int r);
// Adds weight * src to dst.
void AddScaled(TField& dst, const TField& src, float weight);

// Voronoi cells of about cell pixels, one jittered point per cell of a square grid.
struct TVoronoi {
  float d1 = 0;     // distance to the nearest point
  float d2 = 0;     // distance to the second nearest
  uint32_t id = 0;  // which cell is nearest
};
TVoronoi Voronoi(float x, float y, float cell, uint32_t seed);

// Grey picture from a field: 128 + f * scale, clamped, with the mean moved to 128.
TBitmap GreyPicture(const TField& f, float scale);

inline float SmoothStep(float e0, float e1, float x) {
  float t = (x - e0) / (e1 - e0);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return t * t * (3 - 2 * t);
}

}  // namespace ResNoise
