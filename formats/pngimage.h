// PNG pictures: the chunk stream, the chunk classes and the graphic class TPNGObject.
//
// The unit's code: pngchunks.cpp holds the chunk stream (the CRC, the chunk classes and their
// registry), pngrows.cpp the image data (filters, interlace, row conversion), pngimage.cpp the
// graphic class.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Picture.h"

// ---- exceptions ----

#define VEMLA_PNG_EXCEPTION(Name)              \
  class Name : public Exception {              \
   public:                                     \
    explicit Name(const std::string& message); \
  }

VEMLA_PNG_EXCEPTION(EPngError);
VEMLA_PNG_EXCEPTION(EPNGInvalidFileHeader);
VEMLA_PNG_EXCEPTION(EPNGIHDRNotFirst);
VEMLA_PNG_EXCEPTION(EPngUnexpectedEnd);
VEMLA_PNG_EXCEPTION(EPngInvalidCRC);
VEMLA_PNG_EXCEPTION(EPngInvalidIHDR);
VEMLA_PNG_EXCEPTION(EPNGSizeExceeds);
VEMLA_PNG_EXCEPTION(EPNGUnknownCompression);
VEMLA_PNG_EXCEPTION(EPNGUnknownInterlace);
VEMLA_PNG_EXCEPTION(EPNGInvalidPalette);
VEMLA_PNG_EXCEPTION(EPNGUnknownCriticalChunk);
VEMLA_PNG_EXCEPTION(EPNGNoImageData);
VEMLA_PNG_EXCEPTION(EPNGMissingMultipleIDAT);
VEMLA_PNG_EXCEPTION(EPNGZLIBError);
VEMLA_PNG_EXCEPTION(EPNGOutMemory);
VEMLA_PNG_EXCEPTION(EPNGHeaderNotPresent);

#undef VEMLA_PNG_EXCEPTION

// ---- CRC ----

// The CRC-32 of PNG chunks. update_crc style: start with 0xFFFFFFFF, complement at the end.
uint32_t UpdateCrc(uint32_t crc, const uint8_t* data, size_t size);

// ---- chunks ----

class TPNGObject;

// Pictures larger than this many pixels are refused before anything is allocated.
constexpr int64_t kPngMaxPixels = int64_t(1) << 28;
// A zTXt text inflates to at most this many bytes; a longer one is left empty.
constexpr size_t kPngMaxZtxtBytes = size_t(8) << 20;

// A chunk of the stream: its name and raw data. Unregistered ancillary chunks are kept as plain
// TChunk objects and written back unchanged.
class TChunk {
 public:
  explicit TChunk(TPNGObject* owner);
  virtual ~TChunk() = default;
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  // The four-letter name of the class; "" for the plain chunk.
  virtual const char* GetName() const { return ""; }
  // A new chunk of the same class owned by owner (used to copy a picture chunk by chunk).
  virtual std::unique_ptr<TChunk> CreateSame(TPNGObject* owner) const;
  // Copies Name and Data. Classes with fields of their own require a source of their class.
  virtual void Assign(const TChunk& source);
  // Reads size data bytes and the CRC; a CRC mismatch throws EPngInvalidCRC. False stops reading.
  virtual bool LoadFromStream(TStream& stream, const std::string& name, uint32_t size);
  // Writes length, name, data and CRC. False when nothing could be written.
  virtual bool SaveToStream(TStream& stream);

  std::vector<uint8_t> Data;
  std::string Name;
  TPNGObject* Owner() const { return owner_; }
  uint32_t DataSize() const { return static_cast<uint32_t>(Data.size()); }

  // Writes length, name, data and CRC of a chunk whose data is any buffer.
  static void WriteChunk(TStream& stream, const char* name, const uint8_t* data, size_t size);

 protected:
  // Reads the data and the CRC without checking it; answers whether the CRC matched.
  bool ReadDataAndCrc(TStream& stream, const std::string& name, uint32_t size);

 private:
  TPNGObject* owner_;
};

class TChunkIEND : public TChunk {
 public:
  using TChunk::TChunk;
  const char* GetName() const override { return "IEND"; }
  std::unique_ptr<TChunk> CreateSame(TPNGObject* owner) const override;
};

