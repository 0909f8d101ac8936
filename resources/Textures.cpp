#include "resources/Textures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/SysUtils.h"
#include "resources/Noise.h"
#include "resources/ResourcePacker.h"

const std::array<const char*, 15> kTextureNames = {
    "Canvas A", "Canvas B", "Sandstone A", "Sandstone B", "Burlap",
    "Brick A",  "Brick B",  "Brick C",     "Cracking",    "Grid A",
    "Grid B",   "Mosaic A", "Mosaic B",    "Tile A",      "Tile B"};

namespace {

using namespace ResNoise;

constexpr int N = kTextureSide;
constexpr float kPi = 3.14159265f;

inline float Frac(float v) {
  return v - std::floor(v);
}

// ---- Woven cloth ----

struct TWeave {
  float pitch;     // thread spacing in pixels
  float thread;    // thread width as a share of the pitch
  float thickVar;  // how much that share varies from thread to thread
  float gap;       // depth of the holes between threads
  float wander;    // how far threads stray from straight lines, in pixels
  float fibre;     // strength of the fibres along each thread
  float tone;      // brightness variation from thread to thread
  uint32_t seed;
};

// Plain weave: each thread passes over one crossing thread and under the next. Heights: a
// thread on top arches up in the middle of its crossing, the one below lies in shadow.
TField Weave(const TWeave& p) {
  const TField wanderX = ValueNoise(N, N, p.pitch * 3, p.pitch * 25, p.seed + 1);
  const TField wanderY = ValueNoise(N, N, p.pitch * 25, p.pitch * 3, p.seed + 2);
  const TField fibreV = ValueNoise(N, N, 1.3f, p.pitch * 1.5f, p.seed + 3);
  const TField fibreH = ValueNoise(N, N, p.pitch * 1.5f, 1.3f, p.seed + 4);
  const TField uneven = Fractal(N, N, 320, 4, p.seed + 5);
  TField f(N, N);
  for (int y = 0; y < N; ++y) {
    float* row = f.Row(y);
    const float* wx = wanderX.Row(y);
    const float* wy = wanderY.Row(y);
    const float* fv = fibreV.Row(y);
    const float* fh = fibreH.Row(y);
    const float* un = uneven.Row(y);
    for (int x = 0; x < N; ++x) {
      const float u = (x + wx[x] * p.wander) / p.pitch;
      const float v = (y + wy[x] * p.wander) / p.pitch;
      const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
      const float fu = u - i, fv2 = v - j;
      // Half widths of the warp (vertical) thread i and the weft (horizontal) thread j.
      const float hwWarp = 0.5f * (p.thread + p.thickVar * Signed(Hash(i, 11, p.seed)));
      const float hwWeft = 0.5f * (p.thread + p.thickVar * Signed(Hash(j, 12, p.seed)));
      const float au = std::fabs(fu - 0.5f), av = std::fabs(fv2 - 0.5f);
      const float warp = au < hwWarp ? std::cos(au / hwWarp * kPi * 0.5f) : -1;
      const float weft = av < hwWeft ? std::cos(av / hwWeft * kPi * 0.5f) : -1;
      const bool warpOver = ((i + j) & 1) == 0;
      float h;
      if (warpOver ? warp >= 0 : weft >= 0) {
        // The thread on top, arching over the crossing.
        const float across = warpOver ? warp : weft;
        const float along = std::sin((warpOver ? fv2 : fu) * kPi);
        const float tone = p.tone * Signed(Hash(warpOver ? i : j, warpOver ? 21 : 22, p.seed));
        const float fib = p.fibre * (warpOver ? fv[x] : fh[x]);
        h = 0.35f + 0.45f * across * (0.55f + 0.45f * along) + tone + fib;
      } else if (warpOver ? weft >= 0 : warp >= 0) {
        // The thread underneath, in the shadow of the one above.
        const float across = warpOver ? weft : warp;
        const float fib = p.fibre * (warpOver ? fh[x] : fv[x]);
        h = -0.1f + 0.3f * across + fib;
      } else {
        h = -p.gap;
      }
      row[x] = h + 0.12f * un[x];
    }
  }
  return f;
}

// ---- Stone ----

TField Sandstone(bool coarse, uint32_t seed) {
  TField grain = WhiteNoise(N, N, seed);
  Blur(grain, coarse ? 2 : 1);
  for (float& v : grain.v) v *= coarse ? 3.2f : 2.2f;  // blurring took most of the spread
  TField f = Fractal(N, N, coarse ? 300 : 240, 5, seed + 1);
  for (float& v : f.v) v *= 0.45f;
  AddScaled(f, grain, 0.35f);
  AddScaled(f, ValueNoise(N, N, coarse ? 7 : 3.5f, coarse ? 7 : 3.5f, seed + 2), 0.25f);
  const TField warp = Fractal(N, N, 420, 3, seed + 3);
  for (int y = 0; y < N; ++y) {
    float* row = f.Row(y);
    const float* w = warp.Row(y);
    for (int x = 0; x < N; ++x) {
      // Bedding layers, gently waved.
      const float layer =
          std::sin((y + 0.22f * x + (coarse ? 90 : 55) * w[x]) / (coarse ? 26 : 15));
      row[x] += (coarse ? 0.3f : 0.2f) * layer;
      // Scattered dark and light grains.
      const uint32_t h = Hash(x, y, seed + 4);
      if ((h & 1023) < 3)
        row[x] -= 1.2f;
      else if ((h & 1023) < 6)
        row[x] += 0.9f;
    }
  }
  if (coarse) {
    // Weathered pits with a lighter rim.
    for (int y = 0; y < N; ++y) {
      float* row = f.Row(y);
      for (int x = 0; x < N; ++x) {
        const TVoronoi c = Voronoi(x, y, 70, seed + 5);
        const float r = 2.5f + 4.0f * Unit(c.id);
        if ((c.id >> 28) < 6) {
          if (c.d1 < r)
            row[x] -= 1.1f * (1 - c.d1 / r);
          else if (c.d1 < r + 2)
            row[x] += 0.3f;
        }
      }
    }
  }
  return f;
}

// ---- Bricks and tiles ----

struct TBricks {
  float width, height;  // brick plus one mortar joint, in pixels
  float mortar;         // joint width
  float shift;          // share of a brick each course is offset by
  float mortarTone;     // brightness of the joints
  float brickTone;      // brightness of the bricks
  float brickVar;       // variation from brick to brick
  float bevel;          // width of the lit and shaded brick edges
  float rough;          // how ragged the edges are, in pixels
  float weather;        // mottling on the bricks
  uint32_t seed;
};

TField Bricks(const TBricks& p) {
  const TField jx = ValueNoise(N, N, 7, 7, p.seed + 1);
  const TField jy = ValueNoise(N, N, 7, 7, p.seed + 2);
  const TField fine = ValueNoise(N, N, 2.2f, 2.2f, p.seed + 3);
  const TField mottle = Fractal(N, N, 90, 4, p.seed + 4);
  TField f(N, N);
  for (int y = 0; y < N; ++y) {
    float* row = f.Row(y);
    for (int x = 0; x < N; ++x) {
      const float u = x + jx.At(x, y) * p.rough, v = y + jy.At(x, y) * p.rough;
      const int course = static_cast<int>(std::floor(v / p.height));
      const float off = Frac(course * p.shift) * p.width;
      const int col = static_cast<int>(std::floor((u + off) / p.width));
      const float lx = u + off - col * p.width, ly = v - course * p.height;
      const float bw = p.width - p.mortar, bh = p.height - p.mortar;
      float h;
      if (lx >= bw || ly >= bh) {
        h = p.mortarTone + 0.3f * fine.At(x, y);
      } else {
        const uint32_t id = Hash(col, course, p.seed);
        h = p.brickTone + p.brickVar * Signed(id) + 0.18f * fine.At(x, y) +
            p.weather * mottle.At(x, y);
        // Light from the top left: lit top and left edges, shaded bottom and right.
        const float lit = std::min(lx, ly), shade = std::min(bw - lx, bh - ly);
        if (lit < p.bevel) h += 0.35f * (1 - lit / p.bevel);
        if (shade < p.bevel) h -= 0.4f * (1 - shade / p.bevel);
        // A chipped corner here and there.
        if ((id >> 29) == 0 && lx + ly < 0.3f * bh) h = p.mortarTone * 0.7f;
      }
      row[x] = h;
    }
  }
  return f;
}

// Square or diamond tiles with grout between them and bevelled edges.
struct TTiles {
  float pitch, grout;
  bool diamond;  // turned by 45 degrees, light and dark in turn
  float bevel;
  float toneVar;
  float wobble;  // hand-laid unevenness of the joints, in pixels
  uint32_t seed;
};

TField Tiles(const TTiles& p) {
  const TField mottle = Fractal(N, N, p.pitch * 0.8f, 4, p.seed + 1);
  const TField fine = ValueNoise(N, N, 2, 2, p.seed + 2);
  const TField jx = ValueNoise(N, N, p.pitch * 1.7f, p.pitch * 1.7f, p.seed + 3);
  const TField jy = ValueNoise(N, N, p.pitch * 1.7f, p.pitch * 1.7f, p.seed + 4);
  TField f(N, N);
  const float s = 0.70710678f;
  for (int y = 0; y < N; ++y) {
    float* row = f.Row(y);
    for (int x = 0; x < N; ++x) {
      float u = x + p.wobble * jx.At(x, y), v = y + p.wobble * jy.At(x, y);
      if (p.diamond) {
        const float ru = (u + v) * s, rv = (v - u) * s + 4096;
        u = ru;
        v = rv;
      }
      const int i = static_cast<int>(std::floor(u / p.pitch)),
                j = static_cast<int>(std::floor(v / p.pitch));
      const uint32_t id = Hash(i, j, p.seed);
      // Each tile sits a little off its cell, by up to a fifth of the joint.
      const float ox = p.grout * 0.2f * Signed(id), oy = p.grout * 0.2f * Signed(id * 747796405u);
      const float lx = u - i * p.pitch - p.grout / 2 - ox, ly = v - j * p.pitch - p.grout / 2 - oy;
      const float side = p.pitch - p.grout;
      float h;
      if (lx < 0 || ly < 0 || lx >= side || ly >= side) {
        h = -0.8f + 0.25f * fine.At(x, y);
      } else {
        float tone = p.toneVar * Signed(id);
        if (p.diamond) tone += ((i + j) & 1) ? 0.35f : -0.3f;
        h = 0.15f + tone + 0.12f * mottle.At(x, y) + 0.05f * fine.At(x, y);
        const float lit = std::min(lx, ly), shade = std::min(side - lx, side - ly);
        if (lit < p.bevel) h += 0.4f * (1 - lit / p.bevel);
        if (shade < p.bevel) h -= 0.45f * (1 - shade / p.bevel);
      }
      row[x] = h;
    }
  }
  return f;
}

// Irregular stones of a Voronoi pattern, set in grout.
TField VoronoiMosaic(float cell, float grout, uint32_t seed) {
  const TField fine = ValueNoise(N, N, 2, 2, seed + 1);
  const TField mottle = Fractal(N, N, 120, 3, seed + 2);
  TField f(N, N);
  for (int y = 0; y < N; ++y) {
    float* row = f.Row(y);
    for (int x = 0; x < N; ++x) {
      const TVoronoi c = Voronoi(x, y, cell, seed);
      const float e = c.d2 - c.d1;  // twice the distance to the joint
      float h;
      if (e < grout) {
        h = -0.85f + 0.25f * fine.At(x, y);
      } else {
        h = 0.45f * Signed(c.id) + 0.1f * mottle.At(x, y) + 0.06f * fine.At(x, y);
        h += 0.3f * (1 - SmoothStep(grout, grout + 8, e)) * (Unit(c.id * 2654435761u) - 0.6f);
      }
      row[x] = h;
    }
  }
  return f;
}

// ---- Cracked paint ----

TField Cracking(uint32_t seed) {
  TField f = Fractal(N, N, 220, 4, seed);
  for (float& v : f.v) v *= 0.25f;
  AddScaled(f, ValueNoise(N, N, 2.5f, 2.5f, seed + 1), 0.12f);
  const TField warpX = Fractal(N, N, 140, 3, seed + 2);
  const TField warpY = Fractal(N, N, 140, 3, seed + 3);
  const TField widthVar = ValueNoise(N, N, 40, 40, seed + 4);
  for (int y = 0; y < N; ++y) {
    float* row = f.Row(y);
    for (int x = 0; x < N; ++x) {
      const float u = x + 12 * warpX.At(x, y), v = y + 12 * warpY.At(x, y);
      // Large plates split by wide cracks, each plate crazed by fine ones.
      const TVoronoi big = Voronoi(u, v, 120, seed + 5);
      const TVoronoi small = Voronoi(u * 1.07f + 3 * warpY.At(x, y), v * 1.07f, 40, seed + 6);
      const float eb = big.d2 - big.d1, es = small.d2 - small.d1;
      const float wide = 2.4f + 1.4f * widthVar.At(x, y);
      float h = 0.3f + 0.12f * Signed(big.id) + row[x];
      h -= 0.25f * (1 - SmoothStep(0, 24, eb));  // plates curl down at their edges
      h -= 1.7f * (1 - SmoothStep(wide * 0.5f, wide, eb));
      if ((small.id >> 30) != 0) h -= 0.9f * (1 - SmoothStep(0.4f, 1.3f, es));
      row[x] = h;
    }
  }
  return f;
}

// ---- Ruled grids ----

// Darkness of a line of the given width at distance d from its centre.
inline float Line(float d, float width) {
  return 1 - SmoothStep(width * 0.5f, width * 0.5f + 1, d);
}

inline float Dist(int x, float pitch) {
  const float m = std::fmod(static_cast<float>(x), pitch);
  return std::min(m, pitch - m);
}

TField Grid(float minorPitch, float minorWidth, float minorDepth, float majorPitch,
            float majorWidth, float majorDepth, uint32_t seed) {
  TField f = ValueNoise(N, N, 1.8f, 1.8f, seed);
  for (float& v : f.v) v *= 0.12f;
  AddScaled(f, Fractal(N, N, 260, 3, seed + 1), 0.1f);
  for (int y = 0; y < N; ++y) {
    float* row = f.Row(y);
    const float dyMinor = Dist(y, minorPitch),
                dyMajor = majorPitch > 0 ? Dist(y, majorPitch) : 1e9f;
    for (int x = 0; x < N; ++x) {
      const float minor =
          std::max(Line(Dist(x, minorPitch), minorWidth), Line(dyMinor, minorWidth));
      float dark = minorDepth * minor;
      if (majorPitch > 0) {
        const float major =
            std::max(Line(Dist(x, majorPitch), majorWidth), Line(dyMajor, majorWidth));
        dark = std::max(dark, majorDepth * major);
      }
      row[x] = 0.25f + row[x] - dark;
    }
  }
  return f;
}

TBitmap Make(int index) {
  switch (index) {
    case 0:  // Canvas A: fine, even weave
      return GreyPicture(Weave({7, 0.95f, 0.06f, 0.25f, 1.2f, 0.14f, 0.07f, 101}), 62);
    case 1:  // Canvas B: heavier, less even weave
      return GreyPicture(Weave({12, 0.9f, 0.14f, 0.45f, 2.0f, 0.2f, 0.12f, 202}), 60);
    case 2:  // Sandstone A: fine grain with thin layers
      return GreyPicture(Sandstone(false, 303), 40);
    case 3:  // Sandstone B: coarse grain, broad layers, pits
      return GreyPicture(Sandstone(true, 404), 44);
    case 4:  // Burlap: coarse, loose, hairy weave with open holes
      return GreyPicture(Weave({17, 0.7f, 0.22f, 1.0f, 3.5f, 0.35f, 0.18f, 505}), 58);
    case 5:  // Brick A: long bricks, light joints
      return GreyPicture(Bricks({210, 70, 10, 0.5f, 0.55f, -0.15f, 0.22f, 5, 1.5f, 0.15f, 606}),
                         52);
    case 6:  // Brick B: small bricks, light joints
      return GreyPicture(Bricks({128, 44, 6, 0.5f, 0.6f, -0.1f, 0.28f, 3, 1.0f, 0.12f, 707}), 50);
    case 7:  // Brick C: large weathered bricks, deep dark joints
      return GreyPicture(Bricks({280, 92, 14, 0.5f, -0.95f, 0.2f, 0.3f, 7, 3.0f, 0.3f, 808}), 50);
    case 8:  // Cracking: crazed paint
      return GreyPicture(Cracking(909), 55);
    case 9:  // Grid A: ruled lines on paper
      return GreyPicture(Grid(48, 2.0f, 1.2f, 0, 0, 0, 1010), 50);
    case 10:  // Grid B: graph paper, fine lines and heavier ones every fifth
      return GreyPicture(Grid(16, 0.6f, 0.6f, 80, 2.4f, 1.3f, 1111), 50);
    case 11:  // Mosaic A: small square tesserae, hand-laid
      return GreyPicture(Tiles({40, 6, false, 3, 0.45f, 2.5f, 1212}), 50);
    case 12:  // Mosaic B: irregular stones
      return GreyPicture(VoronoiMosaic(36, 4.5f, 1313), 50);
    case 13:  // Tile A: large square glazed tiles
      return GreyPicture(Tiles({200, 9, false, 9, 0.06f, 0.0f, 1414}), 52);
    default:  // Tile B: diamond tiles, light and dark in turn
      return GreyPicture(Tiles({140, 7, true, 7, 0.05f, 0.0f, 1515}), 52);
  }
}

}  // namespace

TBitmap TexturePicture(const std::string& Name) {
  for (size_t i = 0; i < kTextureNames.size(); ++i)
    if (Name == kTextureNames[i]) return Make(static_cast<int>(i));
  throw Exception("no texture called " + Name);
}

void GenerateTextures(const std::string& folder) {
  if (!ForceDirectories(folder + "texture/"))
    throw EFileError("cannot create " + folder + "texture/");
  // The textures are independent: draw and pack them on a few threads.
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto work = [&] {
    for (size_t i; (i = next++) < kTextureNames.size();) {
      try {
        WritePackedJPEG(folder + "texture/" + kTextureNames[i] + ".ssl", Make(static_cast<int>(i)));
      } catch (...) {
        std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 3u);
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < n; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}
