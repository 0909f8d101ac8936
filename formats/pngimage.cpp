#include "formats/pngimage.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <typeinfo>

#include "formats/ParallelDeflate.h"
#include "formats/pnglang.h"

#define VEMLA_PNG_EXCEPTION_BODY(Name) \
  Name::Name(const std::string& message) : Exception(message) {}
VEMLA_PNG_EXCEPTION_BODY(EPngError)
VEMLA_PNG_EXCEPTION_BODY(EPNGInvalidFileHeader)
VEMLA_PNG_EXCEPTION_BODY(EPNGIHDRNotFirst)
VEMLA_PNG_EXCEPTION_BODY(EPngUnexpectedEnd)
VEMLA_PNG_EXCEPTION_BODY(EPngInvalidCRC)
VEMLA_PNG_EXCEPTION_BODY(EPngInvalidIHDR)
VEMLA_PNG_EXCEPTION_BODY(EPNGSizeExceeds)
VEMLA_PNG_EXCEPTION_BODY(EPNGUnknownCompression)
VEMLA_PNG_EXCEPTION_BODY(EPNGUnknownInterlace)
VEMLA_PNG_EXCEPTION_BODY(EPNGInvalidPalette)
VEMLA_PNG_EXCEPTION_BODY(EPNGUnknownCriticalChunk)
VEMLA_PNG_EXCEPTION_BODY(EPNGNoImageData)
VEMLA_PNG_EXCEPTION_BODY(EPNGMissingMultipleIDAT)
VEMLA_PNG_EXCEPTION_BODY(EPNGZLIBError)
VEMLA_PNG_EXCEPTION_BODY(EPNGOutMemory)
VEMLA_PNG_EXCEPTION_BODY(EPNGHeaderNotPresent)
#undef VEMLA_PNG_EXCEPTION_BODY

namespace {

const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;
constexpr size_t kInputBlock = 65535;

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

[[noreturn]] void ThrowUnexpectedEnd() {
  throw EPngUnexpectedEnd(EPngUnexpectedEndText);
}
[[noreturn]] void ThrowZlib(int code) {
  throw EPNGZLIBError(std::string(EPNGZLIBErrorText) + ZLibErrorText(code));
}

void ReadExact(TStream& stream, void* buffer, int64_t count) {
  if (count > 0 && stream.Read(buffer, count) != count) ThrowUnexpectedEnd();
}

int64_t BytesLeft(TStream& stream) {
  return std::max<int64_t>(stream.Size() - stream.Position(), 0);
}

// A chunk length that can't be right: above 2^31 - 1, or more than the data and CRC left.
void CheckChunkLength(TStream& stream, uint32_t length) {
  if (length > kMaxChunkLength || int64_t(length) + 4 > BytesLeft(stream)) ThrowUnexpectedEnd();
}

bool IsIdentity(const std::array<uint8_t, 256>& table) {
  for (int i = 0; i < 256; ++i)
    if (table[i] != i) return false;
  return true;
}

}  // namespace

uint32_t UpdateCrc(uint32_t crc, const uint8_t* data, size_t size) {
  // zlib's crc32 is the same CRC (pre- and post-complemented), computed in slices. It answers 0
  // for a null buffer, so an empty chunk's data must not reach it.
  if (size == 0) return crc;
  return ~static_cast<uint32_t>(crc32_z(~crc & 0xFFFFFFFFul, data, size));
}

// ---- TChunk ----

TChunk::TChunk(TPNGObject* owner) : owner_(owner) {}

std::unique_ptr<TChunk> TChunk::CreateSame(TPNGObject* owner) const {
  return std::make_unique<TChunk>(owner);
}

void TChunk::Assign(const TChunk& source) {
  Name = source.Name;
  Data = source.Data;
}

bool TChunk::ReadDataAndCrc(TStream& stream, const std::string& name, uint32_t size) {
  Data.resize(size);
  ReadExact(stream, Data.data(), size);
  uint8_t crcBytes[4];
  ReadExact(stream, crcBytes, 4);
  uint32_t crc = UpdateCrc(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(name.data()), 4);
  crc = UpdateCrc(crc, Data.data(), Data.size());
  return ~crc == BE32(crcBytes);
}

bool TChunk::LoadFromStream(TStream& stream, const std::string& name, uint32_t size) {
  if (!ReadDataAndCrc(stream, name, size)) throw EPngInvalidCRC(EPngInvalidCRCText);
  return true;
}

void TChunk::WriteChunk(TStream& stream, const char* name, const uint8_t* data, size_t size) {
  uint8_t head[8];
  PutBE32(head, static_cast<uint32_t>(size));
  std::memcpy(head + 4, name, 4);
  uint32_t crc = UpdateCrc(0xFFFFFFFFu, head + 4, 4);
  crc = UpdateCrc(crc, data, size);
  uint8_t tail[4];
  PutBE32(tail, ~crc);
  stream.WriteBuffer(head, 8);
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.WriteBuffer(tail, 4);
}

bool TChunk::SaveToStream(TStream& stream) {
  std::string name = Name;
  name.resize(4, ' ');
  WriteChunk(stream, name.c_str(), Data.data(), Data.size());
  return true;
}

#define VEMLA_CREATE_SAME(Class)                                       \
  std::unique_ptr<TChunk> Class::CreateSame(TPNGObject* owner) const { \
    return std::make_unique<Class>(owner);                             \
  }
VEMLA_CREATE_SAME(TChunkIEND)
VEMLA_CREATE_SAME(TChunkIHDR)
VEMLA_CREATE_SAME(TChunkPLTE)
VEMLA_CREATE_SAME(TChunkgAMA)
VEMLA_CREATE_SAME(TChunktRNS)
VEMLA_CREATE_SAME(TChunkIDAT)
VEMLA_CREATE_SAME(TChunktIME)
VEMLA_CREATE_SAME(TChunktEXt)
VEMLA_CREATE_SAME(TChunkzTXt)
#undef VEMLA_CREATE_SAME

namespace {
template <class T>
const T& SameClass(const TChunk& source) {
  const T* p = dynamic_cast<const T*>(&source);
  if (!p) throw EPngError(EPNGCannotAssignChunkText);
  return *p;
}
}  // namespace

// ---- TChunkIHDR ----

void TChunkIHDR::TBuffer::TFree::operator()(uint8_t* p) const {
  std::free(p);
}

void TChunkIHDR::TBuffer::Allocate(size_t n) {
  p.reset();
  size = 0;
  if (n == 0) return;
  auto* mem = static_cast<uint8_t*>(std::calloc(n, 1));
  if (!mem) throw EPNGOutMemory(EPNGOutMemoryText);
  p.reset(mem);
  size = n;
}

void TChunkIHDR::TBuffer::CopyFrom(const TBuffer& other) {
  Allocate(other.size);
  if (size) std::memcpy(p.get(), other.p.get(), size);
}

void TChunkIHDR::Assign(const TChunk& source) {
  const auto& s = SameClass<TChunkIHDR>(source);
  TChunk::Assign(source);
  Width = s.Width;
  Height = s.Height;
  BitDepth = s.BitDepth;
  ColorType = s.ColorType;
  CompressionMethod = s.CompressionMethod;
  FilterMethod = s.FilterMethod;
  InterlaceMethod = s.InterlaceMethod;
  bitsPerPixel_ = s.bitsPerPixel_;
  bytesPerRow_ = s.bytesPerRow_;
  bitmap_.Assign(s.bitmap_);
  image_.CopyFrom(s.image_);
  PointAtPixels();
  alpha_.CopyFrom(s.alpha_);
  ColorTable = s.ColorTable;
}

namespace {
bool ValidDepth(int colorType, int depth) {
  switch (colorType) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}
}  // namespace

