// Effects of the engine: tonal adjustments, mirrors, tiles and lens, smooth resize, noise, blurs
// and relief. Names shared with UnitPhotoFunction are the same procedures.
#pragma once

#include "imaging/UnitPhotoFunction.h"
#include "platform/Graphics.h"

namespace tovFX {

// ---- Tonal adjustments ----

// ---- Geometry ----

// ---- Resampling ----

// ---- Noise, blurs and relief ----

}  // namespace tovFX
