// libFuzzer target of the frame bundle reader: any bytes either give eight pieces of at least one
// pixel, which then draw a frame on a small picture, or raise an exception; nothing else.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "formats/FramePackage.h"
#include "imaging/UnitSpecialEffect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFramePieces pieces;
  try {
    pieces = DecodeFramePieces(ParseFramePackage(data, size));
  } catch (const std::exception&) {
    return 0;
  }
  for (const TBitmap& p : pieces)
    if (p.Width() < 1 || p.Height() < 1) __builtin_trap();
  TBitmap picture(37, 23);
  UnitSpecialEffect::DrawFrame(picture, pieces);
  return 0;
}