bool TChunkIHDR::LoadFromStream(TStream& stream, const std::string& name, uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  if (size < 13) throw EPngInvalidIHDR(EPngInvalidIHDRText);
  const uint8_t* d = Data.data();
  Width = BE32(d);
  Height = BE32(d + 4);
  BitDepth = d[8];
  ColorType = d[9];
  CompressionMethod = d[10];
  FilterMethod = d[11];
  InterlaceMethod = d[12];
  if (Width >= 65536 || Height >= 65536) throw EPNGSizeExceeds(EPNGSizeExceedsText);
  if (CompressionMethod != 0) throw EPNGUnknownCompression(EPNGUnknownCompressionText);
  if (InterlaceMethod > 1) throw EPNGUnknownInterlace(EPNGUnknownInterlaceText);
  // A picture without pixels, a pairing of colour type and depth that PNG does not define or an
  // unknown filter method can't be decoded sensibly.
  if (Width == 0 || Height == 0 || FilterMethod != 0 || !ValidDepth(ColorType, BitDepth))
    throw EPngInvalidIHDR(EPngInvalidIHDRText);
  Owner()->InterlaceMethod = InterlaceMethod;
  PrepareImageData();
  return true;
}

bool TChunkIHDR::SaveToStream(TStream& stream) {
  if (BitDepth == 2) {
    BitDepth = 4;  // 2-bit pictures are held as 4-bit
    // A grey key names a level of the new depth: v becomes 5v. A key beyond the 2-bit range
    // matched no pixel and must not match one now.
    auto* trns = Owner()->Find<TChunktRNS>();
    if (ColorType == 0 && trns && trns->DataSize() == 2) {
      const unsigned v = BE16(trns->Data.data());
      trns->Data =
          v <= 3 ? std::vector<uint8_t>{0, uint8_t(v * 5)} : std::vector<uint8_t>{255, 255};
    }
  }
  Data.resize(13);
  uint8_t* d = Data.data();
  PutBE32(d, Width);
  PutBE32(d + 4, Height);
  d[8] = BitDepth;
  d[9] = ColorType;
  d[10] = CompressionMethod;
  d[11] = FilterMethod;
  d[12] = static_cast<uint8_t>(Owner()->InterlaceMethod);
  return TChunk::SaveToStream(stream);
}

void TChunkIHDR::PrepareImageData() {
  // Sides within the format's limit but too many pixels: told as every decoder tells a picture
  // too large to open, with its size, not as a side beyond 65535.
  if (int64_t(Width) * int64_t(Height) > kPngMaxPixels)
    throw EPNGSizeExceeds(PictureTooLargeMessage(Width, Height));
  switch (ColorType) {
    case 2:
    case 6:
      bitsPerPixel_ = 24;
      break;
    case 4:
      bitsPerPixel_ = 8;
      break;
    default:
      bitsPerPixel_ = BitDepth == 2 ? 4 : BitDepth == 16 ? 8 : BitDepth;
      break;
  }
  bytesPerRow_ = ((size_t(bitsPerPixel_) * Width + 31) & ~size_t(31)) / 8;
  ColorTable.fill(0);
  if (bitsPerPixel_ == 24) {
    image_.Allocate(0);
    bitmap_.SetSize(int(Width), int(Height));
  } else {
    bitmap_.SetSize(0, 0);
    image_.Allocate(bytesPerRow_ * Height);
  }
  PointAtPixels();
  alpha_.Allocate(ColorType == 4 || ColorType == 6 ? size_t(Width) * Height : 0);
}

void TChunkIHDR::PointAtPixels() {
  base_ = bitsPerPixel_ == 24 ? (bitmap_.Empty() ? nullptr : bitmap_.ScanLine(0)) : image_.data();
}

bool TChunkIHDR::TakeBitmap(TBitmap& dest) {
  if (bitsPerPixel_ != 24 || bitmap_.Empty()) return false;
  dest.Swap(bitmap_);
  bitmap_.SetSize(0, 0);
  PointAtPixels();
  return true;
}

void TChunkIHDR::PrepareFromBitmap(const TBitmap& bitmap) {
  Name = "IHDR";
  Width = static_cast<uint32_t>(bitmap.Width());
  Height = static_cast<uint32_t>(bitmap.Height());
  BitDepth = 8;
  ColorType = 2;
  CompressionMethod = 0;
  FilterMethod = 0;
  InterlaceMethod = 0;
  PrepareImageData();
  const size_t n = size_t(Width) * 3;
  for (uint32_t y = 0; y < Height; ++y) std::memcpy(ImageRow(y), bitmap.ScanLine(int(y)), n);
}

// ---- TChunkPLTE ----

void TChunkPLTE::Assign(const TChunk& source) {
  const auto& s = SameClass<TChunkPLTE>(source);
  TChunk::Assign(source);
  Count = s.Count;
}

bool TChunkPLTE::LoadFromStream(TStream& stream, const std::string& name, uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  // An empty palette gives a palette picture nothing to show.
  if (size % 3 != 0 || size > 768 || size == 0) throw EPNGInvalidPalette(EPNGInvalidPaletteText);
  TChunkIHDR* h = Owner()->Header();
  if (!h) throw EPNGHeaderNotPresent(EPNGHeaderNotPresentText);
  Count = static_cast<int>(size / 3);
  const auto& g = Owner()->GammaTable;
  for (int i = 0; i < Count; ++i) {
    h->ColorTable[4 * i + 0] = g[Data[3 * i + 2]];
    h->ColorTable[4 * i + 1] = g[Data[3 * i + 1]];
    h->ColorTable[4 * i + 2] = g[Data[3 * i + 0]];
    h->ColorTable[4 * i + 3] = 0;
  }
  return true;
}

bool TChunkPLTE::SaveToStream(TStream& stream) {
  TChunkIHDR* h = Owner()->Header();
  if (!h) throw EPNGHeaderNotPresent(EPNGHeaderNotPresentText);
  const auto& inv = Owner()->InverseTable;
  Data.resize(size_t(Count) * 3);
  for (int i = 0; i < Count; ++i) {
    Data[3 * i + 0] = inv[h->ColorTable[4 * i + 2]];
    Data[3 * i + 1] = inv[h->ColorTable[4 * i + 1]];
    Data[3 * i + 2] = inv[h->ColorTable[4 * i + 0]];
  }
  return TChunk::SaveToStream(stream);
}

// ---- TChunkgAMA ----

TChunkgAMA::TChunkgAMA(TPNGObject* owner) : TChunk(owner) {
  SetGamma(1);
}

void TChunkgAMA::Assign(const TChunk& source) {
  SameClass<TChunkgAMA>(source);
  // The data as it stands, gamma or not: a gAMA that holds none was ignored when it was read,
  // and reading its Gamma here would give 1, which the copy would then save as a real (and very
  // dark) gamma. Nor may the copy normalise the source's data.
  TChunk::Assign(source);
}

uint32_t TChunkgAMA::Gamma() {
  if (Data.size() != 4) SetGamma(1);
  return BE32(Data.data());
}

void TChunkgAMA::SetGamma(uint32_t value) {
  Data.resize(4);
  PutBE32(Data.data(), value);
}

bool TChunkgAMA::LoadFromStream(TStream& stream, const std::string& name, uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  // A gAMA of another size holds no gamma; reading it as 1 would turn the picture black. One
  // after the palette or the image data comes too late: those were taken without it, and
  // saving them back through its inverse table would change them.
  const TPNGObject& png = *Owner();
  if (size == 4 && !png.Find<TChunkPLTE>() && !png.Find<TChunkIDAT>()) {
    const uint32_t g = BE32(Data.data());
    if (g != 0) Owner()->SetGammaTables(g);
  }
  return true;
}

// ---- TChunktRNS ----

TChunktRNS::TChunktRNS(TPNGObject* owner) : TChunk(owner) {
  PaletteValues.fill(255);
}

void TChunktRNS::Assign(const TChunk& source) {
  const auto& s = SameClass<TChunktRNS>(source);
  TChunk::Assign(source);
  PaletteValues = s.PaletteValues;
  BitTransparency = s.BitTransparency;
}

bool TChunktRNS::LoadFromStream(TStream& stream, const std::string& name, uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  if (size > 256) throw EPNGInvalidPalette(EPNGInvalidPaletteText);
  PaletteValues.fill(255);
  if (size) std::memcpy(PaletteValues.data(), Data.data(), size);
  TChunkIHDR* h = Owner()->Header();
  // A palette picture always blends each entry by its own alpha: one fully transparent entry
  // among partly transparent ones is no colour key.
  BitTransparency = h && (h->ColorType == 0 || h->ColorType == 2);
  return true;
}

