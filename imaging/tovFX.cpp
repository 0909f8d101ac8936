#include "imaging/tovFX.h"

namespace tovFX {

// ---- Tonal adjustments ----

// ---- Geometry ----

// ---- Resampling ----

// ---- Noise, blurs and relief ----

}  // namespace tovFX
