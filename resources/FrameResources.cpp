#include "resources/FrameResources.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "formats/Ucompress.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "platform/Classes.h"
#include "platform/JPEG.h"
#include "platform/SysUtils.h"
#include "resources/Noise.h"
#include "resources/ResourcePacker.h"
#include "resources/StockThumbnails.h"

const std::array<TFrameDesign, 12> kFrameDesigns = {{
    {"walnut moulding", 36, 36, 96, 36},
    {"gilded frame with corner brackets", 48, 48, 40, 76},
    {"brushed silver", 18, 18, 32, 18},
    {"black gallery frame with a white mat", 56, 56, 16, 56},
    {"bamboo", 30, 30, 90, 30},
    {"twisted rope", 28, 28, 24, 28},
    {"film strip", 40, 14, 30, 40},
    {"red lacquer with gold diamonds", 44, 44, 44, 44},
    {"marble", 50, 50, 128, 50},
    {"pastel polka dots", 34, 34, 34, 34},
    {"ivory with corner flourishes", 26, 26, 48, 62},
    {"blue and white chequers", 24, 24, 48, 24},
}};

namespace {

using ResNoise::SmoothStep;
constexpr float kPi = std::numbers::pi_v<float>;

struct TRgb {
  float r, g, b;
};

TRgb Scale(TRgb c, float f) {
  return {c.r * f, c.g * f, c.b * f};
}
TRgb Mix(TRgb a, TRgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
void Put(uint8_t* p, TRgb c) {
  auto byte = [](float v) { return static_cast<uint8_t>(std::lrint(std::clamp(v, 0.0f, 255.0f))); };
  p[0] = byte(c.b);
  p[1] = byte(c.g);
  p[2] = byte(c.r);
}

enum TSide { sLeft, sRight, sTop, sBottom };

// Light falls from the top left: the top and left edges are lit, the others in shade.
float Light(TSide side) {
  switch (side) {
    case sTop:
      return 1.10f;
    case sLeft:
      return 1.04f;
    case sRight:
      return 0.92f;
    default:
      return 0.84f;
  }
}

// A wave along an edge that repeats exactly once per tile (k whole periods), so tiles join.
float Wave(float s, int tile, int k, float phase = 0) {
  return std::sin(2 * kPi * k * s / tile + phase);
}

// The colour of frame n's edge at dp pixels in from its outer rim (of e) and s pixels along it.
TRgb EdgeColour(int n, TSide side, float dp, int e, float s, int t) {
  const float d = (dp + 0.5f) / e;  // 0 at the rim, 1 at the picture
  const float light = Light(side);
  switch (n) {
    case 1: {  // walnut: a rounded moulding with a groove, grain along the edge
      const TRgb wood{104, 62, 34};
      const float shape = 0.72f + 0.42f * std::sin(kPi * std::min(d / 0.8f, 1.0f));
      const float groove = d > 0.8f && d < 0.88f ? 0.55f : 1.0f;
      const float grain =
          0.10f * Wave(s + 9 * Wave(s, t, 1) + 40 * d, t, 3) + 0.05f * Wave(s, t, 7, 60 * d);
      const float lip = d >= 0.88f ? 1.15f : 1.0f;
      return Scale(wood, shape * groove * lip * (1 + grain) * light);
    }
    case 2: {  // gilded: a bright lip, a shaded cove, a row of beads, an inner lip
      const TRgb gold{222, 176, 70};
      float f;
      if (d < 0.14f) {
        f = 1.25f - d;
      } else if (d < 0.52f) {
        f = 0.7f + 0.55f * std::sin(kPi * (d - 0.14f) / 0.38f);
      } else if (d < 0.84f) {
        // Two beads per tile: distance from the bead's centre.
        const float u = std::fmod(s, t / 2.0f) - t / 4.0f, v = (d - 0.68f) * e;
        const float r = std::sqrt(u * u + v * v) / (0.15f * e);
        f = r < 1 ? 1.3f - 0.6f * r * r : 0.55f;
      } else {
        f = 1.15f - 0.5f * (d - 0.84f);
      }
      return Scale(gold, f * light);
    }
    case 3: {  // brushed silver with fine ribs
      const TRgb silver{196, 202, 210};
      const float rib = 0.06f * Wave(s, t, 4) + 0.03f * Wave(s + 3 * d, t, 11);
      const float bevel = d < 0.3f ? 1.12f : (d > 0.75f ? 0.86f : 1.0f);
      return Scale(silver, (bevel + rib) * light);
    }
    case 4: {  // gallery: black satin rim, then a white mat with a bevelled cut
      if (dp < 14) return Scale(TRgb{34, 34, 38}, (dp < 3 ? 1.6f : 1.0f) * light);
      if (dp >= e - 3) return Scale(TRgb{214, 208, 196}, light);
      return TRgb{246, 244, 238};
    }
    case 5: {  // bamboo: a green cane with a node in every tile
      const TRgb cane{168, 178, 86};
      const float round = 0.62f + 0.5f * std::sin(kPi * d);
      const float at = std::fmod(s, float(t));
      const float node = at < 5 ? 0.62f : (at < 8 ? 1.18f : 1.0f);
      const float streak = 0.04f * Wave(s, t, 1, 20 * d);
      return Scale(cane, (round * node + streak) * light);
    }
    case 6: {  // twisted rope: strands running slantwise
      const TRgb hemp{198, 162, 112};
      const float phase = (s + dp * 0.9f) / (t / 2.0f);
      const float strand = 0.68f + 0.32f * std::cos(2 * kPi * phase);
      const float round = 0.55f + 0.5f * std::sin(kPi * d);
      return Scale(hemp, strand * round * light);
    }
    case 7: {  // film strip: black with sprocket holes along the long edges
      const TRgb film{20, 20, 22};
      if (side == sTop || side == sBottom) {
        const float u = std::fmod(s, float(t)) - t / 2.0f, v = dp - e / 2.0f;
        const bool hole = std::fabs(u) < 7 && std::fabs(v) < 6;
        if (hole) return TRgb{236, 234, 224};
      } else if (dp >= e - 3) {
        return TRgb{60, 54, 40};
      }
      return film;
    }
    case 8: {  // red lacquer, gold lines, a chain of gold diamonds
      const TRgb red{164, 30, 26}, gold{226, 184, 84};
      if ((d > 0.1f && d < 0.16f) || (d > 0.84f && d < 0.9f)) return Scale(gold, light);
      const float u = std::fabs(std::fmod(s, float(t)) - t / 2.0f) / (t / 2.0f);
      const float v = std::fabs(d - 0.5f) / 0.3f;
      const float r = u + v;
      if (r > 0.55f && r < 0.8f) return Scale(gold, light);
      if (r <= 0.55f) return Scale(TRgb{196, 46, 36}, light);
      return Scale(red, (0.9f + 0.1f * std::sin(kPi * d)) * light);
    }
    case 9: {  // marble: pale stone with dark veins
      const TRgb stone{228, 226, 220}, vein{120, 116, 112};
      const float warp =
          2.2f * Wave(s, t, 1, 3 * d) + 1.3f * Wave(s, t, 3, 7 * d) + 0.6f * Wave(s, t, 5, 11 * d);
      const float v = std::fabs(std::sin(2 * kPi * (s / t) + 4 * d + warp));
      const float veins = 1 - SmoothStep(0.0f, 0.12f, v);
      const float bevel = d < 0.08f ? 1.06f : (d > 0.92f ? 0.82f : 1.0f);
      return Scale(Mix(stone, vein, veins * 0.8f), bevel * light);
    }
    case 10: {  // pastel blue with white and pink dots
      const TRgb blue{166, 208, 236};
      const float u = std::fmod(s, float(t)) - t / 2.0f, v = dp - e / 2.0f;
      if (u * u + v * v < 49) return TRgb{255, 255, 255};
      const float u2 = std::fmod(s, float(t)), v2 = dp - e * 0.2f;
      if (u2 * u2 + v2 * v2 < 9 || (t - u2) * (t - u2) + v2 * v2 < 9) return TRgb{244, 170, 190};
      return Scale(blue, (d > 0.9f ? 0.85f : 1.0f) * light);
    }
    case 11: {  // ivory with two brown lines and small leaves between them
      const TRgb ivory{240, 230, 204}, brown{124, 86, 52};
      if ((d > 0.24f && d < 0.32f) || (d > 0.78f && d < 0.86f)) return Scale(brown, light);
      const float u = std::fmod(s, float(t)) - t / 2.0f, v = (d - 0.55f) * e;
      const float leaf = (u * u) / 64.0f + (v * v) / 9.0f;
      if (leaf < 1) return Scale(Mix(brown, ivory, 0.35f), light);
      return Scale(ivory, (d < 0.1f ? 0.92f : 1.0f) * light);
    }
    default: {  // blue and white chequers of 12 pixels
      const int a = static_cast<int>(s) / 12, b = static_cast<int>(dp) / 12;
      const bool dark = ((a + b) & 1) == 0;
      return dark ? Scale(TRgb{38, 70, 148}, light) : Scale(TRgb{248, 248, 244}, light);
    }
  }
}

// Ornaments that frames 2 and 11 lay over their corners, in the coordinates of the top-left
// corner (x right, y down from the picture's corner). False where there is none.
bool CornerOrnament(int n, float x, float y, int c, TSide vertical, TSide horizontal, TRgb& out) {
  const TFrameDesign& f = kFrameDesigns[n - 1];
  if (n == 2) {
    // Gilded brackets: a bright plate along both edges for the corner's length, outlined, with a
    // rosette where they meet.
    const float m = f.Edge / 2.0f;
    const float rx = x - m, ry = y - m, r = std::sqrt(rx * rx + ry * ry) / (0.42f * f.Edge);
    const TRgb gold{238, 196, 88};
    if (r < 1) {
      const float petals = 0.8f + 0.25f * std::cos(8 * std::atan2(ry, rx));
      return out = Scale(gold, (r < 0.3f ? 1.3f : petals) * Light(sTop)), true;
    }
    const bool alongTop = y < f.Edge && x < c, alongSide = x < f.Side && y < c;
    if (!alongTop && !alongSide) return false;
    // The plate ends in a rounded tip.
    const float along = alongTop ? x : y, across = alongTop ? y : x;
    const float tip = c - along;
    if (tip < f.Edge * 0.5f) {
      const float u = f.Edge * 0.5f - tip, v = across - f.Edge * 0.5f;
      if (u * u + v * v > f.Edge * f.Edge * 0.2f) return false;
    }
    const float edge = std::min(across, f.Edge - across);
    const float shade = edge < 3 ? 0.6f : 1.05f + 0.15f * std::cos(along / 5.0f);
    return out = Scale(gold, shade * Light(alongTop ? horizontal : vertical)), true;
  }
  if (n == 11) {
    // Flourishes: a brown rosette at the corner and a curl at the end of each arm.
    const TRgb brown{110, 72, 40}, ivory{240, 230, 204};
    const float m = f.Edge / 2.0f;
    auto ring = [](float dx, float dy, float r, float w) {
      const float d = std::sqrt(dx * dx + dy * dy);
      return std::fabs(d - r) < w;
    };
    const float rx = x - m, ry = y - m;
    if (rx * rx + ry * ry < 0.18f * f.Edge * f.Edge) {
      const bool heart = rx * rx + ry * ry < 0.04f * f.Edge * f.Edge;
      return out = heart ? ivory : brown, true;
    }
    if (ring(x - (c - m), y - m, m * 0.6f, 1.6f) || ring(x - m, y - (c - m), m * 0.6f, 1.6f) ||
        ring(x - (c - m * 2.2f), y - m, m * 0.35f, 1.3f) ||
        ring(x - m, y - (c - m * 2.2f), m * 0.35f, 1.3f))
      return out = brown, true;
    return false;
  }
  return false;
}

// One corner piece: the edges meet in a mitre, ornaments come on top. Sampled 2 x 2 per pixel.
TBitmap CornerPiece(int n, bool right, bool bottom) {
  const TFrameDesign& f = kFrameDesigns[n - 1];
  const int w = std::max(f.Side, f.Corner), h = std::max(f.Edge, f.Corner);
  const TSide vertical = right ? sRight : sLeft, horizontal = bottom ? sBottom : sTop;
  TBitmap b(w, h);
  for (int py = 0; py < h; ++py) {
    uint8_t* row = b.ScanLine(py);
    for (int px = 0; px < w; ++px) {
      TRgb sum{0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        // Coordinates as seen from the picture's corner.
        const float sx = (right ? w - 1 - px : px) + (k & 1 ? 0.25f : -0.25f);
        const float sy = (bottom ? h - 1 - py : py) + (k & 2 ? 0.25f : -0.25f);
        TRgb c;
        if (!CornerOrnament(n, sx, sy, f.Corner, vertical, horizontal, c)) {
          const bool inSide = sx < f.Side, inEdge = sy < f.Edge;
          bool useSide;
          if (inSide && inEdge)
            useSide = sy * f.Side > sx * f.Edge;  // the mitre
          else
            useSide = inSide || (!inEdge && sx - f.Side < sy - f.Edge);
          c = useSide ? EdgeColour(n, vertical, std::min(sx, f.Side - 1.0f), f.Side, sy, f.Tile)
                      : EdgeColour(n, horizontal, std::min(sy, f.Edge - 1.0f), f.Edge, sx, f.Tile);
        }
        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
      }
      Put(row + 3 * px, Scale(sum, 0.25f));
    }
  }
  return b;
}

TBitmap EdgePiece(int n, TSide side) {
  const TFrameDesign& f = kFrameDesigns[n - 1];
  const bool across = side == sTop || side == sBottom;
  const int e = across ? f.Edge : f.Side;
  const int w = across ? f.Tile : e, h = across ? e : f.Tile;
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const float dp = side == sTop      ? y
                       : side == sBottom ? h - 1 - y
                       : side == sLeft   ? x
                                         : w - 1 - x;
      const float s = across ? x : y;
      Put(row + 3 * x, EdgeColour(n, side, dp, e, s, f.Tile));
    }
  }
  return b;
}