bool TChunktRNS::FitsColorType() const {
  TChunkIHDR* h = Owner()->Header();
  if (!h) return false;
  switch (h->ColorType) {
    case 0:
      return DataSize() == 2;
    case 2:
      return DataSize() == 6;
    case 3: {
      auto* plte = Owner()->Find<TChunkPLTE>();
      return plte && DataSize() >= 1 && DataSize() <= uint32_t(plte->Count);
    }
    default:
      return false;
  }
}

bool TChunktRNS::SaveToStream(TStream& stream) {
  TChunkIHDR* h = Owner()->Header();
  // Only a palette's tRNS is the PaletteValues; for grey and RGB the data is the key.
  if (h && h->ColorType == 3 && DataSize() <= 256)
    std::memcpy(Data.data(), PaletteValues.data(), Data.size());
  // The writer makes the samples from the held bytes (16-bit ones as the byte times 257, colours
  // back through the inverse gamma table), so the key must name the samples made from its own
  // held bytes, or the saved file keys other pixels than the picture shows.
  if (h && h->ColorType == 0 && h->BitDepth == 16 && DataSize() == 2) Data[1] = Data[0];
  if (h && h->ColorType == 2 && DataSize() == 6) {
    const bool wide = h->BitDepth == 16;
    if (wide || (Data[0] == 0 && Data[2] == 0 && Data[4] == 0)) {
      const auto& g = Owner()->GammaTable;
      const auto& inv = Owner()->InverseTable;
      for (int i = 0; i < 6; i += 2) {
        const uint8_t v = inv[g[Data[i + (wide ? 0 : 1)]]];
        Data[i] = wide ? v : 0;
        Data[i + 1] = v;
      }
    }
  }
  return TChunk::SaveToStream(stream);
}

TColor TChunktRNS::TransparentColor() const {
  TChunkIHDR* h = Owner()->Header();
  if (!h) return 0;
  switch (h->ColorType) {
    case 0: {
      if (DataSize() < 2) return 0;
      const unsigned v = BE16(Data.data());
      unsigned grey;
      if (h->BitDepth == 16) {
        grey = v >> 8;
      } else {
        const unsigned maxv = (1u << h->BitDepth) - 1;
        grey = std::min(v, maxv) * 255 / maxv;
      }
      return grey | grey << 8 | grey << 16;
    }
    case 2: {
      if (DataSize() < 6) return 0;
      // The bytes the holder keeps: the sample for 8 bits, its high byte for 16.
      const int k = h->BitDepth == 16 ? 0 : 1;
      return TColor(Data[k]) | TColor(Data[2 + k]) << 8 | TColor(Data[4 + k]) << 16;
    }
    case 3:
      for (uint32_t i = 0; i < DataSize() && i < 256; ++i)
        if (PaletteValues[i] == 0)
          return TColor(h->ColorTable[4 * i + 2]) | TColor(h->ColorTable[4 * i + 1]) << 8 |
                 TColor(h->ColorTable[4 * i + 0]) << 16;
      return 0;
    default:
      return 0;
  }
}

void TChunktRNS::SetTransparentColor(TColor color) {
  TChunkIHDR* h = Owner()->Header();
  if (!h) throw EPNGHeaderNotPresent(EPNGHeaderNotPresentText);
  PaletteValues.fill(0);
  BitTransparency = true;
  const uint8_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  // A 16-bit picture holds the high byte of each sample: the key's samples are the colour's
  // bytes times 257, so their high bytes are the colour.
  const uint8_t hi = h->BitDepth == 16;
  switch (h->ColorType) {
    case 0:
      Data = {uint8_t(hi * r), r};
      break;
    case 2:
      Data = {uint8_t(hi * r), r, uint8_t(hi * g), g, uint8_t(hi * b), b};
      break;
    case 3: {
      int index = 0;
      for (int i = 0; i < 256; ++i)
        if (h->ColorTable[4 * i] == b && h->ColorTable[4 * i + 1] == g &&
            h->ColorTable[4 * i + 2] == r) {
          index = i;
          break;
        }
      std::fill(PaletteValues.begin(), PaletteValues.begin() + index, 255);
      PaletteValues[index] = 0;
      Data.assign(PaletteValues.begin(), PaletteValues.begin() + index + 1);
      break;
    }
    default:
      break;
  }
}

// ---- TChunktIME ----

void TChunktIME::Assign(const TChunk& source) {
  const auto& s = SameClass<TChunktIME>(source);
  TChunk::Assign(source);
  Year = s.Year;
  Month = s.Month;
  Day = s.Day;
  Hour = s.Hour;
  Minute = s.Minute;
  Second = s.Second;
}

bool TChunktIME::LoadFromStream(TStream& stream, const std::string& name, uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  if (size == 7) {
    Year = BE16(Data.data());
    Month = Data[2];
    Day = Data[3];
    Hour = Data[4];
    Minute = Data[5];
    Second = Data[6];
  }
  return true;
}

bool TChunktIME::SaveToStream(TStream& stream) {
  Data = {uint8_t(Year >> 8), uint8_t(Year), Month, Day, Hour, Minute, Second};
  return TChunk::SaveToStream(stream);
}

// ---- TChunktEXt, TChunkzTXt ----

void TChunktEXt::Assign(const TChunk& source) {
  const auto& s = SameClass<TChunktEXt>(source);
  TChunk::Assign(source);
  Keyword = s.Keyword;
  Text = s.Text;
}

namespace {
// Splits at the first zero byte; answers the position after it (size when there is none).
size_t SplitKeyword(const std::vector<uint8_t>& data, std::string& keyword) {
  const auto zero = std::find(data.begin(), data.end(), uint8_t(0));
  keyword.assign(data.begin(), zero);
  return zero == data.end() ? data.size() : size_t(zero - data.begin()) + 1;
}
}  // namespace

bool TChunktEXt::LoadFromStream(TStream& stream, const std::string& name, uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  if (size >= 3) {
    const size_t at = SplitKeyword(Data, Keyword);
    Text.assign(Data.begin() + at, Data.end());
  }
  return true;
}

bool TChunktEXt::SaveToStream(TStream& stream) {
  Data.assign(Keyword.begin(), Keyword.end());
  Data.push_back(0);
  Data.insert(Data.end(), Text.begin(), Text.end());
  return TChunk::SaveToStream(stream);
}

namespace {
// Inflates a whole zlib stream of at most limit bytes; false when it is broken or longer.
bool InflateLimited(const uint8_t* data, size_t size, size_t limit, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  out.clear();
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
  char block[16384];
  int r;
  do {
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = sizeof block;
    r = inflate(&z, Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END) break;
    const size_t got = sizeof block - z.avail_out;
    if (out.size() + got > limit) {
      r = Z_MEM_ERROR;
      break;
    }
    out.append(block, got);
    if (r == Z_OK && got == 0 && z.avail_in == 0) {
      r = Z_BUF_ERROR;  // the input ended inside the stream
      break;
    }
  } while (r != Z_STREAM_END);
  inflateEnd(&z);
  if (r != Z_STREAM_END) out.clear();
  return r == Z_STREAM_END;
}
}  // namespace

bool TChunkzTXt::LoadFromStream(TStream& stream, const std::string& name, uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  if (size >= 4) {
    const size_t at = SplitKeyword(Data, Keyword);
    Text.clear();
    if (at + 1 < Data.size())  // after the compression-method byte
      InflateLimited(Data.data() + at + 1, Data.size() - at - 1, kPngMaxZtxtBytes, Text);
  }
  return true;
}

bool TChunkzTXt::SaveToStream(TStream& stream) {
  if (Text.empty()) Text = " ";
  uLongf packed = compressBound(static_cast<uLong>(Text.size()));
  std::vector<uint8_t> out(packed);
  if (compress2(out.data(), &packed, reinterpret_cast<const Bytef*>(Text.data()),
                static_cast<uLong>(Text.size()), Owner()->CompressionLevel) != Z_OK)
    return false;
  Data.assign(Keyword.begin(), Keyword.end());
  Data.push_back(0);
  Data.push_back(0);
  Data.insert(Data.end(), out.begin(), out.begin() + packed);
  return TChunk::SaveToStream(stream);
}

// ---- image data: rows ----

