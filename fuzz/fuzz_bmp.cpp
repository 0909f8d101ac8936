// libFuzzer target of the BMP reader: any bytes either load (and then save and load again to the
// same pixels) or raise an exception; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "platform/BitmapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  TBitmap bmp;
  try {
    LoadBitmapFromStream(bmp, stream);
  } catch (const std::exception&) {
    return 0;
  }
  if (int64_t(bmp.Width()) * bmp.Height() > 1 << 20) return 0;
  // What we save we must be able to open again, with the same pixels.
  TMemoryStream out;
  SaveBitmapToStream(bmp, out);
  out.SetPosition(0);
  TBitmap back;
  LoadBitmapFromStream(back, out);
  if (!bmp.SamePixels(back)) __builtin_trap();
  return 0;
}
