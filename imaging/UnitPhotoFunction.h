// Photo functions of the engine: tonal adjustments, blending, HSL and colour, geometry,
// resampling and blurs. Every procedure changes its destination bitmap in place.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/Graphics.h"

namespace UnitPhotoFunction {

// ---- Tonal adjustments ----

// 255 above 255, 0 below 0, else x.
constexpr uint8_t ClampByte(int x) {
  return x > 255 ? 255 : (x < 0 ? 0 : static_cast<uint8_t>(x));
}
constexpr uint8_t ClampByteMin(int x) {
  return ClampByte(x);
}

// Round(0.3 red + 0.59 green + 0.11 blue) in extended precision. The value is v / 100 with
// v = 30 red + 59 green + 11 blue exactly; only when v ends in exactly 50 hundredths can the
// rounding errors of the floating expression decide the result, so only then is it evaluated.
// It then lies at or next to the half k + 0.5, so comparing it with that half rounds it as
// nearbyintl would: below gives k, above k + 1, the half itself the even one of the two.
inline uint8_t Luma(int r, int g, int b) {
  const int v = 30 * r + 59 * g + 11 * b;
  if (v % 100 != 50) return static_cast<uint8_t>((v + 50) / 100);
  const int k = v / 100;
  const long double x = 0.3L * r + 0.59L * g + 0.11L * b, half = k + 0.5L;
  return static_cast<uint8_t>(x < half ? k : (x > half ? k + 1 : k + (k & 1)));
}
// out[x] := Luma of pixel x of a row of w pixels (blue, green, red bytes).
void LumaRow(const uint8_t* p, uint8_t* out, int w);
// Every pixel of a row of w pixels := its Luma in all three channels.
void LumaGrayRow(uint8_t* p, int w);
// The same on the portable path, which processors without wide byte permutes take.
void LumaGrayRowPortable(uint8_t* p, int w);

// dst := src with blue, green and red each mapped through its own table of 256 bytes, over the
// area both cover; dst may be src.
void MapChannels(const TBitmap& src, TBitmap& dst, const uint8_t* lb, const uint8_t* lg,
                 const uint8_t* lr);

// g := (28 blue + 151 green + 77 red) shr 8 in all three channels.
void GrayScaleFast(TBitmap& Bmp);
// c := 255 - c.
void Invert(TBitmap& Bmp);
// c := ClampByte(c + (255 - c) * Amount div 255); a negative Amount darkens.
void Lightness(TBitmap& Bmp, int Amount);
// c := ClampByte(c - c * Amount div 255); a negative Amount lightens.
void Darkness(TBitmap& Bmp, int Amount);
// Moves channels away from (Amount > 0) or toward (Amount < 0) the pivot 127/128.
void Contrast(TBitmap& Bmp, int Amount);
// c := ClampByte(c + Amount).
void Brightness(TBitmap& Bmp, int8_t Amount);
// Per-channel histogram stretch clipping 0.5 % at each end.
void AutoLevels(TBitmap& Bmp);
// The same counted and rewritten on the portable paths, which processors without wide vector
// lanes take.
void AutoLevelsPortable(TBitmap& Bmp);

// ---- Blending ----

// Dst := (Dst * Alpha + Src * (255 - Alpha)) div 255 over the area both bitmaps cover.
void BlendBitmaps(TBitmap& Dst, const TBitmap& Src, uint8_t Alpha);
// Base := Overlay where Mask is white, Base where it is black, mixed by the mask's luma.
void MaskBlend(TBitmap& Base, const TBitmap& Overlay, const TBitmap& Mask);
// The same on the portable path, which processors without wide vector lanes take.
void MaskBlendPortable(TBitmap& Base, const TBitmap& Overlay, const TBitmap& Mask);

// Strength 0..100 as the alpha of BlendBitmaps: s * 255 / 100 rounded half to even.
constexpr uint8_t StrengthToAlpha(int Strength) {
  const int s = Strength < 0 ? 0 : (Strength > 100 ? 100 : Strength);
  const int q = s * 255 / 100, r = s * 255 % 100;
  return static_cast<uint8_t>(q + ((r > 50 || (r == 50 && (q & 1))) ? 1 : 0));
}
// The strength blend: Dst (the full-strength result) mixed with Src (the unchanged picture) at the
// alpha of Strength 0..100 (50 -> 128). Alpha 255 leaves Dst as it is.
void StrengthBlend(TBitmap& Dst, const TBitmap& Src, int Strength);

// Byte blend modes: a is the picture's byte, b the other layer's.
constexpr uint8_t DodgeByte(int a, int b) {
  if (b == 255) return 255;
  const int v = (a << 8) / (255 - b);
  return static_cast<uint8_t>(v < 255 ? v : 255);
}
constexpr uint8_t MultiplyByte(int a, int b) {
  return static_cast<uint8_t>((a * b) >> 8);
}
constexpr uint8_t ScreenByte(int a, int b) {
  return static_cast<uint8_t>(255 - (((255 - a) * (255 - b)) >> 8));
}
constexpr uint8_t DarkenByte(int a, int b) {
  return static_cast<uint8_t>(a < b ? a : b);
}
constexpr uint8_t SoftLightByte(int a, int b) {
  const int m = (a * b) >> 8;
  const int s = ScreenByte(a, b);
  return static_cast<uint8_t>(m + (((s - m) * a) >> 8));
}
constexpr uint8_t BurnByte(int a, int b) {
  if (b == 0) return 0;
  const int v = 255 - ((255 - a) << 8) / b;
  return static_cast<uint8_t>(v > 0 ? v : 0);
}
constexpr uint8_t OverlayByte(int a, int b) {
  return static_cast<uint8_t>(a >= 128 ? 255 - (((255 - a) * (255 - b)) >> 7) : (a * b) >> 7);
}

enum class TBlendMode { Dodge, Multiply, Screen, Darken, SoftLight, Burn, Overlay };

// A[i] := Mode(A[i], B[i]) for every pixel byte of every row, over the area both cover.
void ApplyBlendMode(TBitmap& A, const TBitmap& B, TBlendMode Mode);
// A[i] := Mode(B[i], A[i]): the same with the operands the other way round.
void ApplyBlendModeReversed(TBitmap& A, const TBitmap& B, TBlendMode Mode);
// Either of the two on the portable path, which processors without wide vector lanes take.
void ApplyBlendModePortable(TBitmap& A, const TBitmap& B, TBlendMode Mode, bool reversed);

// ---- HSL and colour ----

struct BGRTriple {
  uint8_t Blue;
  uint8_t Green;
  uint8_t Red;
  friend bool operator==(const BGRTriple&, const BGRTriple&) = default;
};
static_assert(sizeof(BGRTriple) == 3);

// H 0..359, S and L 0..100 of a colour packed as red shl 16 + green shl 8 + blue.
void RGBToHSL(int& H, int& S, int& L, int Color);
// Writes the colour of (H, S, L); any argument out of its range gives black.
void HSLToRGB(BGRTriple& Pix, int H, int S, int L);
// Dst := Src with every hue turned by Degrees.
void HueShift(TBitmap& Dst, const TBitmap& Src, int Degrees);
// Dst := hue and saturation of Dst with the lightness of Src.
void ColorBlend(TBitmap& Dst, const TBitmap& Src);
// The same two on the portable path, which processors without wide vector lanes take.
void HueShiftPortable(TBitmap& Dst, const TBitmap& Src, int Degrees);
void ColorBlendPortable(TBitmap& Dst, const TBitmap& Src);
// Pushes channels away from (Amount > 0) or toward (Amount < 0) each pixel's mean; Dst may be Src.
void Saturation(TBitmap& Dst, const TBitmap& Src, int Amount);
// The same on the portable path, which processors without wide vector lanes take.
void SaturationPortable(TBitmap& Dst, const TBitmap& Src, int Amount);
// Dst := Src with the deltas added per channel, clamped to 0..255.
void ColorBalance(const TBitmap& Src, TBitmap& Dst, int DeltaRed, int DeltaGreen, int DeltaBlue);
void GreenToGray(TBitmap& Bmp);
void RedToGray(TBitmap& Bmp);
void BlueToGray(TBitmap& Bmp);
// Dst := blue of BSrc, green of GSrc, red of RSrc (Dst takes BSrc's size).
void MergeChannels(const TBitmap& BSrc, const TBitmap& GSrc, const TBitmap& RSrc, TBitmap& Dst);

// ---- Geometry ----

// Exact quarter and half turns and flips. Pixels are moved whole; nothing is interpolated.
// Clockwise: the picture becomes H x W with new(c, r) = old(r, H - 1 - c).
void Rotate90CW(TBitmap& Bmp);
// Counter-clockwise: the picture becomes H x W with new(c, r) = old(W - 1 - r, c).
void Rotate90CCW(TBitmap& Bmp);
// new(c, r) = old(W - 1 - c, H - 1 - r).
void Rotate180(TBitmap& Bmp);
// Row order reversed.
void FlipVertical(TBitmap& Bmp);
// Every row reversed.
void FlipHorizontal(TBitmap& Bmp);
// Turns the picture clockwise by Angle degrees onto a background of BkColor, nearest neighbour.
// Whole multiples of 90 degrees (any sign, any number of turns) take the exact turns above.
void RotateFree(TBitmap& Bmp, TColor BkColor, double Angle);
// The size RotateFree gives a Width x Height picture, computed without touching any pixel, so a
// caller can refuse a size that memory can't hold before anything is allocated.
std::pair<int64_t, int64_t> RotateFreeSize(int64_t Width, int64_t Height, double Angle);

// ---- Resampling ----

// Scales the whole of Src into Dst's current size by integer bilinear interpolation; large
// destinations are scaled in bands of at most about 8,000,000 pixels, each band on its own.
void ResizeBitmap(TBitmap& Dst, const TBitmap& Src);
// The same in one piece. The corners of Dst land exactly on the corners of Src; a destination one
// pixel wide or high takes the first source column or row.
void BilinearStretch(TBitmap& Dst, const TBitmap& Src);

// ---- Blurs ----

// In place: every channel becomes the mean of the four diagonal samples Amount pixels away. Rows
// above the current one are read as already rewritten; near the bottom and right edges the
// samples come from the far side of the picture.
void SplitBlur(TBitmap& Bmp, int Amount);
// Passes + 1 split blurs of 3 pixels on a copy scaled to 1600 pixels wide, scaled back: the
// same relative strength at every picture size. Leaves pictures alone whose working copy would
// be more than 20,000 rows high (very tall, thin pictures).
void FastBlur(TBitmap& Bmp, int Passes);

}  // namespace UnitPhotoFunction
