#include "formats/GIFLZWEncoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

[[noreturn]] void InvalidStreamOperation() {
  throw Exception("Invalid stream operation");
}

// Code values are 12 bits at most; 4094 is the highest ever assigned.
constexpr int kMaxCodeValue = 4096;
constexpr int kMaxFreeEntry = 4095;

}  // namespace

// ---- Streams ----

int64_t TGIFStream::Read(void*, int64_t) {
  InvalidStreamOperation();
}
int64_t TGIFStream::Write(const void*, int64_t) {
  InvalidStreamOperation();
}
int64_t TGIFStream::Seek(int64_t, TSeekOrigin) {
  InvalidStreamOperation();
}
int64_t TGIFStream::Size() const {
  InvalidStreamOperation();
}
void TGIFStream::SetSize(int64_t) {
  InvalidStreamOperation();
}

TGIFWriter::~TGIFWriter() {
  try {
    Flush();
  } catch (...) {
    // A destructor cannot report; callers that care call Flush themselves.
  }
}

int64_t TGIFWriter::Write(const void* Buffer, int64_t Count) {
  const uint8_t* p = static_cast<const uint8_t*>(Buffer);
  int64_t left = Count;
  while (left > 0) {
    needsFlush_ = true;
    const int n = int(std::min<int64_t>(left, 256 - bufferCount_));
    std::memcpy(buffer_ + bufferCount_, p, size_t(n));
    bufferCount_ += n;
    p += n;
    left -= n;
    if (bufferCount_ == 256) FlushBuffer();
  }
  return Count;
}

void TGIFWriter::FlushBuffer() {
  buffer_[0] = uint8_t(bufferCount_ - 1);
  const int n = bufferCount_;
  bufferCount_ = 1;
  needsFlush_ = false;
  stream_->WriteBuffer(buffer_, n);
}

void TGIFWriter::Flush() {
  if (needsFlush_ && bufferCount_ > 1) FlushBuffer();
  needsFlush_ = false;
}

// ---- Hash table ----

void THashTable::Clear() {
  std::memset(entries_, 0xFF, sizeof(entries_));
}

bool THashTable::Insert(uint32_t Key, int Code) {
  int h = Hash(Key);
  for (int probes = 0; probes < kSize; ++probes) {
    if ((entries_[h] >> 12) == 0xFFFFF) {
      entries_[h] = (Key << 12) | uint32_t(Code & 0xFFF);
      return true;
    }
    h = NextProbe(h);
  }
  return false;
}

// ---- Encoder ----

void TGIFEncoder::Encode(TStream& Stream, int BitsPerPixel, int Colors, const uint8_t* Data,
                         bool Interlaced, int Height, int Width) {
  // Colour tables have 1 to 8 bits per pixel; the code size is 2 at least.
  InitCodeSize = std::clamp(BitsPerPixel, 2, 8);
  const uint8_t codeSizeByte = uint8_t(InitCodeSize);
  Stream.WriteBuffer(&codeSizeByte, 1);

  init_bits = n_bits = InitCodeSize + 1;
  MaxCode = (1 << n_bits) - 1;
  ClearCode = 1 << InitCodeSize;
  EOFCode = ClearCode + 1;
  FreeEntry = ClearCode + 2;
  accumulator_ = 0;
  bitCount_ = 0;
  JustCleared = false;
  // A pixel value of the clear code or above would be read as a control or table code, so a
  // colour count larger than the code size allows is held to it.
  ColorCount = std::min(Colors, ClearCode);
  this->Width = Width;
  this->Height = Height;
  this->Data = Data;
  Interlace = Interlaced;
  Row = 0;
  Pass = 0;
  PixelsLeft = (Width > 0 && Height > 0) ? int64_t(Width) * Height : 0;

  TGIFWriter writer(Stream);
  writer_ = &writer;
  try {
    if (Data != nullptr && Width >= 1 && Height >= 1) Compress();
    Output(EOFCode);
    writer.Flush();
  } catch (...) {
    writer.Discard();
    writer_ = nullptr;
    throw;
  }
  writer_ = nullptr;
  const uint8_t terminator = 0;
  Stream.WriteBuffer(&terminator, 1);
}

void TGIFEncoder::Output(int Value) {
  OutputCode(Value);
  if (Value == EOFCode) FlushBits();
}

