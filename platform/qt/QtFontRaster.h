// The font rasteriser on QtGui: glyphs drawn without smoothing into Format_Grayscale8 images.
// Needs a QGuiApplication.
#pragma once

#include <QString>

#include "platform/FontRaster.h"

// The installed family that stands in for a font the program's windows name (name compared
// without case); the name itself when it needs no substitute. Weight, when given, receives the
// weight the substitute must be drawn with (0: as the style asks).
QString SubstituteFontFamily(const QString& name, int* weight = nullptr);

class TQtFontRaster : public TFontRaster {
 public:
  TSize TextExtent(const TFont& font, int scale, const std::string& text) override;
  void DrawText(TGreyImage& image, const TFont& font, int scale, int x, int y,
                const std::string& text) override;
};
