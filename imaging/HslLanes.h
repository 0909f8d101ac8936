// The hue shift and the colour blend of whole rows in wide vector lanes, where the processor has
// them: both conversions, RGB to HSL and back, worked on 64 pixels at a time in integer and
// single-precision lanes, giving byte for byte what the pixel conversions RGBToHSL and HSLToRGB
// give. Processors without such lanes take the portable path of UnitPhotoFunction.
#pragma once

#include <cstdint>

namespace HslLanes {

// dst := the n pixels of src (blue, green, red bytes) with their hue turned by turn degrees
// (0..359); dst may be src.
using ShiftRow = void (*)(const uint8_t* src, uint8_t* dst, int n, int turn);
// d := hue and saturation of the n pixels of d with the lightness of those of s; s may be d.
using BlendRow = void (*)(uint8_t* d, const uint8_t* s, int n);

// The row kernels, or nullptr when this processor has no such lanes.
ShiftRow VectorShiftRow();
BlendRow VectorBlendRow();

}  // namespace HslLanes
