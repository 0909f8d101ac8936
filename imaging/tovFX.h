// Effects of the engine: tonal adjustments, mirrors, tiles and lens, smooth resize, noise, blurs
// and relief. Names shared with UnitPhotoFunction are the same procedures.
#pragma once

#include "imaging/UnitPhotoFunction.h"
#include "platform/Graphics.h"

namespace tovFX {

// ---- Tonal adjustments ----

using UnitPhotoFunction::ClampByte;
using UnitPhotoFunction::Contrast;
using UnitPhotoFunction::Darkness;
using UnitPhotoFunction::Invert;
using UnitPhotoFunction::Lightness;
// g := Round(0.3 red + 0.59 green + 0.11 blue) in extended precision, in all three channels.
void GrayScale(TBitmap& Bmp);

// ---- Geometry ----

// ---- Resampling ----

// ---- Noise, blurs and relief ----

}  // namespace tovFX
