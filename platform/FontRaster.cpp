#include "platform/FontRaster.h"

#include <utility>

#include "platform/SysUtils.h"

namespace {

std::unique_ptr<TFontRaster>& Current() {
  static std::unique_ptr<TFontRaster> current;
  return current;
}

}  // namespace

TFontRaster& CurrentFontRaster() {
  auto& current = Current();
  // A program that draws text installs its fonts at start-up; reaching here without them is a
  // fault in the program, not in the user's input.
  if (!current) throw Exception("No fonts are available to draw text in this program.");
  return *current;
}

std::unique_ptr<TFontRaster> SetFontRaster(std::unique_ptr<TFontRaster> raster) {
  std::unique_ptr<TFontRaster> previous = std::move(Current());
  Current() = std::move(raster);
  return previous;
}
