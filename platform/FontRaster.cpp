#include "platform/FontRaster.h"

#include <utility>

#include "platform/QtFontRaster.h"

namespace {

std::unique_ptr<TFontRaster>& Current() {
  static std::unique_ptr<TFontRaster> current;
  return current;
}

}  // namespace

TFontRaster& CurrentFontRaster() {
  auto& current = Current();
  if (!current) current = std::make_unique<TQtFontRaster>();
  return *current;
}

std::unique_ptr<TFontRaster> SetFontRaster(std::unique_ptr<TFontRaster> raster) {
  std::unique_ptr<TFontRaster> previous = std::move(Current());
  Current() = std::move(raster);
  return previous;
}
