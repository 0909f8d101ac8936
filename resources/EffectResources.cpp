/*
 * Draws the effect resource pictures in code and writes each one, JPEG-packed, below the given
 * folder: a four-corner colour gradient, two vignette masks and two grey ramps. Each pixel is
 * three bytes, filled in blue, green, red order.
 */
#include "resources/EffectResources.h"

#include <algorithm>
#include <cmath>

#include "resources/Noise.h"
#include "resources/ResourcePacker.h"

namespace {

constexpr int kGradientWidth = 1024, kGradientHeight = 768;
constexpr int kMaskWidth = 800, kMaskHeight = 600;
constexpr int kRampSide = 512;

struct TRgb {
  float r, g, b;
};

// The vignette: 0 in the middle, 255 from the elliptic radius `full` outwards; `start` is the
// radius where the rise begins (1 = the middle of an edge). A faint dither keeps JPEG from banding.
TBitmap Vignette(float start, float full, float power, uint32_t seed) {
  TBitmap b(kMaskWidth, kMaskHeight);
  // For even sizes the centre falls between pixels: 399.5 by 299.5 for 800 by 600.
  const float cx = (kMaskWidth - 1) / 2.0f, cy = (kMaskHeight - 1) / 2.0f;
  for (int y = 0; y < kMaskHeight; ++y) {
    uint8_t* row = b.ScanLine(y);
    const float dy = (y - cy) / (kMaskHeight / 2.0f);
    for (int x = 0; x < kMaskWidth; ++x) {
      // x and y are scaled by the half-width and half-height separately, so r is elliptic. It is 1
      // at the middle of each edge and about 1.41 in the corners, just under the plus mask's full
      // radius of 1.42.
      const float dx = (x - cx) / (kMaskWidth / 2.0f);
      const float r = std::sqrt(dx * dx + dy * dy);
      const float t = std::pow(ResNoise::SmoothStep(start, full, r), power);
      // The offset is added only where t is strictly between 0 and 1, so the flat centre and the
      // outer rim stay exactly 0 and 255.
      const float dither = t > 0 && t < 1 ? ResNoise::Signed(ResNoise::Hash(x, y, seed)) * 0.5f : 0;
      const float v = std::fmin(std::fmax(t * 255 + dither, 0.0f), 255.0f);
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<uint8_t>(std::lrint(v));
    }
  }
  return b;
}

}  // namespace

TBitmap ColdGradientPicture() {
  // Corners: top-left light azure, top-right cyan, bottom-left periwinkle, bottom-right lavender.
  const TRgb tl{112, 196, 250}, tr{104, 222, 236}, bl{150, 166, 255}, br{172, 140, 232};
  TBitmap b(kGradientWidth, kGradientHeight);
  for (int y = 0; y < kGradientHeight; ++y) {
    const float v = y / float(kGradientHeight - 1);
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < kGradientWidth; ++x) {
      const float u = x / float(kGradientWidth - 1);
      auto mix = [&](float a, float bb, float c, float d) {
        // This is a bilinear blend: it mixes along x on the top and bottom edges, then between
        // those along y. At u = v = 0 the result is exactly the top-left value.
        const float top = a + (bb - a) * u, bottom = c + (d - c) * u;
        return static_cast<uint8_t>(std::lrint(top + (bottom - top) * v));
      };
      row[3 * x] = mix(tl.b, tr.b, bl.b, br.b);
      row[3 * x + 1] = mix(tl.g, tr.g, bl.g, br.g);
      row[3 * x + 2] = mix(tl.r, tr.r, bl.r, br.r);
    }
  }
  return b;
}

TBitmap LomoMaskPicture() {
  return Vignette(0.40f, 1.25f, 1.0f, 0x10A0u);
}

TBitmap LomoPlusMaskPicture() {
  return Vignette(0.10f, 1.42f, 1.5f, 0x10A1u);
}

TBitmap GradientRampPicture(int Number) {
  TBitmap b(kRampSide, kRampSide);
  uint8_t* first = b.ScanLine(0);
  for (int x = 0; x < kRampSide; ++x) {
    float t = x / float(kRampSide - 1);
    // Ramp 2 eases in and out through SmoothStep, and any other number gives the straight ramp.
    // Either way x = 0 gives 0 and x = 511 gives 255.
    if (Number == 2) t = ResNoise::SmoothStep(0, 1, t);
    first[3 * x] = first[3 * x + 1] = first[3 * x + 2] = static_cast<uint8_t>(std::lrint(t * 255));
  }
  // Every row is a copy of the first, so the ramp runs only from left to right.
  for (int y = 1; y < kRampSide; ++y) std::copy(first, first + 3 * kRampSide, b.ScanLine(y));
  return b;
}

void GenerateEffectResources(const std::string& folder) {
  // Paths are joined without a separator, so folder must already end with a path delimiter.
  WritePackedJPEG(folder + "gradientcool.ssl", ColdGradientPicture());
  WritePackedJPEG(folder + "lomo.ssl", LomoMaskPicture());
  WritePackedJPEG(folder + "maskyunying.ssl", LomoPlusMaskPicture());
  WritePackedJPEG(folder + "gradient/1.ssl", GradientRampPicture(1));
  WritePackedJPEG(folder + "gradient/2.ssl", GradientRampPicture(2));
}
