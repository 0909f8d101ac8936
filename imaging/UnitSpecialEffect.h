// Special effects of the engine: the colour and art effect recipes, the lomo vignette, texture
// overlay, transparent frames and mirror merges. Every recipe works in place at full strength;
// callers blend the result with UnitPhotoFunction::BlendBitmaps for their strength slider.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "imaging/UnitPhotoFunction.h"
#include "platform/Graphics.h"

namespace UnitSpecialEffect {

// ---- Tonal adjustments ----

using UnitPhotoFunction::ClampByte;

// ---- Resource pictures ----

// Loads the picture of a packed resource file into Bmp, which takes the picture's size. The
// program installs the main window's loader; returns false (the loader has told the user why)
// when the file is missing or damaged, and always false when no loader is installed.
using TResourceLoader = std::function<bool(const std::string& FileName, TBitmap& Bmp)>;
void SetResourceLoader(TResourceLoader Loader);
bool LoadResourceBitmap(const std::string& FileName, TBitmap& Bmp);

// ---- Colour effect recipes ----

// Darkness(-20), Lightness(-20) twice, then Contrast(20).
void AutoAdjust(TBitmap& Bmp);
// Blue from the blue level multiplied by its negative, green likewise from green, red burned
// with itself; then red + 30 and Darkness(-20).
void NegativeReversalFilm(TBitmap& Bmp);
// Fast gray, optional contrast, burned with a flat bitmap of Color.
void Duotone(TBitmap& Bmp, TColor Color, int ContrastAmount);
// Blue := the fast gray level; red and green stay.
void Olive(TBitmap& Bmp);
// Modes 1 to 3 mix channels, 4 squares red; any other value is a colour to burn with.
void ColorFilter(TBitmap& Bmp, int Mode);
// 1: blue := ClampByte(red + green); 2: red := |green - red|; 3: blue := |green - red|.
void ChannelMix(TBitmap& Bmp, int Mode);
// red := (red * red) shr 8.
void SquareRedChannel(TBitmap& Bmp);
void GhostGreen(TBitmap& Bmp);
// Saturation -150 (tarnish) or +100 (revive), then Darkness(-20) and Lightness(-20).
void TarnishColor(TBitmap& Bmp);
void ReviveColor(TBitmap& Bmp);
// Burns the fast gray picture with Gradient stretched to its size, then overlays it with itself.
// Gradient is replaced by the stretched copy. An empty Gradient changes nothing.
void ColdGradient(TBitmap& Bmp, TBitmap& Gradient);
void GrayscaleSoft(TBitmap& Bmp);
void GrayscaleTinted(TBitmap& Bmp);

// ---- Art effect recipes ----

// Mode 1, 2 or 3 lifts channels first; then Lightness(-40) and an overlay with a blurred copy.
void DreamStudio(TBitmap& Bmp, int Mode);
// Screen, overlay or darken with a fast-blurred copy.
void SoftLight(TBitmap& Bmp);
void ArtBlur(TBitmap& Bmp);
void Crystal(TBitmap& Bmp);
void ColorPencil(TBitmap& Bmp);
void InvertedSoftLight(TBitmap& Bmp);
void Sketch(TBitmap& Bmp);
void SketchBurnColor(TBitmap& Bmp, TColor Color);
void SketchMultiplyColor(TBitmap& Bmp, TColor Color);
// Black where the luma is at most Threshold, white elsewhere.
void Printmaking(TBitmap& Bmp, int Threshold);
void PrintmakingOverlay(TBitmap& Bmp);
void Poster(TBitmap& Bmp);
// Two gray levels overlaid with the "source/texture/sandstone A.ssl" texture. Returns false and
// leaves Bmp unchanged when the texture can't be loaded.
bool NotePaper(TBitmap& Bmp);

// ---- Lomo, texture overlay, frames and mirror merge ----

// Vignette of Color through Mask trimmed by |100 - Size| pixels on every side and scaled to the
// picture, blended at Strength (0..100). On return Mask holds the scaled mask. An empty mask
// changes nothing; the trim is limited so that at least one mask pixel remains.
void LomoPlus(TBitmap& Bmp, TBitmap& Mask, TColor Color, int Size, int Strength);
// Less blue and more contrast, then a black LomoPlus.
void Lomo(TBitmap& Bmp, TBitmap& Mask, int Size, int Strength);
// Overlays the picture with the texture's top-left corner cropped to the picture's proportions,
// stretched when it does not cover the picture. An empty texture changes nothing.
void TextureOverlay(TBitmap& Bmp, const TBitmap& Texture);
// Tints the picture with Color (Alpha is the picture's weight) outside the inner rectangle.
void TransparentFrame(TBitmap& Bmp, TColor Color, int Margin, uint8_t Alpha);
void TransparentFramePercent(TBitmap& Bmp, TColor Color, int Percent, uint8_t Alpha);
void RoundTransparentFrame(TBitmap& Bmp, TColor Color, int Margin, uint8_t Alpha);
void RoundTransparentFramePercent(TBitmap& Bmp, TColor Color, int Percent, uint8_t Alpha);
// Fills the rounded rectangle (X1, Y1)-(X2, Y2), corner ellipse RX x RY, with Bmp's brush.
void FillRoundRect(TBitmap& Bmp, int X1, int Y1, int X2, int Y2, int RX, int RY);
// Blends halves or quarters of the picture with copies of itself through the gradient masks
// "source/gradient/1.ssl" and "source/gradient/2.ssl". Returns false and leaves Bmp unchanged
// when a mask can't be loaded; other modes and pictures under 2 pixels a side change nothing.
bool MirrorMerge(TBitmap& Bmp, int Mode);

// ---- Picture frames ----

// Draws a picture frame over the border of Bmp, which keeps its size. Pieces are, in order, the
// left, right, top and bottom edge tiles and the top-left, bottom-left, top-right and
// bottom-right corners. The edges are tiled from the top-left (top, bottom, left, right; the
// last tile cut by the picture's edge), then the corners laid on. The picture inside the edges
// stays as it was, also where a corner is larger than the edges; a picture smaller than its
// edges has no inner part and is covered whole. Pieces without pixels are left out.
void DrawFrame(TBitmap& Bmp, const std::array<TBitmap, 8>& Pieces);

// Colours the picture through a grey mask stretched to its size: Color where the mask is white,
// the picture where it is black, mixed by the mask's luma. An empty mask changes nothing.
void ColorThroughMask(TBitmap& Bmp, const TBitmap& Mask, TColor Color);

}  // namespace UnitSpecialEffect