namespace {

// File samples of `width` pixels to the holder's layout. alpha is null without an alpha plane;
// gamma is null when the picture's gamma table is the identity.
using TRowReader = void (*)(const uint8_t* src, uint8_t* dst, uint8_t* alpha, uint32_t width,
                            const uint8_t* gamma);

template <int Depth>
void ReadPacked(const uint8_t* src, uint8_t* dst, uint8_t*, uint32_t width, const uint8_t*) {
  std::memcpy(dst, src, (size_t(width) * Depth + 7) / 8);
}
// 2-bit samples into nibbles, first sample high. Grey levels 0..3 become 0, 5, 10, 15 of the
// 4-bit ramp (0, 85, 170, 255); palette indices stay as they are.
template <int Scale>
void Read2To4(const uint8_t* src, uint8_t* dst, uint8_t*, uint32_t width, const uint8_t*) {
  for (uint32_t i = 0; i < width; i += 2) {
    const unsigned b = src[i >> 2];
    const unsigned shift = 6 - 2 * (i & 3);
    const unsigned hi = (b >> shift) & 3;
    const unsigned lo = i + 1 < width ? (b >> (shift - 2)) & 3 : 0;
    dst[i >> 1] = static_cast<uint8_t>((hi * Scale) << 4 | lo * Scale);
  }
}
void ReadGrey16(const uint8_t* src, uint8_t* dst, uint8_t*, uint32_t width, const uint8_t*) {
  for (uint32_t i = 0; i < width; ++i) dst[i] = src[2 * i];
}
// RGB (Step bytes a pixel, high bytes at 0, Step/3.. ) into blue, green, red.
template <int Step, int Sample>
void ReadRgb(const uint8_t* src, uint8_t* dst, uint8_t* alpha, uint32_t width,
             const uint8_t* gamma) {
  if (gamma) {
    for (uint32_t i = 0; i < width; ++i, src += Step, dst += 3) {
      dst[0] = gamma[src[2 * Sample]];
      dst[1] = gamma[src[Sample]];
      dst[2] = gamma[src[0]];
    }
  } else {
    for (uint32_t i = 0; i < width; ++i, src += Step, dst += 3) {
      dst[0] = src[2 * Sample];
      dst[1] = src[Sample];
      dst[2] = src[0];
    }
  }
}
template <int Step, int Sample>
void ReadRgba(const uint8_t* src, uint8_t* dst, uint8_t* alpha, uint32_t width,
              const uint8_t* gamma) {
  ReadRgb<Step, Sample>(src, dst, nullptr, width, gamma);
  for (uint32_t i = 0; i < width; ++i) alpha[i] = src[Step * i + 3 * Sample];
}
template <int Sample>
void ReadGreyAlpha(const uint8_t* src, uint8_t* dst, uint8_t* alpha, uint32_t width,
                   const uint8_t*) {
  for (uint32_t i = 0; i < width; ++i) {
    dst[i] = src[2 * Sample * i];
    alpha[i] = src[2 * Sample * i + Sample];
  }
}

TRowReader RowReaderFor(int colorType, int depth) {
  switch (colorType) {
    case 0:
    case 3:
      switch (depth) {
        case 1:
          return ReadPacked<1>;
        case 2:
          return colorType == 0 ? Read2To4<5> : Read2To4<1>;
        case 4:
          return ReadPacked<4>;
        case 8:
          return ReadPacked<8>;
        case 16:
          return ReadGrey16;
      }
      break;
    case 2:
      return depth == 8 ? ReadRgb<3, 1> : ReadRgb<6, 2>;
    case 4:
      return depth == 8 ? ReadGreyAlpha<1> : ReadGreyAlpha<2>;
    case 6:
      return depth == 8 ? ReadRgba<4, 1> : ReadRgba<8, 2>;
  }
  return nullptr;
}

// Holder layout to file samples of `width` pixels; inverse is null for the identity table.
// 16-bit samples are the held byte times 257, so 255 stays full scale.
using TRowWriter = void (*)(const uint8_t* src, const uint8_t* alpha, uint8_t* dst, uint32_t width,
                            const uint8_t* inverse, int depth);

void WritePacked(const uint8_t* src, const uint8_t*, uint8_t* dst, uint32_t width, const uint8_t*,
                 int depth) {
  std::memcpy(dst, src, (size_t(width) * depth + 7) / 8);
}
void WriteGrey16(const uint8_t* src, const uint8_t*, uint8_t* dst, uint32_t width, const uint8_t*,
                 int) {
  for (uint32_t i = 0; i < width; ++i) dst[2 * i] = dst[2 * i + 1] = src[i];
}
void WriteRgb8(const uint8_t* src, const uint8_t* alpha, uint8_t* dst, uint32_t width,
               const uint8_t* inv, int) {
  const int step = alpha ? 4 : 3;
  if (inv) {
    for (uint32_t i = 0; i < width; ++i, src += 3, dst += step) {
      dst[0] = inv[src[2]];
      dst[1] = inv[src[1]];
      dst[2] = inv[src[0]];
      if (alpha) dst[3] = alpha[i];
    }
  } else if (alpha) {
    for (uint32_t i = 0; i < width; ++i, src += 3, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = alpha[i];
    }
  } else {
    for (uint32_t i = 0; i < width; ++i, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
}
void WriteRgb16(const uint8_t* src, const uint8_t* alpha, uint8_t* dst, uint32_t width,
                const uint8_t* inv, int) {
  for (uint32_t i = 0; i < width; ++i, src += 3) {
    const uint8_t r = inv ? inv[src[2]] : src[2];
    const uint8_t g = inv ? inv[src[1]] : src[1];
    const uint8_t b = inv ? inv[src[0]] : src[0];
    dst[0] = dst[1] = r;
    dst[2] = dst[3] = g;
    dst[4] = dst[5] = b;
    dst += 6;
    if (alpha) {
      dst[0] = dst[1] = alpha[i];
      dst += 2;
    }
  }
}
void WriteGreyAlpha(const uint8_t* src, const uint8_t* alpha, uint8_t* dst, uint32_t width,
                    const uint8_t*, int depth) {
  if (depth == 8) {
    for (uint32_t i = 0; i < width; ++i) {
      dst[2 * i] = src[i];
      dst[2 * i + 1] = alpha[i];
    }
  } else {
    for (uint32_t i = 0; i < width; ++i) {
      dst[4 * i] = dst[4 * i + 1] = src[i];
      dst[4 * i + 2] = dst[4 * i + 3] = alpha[i];
    }
  }
}

TRowWriter RowWriterFor(int colorType, int depth) {
  switch (colorType) {
    case 0:
      return depth == 16 ? WriteGrey16 : WritePacked;
    case 3:
      return WritePacked;
    case 2:
    case 6:
      return depth == 8 ? WriteRgb8 : WriteRgb16;
    case 4:
      return WriteGreyAlpha;
  }
  return nullptr;
}

inline uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  if (pb <= pc) return uint8_t(b);
  return uint8_t(c);
}

// Undoes the filter of one row (row and prev point at the first sample byte).
template <int Bpp>
void UnfilterFixed(int type, uint8_t* row, const uint8_t* prev, size_t n) {
  switch (type) {
    case 1:
      for (size_t i = Bpp; i < n; ++i) row[i] = uint8_t(row[i] + row[i - Bpp]);
      break;
    case 2:
      for (size_t i = 0; i < n; ++i) row[i] = uint8_t(row[i] + prev[i]);
      break;
    case 3:
      for (size_t i = 0; i < std::min<size_t>(Bpp, n); ++i)
        row[i] = uint8_t(row[i] + (prev[i] >> 1));
      for (size_t i = Bpp; i < n; ++i) row[i] = uint8_t(row[i] + ((row[i - Bpp] + prev[i]) >> 1));
      break;
    case 4:
      for (size_t i = 0; i < std::min<size_t>(Bpp, n); ++i) row[i] = uint8_t(row[i] + prev[i]);
      for (size_t i = Bpp; i < n; ++i)
        row[i] = uint8_t(row[i] + Paeth(row[i - Bpp], prev[i], prev[i - Bpp]));
      break;
    default:
      break;  // None, and unknown types: taken as stored
  }
}

// Filter distances are 1, 2, 3, 4, 6 or 8 bytes (GetPixelInfo's Offset).
void FilterRow(int type, uint8_t* row, const uint8_t* prev, size_t n, int bpp) {
  using TUnfilter = void (*)(int, uint8_t*, const uint8_t*, size_t);
  static constexpr TUnfilter kByDistance[9] = {
      UnfilterFixed<8>, UnfilterFixed<1>, UnfilterFixed<2>, UnfilterFixed<3>, UnfilterFixed<4>,
      UnfilterFixed<8>, UnfilterFixed<6>, UnfilterFixed<8>, UnfilterFixed<8>};
  kByDistance[std::clamp(bpp, 0, 8)](type, row, prev, n);
}

// The inflated image data, read across consecutive IDAT chunks.
class TIdatReader {
 public:
  TIdatReader(TStream& stream, uint32_t firstSize) : stream_(stream), left_(firstSize) {
    static const uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};
    crc_ = UpdateCrc(0xFFFFFFFFu, kIdat, 4);
    if (inflateInit(&z_) != Z_OK) ThrowZlib(Z_MEM_ERROR);
  }
  ~TIdatReader() { inflateEnd(&z_); }

  // Fills buffer with exactly count bytes or throws. Every pass either inflates, reads input or
  // moves to the next chunk, so a broken stream can't keep it turning.
  void Read(uint8_t* buffer, size_t count) {
    z_.next_out = buffer;
    z_.avail_out = static_cast<uInt>(count);
    while (z_.avail_out > 0) {
      // The stream ended (or wants a dictionary we don't have) with rows still missing.
      if (ended_) ThrowZlib(Z_STREAM_END);
      if (z_.avail_in == 0) {
        if (left_ == 0) {
          if (crcPending_) CheckCrc();
          NextChunk();
          continue;
        }
        const uint32_t n = ReadBlock();
        // A damaged chunk is reported as such, before its data reaches the inflater.
        if (left_ == 0) CheckCrc();
        z_.next_in = input_;
        z_.avail_in = n;
      }
      const int r = inflate(&z_, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        ended_ = true;
      } else if (r == Z_NEED_DICT) {
        ThrowZlib(Z_NEED_DICT);
      } else if (r < 0) {
        ThrowZlib(r);
      }
    }
  }

  // Reads the rest of the current chunk into its CRC, then checks the CRC.
  void Finish() {
    while (left_ > 0) ReadBlock();
    if (crcPending_) CheckCrc();
  }

 private:
  // Reads the next block of the current chunk's data into the input buffer and its CRC.
  uint32_t ReadBlock() {
    const uint32_t n = std::min<uint32_t>(left_, kInputBlock);
    ReadExact(stream_, input_, n);
    crc_ = UpdateCrc(crc_, input_, n);
    left_ -= n;
    return n;
  }
  void CheckCrc() {
    uint8_t b[4];
    ReadExact(stream_, b, 4);
    if (~crc_ != BE32(b)) throw EPngInvalidCRC(EPngInvalidCRCText);
    crcPending_ = false;
  }
  void NextChunk() {
    uint8_t head[8];
    ReadExact(stream_, head, 8);
    const uint32_t length = BE32(head);
    if (std::memcmp(head + 4, "IDAT", 4) != 0)
      throw EPNGMissingMultipleIDAT(EPNGMissingMultipleIDATText);
    CheckChunkLength(stream_, length);
    crc_ = UpdateCrc(0xFFFFFFFFu, head + 4, 4);
    left_ = length;
    crcPending_ = true;
  }

  TStream& stream_;
  z_stream z_{};
  uint32_t crc_;
  uint32_t left_;
  bool ended_ = false;
  bool crcPending_ = true;  // the current chunk's CRC is still to be read
  uint8_t input_[kInputBlock];
};

struct TPass {
  uint32_t x0, y0, dx, dy;
};
constexpr TPass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Copies n pixels of the held layout from columns s0, s0 + ds, ... of src to columns d0, d0 + dd,
// ... of dst (and the same columns of the alpha rows, when given): an Adam7 pass row is spread
// over the picture's row on reading (s0 0, ds 1) and gathered from it on writing (d0 0, dd 1).
// Packed pixels are or-ed in, so dst starts zeroed.
void CopyPassPixels(int bpp, uint32_t n, const uint8_t* src, const uint8_t* srcAlpha, uint32_t s0,
                    uint32_t ds, uint8_t* dst, uint8_t* dstAlpha, uint32_t d0, uint32_t dd) {
  uint32_t s = s0, d = d0;
  switch (bpp) {
    case 24:
      for (uint32_t i = 0; i < n; ++i, s += ds, d += dd)
        std::memcpy(dst + 3 * size_t(d), src + 3 * size_t(s), 3);
      break;
    case 8:
      for (uint32_t i = 0; i < n; ++i, s += ds, d += dd) dst[d] = src[s];
      break;
    case 4:
      for (uint32_t i = 0; i < n; ++i, s += ds, d += dd) {
        const unsigned v = (src[s >> 1] >> ((s & 1) ? 0 : 4)) & 15;
        dst[d >> 1] = uint8_t(dst[d >> 1] | v << ((d & 1) ? 0 : 4));
      }
      break;
    case 1:
      for (uint32_t i = 0; i < n; ++i, s += ds, d += dd) {
        const unsigned v = (src[s >> 3] >> (7 - (s & 7))) & 1;
        dst[d >> 3] = uint8_t(dst[d >> 3] | v << (7 - (d & 7)));
      }
      break;
  }
  if (srcAlpha)
    for (uint32_t i = 0; i < n; ++i) dstAlpha[d0 + i * dd] = srcAlpha[s0 + i * ds];
}

void BuildGrayPalette(TChunkIHDR& h, const std::array<uint8_t, 256>& gamma) {
  const int n = 1 << h.BitsPerPixel();
  for (int i = 0; i < n; ++i) {
    // MulDiv(i, 255, n - 1), rounded
    const uint8_t v = gamma[(i * 255 * 2 + (n - 1)) / (2 * (n - 1))];
    h.ColorTable[4 * i] = h.ColorTable[4 * i + 1] = h.ColorTable[4 * i + 2] = v;
    h.ColorTable[4 * i + 3] = 0;
  }
}

}  // namespace

