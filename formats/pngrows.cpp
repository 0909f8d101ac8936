// The image data of PNG files: IDAT chunks read and written row by row, with the rows' filters,
// the Adam7 interlace and the conversion between file samples and the held layout.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "formats/ParallelDeflate.h"
#include "formats/pngimage.h"
#include "formats/pnglang.h"
#include "formats/pngprivate.h"

using namespace PngPrivate;

namespace {

constexpr size_t kInputBlock = 65535;

[[noreturn]] void ThrowZlib(int code) {
  throw EPNGZLIBError(std::string(EPNGZLIBErrorText) + ZLibErrorText(code));
}

bool IsIdentity(const std::array<uint8_t, 256>& table) {
  for (int i = 0; i < 256; ++i)
    if (table[i] != i) return false;
  return true;
}

}  // namespace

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
