// Fonts for the text renderer: measuring a string and rasterising it without smoothing into an
// 8-bit grey image. The engine reaches fonts only through this interface, so its masks and effects
// can be tested exactly with a fake that draws rectangles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Graphics.h"
#include "platform/Types.h"

// A view of 8-bit grey pixels owned by the caller; row 0 is the top row.
struct TGreyImage {
  uint8_t* Bits = nullptr;
  int Width = 0;
  int Height = 0;
  int Stride = 0;  // bytes per row, at least Width
  uint8_t* Row(int y) const { return Bits + static_cast<ptrdiff_t>(y) * Stride; }
};

class TFontRaster {
 public:
  virtual ~TFontRaster() = default;

  // The unrotated size of the text's cell (advance width by ascent plus descent) for the font
  // with its Height and Width multiplied by scale. The font's Escapement is ignored.
  virtual TSize TextExtent(const TFont& font, int scale, const std::string& text) = 0;

  // Draws the text in white (255) without smoothing, so every pixel stays 0 or 255 where the
  // image was black. The font's Height and Width are multiplied by scale; (x, y) is the top-left
  // corner of the text's cell, around which the text is turned counter-clockwise by the font's
  // Escapement (tenths of a degree). Pixels outside the image are clipped.
  virtual void DrawText(TGreyImage& image, const TFont& font, int scale, int x, int y,
                        const std::string& text) = 0;
};

// The rasteriser the renderer uses: the Qt one that InstallQtPlatform (platform/qt) installs at
// start-up, or a test's fake. Throws when none is installed.
TFontRaster& CurrentFontRaster();
// Replaces the current rasteriser (tests install fakes) and returns the previous one; nullptr
// leaves none.
std::unique_ptr<TFontRaster> SetFontRaster(std::unique_ptr<TFontRaster> raster);
