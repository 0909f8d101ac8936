#include "platform/BitmapFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

const char kInvalid[] = "Bitmap image is not valid";

[[noreturn]] void Invalid() {
  throw EInvalidGraphic(kInvalid);
}

uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

// One colour channel of a bitfields pixel: its mask, and a table from the (at most 8 top) bits
// of the field to 0..255.
struct TChannel {
  uint32_t mask = 0;
  int shift = 0;
  int drop = 0;  // low bits of a field wider than 8 bits
  uint8_t scale[256] = {};

  // False for a mask whose bits are not contiguous.
  bool Init(uint32_t m) {
    mask = m;
    if (m == 0) return true;  // the channel is always 0
    shift = std::countr_zero(m);
    const uint32_t field = m >> shift;
    if ((field & (field + 1)) != 0) return false;
    const int bits = std::popcount(field);
    drop = std::max(bits - 8, 0);
    const uint32_t top = (1u << (bits - drop)) - 1;
    for (uint32_t v = 0; v <= top; ++v) scale[v] = static_cast<uint8_t>((v * 255 + top / 2) / top);
    return true;
  }
  uint8_t operator()(uint32_t pixel) const { return scale[((pixel & mask) >> shift) >> drop]; }
};

struct TPalette {
  uint8_t bgr[256][3] = {};  // entries past the file's table stay black
};

// Runs of an RLE file written into the bitmap. Row index r counts from the bottom.
class TRleDecoder {
 public:
  TRleDecoder(TBitmap& bmp, const TPalette& palette, bool fourBits)
      : bmp_(bmp), palette_(palette), fourBits_(fourBits), w_(bmp.Width()), h_(bmp.Height()) {}

  // Returns the position after the data used.
  size_t Run(const uint8_t* data, size_t pos, size_t size) {
    while (row_ < h_) {
      if (size - pos < 2) Invalid();  // the data ends before the picture does
      const uint8_t count = data[pos], value = data[pos + 1];
      pos += 2;
      if (count > 0) {
        Repeat(count, value);
        continue;
      }
      switch (value) {
        case 0:  // end of line
          x_ = 0;
          ++row_;
          break;
        case 1:  // end of bitmap
          return pos;
        case 2:  // delta
          if (size - pos < 2) Invalid();
          x_ = std::min(x_ + data[pos], w_);
          row_ = std::min(row_ + data[pos + 1], h_);
          pos += 2;
          break;
        default: {  // absolute run of `value` pixels, padded to a 16-bit boundary
          const size_t bytes = fourBits_ ? (value + 1u) / 2 : value;
          if (size - pos < bytes) Invalid();
          Literal(data + pos, value);
          pos += std::min(size - pos, (bytes + 1) & ~size_t(1));
          break;
        }
      }
    }
    // Every row is done: an end-of-bitmap marker may still follow.
    if (size - pos >= 2 && data[pos] == 0 && data[pos + 1] == 1) pos += 2;
    return pos;
  }

 private:
  void Put(int index) {
    uint8_t* p = bmp_.ScanLine(h_ - 1 - row_) + x_ * 3;
    std::memcpy(p, palette_.bgr[index], 3);
  }
  void Repeat(int count, uint8_t value) {
    const int n = std::min(count, w_ - x_);  // pixels past the row's end are dropped
    for (int i = 0; i < n; ++i, ++x_) Put(fourBits_ ? (i & 1 ? value & 15 : value >> 4) : value);
    x_ = std::min(x_ + (count - std::max(n, 0)), w_);
  }
  void Literal(const uint8_t* src, int count) {
    const int n = std::min(count, w_ - x_);
    for (int i = 0; i < n; ++i, ++x_)
      Put(fourBits_ ? (i & 1 ? src[i / 2] & 15 : src[i / 2] >> 4) : src[i]);
    x_ = std::min(x_ + (count - std::max(n, 0)), w_);
  }

  TBitmap& bmp_;
  const TPalette& palette_;
  const bool fourBits_;
  const int w_, h_;
  int x_ = 0, row_ = 0;
};

}  // namespace

