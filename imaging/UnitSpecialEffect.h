// Special effects of the engine: the colour and art effect recipes and their helpers.
#pragma once

#include "platform/Graphics.h"

namespace UnitSpecialEffect {

// ---- Tonal adjustments ----

}  // namespace UnitSpecialEffect