// ---- Adornment masks ----

float Hash01(int i, uint32_t seed) {
  return ResNoise::Unit(ResNoise::Hash(static_cast<uint32_t>(i), 7, seed));
}

// Distance outside a rounded rectangle centred at (cx, cy) with half sides (hx, hy) and corner
// radius r; negative inside.
float RoundBox(float x, float y, float cx, float cy, float hx, float hy, float r) {
  const float qx = std::fabs(x - cx) - hx + r, qy = std::fabs(y - cy) - hy + r;
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Inside a star of p points centred at (cx, cy), outer radius R, inner radius ri.
bool InStar(float x, float y, float cx, float cy, float R, float ri, int p, float turn = 0) {
  const float dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
  if (r > R) return false;
  float a = std::atan2(dy, dx) + kPi / 2 - turn;
  const float seg = kPi / p;
  a = std::fmod(a + 40 * kPi, 2 * seg);
  const float t = std::fabs(a - seg) / seg;  // 1 at a point, 0 between points
  const float limit = ri + (R - ri) * t;
  return r < limit;
}

// Coverage 0..1 of adornment (Page, Item) at (x, y) of the 480 x 360 mask; the hard-edged ones are
// sampled 2 x 2 by the caller.
float Adornment(int page, int item, float x, float y) {
  const float W = kAdornmentMaskWidth, H = kAdornmentMaskHeight;
  const float cx = W / 2, cy = H / 2;
  const float edge = std::min({x, y, W - x, H - y});  // distance to the nearest side
  const int id = (page - 1) * 12 + item;
  switch (id) {
    case 1: {  // soft oval vignette
      const float u = (x - cx) / (W * 0.46f), v = (y - cy) / (H * 0.46f);
      return SmoothStep(0.75f, 1.15f, std::sqrt(u * u + v * v));
    }
    case 2:  // rounded rectangle window
      return RoundBox(x, y, cx, cy, W * 0.4f, H * 0.38f, 40) > 0 ? 1.0f : 0.0f;
    case 3: {  // scalloped border
      const float r = 18;
      if (edge < 14) return 1;
      const float period = 2 * r;
      auto bump = [&](float along, float in) {
        const float u = std::fmod(along, period) - r, v = in - 14;
        return u * u + v * v < r * r;
      };
      return bump(x, y) || bump(x, H - y) || bump(y, x) || bump(y, W - x) ? 1.0f : 0.0f;
    }
    case 4: {  // heart window
      const float u = (x - cx) / (H * 0.36f), v = -(y - cy) / (H * 0.36f) + 0.25f;
      const float a = u * u + v * v - 1;
      return a * a * a - u * u * v * v * v < 0 ? 0.0f : 1.0f;
    }
    case 5: {  // a border of stars
      if (edge < 6) return 1;
      const float step = 40;
      const float mx = W / step, my = H / step;
      (void)mx;
      (void)my;
      for (float along = step / 2; along < W; along += step)
        if (InStar(x, y, along, 24, 15, 6, 5) || InStar(x, y, along, H - 24, 15, 6, 5)) return 1;
      for (float along = step / 2 + step; along < H - step; along += step)
        if (InStar(x, y, 24, along, 15, 6, 5) || InStar(x, y, W - 24, along, 15, 6, 5)) return 1;
      return 0;
    }
    case 6: {  // wavy border
      const float band = 26 + 8 * std::sin(2 * kPi * (x + y) / 60);
      return edge < band ? 1.0f : 0.0f;
    }
    case 7: {  // torn paper edge
      const float jag =
          22 + 10 * Hash01(static_cast<int>((x + y * 3) / 5), 91) + 8 * std::sin((x - y) / 23);
      return edge < jag ? 1.0f : 0.0f;
    }
    case 8: {  // round porthole
      const float dx = x - cx, dy = y - cy;
      return std::sqrt(dx * dx + dy * dy) > H * 0.43f ? 1.0f : 0.0f;
    }
    case 9: {  // corner triangles
      const float a = std::min(x, W - x) + std::min(y, H - y);
      return a < 110 ? 1.0f : 0.0f;
    }
    case 10: {  // polka dots along the border
      if (edge > 46) return 0;
      const float u = std::fmod(x, 30.0f) - 15, v = std::fmod(y, 30.0f) - 15;
      return u * u + v * v < 81 ? 1.0f : (edge < 5 ? 1.0f : 0.0f);
    }
    case 11:  // two thin lines
      return (edge > 12 && edge < 17) || (edge > 26 && edge < 29) || edge < 4 ? 1.0f : 0.0f;
    case 12: {  // stamp perforation
      if (edge > 22) return 0;
      const float u = std::fmod(x + 6, 16.0f) - 8, v = std::fmod(y + 6, 16.0f) - 8;
      const bool holeTop =
          (y < 10 || y > H - 10) && u * u + (std::min(y, H - y)) * (std::min(y, H - y)) < 36;
      const bool holeSide =
          (x < 10 || x > W - 10) && v * v + (std::min(x, W - x)) * (std::min(x, W - x)) < 36;
      return holeTop || holeSide ? 0.0f : 1.0f;
    }
    case 13: {  // snowflakes drifting down from the top
      for (int i = 0; i < 40; ++i) {
        const float fx = Hash01(i, 13) * W, fy = std::pow(Hash01(i, 14), 2.0f) * H * 0.8f;
        const float r = 4 + 7 * Hash01(i, 15);
        if (InStar(x, y, fx, fy, r, r * 0.35f, 6, Hash01(i, 16))) return 1;
      }
      return 0;
    }
    case 14: {  // brushed edge: a soft, streaky vignette
      const float streak =
          10 * std::sin(x / 7.0f) * std::sin(y / 11.0f) + 6 * std::sin((x + y) / 5.0f);
      return 1 - SmoothStep(20.0f, 60.0f, edge + streak);
    }
    case 15: {  // diamond window
      const float a = std::fabs(x - cx) / (W * 0.48f) + std::fabs(y - cy) / (H * 0.48f);
      return a > 1 ? 1.0f : 0.0f;
    }
    case 16: {  // arched window
      const float hx = W * 0.32f, top = H * 0.36f;
      if (y > top) return std::fabs(x - cx) > hx || y > H - 24 ? 1.0f : 0.0f;
      const float dx = (x - cx) / hx, dy = (y - top) / (top - 22);
      return dx * dx + dy * dy > 1 ? 1.0f : 0.0f;
    }
    case 17:  // cinema bars
      return y < H * 0.13f || y > H * 0.87f ? 1.0f : 0.0f;
    case 18: {  // fans in the corners
      const float dx = std::min(x, W - x), dy = std::min(y, H - y);
      const float r = std::sqrt(dx * dx + dy * dy);
      if (r > 100) return 0;
      const float a = std::atan2(dy, dx);
      return r < 16 || std::fmod(a * 10 / kPi * 2, 2.0f) < 1.2f ? 1.0f : 0.0f;
    }
    case 19: {  // chequered border
      if (edge > 40) return 0;
      return ((static_cast<int>(x / 20) + static_cast<int>(y / 20)) & 1) == 0 ? 1.0f : 0.0f;
    }
    case 20: {  // zigzag border
      const float tooth = 12 + 14 * std::fabs(std::fmod((x + y) / 20.0f, 2.0f) - 1);
      return edge < tooth ? 1.0f : 0.0f;
    }
    case 21: {  // hexagon window
      const float u = std::fabs(x - cx), v = std::fabs(y - cy), R = H * 0.46f;
      return v > R * 0.866f || u * 0.866f + v * 0.5f > R * 0.866f ? 1.0f : 0.0f;
    }
    case 22: {  // cloud window
      const float blobs[][3] = {{cx, cy + 20, 110},
                                {cx - 120, cy + 30, 80},
                                {cx + 120, cy + 30, 80},
                                {cx - 60, cy - 50, 85},
                                {cx + 55, cy - 60, 95}};
      for (const auto& b : blobs) {
        const float dx = x - b[0], dy = y - b[1];
        if (dx * dx + dy * dy < b[2] * b[2]) return 0;
      }
      return 1;
    }
    case 23: {  // bubbles rising from the bottom
      for (int i = 0; i < 30; ++i) {
        const float bx = Hash01(i, 23) * W, by = H - std::pow(Hash01(i, 24), 2.0f) * H * 0.7f;
        const float r = 6 + 16 * Hash01(i, 25);
        const float d = std::sqrt((x - bx) * (x - bx) + (y - by) * (y - by));
        if (std::fabs(d - r) < 2.2f || (d < r * 0.3f && x < bx && y < by)) return 1;
      }
      return 0;
    }
    case 24: {  // lace: rings along the border
      if (edge < 8) return 1;
      if (edge > 44) return 0;
      const float u = std::fmod(x, 24.0f) - 12, v = std::fmod(y, 24.0f) - 12;
      const float d = std::sqrt(u * u + v * v);
      return std::fabs(d - 8) < 2 ? 1.0f : 0.0f;
    }
    case 25: {  // sunburst rays from the centre, outside an oval
      const float u = (x - cx) / (W * 0.42f), v = (y - cy) / (H * 0.42f);
      if (u * u + v * v < 1) return 0;
      const float a = std::atan2(y - cy, x - cx);
      return std::fmod(a / (2 * kPi) * 36 + 72, 2.0f) < 1 ? 1.0f : 0.0f;
    }
    case 26:  // star window
      return InStar(x, y, cx, cy + 10, H * 0.5f, H * 0.21f, 5) ? 0.0f : 1.0f;
    case 27:  // stripes at the sides
      return (x < W * 0.2f || x > W * 0.8f) && std::fmod(x, 16.0f) < 8 ? 1.0f : 0.0f;
    case 28:  // rounded corners
      return RoundBox(x, y, cx, cy, cx, cy, 60) > 0 ? 1.0f : 0.0f;
    case 29: {  // rings round the picture
      const float u = (x - cx) / (W * 0.5f), v = (y - cy) / (H * 0.5f);
      const float r = std::sqrt(u * u + v * v);
      return r > 0.82f && std::fmod(r * 30, 2.0f) < 1.1f ? 1.0f : 0.0f;
    }
    case 30: {  // bunting along the top
      if (y < 8) return 1;
      const float u = std::fmod(x, 48.0f), v = y - 8;
      const float half = 20 * (1 - v / 56);
      return v < 56 && std::fabs(u - 24) < half ? 1.0f : 0.0f;
    }
    default: {  // grunge: a rough band of speckles
      const float n = Hash01(static_cast<int>(x) * 977 + static_cast<int>(y) * 131, 31);
      return edge + 40 * n < 48 ? 1.0f : 0.0f;
    }
  }
}

void WriteJPEG(const std::string& path, const TBitmap& bmp) {
  const std::string folder = ExtractFilePath(path);
  if (!folder.empty() && !ForceDirectories(folder)) throw EFileError("cannot create " + folder);
  TMemoryStream jpeg;
  EncodeJPEG(bmp, TJPEGImage::kDefaultQuality, jpeg);
  WriteFileAtomic(path, jpeg.Memory(), static_cast<size_t>(jpeg.Size()));
}

TBitmap Reduced(const TBitmap& b, int w, int h) {
  TBitmap t(w, h);
  UnitPhotoFunction::ResizeBitmap(t, b);
  return t;
}

// Reads a packed picture back the way the editor does; throws when it does not decode.
TBitmap ReadPacked(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path, Ucompress::kMaxPackedFileBytes);
  TMemoryStream s;
  Ucompress::UnpackResource(bytes.data(), static_cast<int64_t>(bytes.size()), s);
  TBitmap b;
  DecodeJPEG(s.Memory(), static_cast<size_t>(s.Size()), b);
  return b;
}

}  // namespace