bool TChunkIDAT::LoadFromStream(TStream& stream, const std::string& name, uint32_t size) {
  TPNGObject& png = *Owner();
  TChunkIHDR* h = png.Header();
  if (!h) throw EPNGHeaderNotPresent(EPNGHeaderNotPresentText);
  if (h->HasPalette() && (h->ColorType == 0 || h->ColorType == 4))
    BuildGrayPalette(*h, png.GammaTable);
  Name = "IDAT";
  Data.clear();

  const TRowReader reader = RowReaderFor(h->ColorType, h->BitDepth);
  const uint8_t* gamma = IsIdentity(png.GammaTable) ? nullptr : png.GammaTable.data();
  const int bpp = h->BitsPerPixel();
  auto reader_ = std::make_unique<TIdatReader>(stream, size);
  TIdatReader& in = *reader_;

  size_t rowBytes;
  int offset;
  png.GetPixelInfo(h->Width, rowBytes, offset);
  std::vector<uint8_t> cur(rowBytes + 1), prev(rowBytes + 1, 0);

  if (png.InterlaceMethod == 0) {
    for (uint32_t y = 0; y < h->Height; ++y) {
      in.Read(cur.data(), rowBytes + 1);
      FilterRow(cur[0], cur.data() + 1, prev.data() + 1, rowBytes, offset);
      reader(cur.data() + 1, h->ImageRow(y), h->HasAlpha() ? h->AlphaRow(y) : nullptr, h->Width,
             gamma);
      cur.swap(prev);
    }
  } else {
    std::vector<uint8_t> held(h->BytesPerRow()), heldAlpha(h->HasAlpha() ? h->Width : 0);
    for (const TPass& p : kAdam7) {
      if (h->Width <= p.x0 || h->Height <= p.y0) continue;
      const uint32_t passWidth = (h->Width - p.x0 + p.dx - 1) / p.dx;
      size_t passBytes;
      png.GetPixelInfo(passWidth, passBytes, offset);
      std::fill(prev.begin(), prev.end(), 0);
      for (uint32_t y = p.y0; y < h->Height; y += p.dy) {
        in.Read(cur.data(), passBytes + 1);
        FilterRow(cur[0], cur.data() + 1, prev.data() + 1, passBytes, offset);
        reader(cur.data() + 1, held.data(), h->HasAlpha() ? heldAlpha.data() : nullptr, passWidth,
               gamma);
        CopyPassPixels(bpp, passWidth, held.data(), h->HasAlpha() ? heldAlpha.data() : nullptr, 0,
                       1, h->ImageRow(y), h->HasAlpha() ? h->AlphaRow(y) : nullptr, p.x0, p.dx);
        cur.swap(prev);
      }
    }
  }
  in.Finish();
  return true;
}

