// Reference code: the colour operations exactly as they were written before their faster forms,
// kept in the tests so that the new code can be compared with it over every input that matters.
#pragma once

#include <cstdint>

#include "imaging/UnitPhotoFunction.h"
#include "platform/Graphics.h"

namespace ColorReference {

void MapChannels(const TBitmap& src, TBitmap& dst, const uint8_t* lb, const uint8_t* lg,
                 const uint8_t* lr);
void AutoLevels(TBitmap& Bmp);
void MaskBlend(TBitmap& Base, const TBitmap& Overlay, const TBitmap& Mask);
// A[i] := mode(A[i], B[i]), or mode(B[i], A[i]) when reversed, for dodge and burn.
void ApplyBlendMode(TBitmap& A, const TBitmap& B, UnitPhotoFunction::TBlendMode Mode,
                    bool reversed);
void Saturation(TBitmap& Dst, const TBitmap& Src, int Amount);
void MergeChannels(const TBitmap& BSrc, const TBitmap& GSrc, const TBitmap& RSrc, TBitmap& Dst);
void HueShift(TBitmap& Dst, const TBitmap& Src, int Degrees);
void ColorBlend(TBitmap& Dst, const TBitmap& Src);

}  // namespace ColorReference
