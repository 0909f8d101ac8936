#include "imaging/UnitPhotoFunction.h"

namespace UnitPhotoFunction {

// ---- Tonal adjustments ----

// ---- Blending ----

// ---- HSL and colour ----

// ---- Geometry ----

// ---- Resampling ----

// ---- Blurs ----

}  // namespace UnitPhotoFunction
