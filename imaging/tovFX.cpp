#include "imaging/tovFX.h"

namespace tovFX {

// ---- Tonal adjustments ----

void GrayScale(TBitmap& Bmp) {
  const int w = Bmp.Width();
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const uint8_t g = UnitPhotoFunction::Luma(p[2], p[1], p[0]);
      p[0] = g;
      p[1] = g;
      p[2] = g;
    }
  }
}

// ---- Geometry ----

// ---- Resampling ----

// ---- Noise, blurs and relief ----

}  // namespace tovFX
