// Byte order and bounded stream reads shared by the pieces of the PNG unit (chunk stream,
// rows and graphic class); private to the pngimage unit, which others include through
// formats/pngimage.h.
#pragma once

#include <algorithm>
#include <cstdint>

#include "formats/pngimage.h"
#include "formats/pnglang.h"

namespace PngPrivate {

constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;

inline uint32_t BE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
inline uint16_t BE16(const uint8_t* p) {
  return uint16_t(p[0] << 8 | p[1]);
}

[[noreturn]] inline void ThrowUnexpectedEnd() {
  throw EPngUnexpectedEnd(EPngUnexpectedEndText);
}

inline void ReadExact(TStream& stream, void* buffer, int64_t count) {
  if (count > 0 && stream.Read(buffer, count) != count) ThrowUnexpectedEnd();
}

inline int64_t BytesLeft(TStream& stream) {
  return std::max<int64_t>(stream.Size() - stream.Position(), 0);
}

// A chunk length that can't be right: above 2^31 - 1, or more than the data and CRC left.
inline void CheckChunkLength(TStream& stream, uint32_t length) {
  if (length > kMaxChunkLength || int64_t(length) + 4 > BytesLeft(stream)) ThrowUnexpectedEnd();
}

}  // namespace PngPrivate
