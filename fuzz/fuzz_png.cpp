// libFuzzer target of the PNG reader: any bytes either load (and then draw, save and load again
// to the same pixels) or raise an exception; nothing else may happen.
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
  // Small pictures go the whole way: copied, saved and drawn. What we save we must be able to
  // open again, with the same pixels.
  if (int64_t(png.Width()) * png.Height() > 1 << 20) return 0;
  TPNGObject copy;
  copy.AssignPNG(png);
  TMemoryStream out;
  copy.SaveToStream(out);
  out.SetPosition(0);
  TPNGObject again;
  again.LoadFromStream(out);
  TBitmap bmp, back;
  png.AssignTo(bmp);
  again.AssignTo(back);
  if (!bmp.SamePixels(back)) __builtin_trap();
  return 0;
}