TFramePieces FramePieces(int Number) {
  TFramePieces p;
  p[fpLeft] = EdgePiece(Number, sLeft);
  p[fpRight] = EdgePiece(Number, sRight);
  p[fpTop] = EdgePiece(Number, sTop);
  p[fpBottom] = EdgePiece(Number, sBottom);
  p[fpTopLeft] = CornerPiece(Number, false, false);
  p[fpBottomLeft] = CornerPiece(Number, false, true);
  p[fpTopRight] = CornerPiece(Number, true, false);
  p[fpBottomRight] = CornerPiece(Number, true, true);
  return p;
}

int AdornmentCount(int Page) {
  return Page == 1 || Page == 2 ? 12 : Page == 3 ? 7 : 0;
}

TBitmap AdornmentMask(int Page, int Item) {
  TBitmap b(kAdornmentMaskWidth, kAdornmentMaskHeight);
  const bool soft = Page == 1 && Item == 1;
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      float c;
      if (soft) {
        c = Adornment(Page, Item, x + 0.5f, y + 0.5f);
      } else {
        c = 0;
        for (int k = 0; k < 4; ++k)
          c += Adornment(Page, Item, x + (k & 1 ? 0.75f : 0.25f), y + (k & 2 ? 0.75f : 0.25f));
        c *= 0.25f;
      }
      const uint8_t v = static_cast<uint8_t>(std::lrint(std::clamp(c, 0.0f, 1.0f) * 255));
      std::fill_n(row + 3 * x, 3, v);
    }
  }
  return b;
}

