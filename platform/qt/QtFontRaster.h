// The font rasteriser on QtGui: glyphs drawn without smoothing into Format_Grayscale8 images.
// Needs a QGuiApplication.
#pragma once

#include "platform/FontRaster.h"

class TQtFontRaster : public TFontRaster {
 public:
  TSize TextExtent(const TFont& font, int scale, const std::string& text) override;
  void DrawText(TGreyImage& image, const TFont& font, int scale, int x, int y,
                const std::string& text) override;
};
