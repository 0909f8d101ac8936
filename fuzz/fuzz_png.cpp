// libFuzzer target of the PNG reader: any bytes either load (and then draw and save) or raise
// an exception; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "formats/pngimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  TPNGObject png;
  try {
    png.LoadFromStream(stream);
  } catch (const std::exception&) {
    return 0;
  }
  try {
    // Small pictures go the whole way: copied, saved and drawn.
    if (int64_t(png.Width()) * png.Height() <= 1 << 20) {
      TPNGObject copy;
      copy.AssignPNG(png);
      TMemoryStream out;
      copy.SaveToStream(out);
      TBitmap bmp;
      png.AssignTo(bmp);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
