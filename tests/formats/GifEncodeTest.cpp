// The GIF image-data encoders, checked against giflib as the decoder: every code size, both
// encoders, interlaced or not, pictures that reach the table limit, and the sub-block layout.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "formats/GIFColorReduction.h"
#include "formats/GIFImage.h"
#include "formats/GIFLZWEncoder.h"
#include "platform/Classes.h"

namespace {

enum class Coder { LZW, RLE };

std::vector<uint8_t> EncodeData(Coder coder, int bits, int colors, const std::vector<uint8_t>& px,
                                bool interlaced, int w, int h) {
  TMemoryStream out;
  if (coder == Coder::LZW) {
    TLZWEncoder e;
    e.Encode(out, bits, colors, px.data(), interlaced, h, w);
  } else {
    TRLEEncoder e;
    e.Encode(out, bits, colors, px.data(), interlaced, h, w);
  }
  return std::vector<uint8_t>(out.Memory(), out.Memory() + out.Size());
}

void Put16(std::vector<uint8_t>& f, int v) {
  f.push_back(uint8_t(v));
  f.push_back(uint8_t(v >> 8));
}

// A palette of 2^bits entries that tells the indices apart.
std::vector<uint8_t> TestPalette(int bits) {
  std::vector<uint8_t> pal;
  for (int i = 0; i < (1 << bits); ++i) {
    pal.push_back(uint8_t(i));
    pal.push_back(uint8_t(255 - i));
    pal.push_back(uint8_t(i * 7));
  }
  return pal;
}

// The smallest GIF around one frame's encoded data: global table of 2^bits entries.
std::vector<uint8_t> WrapGif(const std::vector<uint8_t>& data, int bits, bool interlaced, int w,
                             int h) {
  std::vector<uint8_t> f = {'G', 'I', 'F', '8', '7', 'a'};
  Put16(f, w);
  Put16(f, h);
  f.push_back(uint8_t(0x80 | ((bits - 1) << 4) | (bits - 1)));
  f.push_back(0);
  f.push_back(0);
  const std::vector<uint8_t> pal = TestPalette(bits);
  f.insert(f.end(), pal.begin(), pal.end());
  f.push_back(',');
  Put16(f, 0);
  Put16(f, 0);
  Put16(f, w);
  Put16(f, h);
  f.push_back(interlaced ? 0x40 : 0);
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(';');
  return f;
}

struct MemRead {
  const std::vector<uint8_t>* data;
  size_t pos;
};

int ReadMem(GifFileType* g, GifByteType* buf, int n) {
  auto* m = static_cast<MemRead*>(g->UserData);
  const size_t k = std::min<size_t>(size_t(n), m->data->size() - m->pos);
  std::memcpy(buf, m->data->data() + m->pos, k);
  m->pos += k;
  return int(k);
}

struct Decoded {
  bool ok = false;
  std::string version;
  std::string error;
  int w = 0, h = 0;
  std::vector<uint8_t> indices;  // in row order (giflib places interlaced rows)
  std::vector<uint8_t> palette;
};

Decoded GiflibDecode(const std::vector<uint8_t>& file) {
  Decoded d;
  MemRead m{&file, 0};
  int err = 0;
  GifFileType* g = DGifOpen(&m, ReadMem, &err);
  if (!g) {
    d.error = GifErrorString(err);
    return d;
  }
  if (DGifSlurp(g) != GIF_OK || g->ImageCount != 1) {
    d.error = GifErrorString(g->Error);
    DGifCloseFile(g, &err);
    return d;
  }
  const SavedImage& im = g->SavedImages[0];
  d.version = DGifGetGifVersion(g);
  d.w = im.ImageDesc.Width;
  d.h = im.ImageDesc.Height;
  d.indices.assign(im.RasterBits, im.RasterBits + size_t(d.w) * size_t(d.h));
  const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : g->SColorMap;
  for (int i = 0; map && i < map->ColorCount; ++i) {
    d.palette.push_back(map->Colors[i].Red);
    d.palette.push_back(map->Colors[i].Green);
    d.palette.push_back(map->Colors[i].Blue);
  }
  d.ok = true;
  DGifCloseFile(g, &err);
  return d;
}

// Pictures of different character: noise (the table fills and clears), long runs, a gradient,
// and a flat picture.
enum class Kind { Noise, Runs, Gradient, Flat };

std::vector<uint8_t> Picture(Kind kind, int colors, int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(size_t(w) * size_t(h));
  switch (kind) {
    case Kind::Noise:
      for (auto& p : px) p = uint8_t(rng() % unsigned(colors));
      break;
    case Kind::Runs: {
      size_t i = 0;
      while (i < px.size()) {
        const uint8_t c = uint8_t(rng() % unsigned(colors));
        size_t n = 1 + rng() % (rng() % 4 == 0 ? 3000 : 40);
        for (; n > 0 && i < px.size(); --n) px[i++] = c;
      }
      break;
    }
    case Kind::Gradient:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = uint8_t(((x / 3 + y / 5) % colors));
      break;
    case Kind::Flat:
      std::fill(px.begin(), px.end(), uint8_t(colors - 1));
      break;
  }
  return px;
}

// Splits encoded data into its code-size byte and sub-blocks; false when the layout is broken
// or bytes follow the terminator.
bool SubBlocks(const std::vector<uint8_t>& data, std::vector<int>& lengths,
               std::vector<uint8_t>& payload) {
  size_t i = 1;
  while (i < data.size()) {
    const int n = data[i++];
    if (n == 0) return i == data.size();
    if (i + size_t(n) > data.size()) return false;
    lengths.push_back(n);
    payload.insert(payload.end(), data.begin() + ptrdiff_t(i), data.begin() + ptrdiff_t(i + n));
    i += size_t(n);
  }
  return false;
}

// The code stream read back with the decoder's own width rule, for checks on the codes
// themselves (clears, widths, references).
struct CodeTrace {
  std::vector<int> codes;
  std::vector<int> widths;
  int maxAssigned = 0;        // highest table entry a decoder would have made
  bool badReference = false;  // a code beyond the decoder's next free entry
  int64_t pixels = 0;         // pixels the codes before the end code stand for
  bool endsCleanly = false;   // the end code, then only zero bits of its last byte
};

CodeTrace TraceCodes(const std::vector<uint8_t>& data) {
  CodeTrace t;
  std::vector<int> lengths;
  std::vector<uint8_t> bytes;
  if (!SubBlocks(data, lengths, bytes)) return t;
  const int minSize = data[0];
  const int clear = 1 << minSize, eoi = clear + 1;
  int width = minSize + 1, next = clear + 2;
  bool first = true;
  int previous = 0;
  std::vector<int64_t> length(4096, 0);  // pixels per table entry
  std::fill(length.begin(), length.begin() + clear, 1);
  size_t bit = 0;
  while (bit + size_t(width) <= bytes.size() * 8) {
    int code = 0;
    for (int k = 0; k < width; ++k, ++bit) code |= ((bytes[bit / 8] >> (bit % 8)) & 1) << k;
    t.codes.push_back(code);
    t.widths.push_back(width);
    if (code == clear) {
      width = minSize + 1;
      next = clear + 2;
      first = true;
      continue;
    }
    if (code == eoi) {
      t.endsCleanly =
          bytes.size() * 8 - bit < 8 && (bit % 8 == 0 || bytes.back() >> (bit % 8) == 0);
      break;
    }
    if (code > next || (first && code >= clear)) {
      t.badReference = true;
      break;
    }
    t.pixels += code == next ? length[size_t(previous)] + 1 : length[size_t(code)];
    if (!first && next < 4096) {
      length[size_t(next)] = length[size_t(previous)] + 1;
      t.maxAssigned = std::max(t.maxAssigned, next);
      ++next;
      if (next == (1 << width) && width < 12) ++width;
    }
    first = false;
    previous = code;
  }
  return t;
}

struct RoundTripCase {
  Coder coder;
  Kind kind;
  int w, h;
};

class GifEncodeRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(GifEncodeRoundTrip, GiflibDecodesTheSameIndicesAtEveryCodeSize) {
  const RoundTripCase c = GetParam();
  for (int bits = 1; bits <= 8; ++bits) {
    // A table need not be full: pixel values only have to stay below the count.
    for (int colors : {1 << bits, (1 << bits) - (bits > 1 ? 1 : 0)}) {
      for (bool interlaced : {false, true}) {
        SCOPED_TRACE("bits " + std::to_string(bits) + ", colours " + std::to_string(colors) +
                     (interlaced ? ", interlaced" : ""));
        const std::vector<uint8_t> px = Picture(c.kind, colors, c.w, c.h, uint32_t(bits * 31));
        const std::vector<uint8_t> data =
            EncodeData(c.coder, bits, colors, px, interlaced, c.w, c.h);
        ASSERT_EQ(data[0], std::max(bits, 2));
        const CodeTrace trace = TraceCodes(data);
        EXPECT_FALSE(trace.badReference);
        EXPECT_LE(trace.maxAssigned, 4094);
        // Strict decoders want the end code right after the last pixel, at the width they are
        // reading, and nothing behind it.
        EXPECT_EQ(trace.pixels, int64_t(px.size()));
        EXPECT_TRUE(trace.endsCleanly);
        const Decoded d = GiflibDecode(WrapGif(data, bits, interlaced, c.w, c.h));
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.palette, TestPalette(bits));
        ASSERT_EQ(d.indices.size(), px.size());
        EXPECT_TRUE(d.indices == px);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, GifEncodeRoundTrip,
                         ::testing::Values(RoundTripCase{Coder::LZW, Kind::Noise, 233, 71},
                                           RoundTripCase{Coder::LZW, Kind::Runs, 640, 97},
                                           RoundTripCase{Coder::LZW, Kind::Gradient, 301, 203},
                                           RoundTripCase{Coder::LZW, Kind::Flat, 1000, 333},
                                           RoundTripCase{Coder::LZW, Kind::Noise, 1, 1},
                                           RoundTripCase{Coder::LZW, Kind::Noise, 7, 3},
                                           RoundTripCase{Coder::RLE, Kind::Noise, 233, 71},
                                           RoundTripCase{Coder::RLE, Kind::Runs, 640, 97},
                                           RoundTripCase{Coder::RLE, Kind::Gradient, 301, 203},
                                           RoundTripCase{Coder::RLE, Kind::Flat, 1000, 333},
                                           RoundTripCase{Coder::RLE, Kind::Noise, 1, 1},
                                           RoundTripCase{Coder::RLE, Kind::Flat, 5, 2}));

// Every row count that ends an interlace pass early or late, with rows that tell themselves apart.
TEST(GifEncode, InterlacedRowOrderForEveryPassBoundary) {
  for (Coder coder : {Coder::LZW, Coder::RLE}) {
    for (int h = 1; h <= 18; ++h) {
      const int w = 5;
      std::vector<uint8_t> px(size_t(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = uint8_t(y * 10 + x);
      const std::vector<uint8_t> data = EncodeData(coder, 8, 256, px, true, w, h);
      const Decoded d = GiflibDecode(WrapGif(data, 8, true, w, h));
      ASSERT_TRUE(d.ok) << d.error;
      EXPECT_TRUE(d.indices == px) << "height " << h;
    }
  }
}

TEST(GifEncode, SubBlocksAreFullExceptTheLastAndEndWithOneTerminator) {
  const int w = 500, h = 40;
  const std::vector<uint8_t> px = Picture(Kind::Noise, 256, w, h, 5);
  for (Coder coder : {Coder::LZW, Coder::RLE}) {
    std::vector<int> lengths;
    std::vector<uint8_t> payload;
    ASSERT_TRUE(SubBlocks(EncodeData(coder, 8, 256, px, false, w, h), lengths, payload));
    ASSERT_GT(lengths.size(), 2u);
    for (size_t i = 0; i + 1 < lengths.size(); ++i) EXPECT_EQ(lengths[i], 255);
    EXPECT_GE(lengths.back(), 1);
  }
}

// Data of exactly 255 bytes is one full block followed directly by the terminator, with no
// empty block in between. Pixels 0, 1, 2 ... 223 never repeat a pair: 224 pixel codes, the clear
// and the end code are 226 codes of 9 bits, 255 bytes.
TEST(GifEncode, ExactlyOneFullBlock) {
  std::vector<uint8_t> px(224);
  std::iota(px.begin(), px.end(), 0);
  const std::vector<uint8_t> data = EncodeData(Coder::LZW, 8, 256, px, false, 224, 1);
  ASSERT_EQ(data.size(), 1u + 1u + 255u + 1u);
  EXPECT_EQ(data[1], 255);
  EXPECT_EQ(data.back(), 0);
  const Decoded d = GiflibDecode(WrapGif(data, 8, false, 224, 1));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_TRUE(d.indices == px);
}

TEST(GifEncode, TwoColoursUseCodeSizeTwo) {
  const std::vector<uint8_t> px = {0, 1, 1, 0, 1, 0};
  for (Coder coder : {Coder::LZW, Coder::RLE}) {
    const std::vector<uint8_t> data = EncodeData(coder, 1, 2, px, false, 3, 2);
    EXPECT_EQ(data[0], 2);
    const Decoded d = GiflibDecode(WrapGif(data, 1, false, 3, 2));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_TRUE(d.indices == px);
  }
}

// One colour: a clear, then strings of 1, 2, 3 ... pixels as codes, the end code; few codes.
TEST(GifEncode, OneColourCompressesToGrowingStrings) {
  const int n = 5050;  // 1 + 2 + ... + 100
  const std::vector<uint8_t> px(n, 3);
  const CodeTrace t = TraceCodes(EncodeData(Coder::LZW, 2, 4, px, false, n, 1));
  ASSERT_GE(t.codes.size(), 3u);
  EXPECT_EQ(t.codes.front(), 4);
  EXPECT_EQ(t.codes.back(), 5);
  EXPECT_EQ(t.codes[1], 3);
  for (size_t i = 2; i + 1 < t.codes.size(); ++i) EXPECT_EQ(t.codes[i], 6 + int(i) - 2);
  EXPECT_EQ(t.codes.size(), 100u + 2u);
}

// Noise fills the table: the encoder clears when the next free code would be 4095, sending the
// clear at 12 bits, and continues at the minimum code size + 1.
TEST(GifEncode, ClearsAtTheTableLimitAndDropsTheWidth) {
  const int w = 400, h = 100;
  for (int bits : {2, 5, 8}) {
    const std::vector<uint8_t> px = Picture(Kind::Noise, 1 << bits, w, h, 77);
    const CodeTrace t = TraceCodes(EncodeData(Coder::LZW, bits, 1 << bits, px, false, w, h));
    const int clear = 1 << std::max(bits, 2);
    int clears = 0;
    for (size_t i = 1; i < t.codes.size(); ++i) {
      if (t.codes[i] != clear) continue;
      ++clears;
      EXPECT_EQ(t.widths[i], 12);
      ASSERT_LT(i + 1, t.codes.size());
      EXPECT_EQ(t.widths[i + 1], std::max(bits, 2) + 1);
    }
    EXPECT_GE(clears, 2) << bits;
    EXPECT_EQ(t.maxAssigned, 4094) << bits;
  }
}

TEST(GifEncode, PixelOutsideTheTableFails) {
  // 216 colours: 216 is the first value not in the table; at the first pixel or later.
  for (Coder coder : {Coder::LZW, Coder::RLE}) {
    for (size_t at : {size_t(0), size_t(5), size_t(11)}) {
      std::vector<uint8_t> px(12, 100);
      px[at] = 216;
      TMemoryStream out;
      try {
        if (coder == Coder::LZW) {
          TLZWEncoder e;
          e.Encode(out, 8, 216, px.data(), false, 3, 4);
        } else {
          TRLEEncoder e;
          e.Encode(out, 8, 216, px.data(), false, 3, 4);
        }
        ADD_FAILURE() << "no error";
      } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Color not in color table");
      }
      // Only the code-size byte reached the stream.
      EXPECT_EQ(out.Size(), 1);
    }
  }
}

// A colour count beyond what the code size can carry: value 4 at code size 2 would be the clear
// code. Refused rather than written as a broken stream.
TEST(GifEncode, PixelAboveTheCodeSizeFails) {
  const std::vector<uint8_t> px = {0, 1, 2, 3, 4, 1};
  for (Coder coder : {Coder::LZW, Coder::RLE}) {
    EXPECT_THROW(EncodeData(coder, 2, 256, px, false, 6, 1), GIFException);
    EXPECT_THROW(EncodeData(coder, 1, 16, px, false, 3, 2), GIFException);
  }
  const std::vector<uint8_t> ok = {0, 1, 2, 3, 3, 1};
  const std::vector<uint8_t> data = EncodeData(Coder::LZW, 2, 256, ok, false, 6, 1);
  const Decoded d = GiflibDecode(WrapGif(data, 2, false, 6, 1));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_TRUE(d.indices == ok);
}

TEST(GifEncode, EmptyFrameIsAnEndCodeAlone) {
  TMemoryStream out;
  TLZWEncoder e;
  e.Encode(out, 8, 256, nullptr, false, 0, 0);
  const std::vector<uint8_t> data(out.Memory(), out.Memory() + out.Size());
  // End code 257 in 9 bits: 0x01 0x01.
  EXPECT_EQ(data, (std::vector<uint8_t>{8, 2, 0x01, 0x01, 0}));
}

// The plain algorithm: every pixel looked up in the hash table, codes packed 255 bytes to a
// block. The encoder's shortcuts (remembered extensions, runs followed along their chain of
// codes) must send exactly the same codes.
std::vector<uint8_t> PlainLzw(const std::vector<uint8_t>& px, int bits) {
  const int clear = 1 << bits, eoi = clear + 1;
  std::vector<uint8_t> bytes;
  uint32_t acc = 0;
  int nacc = 0, width = bits + 1, free = clear + 2;
  auto put = [&](int code, bool cleared) {
    acc |= uint32_t(code) << nacc;
    nacc += width;
    while (nacc >= 8) {
      bytes.push_back(uint8_t(acc));
      acc >>= 8;
      nacc -= 8;
    }
    if (cleared) {
      width = bits + 1;
    } else if (free > (width == 12 ? 4096 : (1 << width) - 1)) {
      ++width;
    }
  };
  THashTable table;
  put(clear, true);
  int prefix = px[0];
  for (size_t i = 1; i < px.size(); ++i) {
    const uint32_t key = uint32_t(prefix) << 8 | px[i];
    const int code = table.Lookup(key);
    if (code >= 0) {
      prefix = code;
      continue;
    }
    put(prefix, false);
    prefix = px[i];
    if (free >= 4095) {
      table.Clear();
      free = clear + 2;
      put(clear, true);
    } else {
      table.Insert(key, free++);
    }
  }
  put(prefix, false);
  put(eoi, false);
  if (nacc > 0) bytes.push_back(uint8_t(acc));
  std::vector<uint8_t> out = {uint8_t(bits)};
  for (size_t i = 0; i < bytes.size(); i += 255) {
    const size_t n = std::min<size_t>(255, bytes.size() - i);
    out.push_back(uint8_t(n));
    out.insert(out.end(), bytes.begin() + ptrdiff_t(i), bytes.begin() + ptrdiff_t(i + n));
  }
  out.push_back(0);
  return out;
}

TEST(GifEncode, SameCodesAsThePlainAlgorithm) {
  for (Kind kind : {Kind::Noise, Kind::Runs, Kind::Gradient, Kind::Flat}) {
    for (int bits : {2, 4, 8}) {
      const int w = 1500, h = 130;
      std::vector<uint8_t> px = Picture(kind, 1 << bits, w, h, uint32_t(bits));
      // Long runs of one value, then short ones, so run chains grow and are cut by clears.
      for (size_t i = 0; i < 40000; ++i) px[i] = uint8_t(i / 9000 % (1 << bits));
      const std::vector<uint8_t> ours = EncodeData(Coder::LZW, bits, 1 << bits, px, false, w, h);
      ASSERT_TRUE(ours == PlainLzw(px, bits)) << int(kind) << "/" << bits;
    }
  }
}

// The probe sequence from a hash visits only one of two halves of the table; once that half is
// full an insert must fail and a lookup must end rather than loop.
TEST(GifEncode, HashTableProbesEndWhenTheirHalfIsFull) {
  std::set<int> half;
  for (int h = 1; half.insert(h).second;) h = THashTable::NextProbe(h);
  ASSERT_EQ(half.size(), 4004u);
  THashTable table;
  uint32_t key = 0;
  int inserted = 0;
  std::vector<uint32_t> keys;
  for (; inserted < 4004; ++key) {
    if (!half.count(THashTable::Hash(key))) continue;
    ASSERT_TRUE(table.Insert(key, inserted & 0xFFF));
    keys.push_back(key);
    ++inserted;
  }
  while (!half.count(THashTable::Hash(key))) ++key;
  EXPECT_FALSE(table.Insert(key, 1));
  EXPECT_EQ(table.Lookup(key), -1);
  EXPECT_EQ(table.Lookup(keys[1234]), 1234);
}

TEST(GifEncode, WriterRefusesReadingAndSeeking) {
  TMemoryStream dest;
  TGIFWriter w(dest);
  uint8_t b = 0;
  for (auto op : std::vector<std::function<void()>>{
           [&] { w.Read(&b, 1); }, [&] { w.Seek(0, soBeginning); }, [&] { (void)w.Size(); }}) {
    try {
      op();
      ADD_FAILURE() << "allowed";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid stream operation");
    }
  }
  w.Write("abc", 3);
  w.Flush();
  EXPECT_EQ(dest.Size(), 4);
  EXPECT_EQ(dest.Memory()[0], 3);
}

// The editor's save path: a 24-bit picture assigned to the graphic class and saved is one frame
// of web-palette indices with a 256-entry local table; giflib reads back the reduction's own
// indices and palette, with either encoder.
TEST(GifEncode, GraphicClassSavesTheReducedPictureForGiflib) {
  TBitmap bmp(203, 117);
  std::mt19937 rng(3);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      uint8_t* p = bmp.ScanLine(y) + 3 * x;
      p[0] = uint8_t(x + rng() % 16);
      p[1] = uint8_t(y * 2);
      p[2] = uint8_t((x * y) >> 6);
    }
  const TIndexedBitmap reduced = ReduceBitmapColors(bmp, 6, 0, nullptr, 8);
  std::vector<uint8_t> webPalette;
  for (const TGIFColor& c : reduced.Palette) {
    webPalette.push_back(c.Red);
    webPalette.push_back(c.Green);
    webPalette.push_back(c.Blue);
  }
  for (int method : {0, 1}) {
    TGIFImage image;
    image.CompressionMethod = method;
    image.Assign(bmp);
    TMemoryStream out;
    image.SaveToStream(out);
    const std::vector<uint8_t> file(out.Memory(), out.Memory() + out.Size());
    const Decoded d = GiflibDecode(file);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
    EXPECT_EQ(d.w, 203);
    EXPECT_EQ(d.h, 117);
    EXPECT_TRUE(d.palette == webPalette);
    EXPECT_TRUE(d.indices == reduced.Indices) << "compression " << method;
  }
}

// A frame drawing on the global table keeps its interlace flag when saved: giflib places the
// rows of the four passes where they belong, for the colour counts of several code sizes.
TEST(GifEncode, GraphicClassWritesInterlacedFrames) {
  for (int bits : {1, 3, 8}) {
    for (int method : {0, 1}) {
      const int w = 37, h = 29;
      TGIFImage image;
      image.CompressionMethod = method;
      TGIFPalette pal;
      for (int i = 0; i < (1 << bits); ++i)
        pal.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
      image.GlobalColorMap().ImportPalette(pal);
      auto* frame = new TGIFSubImage(&image);
      image.Add(frame);
      frame->SetBounds(0, 0, w, h);
      const std::vector<uint8_t> px = Picture(Kind::Runs, 1 << bits, w, h, uint32_t(bits));
      for (int y = 0; y < h; ++y)
        std::copy(px.begin() + ptrdiff_t(y) * w, px.begin() + ptrdiff_t(y + 1) * w,
                  frame->GetScanline(y));
      frame->SetInterlaced(true);
      TMemoryStream out;
      image.SaveToStream(out);
      const std::vector<uint8_t> file(out.Memory(), out.Memory() + out.Size());
      const Decoded d = GiflibDecode(file);
      ASSERT_TRUE(d.ok) << d.error;
      EXPECT_TRUE(d.palette == TestPalette(bits)) << bits;
      EXPECT_TRUE(d.indices == px) << bits << "/" << method;

      // And our own reader agrees.
      out.SetPosition(0);
      TGIFImage back;
      back.LoadFromStream(out);
      ASSERT_EQ(back.Images().Count(), 1);
      TGIFSubImage* f = back.Images()[0];
      EXPECT_TRUE(f->Interlaced());
      ASSERT_EQ(f->DataSize(), int64_t(px.size()));
      EXPECT_TRUE(std::equal(px.begin(), px.end(), f->Data())) << bits << "/" << method;
    }
  }
}

}  // namespace
