// Colour conversions between RGB and hue, saturation and lightness, used by the flat controls to
// derive lighter and darker shades of a parent's colour.
#pragma once

#include "platform/Colors.h"

namespace HSLUtils {

// The integer scale of the range-based conversions: hue runs 0..HSLRange-1, saturation and
// lightness 0..HSLRange.
constexpr int HSLRange = 240;

// One channel (0..255) of the hue H (any value within one turn of 0..1) between M1 and M2.
int HueToRGB(double M1, double M2, double H);
// H, S and L in 0..1.
TColor HSLtoRGB(double H, double S, double L);
// H in 0..HSLRange-1, S and L in 0..HSLRange.
TColor HSLRangeToRGB(int H, int S, int L);
// System colours are resolved first. H, S and L come out in 0..1.
void RGBtoHSL(TColor Color, double& H, double& S, double& L);
void RGBtoHSLRange(TColor Color, int& H, int& S, int& L);

}  // namespace HSLUtils
