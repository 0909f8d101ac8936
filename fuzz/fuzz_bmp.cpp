// libFuzzer target of the BMP reader: any bytes either load (and then save and load again to the
// same pixels) or raise an exception; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "platform/BitmapFile.h"

namespace {

// The pixel count the file's header asks for, or 0 when it has no header to read. A run-length
// file of a few bytes may rightly ask for a picture of gigabytes (the rest stays black); the size
// rule allows what memory holds, so the fuzzer would only measure the machine there.
int64_t DeclaredPixels(const uint8_t* data, size_t size) {
  auto u16 = [data](size_t at) { return int64_t(data[at] | data[at + 1] << 8); };
  auto i32 = [data](size_t at) {
    return int64_t(int32_t(uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 |
                           uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24));
  };
  if (size < 26) return 0;
  if (i32(14) == 12) return u16(18) * u16(20);
  return std::abs(i32(18)) * std::abs(i32(22));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (DeclaredPixels(data, size) > int64_t(1) << 24) return 0;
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
