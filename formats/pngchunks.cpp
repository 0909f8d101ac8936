// The chunk stream of PNG files: the CRC, the chunk classes other than the image data's rows
// (header, palette, gamma, transparency, time, texts) and the registry of chunk classes.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "formats/pngimage.h"
#include "formats/pnglang.h"
#include "formats/pngprivate.h"

using namespace PngPrivate;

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