void TGIFEncoder::Clear() {
  JustCleared = true;
  Output(ClearCode);
}

void TGIFEncoder::FlushBits() {
  while (bitCount_ > 0) {
    writer_->WriteByte(uint8_t(accumulator_));
    accumulator_ >>= 8;
    bitCount_ = std::max(bitCount_ - 8, 0);
  }
  accumulator_ = 0;
}

void TGIFEncoder::ColorNotInTable() {
  throw GIFException("Color not in color table");
}

int TGIFEncoder::NextSpan(const uint8_t*& Span) {
  if (!Interlace) {
    if (PixelsLeft <= 0) return 0;
    // Whole rows, as many as fit an int.
    const int64_t done = int64_t(Width) * Height - PixelsLeft;
    int64_t n = PixelsLeft;
    if (n > INT_MAX) n = (INT_MAX / Width) * int64_t(Width);
    Span = Data + done;
    PixelsLeft -= n;
    return int(n);
  }
  // Passes: rows 0, 8, 16 ...; 4, 12 ...; 2, 6, 10 ...; 1, 3, 5 ...
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  while (Pass < 4 && Row >= Height) {
    ++Pass;
    if (Pass < 4) Row = kStart[Pass];
  }
  if (Pass >= 4) return 0;
  Span = Data + int64_t(Row) * Width;
  Row += kStep[Pass];
  return Width;
}

// ---- LZW ----

void TLZWEncoder::Output(int Value) {
  OutputCode(Value);
  if (JustCleared) {
    n_bits = init_bits;
    MaxCode = (1 << n_bits) - 1;
    JustCleared = false;
  } else if (FreeEntry > MaxCode) {
    ++n_bits;
    MaxCode = n_bits == 12 ? kMaxCodeValue : (1 << n_bits) - 1;
  }
  if (Value == EOFCode) FlushBits();
}

// The strings made of one pixel repeated, per pixel value: Codes[c][j] is the code of j times c
// (Codes[c][1] = c), for j up to Length[c]. Pure[code] tells whether a code is such a string:
// (pixel + 1) shl 12 or its length, 0 when not. They let a run of pixels follow its chain of
// codes in one step: the codes found are the table's own, so the output does not change.
struct TLZWEncoder::TRunChains {
  uint32_t Pure[kMaxCodeValue];
  uint16_t Length[256];
  uint16_t Codes[256][kMaxCodeValue];

  void Clear(int clearCode) {
    for (int c = 0; c < 256; ++c) {
      Length[c] = 1;
      Codes[c][1] = uint16_t(c);
    }
    for (int c = 0; c < clearCode; ++c) Pure[c] = (uint32_t(c + 1) << 12) | 1;
    // Codes from the clear code up are set as they are made; the clear and end codes are no
    // run.
    Pure[clearCode] = Pure[clearCode + 1] = 0;
  }
};

namespace {

// How many of the first max bytes at p equal c.
inline size_t RunLength(const uint8_t* p, size_t max, uint8_t c) {
  const uint64_t pattern = 0x0101010101010101ull * c;
  size_t k = 0;
  for (; k + 8 <= max; k += 8) {
    uint64_t w;
    std::memcpy(&w, p + k, 8);
    const uint64_t diff = w ^ pattern;
    if (diff != 0) return k + size_t(__builtin_ctzll(diff) >> 3);
  }
  while (k < max && p[k] == c) ++k;
  return k;
}

}  // namespace

TLZWEncoder::TLZWEncoder() = default;
TLZWEncoder::~TLZWEncoder() = default;

void TLZWEncoder::Clear() {
  HashTable->Clear();
  if (Memo) std::memset(Memo.get(), 0, sizeof(uint32_t) * 2 * kMaxCodeValue);
  if (Runs) Runs->Clear(ClearCode);
  FreeEntry = ClearCode + 2;
  JustCleared = true;
  TLZWEncoder::Output(ClearCode);
}

