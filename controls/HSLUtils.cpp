/*
 * Converts colours between RGB and hue, saturation and lightness, either as doubles in 0..1 or on
 * the integer HSLRange scale. HSLtoRGB derives two bounds, M1 and M2, from lightness and
 * saturation, then lets HueToRGB pick each channel from the hue shifted by a third of a turn for
 * red and blue. RGBtoHSL works back from the largest and smallest channel. The Range variants only
 * scale around the double versions. Example: HSLtoRGB(0, 1, 0.5) gives M2 = 1 and M1 = 0, and so
 * pure red (255, 0, 0).
 */
#include "controls/HSLUtils.h"

#include <algorithm>
#include <cmath>

namespace HSLUtils {

int HueToRGB(double M1, double M2, double H) {
  // One correction is enough: HSLtoRGB passes H shifted by at most a third of a turn, which lies
  // within -1/3..4/3.
  if (H < 0)
    H += 1;
  else if (H >= 1)
    H -= 1;
  double value;
  // The channel rises from M1 to M2 over the first sixth of the turn, stays at M2 up to half,
  // falls back over the next sixth and stays at M1 after that.
  if (6 * H < 1)
    value = M1 + (M2 - M1) * H * 6;
  else if (2 * H < 1)
    value = M2;
  else if (3 * H < 2)
    value = M1 + (M2 - M1) * (2.0 / 3.0 - H) * 6;
  else
    value = M1;
  // Lightness or saturation a little outside 0..1 must not wrap into another channel's byte.
  return std::clamp(static_cast<int>(std::nearbyint(255 * value)), 0, 255);
}

TColor HSLtoRGB(double H, double S, double L) {
  // Grey has no hue, so H is ignored.
  if (S == 0) {
    const int grey = std::clamp(static_cast<int>(std::nearbyint(255 * L)), 0, 255);
    return RGB(grey, grey, grey);
  }
  // With L = 0.25 and S = 1, M2 = 0.5 and M1 = 0.
  const double M2 = L < 0.5 ? L * (1 + S) : L + S - L * S;
  const double M1 = 2 * L - M2;
  return RGB(HueToRGB(M1, M2, H + 1.0 / 3.0), HueToRGB(M1, M2, H), HueToRGB(M1, M2, H - 1.0 / 3.0));
}

TColor HSLRangeToRGB(int H, int S, int L) {
  // Hue is divided by HSLRange - 1, so 239 maps to 1.0, which HueToRGB wraps to the same hue as 0.
  return HSLtoRGB(static_cast<double>(H) / (HSLRange - 1), static_cast<double>(S) / HSLRange,
                  static_cast<double>(L) / HSLRange);
}

void RGBtoHSL(TColor Color, double& H, double& S, double& L) {
  const TColor c = ColorToRGB(Color);
  const double r = GetRValue(c) / 255.0;
  const double g = GetGValue(c) / 255.0;
  const double b = GetBValue(c) / 255.0;
  const double maxC = std::max({r, g, b});
  const double minC = std::min({r, g, b});
  L = (maxC + minC) / 2;
  if (maxC == minC) {
    H = 0;
    S = 0;
    return;
  }
  const double delta = maxC - minC;
  // Pure red gives L = 0.5 and delta = 1, so S = 1 / (2 - 1) = 1.
  S = L < 0.5 ? delta / (maxC + minC) : delta / (2 - maxC - minC);
  if (r == maxC)
    H = (g - b) / delta;
  else if (g == maxC)
    H = 2 + (b - r) / delta;
  else
    H = 4 + (r - g) / delta;
  H = H / 6;
  // Magenta (255, 0, 255) gives (0 - 1) / 1 / 6 = -1/6 here, and 5/6 after the wrap.
  if (H < 0) H += 1;
}

void RGBtoHSLRange(TColor Color, int& H, int& S, int& L) {
  double h, s, l;
  RGBtoHSL(Color, h, s, l);
  // Because H stays below 1, the rounded hue never exceeds HSLRange - 1.
  H = static_cast<int>(std::nearbyint((HSLRange - 1) * h));
  S = static_cast<int>(std::nearbyint(HSLRange * s));
  L = static_cast<int>(std::nearbyint(HSLRange * l));
}

}  // namespace HSLUtils