void GenerateFrameResources(const std::string& folder) {
  const std::string dir = IncludeTrailingPathDelimiter(folder) + "frame/";
  if (!ForceDirectories(dir)) throw EFileError("cannot create " + dir);
  // The picture the thumbnails show, square like the window's thumbnail images.
  const TBitmap scenery = SceneryPicture(320, 320);
  for (int n = 1; n <= 12; ++n) {
    const TFramePieces pieces = FramePieces(n);
    std::vector<TFramePackageMember> members;
    for (int k = 0; k < kFramePieceCount; ++k)
      members.push_back({std::to_string(k + 1) + ".ssl", PackJPEGResource(pieces[k])});
    const std::vector<uint8_t> bundle = BuildFramePackage(members);
    const std::string path = dir + "f" + std::to_string(n) + ".ssl";
    WriteFileAtomic(path, bundle.data(), bundle.size());
    // The thumbnail: the bundle read back and drawn by the editor's own frame drawing.
    TBitmap framed(scenery);
    UnitSpecialEffect::DrawFrame(framed, LoadFramePackage(path));
    WriteJPEG(dir + "bsmall" + std::to_string(n) + ".jpg",
              Reduced(framed, kFrameThumbSize, kFrameThumbSize));
  }
  const TBitmap small = SceneryPicture(kFrameThumbSize, kFrameThumbSize);
  for (int page = 1; page <= 3; ++page) {
    const std::string pageDir = dir + "adornment/" + std::to_string(page) + "/";
    for (int item = 1; item <= AdornmentCount(page); ++item) {
      const std::string mask = pageDir + std::to_string(item) + ".ssl";
      WritePackedJPEG(mask, AdornmentMask(page, item));
      TBitmap thumb(small);
      UnitSpecialEffect::ColorThroughMask(thumb, ReadPacked(mask), clWhite);
      WriteJPEG(pageDir + std::to_string(item) + ".jpg", thumb);
    }
  }
}
