#include "imaging/UnitSpecialEffect.h"

#include <utility>

namespace UnitSpecialEffect {

// ---- Tonal adjustments ----

// ---- Resource pictures ----

namespace {
TResourceLoader& ResourceLoader() {
  static TResourceLoader loader;
  return loader;
}
}  // namespace

void SetResourceLoader(TResourceLoader Loader) {
  ResourceLoader() = std::move(Loader);
}

bool LoadResourceBitmap(const std::string& FileName, TBitmap& Bmp) {
  const TResourceLoader& loader = ResourceLoader();
  if (!loader) return false;
  return loader(FileName, Bmp);
}

}  // namespace UnitSpecialEffect