namespace {

// Chooses and applies the filter of one row for the encoder.
class TRowEncoder {
 public:
  TRowEncoder(size_t rowBytes, int offset, TFilters filters)
      : n_(rowBytes), bpp_(offset), filters_(filters) {
    for (int f = 0; f < 5; ++f)
      if (f == 0 || (filters & (1u << f))) out_[f].assign(n_ + 1, 0);
    out_[0][0] = 0;
    prev_.assign(n_, 0);
  }

  // The raw row to fill before Encode.
  uint8_t* Raw() { return out_[0].data() + 1; }

  // Filters the raw row; answers the filter byte and the row to deflate (n + 1 bytes).
  const uint8_t* Encode() {
    const uint8_t* raw = Raw();
    const uint8_t* up = prev_.data();
    const size_t n = n_;
    const int bpp = bpp_;
    for (int f = 1; f < 5; ++f) {
      if (!(filters_ & (1u << f))) continue;
      uint8_t* o = out_[f].data();
      o[0] = uint8_t(f);
      ++o;
      switch (f) {
        case pfSub:
          for (size_t i = 0; i < n; ++i)
            o[i] = uint8_t(raw[i] - (i >= size_t(bpp) ? raw[i - bpp] : 0));
          break;
        case pfUp:
          for (size_t i = 0; i < n; ++i) o[i] = uint8_t(raw[i] - up[i]);
          break;
        case pfAverage:
          for (size_t i = 0; i < n; ++i)
            o[i] = uint8_t(raw[i] - ((i >= size_t(bpp) ? raw[i - bpp] : 0) + up[i]) / 2);
          break;
        case pfPaeth:
          for (size_t i = 0; i < n; ++i) {
            const int a = i >= size_t(bpp) ? raw[i - bpp] : 0;
            const int c = i >= size_t(bpp) ? up[i - bpp] : 0;
            o[i] = uint8_t(raw[i] - Paeth(a, up[i], c));
          }
          break;
      }
    }
    // Up, Average and Paeth look at the row above; None and Sub don't need it kept.
    if (filters_ & (1u << pfUp | 1u << pfAverage | 1u << pfPaeth))
      std::memcpy(prev_.data(), raw, n);
    return out_[Choose()].data();
  }

  void ResetPrevious(size_t rowBytes) {
    n_ = rowBytes;
    std::fill(prev_.begin(), prev_.end(), 0);
  }

 private:
  int Choose() const {
    const TFilters set = filters_ & 0x1F;
    if (set == 0 || set == 1u) return pfNone;
    int best = pfNone;
    size_t bestScore = 0;
    for (int f = 0; f < 5; ++f) {
      if (!(set & (1u << f))) continue;
      if (set == (1u << f)) return f;
      const uint8_t* o = out_[f].data() + 1;
      size_t score = 0;
      for (size_t i = 2; i < n_; ++i) score += (o[i] == o[i - 1] || o[i] == o[i - 2]);
      if (score > bestScore) {
        bestScore = score;
        best = f;
      }
    }
    return best;
  }

  size_t n_;
  int bpp_;
  TFilters filters_;
  std::vector<uint8_t> out_[5];
  std::vector<uint8_t> prev_;
};

// Cuts the compressed image data into IDAT chunks of the given size; the last may be shorter.
class TIdatWriter {
 public:
  TIdatWriter(TStream& stream, int chunkSize) : stream_(stream), out_(size_t(chunkSize)) {}

  void Write(const uint8_t* data, size_t size) {
    while (size > 0) {
      const size_t k = std::min(size, out_.size() - used_);
      std::memcpy(out_.data() + used_, data, k);
      used_ += k;
      data += k;
      size -= k;
      if (used_ == out_.size()) Flush();
    }
  }

  void Flush() {
    if (used_) TChunk::WriteChunk(stream_, "IDAT", out_.data(), used_);
    used_ = 0;
  }

 private:
  TStream& stream_;
  std::vector<uint8_t> out_;
  size_t used_ = 0;
};

}  // namespace

bool TChunkIDAT::SaveToStream(TStream& stream) {
  TPNGObject& png = *Owner();
  TChunkIHDR* h = png.Header();
  if (!h) throw EPNGHeaderNotPresent(EPNGHeaderNotPresentText);
  const int depth = h->BitDepth == 2 ? 4 : h->BitDepth;
  const TRowWriter writer = RowWriterFor(h->ColorType, depth);
  if (!writer) throw EPngInvalidIHDR(EPngInvalidIHDRText);
  const uint8_t* inverse = IsIdentity(png.InverseTable) ? nullptr : png.InverseTable.data();
  const int bpp = h->BitsPerPixel();

  size_t rowBytes;
  int offset;
  png.GetPixelInfo(h->Width, rowBytes, offset);
  TRowEncoder encoder(rowBytes, offset, png.RowFilters);

  // The filtered rows, filter bytes included, are what gets deflated.
  uint64_t total = 0;
  if (png.InterlaceMethod == 0) {
    total = uint64_t(h->Height) * (rowBytes + 1);
  } else {
    for (const TPass& p : kAdam7) {
      if (h->Width <= p.x0 || h->Height <= p.y0) continue;
      size_t passBytes;
      int passOffset;
      png.GetPixelInfo((h->Width - p.x0 + p.dx - 1) / p.dx, passBytes, passOffset);
      total += uint64_t((h->Height - p.y0 + p.dy - 1) / p.dy) * (passBytes + 1);
    }
  }
  TIdatWriter chunks(stream, png.MaxIdatChunkSize());
  TParallelDeflate out(
      std::clamp(png.CompressionLevel, 0, 9),
      (png.RowFilters & 0x1E) != 0 ? Z_FILTERED : Z_DEFAULT_STRATEGY, total,
      [&chunks](const uint8_t* data, size_t size) { chunks.Write(data, size); }, ThrowZlib);

  if (png.InterlaceMethod == 0) {
    for (uint32_t y = 0; y < h->Height; ++y) {
      writer(h->ImageRow(y), h->HasAlpha() ? h->AlphaRow(y) : nullptr, encoder.Raw(), h->Width,
             inverse, depth);
      out.Write(encoder.Encode(), rowBytes + 1);
    }
  } else {
    std::vector<uint8_t> held(h->BytesPerRow()), heldAlpha(h->HasAlpha() ? h->Width : 0);
    for (const TPass& p : kAdam7) {
      if (h->Width <= p.x0 || h->Height <= p.y0) continue;
      const uint32_t passWidth = (h->Width - p.x0 + p.dx - 1) / p.dx;
      size_t passBytes;
      png.GetPixelInfo(passWidth, passBytes, offset);
      encoder.ResetPrevious(passBytes);
      for (uint32_t y = p.y0; y < h->Height; y += p.dy) {
        // Gather the pass's pixels into a packed row of the held layout.
        std::fill(held.begin(), held.end(), 0);
        CopyPassPixels(bpp, passWidth, h->ImageRow(y), h->HasAlpha() ? h->AlphaRow(y) : nullptr,
                       p.x0, p.dx, held.data(), h->HasAlpha() ? heldAlpha.data() : nullptr, 0, 1);
        writer(held.data(), h->HasAlpha() ? heldAlpha.data() : nullptr, encoder.Raw(), passWidth,
               inverse, depth);
        out.Write(encoder.Encode(), passBytes + 1);
      }
    }
  }
  out.Finish();
  chunks.Flush();
  return true;
}

// ---- registry ----

namespace {

struct TChunkClass {
  std::string Name;
  TChunkFactory Factory;
};

template <class T>
std::unique_ptr<TChunk> Make(TPNGObject* owner) {
  return std::make_unique<T>(owner);
}

struct TChunkRegistry {
  std::mutex Lock;
  std::vector<TChunkClass> Classes;
  TChunkRegistry() {
    Classes = {{"IEND", Make<TChunkIEND>}, {"IHDR", Make<TChunkIHDR>}, {"IDAT", Make<TChunkIDAT>},
               {"PLTE", Make<TChunkPLTE>}, {"gAMA", Make<TChunkgAMA>}, {"tRNS", Make<TChunktRNS>},
               {"tIME", Make<TChunktIME>}, {"tEXt", Make<TChunktEXt>}, {"zTXt", Make<TChunkzTXt>}};
  }
};

TChunkRegistry& ChunkRegistry() {
  static TChunkRegistry registry;
  return registry;
}

}  // namespace

