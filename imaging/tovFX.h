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

// Every row becomes its left half followed by that half's mirror image.
void MirrorRight(TBitmap& Bmp);
// The top half mirrored onto the bottom half.
void MirrorDown(TBitmap& Bmp);
// Dst := Src with Amount x Amount scaled copies of Src laid over it from the top left; the
// columns and rows that no whole tile covers keep Src. Only a copy when a tile would be narrower
// or lower than 5 pixels.
void Tile(const TBitmap& Src, TBitmap& Dst, int Amount);
// Fills Dst (sized by the caller) with a lens view of Src centred on Src's middle; the lens
// radius is Dst's width times Amount. Source coordinates outside Src wrap around.
void FishEye(const TBitmap& Src, TBitmap& Dst, float Amount);

// ---- Resampling ----

// Scales the whole of Src into Dst's current size, bilinear in 15-bit fixed point. The steps are
// (SrcW - 1) / DstW and (SrcH - 1) / DstH, so the last column and row stop short of the source's.
void SmoothResize(const TBitmap& Src, TBitmap& Dst);

// Resampling kernels and their table (name, kernel, support radius).
float BoxFilter(float Value);
float TriangleFilter(float Value);
float HermiteFilter(float Value);
float BellFilter(float Value);
float SplineFilter(float Value);
float Sinc(float Value);
float Lanczos3Filter(float Value);
float MitchellFilter(float Value);

struct TResampleFilter {
  const char* Name;
  float (*Filter)(float Value);
  float Width;
};
inline constexpr TResampleFilter ResampleFilters[7] = {
    {"Box", BoxFilter, 0.5f},          {"Triangle", TriangleFilter, 1.0f},
    {"Hermite", HermiteFilter, 1.0f},  {"Bell", BellFilter, 1.5f},
    {"B-Spline", SplineFilter, 2.0f},  {"Lanczos3", Lanczos3Filter, 3.0f},
    {"Mitchell", MitchellFilter, 2.0f}};

// ---- Noise, blurs and relief ----

// Each channel of every pixel moves by its own Random(Amount) - Amount div 2, clamped. Amounts of
// 1 or less change nothing.
void AddColorNoise(TBitmap& Bmp, int Amount);
// One draw of Random(Amount) - Amount div 2 per pixel added to all three channels, clamped.
void AddMonoNoise(TBitmap& Bmp, int Amount);
// AntiAliasRect over the whole picture.
void AntiAlias(TBitmap& Bmp);
// In place over the rectangle's interior pixels (outermost rows and columns of the picture are
// never changed): each channel := (up + down + left + right) shr 2, reading the pixels above and
// to the left as already rewritten.
void AntiAliasRect(TBitmap& Bmp, int X1, int Y1, int X2, int Y2);
using UnitPhotoFunction::SplitBlur;
// Amount + 1 split blurs of 3 pixels; nothing when Amount < 0.
void GaussianBlur(TBitmap& Bmp, int Amount);
// Gray relief: each channel c(x, y) - c(x + 1, y + 1) + 128, then their mean in all three. The
// last row and column keep their colours.
void Emboss(TBitmap& Bmp);
// Bevelled edge Depth + 1 pixels wide: top and left lightened, bottom and right darkened by
// Weight (of 255), with mitred corners. Depth 0 changes nothing.
void Buttonize(TBitmap& Bmp, uint8_t Depth, int Weight);

}  // namespace tovFX
