// The geometry log: every change of the picture's shape made since it was loaded, oldest first,
// one text each, recorded with each undo state. The windows that show the picture as it was
// opened replay it on the kept copy, so that copy stands exactly as the working picture does.
//
//   "90", "270", "180"       a quarter turn clockwise, counter-clockwise, a half turn
//   "Hori", "Vert"           a flip
//   "Crop X Y W H"           the rectangle kept by a crop
//   "Size W H"               resampled to W x H
//   "Rotate A C Adjust|Cut"  a free rotation by A degrees on the background colour C (0x00BBGGRR,
//                            in decimal), the canvas grown to hold it or cut back to its size
//   "AutoCrop L S"           cut to the ratio L : S
//   "AutoExtend L S"         extended with white to the ratio L : S
//
// Each command and the replay use the same operation, so the geometry matches to the pixel.
#pragma once

#include <string>
#include <vector>

#include "platform/Graphics.h"

std::string CropLogText(const TRect& Area);
std::string SizeLogText(int Width, int Height);
std::string RotateLogText(int Angle, TColor Background, bool AdjustSize);
std::string RatioLogText(const char* Command, int Long, int Short);

// The rectangle Area of Bmp (where Area reaches past the picture, the result is black).
TBitmap CropPicture(const TBitmap& Bmp, const TRect& Area);
// Bmp resampled to Width x Height by the engine's resize.
TBitmap ResizePicture(const TBitmap& Bmp, int Width, int Height);
// Bmp turned by Angle degrees onto Background; unless AdjustSize, cut or padded, centred, back to
// Bmp's size on the same colour.
TBitmap RotatePictureFree(const TBitmap& Bmp, int Angle, TColor Background, bool AdjustSize);
// Rotated cut or padded, centred, to Width x Height: a narrower picture lies in the middle of a
// Background canvas, a wider one gives its middle part.
void CutToSize(TBitmap& Rotated, int Width, int Height, TColor Background);

// Changes Bmp as the texts of a log say, oldest first; texts of no known form are skipped.
void ReplayGeometryLog(TBitmap& Bmp, const std::vector<std::string>& Log);