void TLZWEncoder::Compress() {
  HashTable = std::make_unique<THashTable>();
  // Beside the hash table, each code remembers the last pixel it was extended by and the code
  // that gave: strings of a picture tend to continue the way they did before, and one load here
  // is much shorter than the hash's chain of arithmetic. It only ever holds entries of the table,
  // so the codes sent are the same.
  Memo = std::make_unique<uint32_t[]>(2 * kMaxCodeValue);
  Runs.reset(new TRunChains);  // not zeroed: entries are written before they are read
  TLZWEncoder::Clear();

  const uint8_t* next = nullptr;
  int count = NextSpan(next);
  if (count <= 0) return;
  const uint8_t colorLimit = uint8_t(std::clamp(ColorCount, 0, 256) - 1);
  if (ColorCount <= 0 || next[0] > colorLimit) ColorNotInTable();
  int prefix = next[0];
  const uint8_t* p = next + 1;
  const uint8_t* end = next + count;
  THashTable& table = *HashTable;
  uint32_t* const memo = Memo.get();
  TRunChains& runs = *Runs;
  for (;;) {
    // The whole span is checked first, so the pixel loop carries no test of its own.
    if (ColorCount < 256 && p<end&& * std::max_element(p, end)> colorLimit) ColorNotInTable();
    while (p < end) {
      const uint32_t c = *p++;
      const uint32_t remembered = memo[prefix];
      if ((remembered >> 12) == c + 1) {
        prefix = int(remembered & 0xFFF);
        continue;
      }
      const uint32_t remembered2 = memo[kMaxCodeValue + prefix];
      if ((remembered2 >> 12) == c + 1) {
        memo[kMaxCodeValue + prefix] = remembered;
        memo[prefix] = remembered2;
        prefix = int(remembered2 & 0xFFF);
        continue;
      }
      const uint32_t key = (uint32_t(prefix) << 8) | c;
      int slot;
      const int code = table.Find(key, slot);
      if (code >= 0) {
        memo[kMaxCodeValue + prefix] = remembered;
        memo[prefix] = ((c + 1) << 12) | uint32_t(code);
        prefix = code;
        continue;
      }
      Put(prefix);
      if (FreeEntry >= kMaxFreeEntry || slot < 0) {
        TLZWEncoder::Clear();
      } else {
        table.Store(slot, key, FreeEntry);
        memo[kMaxCodeValue + prefix] = memo[prefix];
        memo[prefix] = ((c + 1) << 12) | uint32_t(FreeEntry);
        const uint32_t pure = runs.Pure[prefix];
        if ((pure >> 12) == c + 1) {
          const uint32_t length = (pure & 0xFFF) + 1;
          runs.Codes[c][length] = uint16_t(FreeEntry);
          runs.Length[c] = uint16_t(length);
          runs.Pure[FreeEntry] = pure + 1;
        } else {
          runs.Pure[FreeEntry] = 0;
        }
        ++FreeEntry;
      }
      prefix = int(c);
      // A run of c from here follows the chain c, cc, ccc ... as far as the table holds it.
      const uint32_t chain = runs.Length[c];
      if (chain > 1 && p < end && *p == c) {
        const size_t k = RunLength(p, std::min<size_t>(chain - 1, size_t(end - p)), uint8_t(c));
        prefix = runs.Codes[c][1 + k];
        p += k;
      }
    }
    count = NextSpan(next);
    if (count <= 0) break;
    p = next;
    end = next + count;
  }
  TLZWEncoder::Output(prefix);
  HashTable.reset();
  Memo.reset();
  Runs.reset();
}

// ---- Run-length coding ----

void TRLEEncoder::Output(int Value) {
  TGIFEncoder::Output(Value);
}

void TRLEEncoder::Clear() {
  JustCleared = true;
  TGIFEncoder::Output(ClearCode);
  n_bits = init_bits;
  OutCount = 0;
  OutBump = OutBumpInit;
  OutClear = OutClearInit;
  RLTableMax = 0;
}

void TRLEEncoder::OutputPlain(int Value) {
  JustCleared = false;
  Output(Value);
  ++OutCount;
  if (OutCount >= OutBump) {
    ++n_bits;
    OutBump += 1 << (n_bits - 1);
  }
  if (OutCount >= OutClear) Clear();
}

void TRLEEncoder::ResetClearThreshold() {
  OutClear = OutClearInit;
  if (OutCount >= OutClear) Clear();
}

