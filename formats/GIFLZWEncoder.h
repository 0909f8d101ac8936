// GIF image data writing: the LZW and run-length encoders and the writer that packs their
// output into data sub-blocks of at most 255 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/BitmapFile.h"
#include "platform/Classes.h"

// The GIF codec's error. Declared here, in the codec's lowest header, so the encoders, the colour
// reduction and the rest of the unit (GIFImage.h includes this header) share one class.
class GIFException : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

// A stream that only wraps another: reading, seeking, sizing and writing all refuse with
// "Invalid stream operation" (a plain Exception). Subclasses replace what they allow.
class TGIFStream : public TStream {
 public:
  explicit TGIFStream(TStream& Stream) : stream_(&Stream) {}

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() const override;
  void SetSize(int64_t NewSize) override;

 protected:
  TStream* stream_;
};

// Packs what is written into data sub-blocks: a length byte (255 for every full block) and the
// data. Flush writes the partial last block; the destructor flushes too when something is left
// (errors there are swallowed, so call Flush to see them).
class TGIFWriter : public TGIFStream {
 public:
  explicit TGIFWriter(TStream& Stream) : TGIFStream(Stream) {}
  ~TGIFWriter() override;
  TGIFWriter(const TGIFWriter&) = delete;
  TGIFWriter& operator=(const TGIFWriter&) = delete;

  int64_t Write(const void* Buffer, int64_t Count) override;
  // One byte into the current block.
  void WriteByte(uint8_t Value) {
    needsFlush_ = true;
    buffer_[bufferCount_++] = Value;
    if (bufferCount_ == 256) FlushBuffer();
  }
  // Writes the partial block, if any.
  void Flush();
  // Forgets what is buffered, so nothing more reaches the destination.
  void Discard() {
    bufferCount_ = 1;
    needsFlush_ = false;
  }

 private:
  void FlushBuffer();

  uint8_t buffer_[256] = {};  // [0] = length, [1..255] = data
  int bufferCount_ = 1;       // fill index
  bool needsFlush_ = false;   // written since the last flush
};

// The string table of the LZW encoder: 8009 32-bit entries (key shl 12 or code), all bits set
// when empty, open addressing with the probe h -> 2h mod 8009.
class THashTable {
 public:
  static constexpr int kSize = 8009;

  THashTable() { Clear(); }
  void Clear();
  // Stores Key with Code. Returns false, storing nothing, when the probe sequence of Key holds no
  // empty entry (it visits only part of the table, so this can happen before the table is
  // full); the encoder then starts a new table.
  bool Insert(uint32_t Key, int Code);
  // The code stored for Key, or -1.
  int Lookup(uint32_t Key) const {
    int slot;
    return Find(Key, slot);
  }
  // Lookup that also gives the entry where Insert would store Key when it is absent (-1 when
  // its probe sequence is full).
  int Find(uint32_t Key, int& Slot) const {
    const uint32_t tag = Key << 12;
    int h = Hash(Key);
    for (int probes = 0; probes < kSize; ++probes) {
      const uint32_t e = entries_[h];
      if ((e & 0xFFFFF000u) == tag) return int(e & 0xFFF);
      if (e >= 0xFFFFF000u) {
        Slot = h;
        return -1;
      }
      h = NextProbe(h);
    }
    Slot = -1;
    return -1;
  }
  // Stores Key with Code at an entry Find gave.
  void Store(int Slot, uint32_t Key, int Code) {
    entries_[Slot] = (Key << 12) | uint32_t(Code & 0xFFF);
  }
  static int Hash(uint32_t Key) { return int(((Key >> 4) ^ Key) % kSize); }
  static int NextProbe(int h) {
    if (h == 0) return kSize - 1;
    h = 2 * h - kSize;
    return h < 0 ? h + kSize : h;
  }

 private:
  uint32_t entries_[kSize];
};

// Writes one frame's image data: the LZW minimum code size byte, the codes in sub-blocks and the
// zero-length terminator.
class TGIFEncoder {
 public:
  TGIFEncoder() = default;
  virtual ~TGIFEncoder() = default;
  TGIFEncoder(const TGIFEncoder&) = delete;
  TGIFEncoder& operator=(const TGIFEncoder&) = delete;

