// Shared helpers of the PNG tests: libpng as the oracle, the name of a PNG exception, and
// building chunk streams by hand.
#pragma once

#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/pngimage.h"
#include "platform/Classes.h"

// The class name of a PNG exception, "" for anything else.
inline std::string PngErrorName(const std::exception& e) {
#define VEMLA_NAME(C) \
  if (typeid(e) == typeid(C)) return #C;
  VEMLA_NAME(EPngError)
  VEMLA_NAME(EPNGInvalidFileHeader)
  VEMLA_NAME(EPNGIHDRNotFirst)
  VEMLA_NAME(EPngUnexpectedEnd)
  VEMLA_NAME(EPngInvalidCRC)
  VEMLA_NAME(EPngInvalidIHDR)
  VEMLA_NAME(EPNGSizeExceeds)
  VEMLA_NAME(EPNGUnknownCompression)
  VEMLA_NAME(EPNGUnknownInterlace)
  VEMLA_NAME(EPNGInvalidPalette)
  VEMLA_NAME(EPNGUnknownCriticalChunk)
  VEMLA_NAME(EPNGNoImageData)
  VEMLA_NAME(EPNGMissingMultipleIDAT)
  VEMLA_NAME(EPNGZLIBError)
  VEMLA_NAME(EPNGOutMemory)
  VEMLA_NAME(EPNGHeaderNotPresent)
#undef VEMLA_NAME
  return std::string("other: ") + e.what();
}

// Loads bytes into png; answers "" on success or the exception's class name.
inline std::string LoadPngBytes(TPNGObject& png, const std::vector<uint8_t>& bytes) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  s.SetPosition(0);
  try {
    png.LoadFromStream(s);
  } catch (const std::exception& e) {
    return PngErrorName(e);
  }
  return "";
}

inline std::vector<uint8_t> StreamBytes(const TMemoryStream& s) {
  return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

// RGBA, 8 bits a channel, as libpng decodes a file: palettes, low depths and tRNS expanded,
// 16-bit samples cut to their high byte. Empty when libpng refuses the file.
struct TOracleImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgba;
  std::vector<std::string> Chunks;  // not filled here
};

inline bool LibpngDecode(const std::vector<uint8_t>& file, TOracleImage& out) {
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  struct TSrc {
    const std::vector<uint8_t>* data;
    size_t pos;
  } src{&file, 0};
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_read_struct(&p, &info, nullptr);
    return false;
  }
  png_set_read_fn(p, &src, [](png_structp pp, png_bytep buf, size_t n) {
    auto* s = static_cast<TSrc*>(png_get_io_ptr(pp));
    if (s->pos + n > s->data->size()) png_error(pp, "short");
    std::memcpy(buf, s->data->data() + s->pos, n);
    s->pos += n;
  });
  png_read_info(p, info);
  png_set_expand(p);
  png_set_strip_16(p);
  png_set_gray_to_rgb(p);
  png_set_filler(p, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(p);
  png_read_update_info(p, info);
  out.Width = int(png_get_image_width(p, info));
  out.Height = int(png_get_image_height(p, info));
  out.Rgba.assign(size_t(out.Width) * out.Height * 4, 0);
  rows.resize(out.Height);
  for (int y = 0; y < out.Height; ++y) rows[y] = out.Rgba.data() + size_t(y) * out.Width * 4;
  png_read_image(p, rows.data());
  png_read_end(p, nullptr);
  png_destroy_read_struct(&p, &info, nullptr);
  return true;
}

// libpng's decode with our gamma table on the colours, blended over white by our formula.
inline TBitmap OracleOverWhite(const TOracleImage& img, const std::array<uint8_t, 256>& gamma) {
  TBitmap b(img.Width, img.Height);
  for (int y = 0; y < img.Height; ++y) {
    const uint8_t* s = img.Rgba.data() + size_t(y) * img.Width * 4;
    uint8_t* d = b.ScanLine(y);
    for (int x = 0; x < img.Width; ++x, s += 4, d += 3) {
      const unsigned a = s[3];
      for (int c = 0; c < 3; ++c)
        d[c] = uint8_t((gamma[s[2 - c]] * a + 255 + (255 - a) * 255) >> 8);
    }
  }
  return b;
}

// A chunk: length, name, data, CRC.
inline void AppendChunk(std::vector<uint8_t>& out, const char* name,
                        const std::vector<uint8_t>& data) {
  const uint32_t n = uint32_t(data.size());
  const uint8_t len[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  out.insert(out.end(), len, len + 4);
  const size_t at = out.size();
  out.insert(out.end(), name, name + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uint32_t crc = uint32_t(crc32(0, out.data() + at, uInt(out.size() - at)));
  const uint8_t c[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
  out.insert(out.end(), c, c + 4);
}

inline std::vector<uint8_t> PngSignature() {
  return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
}

inline std::vector<uint8_t> IhdrData(uint32_t w, uint32_t h, uint8_t depth, uint8_t type,
                                     uint8_t interlace = 0, uint8_t compression = 0,
                                     uint8_t filter = 0) {
  return {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24),
          uint8_t(h >> 16), uint8_t(h >> 8),  uint8_t(h),      depth,      type,
          compression,      filter,           interlace};
}

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw, int level = 6) {
  uLongf n = compressBound(uLong(raw.size()));
  std::vector<uint8_t> out(n);
  compress2(out.data(), &n, raw.data(), uLong(raw.size()), level);
  out.resize(n);
  return out;
}

// A whole file: IHDR, the extra chunks given as (name, data) before IDAT, the deflated raw
// rows (filter bytes included) in one IDAT, IEND.
inline std::vector<uint8_t> MakePng(
    const std::vector<uint8_t>& ihdr, const std::vector<uint8_t>& raw,
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra = {}) {
  std::vector<uint8_t> f = PngSignature();
  AppendChunk(f, "IHDR", ihdr);
  for (auto& [name, data] : extra) AppendChunk(f, name.c_str(), data);
  AppendChunk(f, "IDAT", Deflate(raw));
  AppendChunk(f, "IEND", {});
  return f;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  TMemoryStream s;
  s.LoadFromFile(path);
  return StreamBytes(s);
}