// The header and the image holder. The holder keeps rows top row first, each BytesPerRow bytes
// (a multiple of 4): 1, 4 or 8 bits per pixel indexing ColorTable, or 24 bits blue, green, red.
// Grey and palette images of 2 bits are held as 4 bits; 16-bit samples keep their high byte.
class TChunkIHDR : public TChunk {
 public:
  using TChunk::TChunk;
  const char* GetName() const override { return "IHDR"; }
  std::unique_ptr<TChunk> CreateSame(TPNGObject* owner) const override;
  void Assign(const TChunk& source) override;
  bool LoadFromStream(TStream& stream, const std::string& name, uint32_t size) override;
  bool SaveToStream(TStream& stream) override;

  // Sizes the holder for the header's fields, all zero. Throws EPNGSizeExceeds for a picture
  // over kPngMaxPixels.
  void PrepareImageData();
  // Takes the header fields and pixels of a 24-bit bitmap: 8-bit RGB.
  void PrepareFromBitmap(const TBitmap& bitmap);

  uint32_t Width = 0;
  uint32_t Height = 0;
  uint8_t BitDepth = 0;
  uint8_t ColorType = 0;
  uint8_t CompressionMethod = 0;
  uint8_t FilterMethod = 0;
  uint8_t InterlaceMethod = 0;

  // The holder.
  int BitsPerPixel() const { return bitsPerPixel_; }
  size_t BytesPerRow() const { return bytesPerRow_; }
  uint8_t* ImageRow(uint32_t y) { return base_ + y * bytesPerRow_; }
  const uint8_t* ImageRow(uint32_t y) const { return base_ + y * bytesPerRow_; }
  // A 24-bit holder is a plain bitmap: hands its pixels over to dest (no copy) and leaves the
  // holder without pixels. False, and nothing done, for other holders.
  bool TakeBitmap(TBitmap& dest);
  // Width bytes per row, top row first; empty unless the colour type carries alpha.
  uint8_t* AlphaRow(uint32_t y) { return alpha_.data() + size_t(y) * Width; }
  const uint8_t* AlphaRow(uint32_t y) const { return alpha_.data() + size_t(y) * Width; }
  bool HasAlpha() const { return !alpha_.empty(); }
  bool HasPalette() const { return bitsPerPixel_ <= 8 && bitsPerPixel_ > 0; }
  // Blue, green, red, 0 per entry.
  std::array<uint8_t, 1024> ColorTable{};

 private:
  // Zero-filled memory that is not touched until used (large pictures come as fresh pages).
  struct TBuffer {
    struct TFree {
      void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, TFree> p;
    size_t size = 0;
    uint8_t* data() const { return p.get(); }
    bool empty() const { return size == 0; }
    void Allocate(size_t n);
    void CopyFrom(const TBuffer& other);
  };
  void PointAtPixels();
  int bitsPerPixel_ = 0;
  size_t bytesPerRow_ = 0;
  TBitmap bitmap_;  // 24-bit holders: the same layout as the bitmap the editor works on
  TBuffer image_;   // 1, 4 and 8-bit holders
  uint8_t* base_ = nullptr;
  TBuffer alpha_;
};

class TChunkPLTE : public TChunk {
 public:
  using TChunk::TChunk;
  const char* GetName() const override { return "PLTE"; }
  std::unique_ptr<TChunk> CreateSame(TPNGObject* owner) const override;
  void Assign(const TChunk& source) override;
  bool LoadFromStream(TStream& stream, const std::string& name, uint32_t size) override;
  bool SaveToStream(TStream& stream) override;
  int Count = 0;
};

class TChunkgAMA : public TChunk {
 public:
  TChunkgAMA(TPNGObject* owner);
  const char* GetName() const override { return "gAMA"; }
  std::unique_ptr<TChunk> CreateSame(TPNGObject* owner) const override;
  void Assign(const TChunk& source) override;
  bool LoadFromStream(TStream& stream, const std::string& name, uint32_t size) override;
  // The gamma times 100000, big-endian in Data.
  uint32_t Gamma();
  void SetGamma(uint32_t value);
};

class TChunktRNS : public TChunk {
 public:
  TChunktRNS(TPNGObject* owner);
  const char* GetName() const override { return "tRNS"; }
  std::unique_ptr<TChunk> CreateSame(TPNGObject* owner) const override;
  void Assign(const TChunk& source) override;
  bool LoadFromStream(TStream& stream, const std::string& name, uint32_t size) override;
  bool SaveToStream(TStream& stream) override;
  // Whether the data's length fits the picture's colour type (checked when loading: a chunk
  // that does not fit is dropped, as any decoder ignores it).
  bool FitsColorType() const;
  // The colour that is transparent with bit transparency: colour types 0 and 2.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);