  // Receives recoverable problems (severity, message); may be empty.
  std::function<void(int Severity, const std::string& Message)> OnWarning;

  // Encodes Width x Height pixel values (row after row, one byte each) from Data. Bits is the
  // active colour table's bits per pixel (the minimum code size is at least 2, at most 8), Colors
  // its number of entries: a pixel value not below Colors, or not below 2 to the power of the
  // code size, throws GIFException "Color not in color table" and nothing more is written.
  // Interlaced frames are written in the four-pass row order.
  void Encode(TStream& Stream, int BitsPerPixel, int Colors, const uint8_t* Data, bool Interlaced,
              int Height, int Width);

 protected:
  virtual void Output(int Value);
  virtual void Clear();
  virtual void Compress() = 0;

  // Sends a code of n_bits bits and adjusts the width to the next free code (LZW rule).
  void OutputCode(int Value) {
    accumulator_ |= uint64_t(Value) << bitCount_;
    bitCount_ += n_bits;
    while (bitCount_ >= 8) {
      writer_->WriteByte(uint8_t(accumulator_));
      accumulator_ >>= 8;
      bitCount_ -= 8;
    }
  }
  // Writes the bits still held as a last byte.
  void FlushBits();
  [[noreturn]] static void ColorNotInTable();

  // The pixel walk: each call hands out the next run of pixels of one row (in pass order when
  // interlaced) and its length; 0 when every pixel has been taken.
  int NextSpan(const uint8_t*& Span);

  int ColorCount = 0;    // pixel values must be below it
  int InitCodeSize = 0;  // minimum code size
  int Width = 0;
  int Height = 0;
  bool Interlace = false;
  const uint8_t* Data = nullptr;
  TGIFWriter* writer_ = nullptr;
  uint64_t accumulator_ = 0;
  int bitCount_ = 0;
  bool JustCleared = false;
  int n_bits = 0;
  int init_bits = 0;
  int MaxCode = 0;
  int ClearCode = 0;
  int EOFCode = 0;
  int FreeEntry = 0;  // next free code
  // Pixel walk.
  int Row = 0;
  int Pass = 0;
  int64_t PixelsLeft = 0;  // pixels not yet handed out (non-interlaced walk)
};

// Real LZW with the hash table.
class TLZWEncoder : public TGIFEncoder {
 public:
  TLZWEncoder();
  ~TLZWEncoder() override;

 protected:
  void Output(int Value) override;
  void Clear() override;
  void Compress() override;

 private:
  // Output of a code followed by the width rule, inline for the pixel loop.
  void Put(int Value) {
    OutputCode(Value);
    if (FreeEntry > MaxCode) {
      ++n_bits;
      MaxCode = n_bits == 12 ? 4096 : (1 << n_bits) - 1;
    }
  }

  struct TRunChains;
  std::unique_ptr<THashTable> HashTable;
  std::unique_ptr<TRunChains> Runs;
  std::unique_ptr<uint32_t[]> Memo;  // per code: (pixel + 1) shl 12 or the extended code
};

// Run-length coding: codes are plain pixel values or run codes the decoder is known to have
// built, so the output never relies on more of a decoder's table than the runs made.
class TRLEEncoder : public TGIFEncoder {
 protected:
  void Output(int Value) override;
  void Clear() override;
  void Compress() override;

 private:
  void FlushRun();
  void FlushFromClear(int Count);
  void FlushWithTable(int Count);
  void OutputPlain(int Value);
  void ResetClearThreshold();
  static int64_t ComputeTriangleCount(int64_t Count, int64_t NRepCodes);

  int RLPixel = -1;       // current run pixel
  int64_t RLCount = 0;    // current run length
  int RLTablePixel = -1;  // pixel of the runs held in the decoder's table
  int RLTableMax = 0;     // longest run of that pixel held
  int OutCount = 0;       // codes since the last clear
  int OutBump = 0;
  int OutBumpInit = 0;
  int OutClear = 0;
  int OutClearInit = 0;
  int MaxOutClear = 0;
};
