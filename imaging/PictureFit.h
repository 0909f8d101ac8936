// Fitting a picture: the size and the copy that show it in a panel, its crop or extension to a
// ratio, and the emboss worked at a bounded size so its relief looks alike on every picture.
#pragma once

#include "platform/Graphics.h"

// The size at which a W x H picture is shown in a PW x PH panel: its own size when it fits,
// otherwise the largest size of its proportions inside the panel (integer arithmetic).
TSize FitSize(int w, int h, int pw, int ph);
// Rebuilds View at the given size from Bmp with the plain nearest-neighbour stretch.
void MakeDisplayCopy(const TBitmap& Bmp, TSize size, TBitmap& View);

// Emboss of the instant command: on a copy at most 700 pixels along the longer side, resampled
// back to the picture's size, so the relief looks the same on every picture size.
void EmbossBounded(TBitmap& Bmp);

// Replaces the picture by its centred crop of the ratio Long : Short, taken along the picture's
// own longer and shorter side. Every side of the result is at least 1.
void AutoCropToRatio(TBitmap& Bmp, int Long, int Short);
// Replaces the picture by itself centred on a white canvas of the ratio Long : Short.
void AutoExtendToRatio(TBitmap& Bmp, int Long, int Short);
