// libFuzzer target of the packed-resource reader: any bytes either unpack (and then decode as the
// JPEG picture a packed resource holds; what decodes is packed again and must unpack and decode
// to the same pixels) or raise an exception; nothing else may happen.
//
// The scrambling key runs on with every byte, so one changed byte of a packed file changes all
// that follows: mutations rarely reach the zlib stream's inner states. The first input byte
// therefore chooses what the rest is: a packed file as it lies on disk (even), or a zlib stream
// that is scrambled here before it is read (odd).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "formats/Ucompress.h"
#include "platform/JPEG.h"
#include "resources/ResourcePacker.h"

namespace {

// The picture a payload holds, or false when it holds none.
bool Decode(TMemoryStream& payload, TBitmap& bmp) {
  try {
    TJPEGImage jpeg;
    jpeg.LoadFromStream(payload);
    jpeg.AssignTo(bmp);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> packed(data + 1, data + size);
  if (data[0] & 1) packed = ScrambleBytes(packed, Ucompress::kStartKey);
  TMemoryStream payload;
  try {
    Ucompress::UnpackResource(packed.data(), static_cast<int64_t>(packed.size()), payload);
  } catch (const std::exception&) {
    return 0;
  }
  if (payload.Position() != 0) __builtin_trap();  // the reader rewinds what it fills
  TBitmap bmp;
  if (!Decode(payload, bmp)) return 0;
  if (int64_t(bmp.Width()) * bmp.Height() > 1 << 20) return 0;
  // The same payload packed again unpacks to the same bytes and the same picture.
  const std::vector<uint8_t> again =
      PackResource(payload.Memory(), static_cast<size_t>(payload.Size()));
  TMemoryStream payload2;
  Ucompress::UnpackResource(again.data(), static_cast<int64_t>(again.size()), payload2);
  if (payload2.Size() != payload.Size() ||
      !std::equal(payload.Memory(), payload.Memory() + payload.Size(), payload2.Memory()))
    __builtin_trap();
  TBitmap back;
  if (!Decode(payload2, back) || !bmp.SamePixels(back)) __builtin_trap();
  return 0;
}