size_t DecodeBMP(const uint8_t* data, size_t size, TBitmap& bmp) {
  // File header (14 bytes) and the size of the info header that follows it.
  if (size < 18 || data[0] != 'B' || data[1] != 'M') Invalid();
  const uint32_t offBits = U32(data + 10);
  const uint32_t headerSize = U32(data + 14);
  const bool core = headerSize == 12;
  if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
      headerSize != 108 && headerSize != 124)
    Invalid();
  if (size - 14 < headerSize) Invalid();
  const uint8_t* h = data + 14;

  int64_t width, height;
  uint32_t bpp, compression = BI_RGB, colorsUsed = 0;
  if (core) {
    width = U16(h + 4);
    height = U16(h + 6);
    bpp = U16(h + 10);
  } else {
    width = static_cast<int32_t>(U32(h + 4));
    height = static_cast<int32_t>(U32(h + 8));
    bpp = U16(h + 14);
    compression = U32(h + 16);
    colorsUsed = U32(h + 32);
  }
  const bool topDown = height < 0;
  height = topDown ? -height : height;
  if (width <= 0 || height <= 0) Invalid();

  // Which pixel layouts are defined.
  bool ok;
  switch (compression) {
    case BI_RGB:
      ok = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || (!core && (bpp == 16 || bpp == 32));
      break;
    case BI_RLE8:
      ok = bpp == 8 && !topDown;
      break;
    case BI_RLE4:
      ok = bpp == 4 && !topDown;
      break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
      // The OS/2 2.x header uses these numbers for Huffman and RLE24 coding.
      ok = (bpp == 16 || bpp == 32) && headerSize != 64;
      break;
    default:
      ok = false;
      break;
  }
  if (!ok) Invalid();
  if (!PictureSizeAllowed(width, height)) throw Exception(PictureTooLargeMessage(width, height));

  // Channel masks: inside a V2+ header, or just after a plain info header.
  size_t tableStart = 14 + headerSize;
  TChannel red, green, blue;
  if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
    const uint8_t* m = h + 40;
    if (headerSize == 40) {
      const size_t maskBytes = compression == BI_ALPHABITFIELDS ? 16 : 12;
      if (size - tableStart < maskBytes) Invalid();
      m = data + tableStart;
      tableStart += maskBytes;
    }
    const uint32_t r = U32(m), g = U32(m + 4), b = U32(m + 8);
    if ((r | g | b) == 0 || !red.Init(r) || !green.Init(g) || !blue.Init(b)) Invalid();
  } else if (bpp == 16) {
    red.Init(0x7C00);
    green.Init(0x03E0);
    blue.Init(0x001F);
  }

  // Colour table.
  TPalette palette;
  const size_t entrySize = core ? 3 : 4;
  size_t entries = 0;
  if (bpp <= 8) {
    const size_t most = size_t(1) << bpp;
    entries = colorsUsed == 0 ? most : std::min<size_t>(colorsUsed, most);
    // Some writers declare a full table but store fewer entries before the pixels.
    if (offBits >= tableStart + entrySize)
      entries = std::min(entries, (offBits - tableStart) / entrySize);
    if ((size - tableStart) / entrySize < entries) Invalid();
    for (size_t i = 0; i < entries; ++i)
      std::memcpy(palette.bgr[i], data + tableStart + i * entrySize, 3);
  }

  size_t pixels = offBits;
  if (offBits == 0) pixels = tableStart + entries * entrySize;
  if (pixels < 14 + headerSize || pixels > size) Invalid();

  const int w = static_cast<int>(width), hgt = static_cast<int>(height);
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    TBitmap out(w, hgt);
    const size_t end = TRleDecoder(out, palette, compression == BI_RLE4).Run(data, pixels, size);
    bmp.Swap(out);
    return end;
  }

  // Uncompressed rows, each padded to a multiple of 4 bytes; the padding of the last row may be
  // missing.
  const int64_t rowBits = width * bpp;
  const int64_t srcStride = (rowBits + 31) / 32 * 4;
  const int64_t need = srcStride * (height - 1) + (rowBits + 7) / 8;
  if (static_cast<int64_t>(size - pixels) < need) Invalid();

  TBitmap out(w, hgt);
  for (int r = 0; r < hgt; ++r) {
    const uint8_t* s = data + pixels + srcStride * r;
    uint8_t* d = out.ScanLine(topDown ? r : hgt - 1 - r);
    switch (bpp) {
      case 24:
        std::memcpy(d, s, static_cast<size_t>(w) * 3);
        break;
      case 32:
        if (compression == BI_RGB) {
          for (int x = 0; x < w; ++x, s += 4, d += 3) std::memcpy(d, s, 3);
        } else {
          for (int x = 0; x < w; ++x, s += 4, d += 3) {
            const uint32_t p = U32(s);
            d[0] = blue(p);
            d[1] = green(p);
            d[2] = red(p);
          }
        }
        break;
      case 16:
        for (int x = 0; x < w; ++x, s += 2, d += 3) {
          const uint32_t p = U16(s);
          d[0] = blue(p);
          d[1] = green(p);
          d[2] = red(p);
        }
        break;
      case 8:
        for (int x = 0; x < w; ++x, d += 3) std::memcpy(d, palette.bgr[s[x]], 3);
        break;
      case 4:
        for (int x = 0; x < w; ++x, d += 3)
          std::memcpy(d, palette.bgr[x & 1 ? s[x / 2] & 15 : s[x / 2] >> 4], 3);
        break;
      case 1:
        for (int x = 0; x < w; ++x, d += 3)
          std::memcpy(d, palette.bgr[(s[x / 8] >> (7 - (x & 7))) & 1], 3);
        break;
    }
  }
  bmp.Swap(out);
  return pixels + static_cast<size_t>(std::min<int64_t>(srcStride * height, size - pixels));
}

