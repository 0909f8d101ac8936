/*
 * Builds the float fields behind the generated pictures and turns them into grey bitmaps. The
 * fields are value noise blended from a hashed lattice, fractal sums of that noise, per-pixel
 * white noise and separable box blurs, and there is also a nearest-point Voronoi query. Every
 * value comes from Hash with fixed seeds, so equal arguments give equal output on every run.
 * Fields are row-major TField buffers: ValueNoise and WhiteNoise create them, Fractal sums
 * ValueNoise layers through AddScaled, and Blur and GreyPicture work on them afterwards.
 */
#include "resources/Noise.h"

#include <algorithm>
#include <cmath>

namespace ResNoise {

TField ValueNoise(int w, int h, float cellX, float cellY, uint32_t seed) {
  TField f(w, h);
  // The lattice needs the whole cells plus two more columns, one for the partial last cell and one
  // for the right neighbour i + 1 read below. For example, w = 100 and cellX = 30 give 3 + 2 = 5
  // columns, and x = 99 (fx = 3.3) reads columns 3 and 4.
  const int lw = static_cast<int>(w / cellX) + 2;
  const int lh = static_cast<int>(h / cellY) + 2;
  std::vector<float> lattice(static_cast<size_t>(lw) * lh);
  for (int j = 0; j < lh; ++j)
    for (int i = 0; i < lw; ++i)
      lattice[static_cast<size_t>(j) * lw + i] = Signed(Hash(i, j, seed));
  // Weights along x are the same for every row: work them out once.
  std::vector<int> ix(w);
  std::vector<float> sx(w);
  for (int x = 0; x < w; ++x) {
    const float fx = x / cellX;
    ix[x] = static_cast<int>(fx);
    const float t = fx - ix[x];
    // The smooth step 3t² − 2t³ has zero slope at lattice points, so neighbouring cells join
    // without creases. For example, t = 0.25 gives 0.15625.
    sx[x] = t * t * (3 - 2 * t);
  }
  for (int y = 0; y < h; ++y) {
    const float fy = y / cellY;
    const int j = static_cast<int>(fy);
    float t = fy - j;
    t = t * t * (3 - 2 * t);
    // a and b are lattice rows j and j + 1. Each pixel blends along x in both rows, then between
    // them along y.
    const float* a = &lattice[static_cast<size_t>(j) * lw];
    const float* b = a + lw;
    float* row = f.Row(y);
    for (int x = 0; x < w; ++x) {
      const int i = ix[x];
      const float top = a[i] + (a[i + 1] - a[i]) * sx[x];
      const float bottom = b[i] + (b[i + 1] - b[i]) * sx[x];
      row[x] = top + (bottom - top) * t;
    }
  }
  return f;
}

TField Fractal(int w, int h, float cell, int octaves, uint32_t seed) {
  TField f(w, h);
  float weight = 1, total = 0;
  // Octaves stop once the cell drops below one pixel. For example, cell 8 with 5 octaves uses
  // cells 8, 4, 2 and 1, which is only 4 layers.
  for (int o = 0; o < octaves && cell >= 1; ++o) {
    // Offsetting the seed per octave gives each layer its own lattice.
    AddScaled(f, ValueNoise(w, h, cell, cell, seed + 7919u * o), weight);
    total += weight;
    weight *= 0.5f;
    cell *= 0.5f;
  }
  // If no octave ran, the field stays all zeros. With 3 octaves, total is 1.75 and every value is
  // divided by 1.05.
  if (total > 0)
    for (float& v : f.v) v /= total * 0.6f;
  return f;
}

TField WhiteNoise(int w, int h, uint32_t seed) {
  TField f(w, h);
  for (int y = 0; y < h; ++y) {
    float* row = f.Row(y);
    for (int x = 0; x < w; ++x) row[x] = Signed(Hash(x, y, seed));
  }
  return f;
}

namespace {

// Running box sum of radius r along a line of n values with the given step.
void BoxLine(float* p, int n, ptrdiff_t step, int r, std::vector<float>& tmp) {
  // The line is copied first because p is overwritten while the window still needs the original
  // values. step 1 walks a row, and step w walks a column.
  tmp.resize(n);
  for (int i = 0; i < n; ++i) tmp[i] = p[i * step];
  float sum = 0;
  const float scale = 1.0f / (2 * r + 1);
  // Past either end the window repeats the end value.
  auto at = [&](int i) { return tmp[std::clamp(i, 0, n - 1)]; };
  for (int i = -r; i <= r; ++i) sum += at(i);
  for (int i = 0; i < n; ++i) {
    p[i * step] = sum * scale;
    // The window slides on by adding the value that enters and dropping the one that leaves. With
    // r = 1, output i is the mean of tmp[i−1], tmp[i] and tmp[i+1].
    sum += at(i + r + 1) - at(i - r);
  }
}

}  // namespace

void Blur(TField& f, int r) {
  std::vector<float> tmp;
  // Each pass blurs every row, then every column.
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < f.h; ++y) BoxLine(f.Row(y), f.w, 1, r, tmp);
    for (int x = 0; x < f.w; ++x) BoxLine(f.v.data() + x, f.h, f.w, r, tmp);
  }
}

void AddScaled(TField& dst, const TField& src, float weight) {
  // src must hold at least as many values as dst.
  for (size_t i = 0; i < dst.v.size(); ++i) dst.v[i] += src.v[i] * weight;
}

TVoronoi Voronoi(float x, float y, float cell, uint32_t seed) {
  // floor rather than truncation keeps negative coordinates in the right cell.
  const int ci = static_cast<int>(std::floor(x / cell));
  const int cj = static_cast<int>(std::floor(y / cell));
  float best1 = 1e30f, best2 = 1e30f;
  uint32_t id = 0;
  // Only the 3 x 3 block of cells around the point is searched.
  for (int j = cj - 1; j <= cj + 1; ++j)
    for (int i = ci - 1; i <= ci + 1; ++i) {
      // The seed is varied with different constants so the x, y and id hashes differ.
      const uint32_t hx = Hash(i, j, seed), hy = Hash(i, j, seed ^ 0x5BD1E995u);
      // Each point lies between 0.1 and 0.9 of its cell on both axes.
      const float px = (i + 0.1f + 0.8f * Unit(hx)) * cell;
      const float py = (j + 0.1f + 0.8f * Unit(hy)) * cell;
      const float d = (px - x) * (px - x) + (py - y) * (py - y);
      if (d < best1) {
        best2 = best1;
        best1 = d;
        id = Hash(i, j, seed ^ 0x68E31DA4u);
      } else if (d < best2) {
        best2 = d;
      }
    }
  // Squared distances are compared, and roots are taken only for the result.
  return {std::sqrt(best1), std::sqrt(best2), id};
}

TBitmap GreyPicture(const TField& f, float scale) {
  double sum = 0;
  // The first pass only measures the mean of the clamped greys.
  for (float v : f.v) sum += std::clamp(128.0f + v * scale, 0.0f, 255.0f);
  // Shift so the mean lands on 128; clamping then moves it only a little.
  const float shift = static_cast<float>(128.0 - sum / f.v.size());
  TBitmap b(f.w, f.h);
  for (int y = 0; y < f.h; ++y) {
    const float* src = f.Row(y);
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < f.w; ++x) {
      const float g = std::clamp(128.0f + src[x] * scale + shift, 0.0f, 255.0f);
      const uint8_t v = static_cast<uint8_t>(std::lrint(g));
      // Each pixel takes three equal bytes.
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    }
  }
  return b;
}

}  // namespace ResNoise