void RegisterChunkClass(const std::string& name, TChunkFactory factory) {
  TChunkRegistry& r = ChunkRegistry();
  std::lock_guard<std::mutex> lock(r.Lock);
  r.Classes.push_back({name, factory});
}

void RegisterBuiltInChunks() {
  TChunkRegistry fresh;
  for (auto& c : fresh.Classes) RegisterChunkClass(c.Name, c.Factory);
}

void FreeChunkClassList() {
  TChunkRegistry& r = ChunkRegistry();
  std::lock_guard<std::mutex> lock(r.Lock);
  r.Classes.clear();
}

std::unique_ptr<TChunk> CreateChunkByName(TPNGObject* owner, const std::string& name) {
  TChunkFactory factory = nullptr;
  {
    TChunkRegistry& r = ChunkRegistry();
    std::lock_guard<std::mutex> lock(r.Lock);
    for (auto& c : r.Classes)
      if (c.Name == name) {
        factory = c.Factory;
        break;
      }
  }
  std::unique_ptr<TChunk> chunk = factory ? factory(owner) : std::make_unique<TChunk>(owner);
  chunk->Name = name;
  return chunk;
}

// ---- TPNGObject ----

TPNGObject::TPNGObject() {
  ClearChunks();
}
TPNGObject::~TPNGObject() = default;

void TPNGObject::ClearChunks() {
  for (int i = 0; i < 256; ++i) GammaTable[i] = InverseTable[i] = uint8_t(i);
  Chunks.clear();
}

TChunkIHDR* TPNGObject::Header() const {
  if (Chunks.empty()) return nullptr;
  return dynamic_cast<TChunkIHDR*>(Chunks[0].get());
}

int TPNGObject::Width() const {
  TChunkIHDR* h = Header();
  return h ? int(h->Width) : 0;
}
int TPNGObject::Height() const {
  TChunkIHDR* h = Header();
  return h ? int(h->Height) : 0;
}

void TPNGObject::SetWidth(int) {
  throw EPngError(EPNGCannotChangeSizeText);
}
void TPNGObject::SetHeight(int) {
  throw EPngError(EPNGCannotChangeSizeText);
}

void TPNGObject::SetMaxIdatChunkSize(int value) {
  maxIdatChunkSize_ = std::max(value, 65535);
}

void TPNGObject::SetGammaTables(uint32_t gamma) {
  const double exponent = 1.0 / (double(gamma) / 100000.0 * 2.2);
  for (int i = 0; i < 256; ++i) {
    const double base = i / 255.0;
    const double p = base == 0.0 ? 0.0 : exponent == 0.0 ? 1.0 : std::pow(base, exponent);
    const double v = std::nearbyint(255.0 * p);
    GammaTable[i] = uint8_t(std::clamp(v, 0.0, 255.0));
    InverseTable[GammaTable[i]] = uint8_t(i);
  }
}

void TPNGObject::GetPixelInfo(uint32_t width, size_t& rowBytes, int& offset) const {
  TChunkIHDR* h = Header();
  rowBytes = 0;
  offset = 0;
  if (!h) return;
  int channels = 1;
  switch (h->ColorType) {
    case 2:
      channels = 3;
      break;
    case 4:
      channels = 2;
      break;
    case 6:
      channels = 4;
      break;
  }
  rowBytes = (size_t(width) * h->BitDepth * channels + 7) / 8;
  if (h->ColorType == 3 || (h->ColorType == 0 && h->BitDepth < 16))
    offset = 1;
  else
    offset = h->BitDepth * channels / 8;
}

TPNGTransparencyMode TPNGObject::TransparencyMode() const {
  TChunkIHDR* h = Header();
  if (!h) return ptmNone;
  switch (h->ColorType) {
    case 0:
    case 2:
      return Find<TChunktRNS>() ? ptmBit : ptmNone;
    case 3:
      return Find<TChunktRNS>() ? ptmPartial : ptmNone;
    case 4:
    case 6:
      return ptmPartial;
    default:
      return ptmNone;
  }
}

void TPNGObject::LoadFromStream(TStream& stream) {
  ClearChunks();
  try {
    uint8_t sig[8];
    if (stream.Read(sig, 8) != 8 || std::memcmp(sig, kSignature, 8) != 0)
      throw EPNGInvalidFileHeader(EPNGInvalidFileHeaderText);
    Chunks.reserve(10);
    bool hasIdat = false;
    for (;;) {
      uint8_t head[8];
      const int64_t got = stream.Read(head, 8);
      if (got != 8) ThrowUnexpectedEnd();
      const uint32_t length = BE32(head);
      const std::string name(reinterpret_cast<const char*>(head + 4), 4);
      CheckChunkLength(stream, length);
      if (Chunks.empty() && name != "IHDR") throw EPNGIHDRNotFirst(EPNGIHDRNotFirstText);
      if (!Chunks.empty() && name == "IHDR") throw EPngInvalidIHDR(EPngInvalidIHDRText);
      // A palette after the image data comes too late to colour it (and a second one would
      // replace the colours the pixels were drawn with).
      if (name == "cHRM" || (hasIdat && (name == "IDAT" || name == "PLTE"))) {
        stream.Seek(int64_t(length) + 4, soCurrent);
        continue;
      }
      if (name == "IDAT") {
        TChunkIHDR* h = Header();
        if (h && h->ColorType == 3 && !Find<TChunkPLTE>())
          throw EPNGInvalidPalette(EPNGInvalidPaletteText);
        hasIdat = true;
      }
      std::unique_ptr<TChunk> chunk = CreateChunkByName(this, name);
      const TChunk& made = *chunk;
      if (typeid(made) == typeid(TChunk) && (head[4] & 0x20) == 0)
        throw EPNGUnknownCriticalChunk(EPNGUnknownCriticalChunkText);
      TChunk* c = chunk.get();
      Chunks.push_back(std::move(chunk));
      const bool more = c->LoadFromStream(stream, name, length);
      // A tRNS that doesn't fit the colour type is ignored, as other decoders do.
      if (auto* t = dynamic_cast<TChunktRNS*>(c); t && !t->FitsColorType()) Chunks.pop_back();
      if (!more || name == "IEND") break;
    }
    Chunks.shrink_to_fit();
    if (!hasIdat) throw EPNGNoImageData(EPNGNoImageDataText);
  } catch (const EStreamError&) {
    ClearChunks();
    ThrowUnexpectedEnd();
  } catch (...) {
    ClearChunks();
    throw;
  }
}

void TPNGObject::SaveToStream(TStream& stream) {
  // A file of the signature alone, or of a header without pixels, is no picture.
  TChunkIHDR* h = Header();
  if (!h || h->Width == 0 || h->Height == 0) throw EPNGHeaderNotPresent(EPNGHeaderNotPresentText);
  stream.WriteBuffer(kSignature, 8);
  for (auto& c : Chunks) c->SaveToStream(stream);
}

void TPNGObject::AssignPNG(const TPNGObject& source) {
  if (&source == this) return;
  InterlaceMethod = source.InterlaceMethod;
  SetMaxIdatChunkSize(source.MaxIdatChunkSize());
  CompressionLevel = source.CompressionLevel;
  RowFilters = source.RowFilters;
  ClearChunks();
  // The held colours went through the source's gamma table; saving needs its inverse.
  GammaTable = source.GammaTable;
  InverseTable = source.InverseTable;
  for (auto& c : source.Chunks) {
    std::unique_ptr<TChunk> copy = c->CreateSame(this);
    copy->Assign(*c);
    Chunks.push_back(std::move(copy));
  }
}

void TPNGObject::AssignFromBitmap(const TBitmap& source) {
  if (int64_t(source.Width()) * source.Height() > kPngMaxPixels || source.Width() >= 65536 ||
      source.Height() >= 65536)
    throw EPNGSizeExceeds(EPNGSizeExceedsText);
  ClearChunks();
  InterlaceMethod = 0;
  auto header = std::make_unique<TChunkIHDR>(this);
  TChunkIHDR* h = header.get();
  Chunks.push_back(std::move(header));
  h->PrepareFromBitmap(source);
  Chunks.push_back(CreateChunkByName(this, "IDAT"));
  Chunks.push_back(CreateChunkByName(this, "IEND"));
}

