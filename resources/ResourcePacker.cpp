/*
 * Packs payloads into .ssl resource bytes. The payload is deflated with zlib at best compression,
 * then passed through ScrambleBytes from Ucompress::kStartKey. WritePackedJPEG chains JPEG
 * encoding, packing and an atomic file write.
 */
#include "resources/ResourcePacker.h"

#include <zlib.h>

#include "formats/Ucompress.h"
#include "platform/Classes.h"
#include "platform/JPEG.h"
#include "platform/SysUtils.h"

std::vector<uint8_t> ScrambleBytes(const std::vector<uint8_t>& plain, uint16_t key) {
  std::vector<uint8_t> out(plain.size());
  uint32_t k = key;
  for (size_t i = 0; i < plain.size(); ++i) {
    // Each byte depends on the key, and the key advances with every scrambled byte, so the bytes
    // must be undone in order from the same start key.
    const uint32_t s = (plain[i] ^ (k >> 8)) & 0xFF;
    out[i] = static_cast<uint8_t>(s);
    // The key is kept to 16 bits after every step.
    k = (((k + s) & 0xFFFF) * 90466u + 91833u) & 0xFFFF;
  }
  return out;
}

std::vector<uint8_t> PackResource(const uint8_t* payload, size_t size) {
  // compressBound gives the worst-case size, so one compress2 call is enough. It then sets bound
  // to the real length, which the resize keeps.
  uLongf bound = compressBound(static_cast<uLong>(size));
  std::vector<uint8_t> packed(bound);
  if (compress2(packed.data(), &bound, payload, static_cast<uLong>(size), Z_BEST_COMPRESSION) !=
      Z_OK)
    throw Exception("cannot deflate a resource");
  packed.resize(bound);
  return ScrambleBytes(packed, Ucompress::kStartKey);
}

std::vector<uint8_t> PackResource(const std::vector<uint8_t>& payload) {
  return PackResource(payload.data(), payload.size());
}

std::vector<uint8_t> PackJPEGResource(const TBitmap& bmp) {
  TMemoryStream jpeg;
  EncodeJPEG(bmp, TJPEGImage::kDefaultQuality, jpeg);
  return PackResource(jpeg.Memory(), static_cast<size_t>(jpeg.Size()));
}

void WritePackedJPEG(const std::string& path, const TBitmap& bmp) {
  const std::string folder = ExtractFilePath(path);
  // A path with no folder part skips folder creation.
  if (!folder.empty() && !ForceDirectories(folder)) throw EFileError("cannot create " + folder);
  const std::vector<uint8_t> packed = PackJPEGResource(bmp);
  WriteFileAtomic(path, packed.data(), packed.size());
}