  bool BitTransparency = false;
  std::array<uint8_t, 256> PaletteValues{};
};

// The image data; loading it decodes the picture into the header's holder.
class TChunkIDAT : public TChunk {
 public:
  using TChunk::TChunk;
  const char* GetName() const override { return "IDAT"; }
  std::unique_ptr<TChunk> CreateSame(TPNGObject* owner) const override;
  bool LoadFromStream(TStream& stream, const std::string& name, uint32_t size) override;
  bool SaveToStream(TStream& stream) override;
};

class TChunktIME : public TChunk {
 public:
  using TChunk::TChunk;
  const char* GetName() const override { return "tIME"; }
  std::unique_ptr<TChunk> CreateSame(TPNGObject* owner) const override;
  void Assign(const TChunk& source) override;
  bool LoadFromStream(TStream& stream, const std::string& name, uint32_t size) override;
  bool SaveToStream(TStream& stream) override;
  uint16_t Year = 0;
  uint8_t Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

class TChunktEXt : public TChunk {
 public:
  using TChunk::TChunk;
  const char* GetName() const override { return "tEXt"; }
  std::unique_ptr<TChunk> CreateSame(TPNGObject* owner) const override;
  void Assign(const TChunk& source) override;
  bool LoadFromStream(TStream& stream, const std::string& name, uint32_t size) override;
  bool SaveToStream(TStream& stream) override;
  std::string Keyword;
  std::string Text;
};

class TChunkzTXt : public TChunktEXt {
 public:
  using TChunktEXt::TChunktEXt;
  const char* GetName() const override { return "zTXt"; }
  std::unique_ptr<TChunk> CreateSame(TPNGObject* owner) const override;
  bool LoadFromStream(TStream& stream, const std::string& name, uint32_t size) override;
  bool SaveToStream(TStream& stream) override;
};

// ---- chunk class registry ----

using TChunkFactory = std::unique_ptr<TChunk> (*)(TPNGObject* owner);
void RegisterChunkClass(const std::string& name, TChunkFactory factory);
void RegisterBuiltInChunks();
// A chunk of the first class registered under name, else a plain TChunk; Name is set.
std::unique_ptr<TChunk> CreateChunkByName(TPNGObject* owner, const std::string& name);
void FreeChunkClassList();

// ---- the graphic ----

enum TFilter { pfNone = 0, pfSub = 1, pfUp = 2, pfAverage = 3, pfPaeth = 4 };
using TFilters = unsigned;  // a set of 1 << TFilter
enum TPNGTransparencyMode { ptmNone, ptmBit, ptmPartial };

class TPNGObject : public TGraphic {
 public:
  TPNGObject();
  ~TPNGObject() override;

  int Width() const override;
  int Height() const override;
  bool Empty() const override { return Chunks.empty(); }
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  void Assign(const TBitmap& source) override { AssignFromBitmap(source); }
  void Draw(TCanvas& canvas, int x, int y) override;
  // Opaque pictures are copied without filling the background first.
  void AssignTo(TBitmap& dest) override;

  void AssignPNG(const TPNGObject& source);
  void AssignFromBitmap(const TBitmap& source);
  void ClearChunks();
  // Always throws EPngError: the size comes from the pixels.
  void SetWidth(int value);
  void SetHeight(int value);

  // The header at index 0, or nullptr.
  TChunkIHDR* Header() const;
  // The first chunk of the class, or nullptr.
  template <class T>
  T* Find() const {
    for (auto& c : Chunks)
      if (auto* p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
  }
  TPNGTransparencyMode TransparencyMode() const;
  bool Transparent() const { return TransparencyMode() != ptmNone; }

  // Pixels[X, Y]: outside the picture reads 0 and writes nothing.
  TColor GetPixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

  // RowBytes (bytes of one row of file samples) and Offset (filter distance) of a row of the
  // given width; 0 and 0 without a header.
  void GetPixelInfo(uint32_t width, size_t& rowBytes, int& offset) const;

  TFilters RowFilters = 1u << pfSub;
  int CompressionLevel = 7;
  int InterlaceMethod = 0;
  int MaxIdatChunkSize() const { return maxIdatChunkSize_; }
  void SetMaxIdatChunkSize(int value);

  std::array<uint8_t, 256> GammaTable{};
  std::array<uint8_t, 256> InverseTable{};
  // Rebuilds both tables for a gAMA value (gamma times 100000).
  void SetGammaTables(uint32_t gamma);

  std::vector<std::unique_ptr<TChunk>> Chunks;

 private:
  int maxIdatChunkSize_ = 65535;
};

// Registers "png" with the picture class (idempotent) and the built-in chunk classes.
void RegisterPngFormat();