// ---- drawing ----

namespace {

inline uint8_t Blend(unsigned src, unsigned alpha, unsigned bg) {
  return uint8_t((src * alpha + 255 + (255 - alpha) * bg) >> 8);
}

inline unsigned HeldIndex(const uint8_t* row, int bpp, uint32_t x) {
  switch (bpp) {
    case 8:
      return row[x];
    case 4:
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    default:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
}

}  // namespace

void TPNGObject::Draw(TCanvas& canvas, int x, int y) {
  TChunkIHDR* h = Header();
  if (!h || h->Width == 0) return;
  TBitmap& dst = canvas.Bitmap();
  const int64_t sx0 = std::max<int64_t>(0, -int64_t(x)), sy0 = std::max<int64_t>(0, -int64_t(y));
  const int64_t sx1 = std::min<int64_t>(h->Width, int64_t(dst.Width()) - x);
  const int64_t sy1 = std::min<int64_t>(h->Height, int64_t(dst.Height()) - y);
  if (sx1 <= sx0 || sy1 <= sy0) return;
  const TPNGTransparencyMode mode = TransparencyMode();
  const int bpp = h->BitsPerPixel();
  const TChunktRNS* trns = Find<TChunktRNS>();

  // Alpha per palette entry (palette pictures) and the colour key in held terms.
  std::array<uint8_t, 256> entryAlpha;
  entryAlpha.fill(255);
  int keyIndex = -1;
  uint8_t keyBgr[3] = {0, 0, 0};
  bool keyed = false;
  if (mode == ptmPartial && h->ColorType == 3 && trns) entryAlpha = trns->PaletteValues;
  if (mode == ptmBit && trns) {
    keyed = true;
    const uint8_t* d = trns->Data.data();
    if (h->ColorType == 0 && trns->DataSize() >= 2) {
      const unsigned v = BE16(d);
      switch (h->BitDepth) {
        case 16:
          keyIndex = int(v >> 8);
          break;
        case 2:
          keyIndex = v <= 3 ? int(v * 5) : -1;
          break;
        default:
          keyIndex = v < (1u << h->BitDepth) ? int(v) : -1;
          break;
      }
      if (keyIndex >= 0) entryAlpha[keyIndex] = 0;
    } else if (h->ColorType == 2 && trns->DataSize() >= 6) {
      // The held bytes: the sample (or its high byte) through the gamma table.
      const int k = h->BitDepth == 16 ? 0 : 1;
      const bool inRange = h->BitDepth == 16 || (d[0] == 0 && d[2] == 0 && d[4] == 0);
      keyBgr[0] = GammaTable[d[4 + k]];
      keyBgr[1] = GammaTable[d[2 + k]];
      keyBgr[2] = GammaTable[d[k]];
      keyed = inRange;
    }
  }

  const size_t count = size_t(sx1 - sx0);
  for (int64_t sy = sy0; sy < sy1; ++sy) {
    const uint8_t* src = h->ImageRow(uint32_t(sy));
    const uint8_t* alpha = h->HasAlpha() ? h->AlphaRow(uint32_t(sy)) + sx0 : nullptr;
    uint8_t* d = dst.ScanLine(int(y + sy)) + 3 * (x + sx0);
    if (bpp == 24) {
      const uint8_t* s = src + 3 * sx0;
      if (alpha) {
        for (size_t i = 0; i < count; ++i, s += 3, d += 3) {
          const unsigned a = alpha[i];
          d[0] = Blend(s[0], a, d[0]);
          d[1] = Blend(s[1], a, d[1]);
          d[2] = Blend(s[2], a, d[2]);
        }
      } else if (keyed && mode == ptmBit) {
        for (size_t i = 0; i < count; ++i, s += 3, d += 3)
          if (s[0] != keyBgr[0] || s[1] != keyBgr[1] || s[2] != keyBgr[2]) std::memcpy(d, s, 3);
      } else {
        std::memcpy(d, s, 3 * count);
      }
      continue;
    }
    const uint8_t* table = h->ColorTable.data();
    for (size_t i = 0; i < count; ++i, d += 3) {
      const unsigned index = HeldIndex(src, bpp, uint32_t(sx0 + int64_t(i)));
      const uint8_t* c = table + 4 * index;
      const unsigned a = alpha ? alpha[i] : entryAlpha[index];
      if (a == 255) {
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
      } else if (a != 0) {
        d[0] = Blend(c[0], a, d[0]);
        d[1] = Blend(c[1], a, d[1]);
        d[2] = Blend(c[2], a, d[2]);
      }
    }
  }
}

void TPNGObject::AssignTo(TBitmap& dest) {
  TChunkIHDR* h = Header();
  if (!h || TransparencyMode() != ptmNone) {
    TGraphic::AssignTo(dest);
    return;
  }
  // Every pixel is opaque. A 24-bit holder is handed over whole, and the picture is left empty
  // rather than holding a header without pixels.
  if (h->TakeBitmap(dest)) {
    ClearChunks();
    return;
  }
  TBitmap result(int(h->Width), int(h->Height));
  Draw(result.Canvas(), 0, 0);
  dest.Swap(result);
}

TColor TPNGObject::GetPixel(int x, int y) const {
  TChunkIHDR* h = Header();
  if (!h || x < 0 || y < 0 || uint32_t(x) >= h->Width || uint32_t(y) >= h->Height) return 0;
  const uint8_t* row = h->ImageRow(uint32_t(y));
  if (h->BitsPerPixel() == 24) {
    const uint8_t* p = row + 3 * size_t(x);
    return TColor(p[2]) | TColor(p[1]) << 8 | TColor(p[0]) << 16;
  }
  const unsigned index = HeldIndex(row, h->BitsPerPixel(), uint32_t(x));
  if (h->ColorType == 3) {
    auto* plte = Find<TChunkPLTE>();
    if (!plte || int(index) >= plte->Count) throw EPngError(EPNGUnknownPalEntryText);
  }
  const uint8_t* c = h->ColorTable.data() + 4 * index;
  return TColor(c[2]) | TColor(c[1]) << 8 | TColor(c[0]) << 16;
}

void TPNGObject::SetPixel(int x, int y, TColor color) {
  TChunkIHDR* h = Header();
  if (!h || x < 0 || y < 0 || uint32_t(x) >= h->Width || uint32_t(y) >= h->Height) return;
  uint8_t* row = h->ImageRow(uint32_t(y));
  const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  const int bpp = h->BitsPerPixel();
  if (bpp == 24) {
    uint8_t* p = row + 3 * size_t(x);
    p[0] = uint8_t(b);
    p[1] = uint8_t(g);
    p[2] = uint8_t(r);
    return;
  }
  // The nearest entry of the palette (a palette picture's PLTE may use fewer entries than its
  // depth can index; the rest of the table is no colour of the picture).
  int entries = 1 << bpp;
  if (h->ColorType == 3)
    if (auto* plte = Find<TChunkPLTE>()) entries = std::clamp(plte->Count, 1, entries);
  int best = 0, bestDistance = INT32_MAX;
  for (int i = 0; i < entries; ++i) {
    const uint8_t* c = h->ColorTable.data() + 4 * i;
    const int d = (c[0] - b) * (c[0] - b) + (c[1] - g) * (c[1] - g) + (c[2] - r) * (c[2] - r);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  const unsigned ux = uint32_t(x);
  switch (bpp) {
    case 8:
      row[ux] = uint8_t(best);
      break;
    case 4: {
      const int shift = (ux & 1) ? 0 : 4;
      row[ux >> 1] = uint8_t((row[ux >> 1] & ~(15 << shift)) | best << shift);
      break;
    }
    default: {
      const int shift = 7 - int(ux & 7);
      row[ux >> 3] = uint8_t((row[ux >> 3] & ~(1 << shift)) | best << shift);
      break;
    }
  }
}

void RegisterPngFormat() {
  TPicture::RegisterFileFormat("png", "Portable Network Graphics",
                               [] { return std::unique_ptr<TGraphic>(new TPNGObject); });
}
