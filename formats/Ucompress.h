// Packed resource files (".ssl"): a zlib stream whose payload is a picture file, scrambled byte
// by byte with a 16-bit running key. The reader turns such a file back into its payload.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Classes.h"

namespace Ucompress {

// The key every packed resource file is scrambled with.
constexpr uint16_t kStartKey = 8206;

// Most payload bytes one file may inflate to: a corrupt or hostile file stops here instead of
// filling memory.
constexpr int64_t kMaxPayloadBytes = int64_t(64) << 20;
// Largest packed file read: room for the bounded payload stored without compression.
constexpr int64_t kMaxPackedFileBytes = kMaxPayloadBytes + (kMaxPayloadBytes >> 10) + 4096;

// Appends the payload of the packed resource file at Stream's position and rewinds Stream to 0.
// A file that does not exist leaves Stream untouched, silently. A file that cannot be read or
// does not inflate is reported through the message service; Stream then keeps what arrived
// before the failure and is not rewound. Never throws.
void LoadPackedResource(const std::string& FileName, TStream& Stream);

// The same for a packed resource already in memory (a piece of a frame bundle): appends the
// payload to Stream and rewinds it. Throws Exception("error") when the bytes do not inflate or
// are larger than a packed file may be; reports nothing itself.
void UnpackResource(const uint8_t* Data, int64_t Size, TStream& Stream);

}  // namespace Ucompress

// Writes the unscrambled form of Size bytes from in to out, starting from Key.
void DescrambleBytes(const uint8_t* in, int64_t size, uint8_t* out, uint16_t Key);
// Replaces Dest's contents with the whole file unscrambled from the start key Key, rewound to 0;
// throws EFileError when the file cannot be read or is longer than kMaxPackedFileBytes.
void DescrambleFileToStream(const std::string& FileName, TMemoryStream& Dest, uint16_t Key);
