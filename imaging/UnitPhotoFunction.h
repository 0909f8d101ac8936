// Photo functions of the engine: tonal adjustments, blending, HSL and colour, geometry,
// resampling and blurs. Every procedure changes its destination bitmap in place.
#pragma once

#include <cstdint>

#include "platform/Graphics.h"

namespace UnitPhotoFunction {

// ---- Tonal adjustments ----

// ---- Blending ----

// ---- HSL and colour ----

// ---- Geometry ----

// ---- Resampling ----

// ---- Blurs ----

}  // namespace UnitPhotoFunction
