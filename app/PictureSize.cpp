/*
 * Turns a requested width and height into a bitmap size or refuses it. Each side is first raised
 * to at least 1; then the side limit, the row-padded byte count and half the physical memory are
 * checked before any pixels exist.
 */
#include "app/PictureSize.h"

#include <algorithm>
#include <string>

#include "platform/Graphics.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

TSize CheckedPictureSize(int64_t width, int64_t height) {
  width = std::max<int64_t>(width, 1);
  height = std::max<int64_t>(height, 1);
  const std::string text = std::to_string(width) + "\xC3\x97" + std::to_string(height);
  bool fits = width <= TBitmap::kMaxSide && height <= TBitmap::kMaxSide;
  if (fits) {
    const int64_t bytes = TBitmap::StrideFor(static_cast<int>(width)) * height;
    const uint64_t memory = Services().TotalPhysicalMemory();
    // A memory figure of 0 skips the memory test, leaving only the kMaxBytes limit.
    fits = bytes <= TBitmap::kMaxBytes && (memory == 0 || uint64_t(bytes) <= memory / 2);
  }
  if (!fits)
    throw Exception("A picture of " + text +
                    " pixels is too large for this computer's memory. The picture was not "
                    "changed.");
  return TSize{static_cast<int>(width), static_cast<int>(height)};
}
