// Special effects of the engine: the colour and art effect recipes and their helpers.
#pragma once

#include "imaging/UnitPhotoFunction.h"
#include "platform/Graphics.h"

namespace UnitSpecialEffect {

// ---- Tonal adjustments ----

using UnitPhotoFunction::ClampByte;

}  // namespace UnitSpecialEffect