void LoadBitmapFromStream(TBitmap& bmp, TStream& stream) {
  const int64_t start = stream.Position();
  const int64_t left = std::max<int64_t>(stream.Size() - start, 0);
  size_t used;
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    used = DecodeBMP(memory->Memory() + std::min(start, memory->Size()), static_cast<size_t>(left),
                     bmp);
  } else {
    if (static_cast<uint64_t>(left) > kMaxStreamFileBytes)
      throw Exception(PictureTooLargeMessage(0, 0));
    std::vector<uint8_t> data(static_cast<size_t>(left));
    stream.ReadBuffer(data.data(), left);
    used = DecodeBMP(data.data(), data.size(), bmp);
  }
  stream.SetPosition(start + static_cast<int64_t>(used));
}

void SaveBitmapToStream(const TBitmap& bmp, TStream& stream) {
  const int w = bmp.Width(), hgt = bmp.Height();
  const int64_t stride = TBitmap::StrideFor(w);
  const int64_t imageBytes = stride * hgt;
  // Sizes that don't fit the 32-bit fields are written as 0, which readers take as unknown.
  auto fit = [](int64_t v) { return v <= 0xFFFFFFFF ? static_cast<uint32_t>(v) : 0u; };
  uint8_t header[54] = {'B', 'M'};
  Put32(header + 2, fit(54 + imageBytes));
  Put32(header + 10, 54);
  Put32(header + 14, 40);
  Put32(header + 18, static_cast<uint32_t>(w));
  Put32(header + 22, static_cast<uint32_t>(hgt));
  Put16(header + 26, 1);
  Put16(header + 28, 24);
  Put32(header + 30, BI_RGB);
  Put32(header + 34, fit(imageBytes));
  stream.WriteBuffer(header, sizeof header);
  // The bitmap's rows have exactly the file's layout; only the padding is written as zeros
  // rather than as whatever the bitmap holds there.
  const int64_t rowBytes = int64_t(w) * 3;
  const uint8_t zeros[4] = {};
  for (int y = hgt - 1; y >= 0; --y) {
    stream.WriteBuffer(bmp.ScanLine(y), rowBytes);
    if (stride > rowBytes) stream.WriteBuffer(zeros, stride - rowBytes);
  }
}

void LoadBitmapFromFile(TBitmap& bmp, const std::string& fileName) {
  const std::vector<uint8_t> data = ReadFileBytes(fileName, kMaxStreamFileBytes);
  DecodeBMP(data.data(), data.size(), bmp);
}

void SaveBitmapToFile(const TBitmap& bmp, const std::string& fileName) {
  TMemoryStream stream;
  // One allocation of the final size instead of growing while writing.
  stream.SetSize(54 + TBitmap::StrideFor(bmp.Width()) * bmp.Height());
  stream.SetPosition(0);
  SaveBitmapToStream(bmp, stream);
  stream.SaveToFile(fileName);
}

void TBitmapImage::AssignTo(TBitmap& dest) {
  dest.Swap(bitmap_);
  bitmap_.SetSize(0, 0);
}
