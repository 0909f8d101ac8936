// The pictures the colour and art effects read from packed resources: the cool gradient, the two
// vignette masks of the lomo effects and the two grey ramps of the merge effects.
#pragma once

#include <string>

#include "platform/Graphics.h"

// A diagonal blend of light cyans, blues and lavender; every channel stays at 100 or more so the
// burn of the cold gradient effect tints without crushing the picture.
TBitmap ColdGradientPicture();
// Vignette masks: black in the middle rising to white at the edges. The lomo mask has a wide black
// centre and a short rise; the plus mask a gentler, longer one.
TBitmap LomoMaskPicture();
TBitmap LomoPlusMaskPicture();
// Grey ramp from black at the left to white at the right: 1 straight, 2 eased at both ends.
TBitmap GradientRampPicture(int Number);

// Writes "gradientcool.ssl", "lomo.ssl", "maskyunying.ssl", "gradient/1.ssl" and
// "gradient/2.ssl" into folder.
void GenerateEffectResources(const std::string& folder);
