#include "imaging/UnitSpecialEffect.h"

namespace UnitSpecialEffect {

// ---- Tonal adjustments ----

}  // namespace UnitSpecialEffect