// Codes needed to send Count pixels as runs 1, 2, 3 ... when NRepCodes codes fit between clears.
int64_t TRLEEncoder::ComputeTriangleCount(int64_t Count, int64_t NRepCodes) {
  int64_t cost = 0;
  const int64_t perRep = NRepCodes * (NRepCodes + 1) / 2;
  if (perRep > 0 && Count >= perRep) {
    cost += (Count / perRep) * NRepCodes;
    Count %= perRep;
  }
  if (Count > 0) {
    // The smallest n with n (n + 1) / 2 >= Count.
    int64_t n = 1;
    while (n * n < 2 * Count) n <<= 1;
    int64_t lo = 1, hi = n;
    while (lo < hi) {
      const int64_t mid = (lo + hi) / 2;
      if (mid * (mid + 1) / 2 >= Count) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    cost += lo;
  }
  return cost;
}

// Right after a clear the decoder's table holds nothing, so each run code sent is the next free
// code (the string before it plus its own first pixel): runs of 1, 2, 3 ... pixels.
void TRLEEncoder::FlushFromClear(int Count) {
  OutClear = MaxOutClear;
  RLTablePixel = RLPixel;
  int n = 1;
  int64_t left = Count;
  while (left > 0) {
    if (n == 1) {
      RLTableMax = 1;
      OutputPlain(RLPixel);
      --left;
    } else if (left >= n) {
      RLTableMax = n;
      OutputPlain(ClearCode + n);
      left -= n;
    } else {
      // The remainder is a run the table already holds (or the pixel); the decoder then adds
      // the longest run plus one pixel.
      ++RLTableMax;
      OutputPlain(left == 1 ? RLPixel : ClearCode + int(left));
      left = 0;
    }
    n = OutCount == 0 ? 1 : n + 1;
  }
  ResetClearThreshold();
}

void TRLEEncoder::FlushWithTable(int Count) {
  int64_t repMax = Count / RLTableMax;
  int64_t leftover = Count % RLTableMax;
  int64_t repLeft = leftover ? 1 : 0;
  if (OutCount + repMax + repLeft > MaxOutClear) {
    repMax = MaxOutClear - OutCount;
    leftover = Count - repMax * RLTableMax;
    repLeft = 1 + ComputeTriangleCount(leftover, MaxOutClear);
  }
  if (1 + ComputeTriangleCount(Count, MaxOutClear) < repMax + repLeft) {
    Clear();
    FlushFromClear(Count);
    return;
  }
  OutClear = MaxOutClear;
  for (; repMax > 0; --repMax) OutputPlain(ClearCode + RLTableMax);
  if (leftover > 0) {
    if (JustCleared) {
      FlushFromClear(int(leftover));
    } else if (leftover == 1) {
      OutputPlain(RLPixel);
    } else {
      OutputPlain(ClearCode + int(leftover));
    }
  }
  ResetClearThreshold();
}

void TRLEEncoder::FlushRun() {
  if (RLCount == 1) {
    OutputPlain(RLPixel);
  } else if (JustCleared) {
    FlushFromClear(int(RLCount));
  } else if (RLTableMax < 2 || RLTablePixel != RLPixel) {
    if (1 + ComputeTriangleCount(RLCount, MaxOutClear) < RLCount) {
      Clear();
      FlushFromClear(int(RLCount));
    } else {
      for (int64_t k = 0; k < RLCount; ++k) OutputPlain(RLPixel);
    }
  } else {
    FlushWithTable(int(RLCount));
  }
  RLCount = 0;
}

void TRLEEncoder::Compress() {
  OutBumpInit = ClearCode - 1;
  OutClearInit = InitCodeSize <= 3 ? 9 : ClearCode - 2;
  MaxOutClear = kMaxFreeEntry - (ClearCode + 2);
  RLPixel = -1;
  RLCount = 0;
  RLTablePixel = -1;
  Clear();

  const unsigned colors = unsigned(std::max(ColorCount, 0));
  const uint8_t* span = nullptr;
  for (int count = NextSpan(span); count > 0; count = NextSpan(span)) {
    for (int i = 0; i < count; ++i) {
      const int c = span[i];
      if (unsigned(c) >= colors) ColorNotInTable();
      if (c == RLPixel) {
        // Runs are sent in pieces well below the int range.
        if (++RLCount == INT_MAX / 2) {
          FlushRun();
        }
        continue;
      }
      if (RLCount > 0) FlushRun();
      RLPixel = c;
      RLCount = 1;
    }
  }
  if (RLCount > 0) FlushRun();
}
