// The PNG reader on hand-made streams: structural faults, image data across chunks,
// transparency, text and kept chunks.
#include <gtest/gtest.h>

#include <functional>

#include "formats/pnglang.h"
#include "tests/TestSupport.h"
#include "tests/formats/PngTestSupport.h"

namespace {

using TExtra = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// A 2 x 2 RGB picture's rows, filter None.
const std::vector<uint8_t> kRgbRows = {0, 10, 20, 30, 40, 50, 60, 0, 70, 80, 90, 100, 110, 120};

// Writes v most significant byte first, the order PNG uses for chunk lengths and for the gAMA
// value; 100000 = 0x000186A0 becomes {0, 1, 0x86, 0xA0}.
std::vector<uint8_t> Be32(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// A file with the zlib stream of raw cut into IDAT chunks at the given sizes (the rest in the
// last), and optionally another chunk placed after the first IDAT.
std::vector<uint8_t> SplitIdat(const std::vector<uint8_t>& ihdr, const std::vector<uint8_t>& raw,
                               std::vector<size_t> cuts, const char* between = nullptr) {
  // The cuts measure the compressed stream, not the rows, so an IDAT boundary can fall inside a
  // zlib header, a deflate block or the Adler-32 trailer.
  const std::vector<uint8_t> z = Deflate(raw);
  std::vector<uint8_t> f = PngSignature();
  AppendChunk(f, "IHDR", ihdr);
  size_t at = 0;
  // Runs cuts.size() + 1 times, one IDAT per cut and a last one for the rest. The min clamps a cut
  // that reaches past the stream, so later chunks come out empty: for a 20-byte stream, cuts {2,
  // 3, 700, 1, 1000} give IDATs of 2, 3, 15, 0, 0 and 0 bytes.
  for (size_t i = 0; i <= cuts.size(); ++i) {
    const size_t n = i < cuts.size() ? std::min(cuts[i], z.size() - at) : z.size() - at;
    AppendChunk(f, "IDAT", std::vector<uint8_t>(z.begin() + at, z.begin() + at + n));
    at += n;
    // Only after the first IDAT, so with at least one cut the extra chunk sits between two IDATs;
    // with no cuts it would follow the only one.
    if (i == 0 && between) AppendChunk(f, between, {'a', 0, 'b'});
  }
  AppendChunk(f, "IEND", {});
  return f;
}

// A load that reports anything but "" fails the calling test. The brush colour is set before
// AssignTo; the transparency tests below read it back where pixels let the background through.
TBitmap Decoded(const std::vector<uint8_t>& file, TColor background = clWhite) {
  TPNGObject png;
  EXPECT_EQ(LoadPngBytes(png, file), "");
  TBitmap b;
  b.Canvas().Brush.Color = background;
  png.AssignTo(b);
  return b;
}

// Make builds the file afresh for each run; Error is the name LoadPngBytes must return, and "" is
// never expected here.
struct TFaultCase {
  const char* What;
  std::function<std::vector<uint8_t>()> Make;
  const char* Error;
};

TEST(PngReader, StructuralFaultsRaiseTheirException) {
  const auto ihdr = IhdrData(2, 2, 8, 2);
  // Both sides of the "over 2^28 pixels" case are within the 65535 limit, yet 65535 x 4097 =
  // 268,496,895 exceeds 2^28 = 268,435,456, so only the pixel count can reject it.
  const TFaultCase cases[] = {
      {"bad signature",
       [&] {
         auto f = MakePng(ihdr, kRgbRows);
         // Byte 1 is the 'P' after the signature's first byte; lowercase 'p' keeps the length but
         // breaks the signature.
         f[1] = 'p';
         return f;
       },
       "EPNGInvalidFileHeader"},
      {"empty file", [] { return std::vector<uint8_t>{}; }, "EPNGInvalidFileHeader"},
      {"first chunk not IHDR",
       [&] {
         auto f = PngSignature();
         // A well-formed chunk before IHDR, so the order alone is at fault.
         AppendChunk(f, "gAMA", Be32(45455));
         AppendChunk(f, "IHDR", ihdr);
         return f;
       },
       "EPNGIHDRNotFirst"},
      {"IHDR of 12 bytes",
       [&] { return MakePng(std::vector<uint8_t>(ihdr.begin(), ihdr.end() - 1), kRgbRows); },
       "EPngInvalidIHDR"},
      {"width 65536",
       [] {
         // One grey row of 65536 samples would need 65537 bytes, and only two are given, so the
         // size has to be refused before any image data is read.
         return MakePng(IhdrData(65536, 1, 8, 0), {0, 0});
       },
       "EPNGSizeExceeds"},
      {"height 65536",
       [] {
         return MakePng(IhdrData(1, 65536, 8, 0), {0, 0});
       },
       "EPNGSizeExceeds"},
      {"over 2^28 pixels", [] { return MakePng(IhdrData(65535, 4097, 1, 0), {0}); },
       "EPNGSizeExceeds"},
      {"compression method 1", [] { return MakePng(IhdrData(2, 2, 8, 2, 0, 1), kRgbRows); },
       "EPNGUnknownCompression"},
      {"interlace method 2", [] { return MakePng(IhdrData(2, 2, 8, 2, 2), kRgbRows); },
       "EPNGUnknownInterlace"},
      {"filter method 1", [] { return MakePng(IhdrData(2, 2, 8, 2, 0, 0, 1), kRgbRows); },
       "EPngInvalidIHDR"},
      {"width 0", [] { return MakePng(IhdrData(0, 2, 8, 2), kRgbRows); }, "EPngInvalidIHDR"},
      {"height 0", [] { return MakePng(IhdrData(2, 0, 8, 2), kRgbRows); }, "EPngInvalidIHDR"},
      {"RGB of 4 bits", [] { return MakePng(IhdrData(2, 2, 4, 2), kRgbRows); }, "EPngInvalidIHDR"},
      {"palette of 16 bits", [] { return MakePng(IhdrData(2, 2, 16, 3), kRgbRows); },
       "EPngInvalidIHDR"},
      {"grey alpha of 4 bits", [] { return MakePng(IhdrData(2, 2, 4, 4), kRgbRows); },
       "EPngInvalidIHDR"},
      {"colour type 5", [] { return MakePng(IhdrData(2, 2, 8, 5), kRgbRows); }, "EPngInvalidIHDR"},
      {"second IHDR",
       [&] {
         // The repeated IHDR comes among the extra chunks, after a valid first IHDR.
         return MakePng(ihdr, kRgbRows, {{"IHDR", ihdr}});
       },
       "EPngInvalidIHDR"},
      {"palette picture without PLTE",
       [] {
         // Colour type 3 demands a palette; the rows themselves are complete (two rows of filter
         // byte plus two indices).
         return MakePng(IhdrData(2, 2, 8, 3), {0, 0, 0, 0, 0, 0});
       },
       "EPNGInvalidPalette"},
      {"PLTE of 10 bytes",
       [] {
         // 10 is not a multiple of 3, so the last entry is cut short.
         return MakePng(IhdrData(2, 2, 8, 3), {0, 0, 0, 0, 0, 0},
                        {{"PLTE", std::vector<uint8_t>(10)}});
       },
       "EPNGInvalidPalette"},
      {"PLTE of 769 bytes",
       [] {
         // 769 = 256 x 3 + 1: too many entries and not whole ones either.
         return MakePng(IhdrData(2, 2, 8, 3), {0, 0, 0, 0, 0, 0},
                        {{"PLTE", std::vector<uint8_t>(769)}});
       },
       "EPNGInvalidPalette"},
      {"empty PLTE",
       [] {
         return MakePng(IhdrData(2, 2, 8, 3), {0, 0, 0, 0, 0, 0}, {{"PLTE", {}}});
       },
       "EPNGInvalidPalette"},
      {"tRNS of 257 bytes",
       [] {
         // 768 bytes are a full palette of 256 entries; 257 alpha values outnumber any palette.
         return MakePng(IhdrData(2, 2, 8, 3), {0, 0, 0, 0, 0, 0},
                        {{"PLTE", std::vector<uint8_t>(768)}, {"tRNS", std::vector<uint8_t>(257)}});
       },
       "EPNGInvalidPalette"},
      {"unknown critical chunk",
       [&] {
         // The uppercase first letter marks the chunk critical under the PNG rules, so an unknown
         // one can't be skipped.
         return MakePng(ihdr, kRgbRows, {{"ABCD", {1, 2}}});
       },
       "EPNGUnknownCriticalChunk"},
      {"no IDAT",
       [&] {
         // IEND without any IDAT, unlike the case further down where the file stops after IHDR.
         auto f = PngSignature();
         AppendChunk(f, "IHDR", ihdr);
         AppendChunk(f, "IEND", {});
         return f;
       },
       "EPNGNoImageData"},
      {"tEXt inside the image data", [&] { return SplitIdat(ihdr, kRgbRows, {5}, "tEXt"); },
       "EPNGMissingMultipleIDAT"},
      {"chunk length 2^31",
       [&] {
         auto f = PngSignature();
         AppendChunk(f, "IHDR", ihdr);
         // 0x80000000 is above the largest length PNG allows (2^31 - 1); only 64 zero bytes follow
         // the type, and the expected answer is the unexpected-end error.
         auto len = Be32(0x80000000u);
         f.insert(f.end(), len.begin(), len.end());
         f.insert(f.end(), {'I', 'D', 'A', 'T'});
         f.resize(f.size() + 64);
         return f;
       },
       "EPngUnexpectedEnd"},
      {"chunk longer than the file",
       [&] {
         auto f = MakePng(ihdr, kRgbRows);
         f.resize(f.size() - 20);  // IEND and the end of IDAT gone
         return f;
       },
       "EPngUnexpectedEnd"},
      {"file ends after a chunk",
       [&] {
         // No IDAT and no IEND: the file stops at a chunk boundary.
         auto f = PngSignature();
         AppendChunk(f, "IHDR", ihdr);
         return f;
       },
       "EPngUnexpectedEnd"},
      {"file ends inside a chunk header",
       [&] {
         auto f = PngSignature();
         AppendChunk(f, "IHDR", ihdr);
         // Three of the four length bytes of the next chunk header.
         f.insert(f.end(), {0, 0, 0});
         return f;
       },
       "EPngUnexpectedEnd"},
      {"flipped bit in the second IDAT",
       [&] {
         // Cut after 6 bytes so there is a second IDAT; the CRC covers type and data, so the
         // flipped bit must surface as a CRC error before zlib ever sees it.
         auto f = SplitIdat(ihdr, kRgbRows, {6});
         // signature 8, IHDR 25, first IDAT 12 + 6: the second IDAT's data starts 8 further.
         f[8 + 25 + 18 + 8 + 1] ^= 0x10;
         return f;
       },
       "EPngInvalidCRC"},
      {"flipped bit in IHDR",
       [&] {
         auto f = MakePng(ihdr, kRgbRows);
         // Signature 8, then IHDR's length 4 and type 4, then byte 3 of the width: the width 2
         // becomes 3, a valid header that only the CRC can catch.
         f[8 + 8 + 3] ^= 1;
         return f;
       },
       "EPngInvalidCRC"},
      {"image data ends rows early",
       [&] { return MakePng(ihdr, std::vector<uint8_t>(kRgbRows.begin(), kRgbRows.begin() + 7)); },
       "EPNGZLIBError"},
      {"image data not zlib",
       [&] {
         auto f = PngSignature();
         AppendChunk(f, "IHDR", ihdr);
         // The first byte's low nibble is 2, not deflate's method 8, so zlib refuses the header.
         AppendChunk(f, "IDAT", {0x12, 0x34, 0x56, 0x78, 0x9A});
         AppendChunk(f, "IEND", {});
         return f;
       },
       "EPNGZLIBError"},
  };
  // A fresh picture for each case, so a failure in one leaves nothing in the next.
  for (const TFaultCase& c : cases) {
    SCOPED_TRACE(c.What);
    TPNGObject png;
    EXPECT_EQ(LoadPngBytes(png, c.Make()), c.Error);
  }
}

// Unlike LoadPngBytes, which the tests compare with exception names, this hands back the full
// what() text, or "" when the load goes through.
std::string LoadMessage(const std::vector<uint8_t>& file) {
  TPNGObject png;
  TMemoryStream s;
  s.WriteBuffer(file.data(), int64_t(file.size()));
  s.SetPosition(0);
  try {
    png.LoadFromStream(s);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(PngReader, ZlibFaultsNameTheirCode) {
  const auto ihdr = IhdrData(2, 2, 8, 2);
  const std::string head =
      "Could not decompress the image because it contains invalid compressed data.\n"
      " Description: ";
  // The stream ends with a row still missing.
  EXPECT_EQ(LoadMessage(MakePng(ihdr, std::vector<uint8_t>(kRgbRows.begin(), kRgbRows.end() - 1))),
            head + "stream end (1)");
  // A preset dictionary can't be had: the reader stops instead of waiting for one.
  std::vector<uint8_t> withDict;
  {
    // deflateSetDictionary after init makes the header carry the preset-dictionary flag, so
    // inflate answers Z_NEED_DICT (2) on the first call.
    z_stream z{};
    deflateInit(&z, 6);
    // sizeof counts the terminating zero: 11 bytes of dictionary.
    const uint8_t dict[] = "dictionary";
    deflateSetDictionary(&z, dict, sizeof dict);
    // Plenty for 14 input bytes; the resize below keeps only the written part, size minus
    // avail_out.
    withDict.resize(256);
    z.next_in = const_cast<uint8_t*>(kRgbRows.data());
    z.avail_in = uInt(kRgbRows.size());
    z.next_out = withDict.data();
    z.avail_out = uInt(withDict.size());
    deflate(&z, Z_FINISH);
    withDict.resize(withDict.size() - z.avail_out);
    deflateEnd(&z);
  }
  auto f = PngSignature();
  AppendChunk(f, "IHDR", ihdr);
  AppendChunk(f, "IDAT", withDict);
  AppendChunk(f, "IEND", {});
  EXPECT_EQ(LoadMessage(f), head + "need dictionary (2)");
  // Broken data.
  auto g = PngSignature();
  AppendChunk(g, "IHDR", ihdr);
  // 0x78 0x9C is a valid zlib header, so the fault lies in the data: 0xFF read LSB first sets
  // BFINAL and block type 3, which deflate reserves, giving Z_DATA_ERROR (-3).
  AppendChunk(g, "IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF});
  AppendChunk(g, "IEND", {});
  EXPECT_EQ(LoadMessage(g), head + "data error (-3)");
  // zlib's version, memory, stream, errno and OK codes: each text must name its code in
  // parentheses, as "(-3)" does above.
  for (int code : {-6, -4, -2, -1, 0})
    EXPECT_NE(ZLibErrorText(code).find("(" + std::to_string(code) + ")"), std::string::npos);
}

TEST(PngReader, ImageDataSplitAnywhereDecodesAsOneChunk) {
  const TBitmap bmp = Noise(37, 23, 3);
  std::vector<uint8_t> raw;
  // Each row is filter byte 0 followed by RGB; the bitmap holds blue, green, red, so the three
  // bytes are reversed.
  for (int y = 0; y < bmp.Height(); ++y) {
    raw.push_back(0);
    for (int x = 0; x < bmp.Width(); ++x) {
      const uint8_t* p = bmp.ScanLine(y) + 3 * x;
      raw.insert(raw.end(), {p[2], p[1], p[0]});
    }
  }
  const auto ihdr = IhdrData(37, 23, 8, 2);
  for (std::vector<size_t> cuts :
       {std::vector<size_t>{}, {1}, {0, 0, 5}, {2, 3, 700, 1, 1000}, std::vector<size_t>(200, 7)}) {
    // The cut counts 0, 1, 3, 5 and 200 are all different, so the count alone names the case.
    SCOPED_TRACE(cuts.size());
    EXPECT_TRUE(Decoded(SplitIdat(ihdr, raw, cuts)).SamePixels(bmp));
  }
}

TEST(PngReader, GreyOfTwoBitsSpansTheWholeRange) {
  // One row of the four levels, then the same interlaced.
  for (uint8_t interlace : {0, 1}) {
    // Levels 0, 1, 2, 3 packed MSB first give 0b00011011. Interlaced, Adam7 puts x 0 in pass 1
    // ({0, 0x00}), x 2 in pass 4 (level 2 = 0b10, hence 0x80), and x 1 and 3 in pass 6 (0b01 then
    // 0b11, hence 0x70); the other passes have no pixels in a 4 x 1 picture and add no rows.
    const auto file = MakePng(IhdrData(4, 1, 2, 0, interlace),
                              interlace ? std::vector<uint8_t>{0, 0x00, 0, 0x80, 0, 0x70}
                                        : std::vector<uint8_t>{0, 0b00011011});
    const TBitmap b = Decoded(file);
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Px(b, x, 0), std::vector<uint8_t>(3, uint8_t(85 * x))) << int(interlace) << x;
  }
}

TEST(PngReader, OneByOneAdam7UsesTheFirstPassOnly) {
  // Only pass 1 covers a 1 x 1 picture; the other passes are empty and carry no filter bytes, so
  // the four bytes are the whole image.
  const auto file = MakePng(IhdrData(1, 1, 8, 2, 1), {0, 200, 100, 50});
  // Px lists blue, green, red, hence the RGB 200, 100, 50 read back reversed.
  EXPECT_EQ(Px(Decoded(file), 0, 0), (std::vector<uint8_t>{50, 100, 200}));
}

TEST(PngReader, UnknownFilterTypeTakesTheRowAsStored) {
  // Filter type 5 lies beyond the defined 0 to 4; the samples 7 and 9 must come out untouched.
  const auto file = MakePng(IhdrData(2, 1, 8, 0), {5, 7, 9});
  const TBitmap b = Decoded(file);
  EXPECT_EQ(Px(b, 0, 0), std::vector<uint8_t>(3, 7));
  EXPECT_EQ(Px(b, 1, 0), std::vector<uint8_t>(3, 9));
}

// Palette entries 0 red, 1 green, 2 blue; four pixels 0, 1, 2, 1.
const std::vector<uint8_t> kPlte = {255, 0, 0, 0, 255, 0, 0, 0, 255};
// Filter byte 0, then the four indices.
const std::vector<uint8_t> kIndexRow = {0, 0, 1, 2, 1};

TEST(PngReader, PaletteTransparencyIsPerEntryAlpha) {
  // Entry 1 fully transparent, entry 2 half: a colour key taken from the first zero would
  // draw entry 2 opaque.
  const auto file =
      MakePng(IhdrData(4, 1, 8, 3), kIndexRow, {{"PLTE", kPlte}, {"tRNS", {255, 0, 128}}});
  TPNGObject png;
  ASSERT_EQ(LoadPngBytes(png, file), "");
  EXPECT_EQ(png.TransparencyMode(), ptmPartial);
  // 0x404040 is grey 64 in each channel, what shows through the transparent and half-transparent
  // entries.
  const TBitmap b = Decoded(file, TColor(0x404040));
  // Entry 0 keeps alpha 255: red, blue first in Px's order.
  EXPECT_EQ(Px(b, 0, 0), (std::vector<uint8_t>{0, 0, 255}));
  // Entry 1 has alpha 0, so only the background remains.
  EXPECT_EQ(Px(b, 1, 0), (std::vector<uint8_t>{64, 64, 64}));
  // (255 x 128 + 255 + 127 x 64) >> 8 = 160, (255 + 127 x 64) >> 8 = 32
  EXPECT_EQ(Px(b, 2, 0), (std::vector<uint8_t>{160, 32, 32}));
}

// Grey takes a 2-byte tRNS and RGB a 6-byte one; the palette here has 3 entries for 4 values; grey
// with alpha carries its own alpha channel.
TEST(PngReader, TransparencyThatDoesNotFitTheColourTypeIsIgnored) {
  const struct {
    const char* What;
    std::vector<uint8_t> Ihdr, Rows;
    TExtra Extra;
  } cases[] = {
      {"grey with 6 bytes", IhdrData(2, 1, 8, 0), {0, 7, 9}, {{"tRNS", {0, 7, 0, 7, 0, 7}}}},
      {"RGB with 2 bytes", IhdrData(1, 1, 8, 2), {0, 1, 2, 3}, {{"tRNS", {0, 1}}}},
      {"palette with more values than entries",
       IhdrData(4, 1, 8, 3),
       kIndexRow,
       {{"PLTE", kPlte}, {"tRNS", {0, 0, 0, 0}}}},
      {"grey with alpha", IhdrData(1, 1, 8, 4), {0, 9, 255}, {{"tRNS", {0, 9}}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    const auto file = MakePng(c.Ihdr, c.Rows, c.Extra);
    TPNGObject png;
    ASSERT_EQ(LoadPngBytes(png, file), "");
    // The mismatched tRNS is not kept at all.
    EXPECT_EQ(png.Find<TChunktRNS>(), nullptr);
    // Identical pixels over black and over white means no pixel lets the background through.
    EXPECT_TRUE(Decoded(file, clBlack).SamePixels(Decoded(file, clWhite)));  // all opaque
  }
}

TEST(PngReader, SixteenBitColourKeyComparesTheHeldBytes) {
  // Key (0x1234, 0x5678, 0x9ABC). Pixel 0 is the key; pixel 1's high bytes are the key's low
  // bytes, which a key made of the low bytes would wrongly match.
  const std::vector<uint8_t> rows = {0,    0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC,
                                     0x34, 0x00, 0x78, 0x00, 0xBC, 0x00};
  const auto file =
      MakePng(IhdrData(2, 1, 16, 2), rows, {{"tRNS", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}});
  // Pixel 0 matches the key, so the background 0x010203 shows, listed as {1, 2, 3}.
  const TBitmap b = Decoded(file, TColor(0x010203));
  EXPECT_EQ(Px(b, 0, 0), (std::vector<uint8_t>{1, 2, 3}));
  // Pixel 1 is drawn from its high bytes: red 0x34, green 0x78, blue 0xBC, blue first.
  EXPECT_EQ(Px(b, 1, 0), (std::vector<uint8_t>{0xBC, 0x78, 0x34}));
}

TEST(PngReader, GreyColourKeyOfEachDepth) {
  // Two pixels: the key level, and the other end of the range.
  const struct {
    uint8_t Depth;
    std::vector<uint8_t> Row;
    uint16_t Key;
    // Other is the grey of pixel 1 as drawn. Depth 1: 0b01 gives 0 (key) then 1, drawn 255. Depth
    // 2: 0b1000 gives 2 (key) then 0. Depth 4: 0x3F gives 3 (key) then 15, drawn 255. Depth 16:
    // 0x8001 (key) then 0x1000, drawn by its high byte 0x10.
    uint8_t Other;
  } cases[] = {
      {1, {0, 0b01000000}, 0, 255},
      {2, {0, 0b10000000}, 2, 0},
      {4, {0, 0x3F}, 3, 255},
      {8, {0, 9, 200}, 9, 200},
      {16, {0, 0x80, 0x01, 0x10, 0x00}, 0x8001, 0x10},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(int(c.Depth));
    const auto file = MakePng(IhdrData(2, 1, c.Depth, 0), c.Row,
                              {{"tRNS", {uint8_t(c.Key >> 8), uint8_t(c.Key)}}});
    const TBitmap b = Decoded(file, TColor(0x336699));
    // The key pixel lets the background through, blue first in Px's order.
    EXPECT_EQ(Px(b, 0, 0), (std::vector<uint8_t>{0x33, 0x66, 0x99}));
    EXPECT_EQ(Px(b, 1, 0), std::vector<uint8_t>(3, c.Other));
  }
}

TEST(PngReader, GammaBrightensColoursButNeverAlpha) {
  // gAMA 1.0 (100000): exponent 1 / 2.2. Grey 64 with alpha 128 over black.
  const auto file = MakePng(IhdrData(1, 1, 8, 4), {0, 64, 128}, {{"gAMA", Be32(100000)}});
  TPNGObject png;
  ASSERT_EQ(LoadPngBytes(png, file), "");
  EXPECT_EQ(png.GammaTable[64], 136);  // Round(255 x (64/255)^(1/2.2))
  EXPECT_EQ(png.GammaTable[0], 0);
  EXPECT_EQ(png.GammaTable[255], 255);
  // The inverse table takes the corrected value back to the sample.
  EXPECT_EQ(png.InverseTable[136], 64);
  const TBitmap b = Decoded(file, clBlack);
  // Only the colour went through the table; alpha 128 blends 136 over black: (136 x 128 + 255) >>
  // 8 = 17663 >> 8 = 68.
  EXPECT_EQ(Px(b, 0, 0), std::vector<uint8_t>(3, uint8_t((136 * 128 + 255) >> 8)));
  // A gAMA of another length holds no gamma and changes nothing.
  const auto odd = MakePng(IhdrData(1, 1, 8, 0), {0, 64}, {{"gAMA", {0, 1, 0x86}}});
  EXPECT_EQ(Px(Decoded(odd), 0, 0), std::vector<uint8_t>(3, 64));
}

TEST(PngReader, TextTimeAndUnknownChunksAreKeptAndWrittenBack) {
  // 9 << 20 = 9,437,184 bytes, above 8 MB = 8,388,608, so the text is dropped and reads as "".
  std::string big(9 << 20, 'a');  // inflates beyond the 8 MB cap
  std::vector<uint8_t> bigZ = {'B', 0, 0};
  const auto packed = Deflate(std::vector<uint8_t>(big.begin(), big.end()), 9);
  bigZ.insert(bigZ.end(), packed.begin(), packed.end());
  // Keyword 'Z', the zero separator, then compression method 0, followed by the zlib stream.
  std::vector<uint8_t> ztxt = {'Z', 0, 0};
  const std::string words = "compressed words";
  const auto wz = Deflate(std::vector<uint8_t>(words.begin(), words.end()));
  ztxt.insert(ztxt.end(), wz.begin(), wz.end());
  const std::vector<uint8_t> unknown = {9, 8, 7, 0, 6};
  // Year 0x07E6 = 2022, then month 12, day 31, 23:59:58. cHRM is not kept, and the chunk after it
  // has a lowercase first letter, ancillary and unknown.
  const auto file = MakePng(IhdrData(2, 2, 8, 2), kRgbRows,
                            {{"tEXt", {'K', 'e', 'y', 0, 'v', 'a', 'l'}},
                             {"zTXt", ztxt},
                             {"zTXt", bigZ},
                             {"tIME", {0x07, 0xE6, 12, 31, 23, 59, 58}},
                             {"cHRM", std::vector<uint8_t>(32, 1)},
                             {"prVt", unknown}});
  TPNGObject png;
  ASSERT_EQ(LoadPngBytes(png, file), "");
  std::vector<std::string> names;
  for (auto& c : png.Chunks) names.push_back(c->Name);
  // The extras come after IHDR and before IDAT, in file order, with cHRM missing.
  EXPECT_EQ(names, (std::vector<std::string>{"IHDR", "tEXt", "zTXt", "zTXt", "tIME", "prVt", "IDAT",
                                             "IEND"}));
  auto* text = dynamic_cast<TChunktEXt*>(png.Chunks[1].get());
  EXPECT_EQ(text->Keyword, "Key");
  EXPECT_EQ(text->Text, "val");
  auto* z1 = dynamic_cast<TChunkzTXt*>(png.Chunks[2].get());
  EXPECT_EQ(z1->Keyword, "Z");
  EXPECT_EQ(z1->Text, words);
  auto* z2 = dynamic_cast<TChunkzTXt*>(png.Chunks[3].get());
  EXPECT_EQ(z2->Keyword, "B");
  EXPECT_EQ(z2->Text, "");
  auto* time = png.Find<TChunktIME>();
  EXPECT_EQ(time->Year, 2022);
  EXPECT_EQ(time->Second, 58);

  // Written back: cHRM gone, the unknown chunk byte for byte, texts readable again.
  TMemoryStream out;
  png.SaveToStream(out);
  TPNGObject again;
  ASSERT_EQ(LoadPngBytes(again, StreamBytes(out)), "");
  ASSERT_EQ(again.Chunks.size(), 8u);
  EXPECT_EQ(again.Chunks[5]->Name, "prVt");
  EXPECT_EQ(again.Chunks[5]->Data, unknown);
  EXPECT_EQ(dynamic_cast<TChunkzTXt*>(again.Chunks[2].get())->Text, words);
  EXPECT_EQ(dynamic_cast<TChunkzTXt*>(again.Chunks[3].get())->Text, " ");  // empty saves a blank
  EXPECT_EQ(again.Find<TChunktIME>()->Day, 31);
  TOracleImage check;
  // libpng must accept the saved file too.
  EXPECT_TRUE(LibpngDecode(StreamBytes(out), check));
}

TEST(PngReader, PictureRulesSizesPixelsAndCopies) {
  TPNGObject png;
  EXPECT_TRUE(png.Empty());
  EXPECT_EQ(png.Width(), 0);
  // Only the Sub filter's bit is set by default.
  EXPECT_EQ(png.RowFilters, 1u << pfSub);
  EXPECT_EQ(png.CompressionLevel, 7);
  try {
    // An empty picture has no header whose size could change.
    png.SetWidth(5);
    ADD_FAILURE();
  } catch (const EPngError& e) {
    EXPECT_EQ(std::string(e.what()), EPNGCannotChangeSizeText);
  }
  EXPECT_THROW(png.SetHeight(5), EPngError);

  const auto file = MakePng(IhdrData(4, 1, 8, 3), kIndexRow, {{"PLTE", kPlte}, {"tRNS", {255, 0}}});
  ASSERT_EQ(LoadPngBytes(png, file), "");
  EXPECT_EQ(png.GetPixel(0, 0), clRed);
  EXPECT_EQ(png.GetPixel(2, 0), clBlue);
  // Column 4 is past the width and -1 before it; both read 0.
  EXPECT_EQ(png.GetPixel(4, 0), 0u);
  EXPECT_EQ(png.GetPixel(-1, 0), 0u);
  // 0x00F000 holds green 0xF0 only, so green (0, 255, 0) is nearest: 15^2 against 240^2 + 255^2
  // for red and for blue. Green 255 reads back as clLime.
  png.SetPixel(0, 0, TColor(0x00F000));  // nearest entry: green
  EXPECT_EQ(png.GetPixel(0, 0), clLime);
  // Outside the picture: no change and no exception.
  png.SetPixel(9, 9, clBlue);  // outside: nothing

  TPNGObject copy;
  copy.AssignPNG(png);
  TMemoryStream a, b;
  png.SaveToStream(a);
  copy.SaveToStream(b);
  // The copy must save byte for byte what the original saves.
  EXPECT_EQ(StreamBytes(a), StreamBytes(b));

  TChunkPLTE plte(&png);
  TChunkgAMA gama(&png);
  try {
    plte.Assign(gama);
    ADD_FAILURE();
  } catch (const EPngError& e) {
    EXPECT_EQ(std::string(e.what()), "The chunks must be compatible to be assigned.");
  }
}

// A gAMA that holds no gamma (empty, of another length, or zero) is ignored when read, and must
// stay ignored through a copy and a save: writing it back as gamma 1 would turn a reloaded
// palette black.
TEST(PngReader, GammaThatHoldsNoneStaysIgnoredThroughCopyAndSave) {
  const std::vector<std::vector<uint8_t>> noGamma = {
      {}, {0, 1, 0x86}, {0, 1, 0x86, 0xA0, 0}, Be32(0)};
  const std::vector<uint8_t> kMidPlte = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  for (const auto& gama : noGamma) {
    for (bool palette : {true, false}) {
      SCOPED_TRACE(std::to_string(gama.size()) + (palette ? " bytes, palette" : " bytes, RGB"));
      // The same picture without gAMA gives the pixels every save must reload to.
      const auto plain = palette ? MakePng(IhdrData(4, 1, 8, 3), kIndexRow, {{"PLTE", kMidPlte}})
                                 : MakePng(IhdrData(2, 2, 8, 2), kRgbRows);
      const auto file =
          palette ? MakePng(IhdrData(4, 1, 8, 3), kIndexRow, {{"gAMA", gama}, {"PLTE", kMidPlte}})
                  : MakePng(IhdrData(2, 2, 8, 2), kRgbRows, {{"gAMA", gama}});
      const TBitmap want = Decoded(plain);
      TPNGObject png;
      ASSERT_EQ(LoadPngBytes(png, file), "");
      TPNGObject copy;
      copy.AssignPNG(png);
      // The copy and the original (which the copy must not have changed) both save to files
      // that load to the same picture.
      for (TPNGObject* p : {&copy, &png}) {
        TMemoryStream out;
        p->SaveToStream(out);
        TPNGObject again;
        ASSERT_EQ(LoadPngBytes(again, StreamBytes(out)), "");
        TBitmap back;
        again.AssignTo(back);
        EXPECT_TRUE(back.SamePixels(want)) << (p == &copy ? "copy" : "original");
      }
    }
  }
}

TEST(PngReader, CopyOfAGammaPictureSavesTheSameSamples) {
  // The held colours went through the gamma table; a copy must write the file's samples again.
  const auto file = MakePng(IhdrData(2, 2, 8, 2), kRgbRows, {{"gAMA", Be32(100000)}});
  TPNGObject png;
  ASSERT_EQ(LoadPngBytes(png, file), "");
  TPNGObject copy;
  copy.AssignPNG(png);
  TMemoryStream a, b;
  png.SaveToStream(a);
  copy.SaveToStream(b);
  EXPECT_EQ(StreamBytes(a), StreamBytes(b));
}

}  // namespace

namespace {

TEST(PngDraw, DrawingIsClippedOnEverySide) {
  const TBitmap src = Noise(5, 4, 11);
  TPNGObject png;
  png.Assign(src);
  // (-2, -1) crosses the left and top edges, (3, 2) the right and bottom; (-6, 0) ends at x -2,
  // wholly off the left, and (0, 9) starts below the 5-row target.
  for (auto [x, y] : {std::pair{-2, -1}, {3, 2}, {-6, 0}, {0, 9}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    TBitmap dst = Flat(6, 5, clWhite);
    png.Draw(dst.Canvas(), x, y);
    for (int dy = 0; dy < 5; ++dy)
      for (int dx = 0; dx < 6; ++dx) {
        const int sx = dx - x, sy = dy - y;
        const bool inside = sx >= 0 && sy >= 0 && sx < 5 && sy < 4;
        // Outside the source, the white target is untouched.
        EXPECT_EQ(Px(dst, dx, dy), inside ? Px(src, sx, sy) : std::vector<uint8_t>(3, 255));
      }
  }
}

TEST(PngDraw, ColourKeySetOnAPictureIsDrawnAndSaved) {
  TBitmap src = Flat(3, 1, clRed);
  // Byte 3 is pixel 1's blue (bytes run blue, green, red), so pixel 1 becomes blue 0x10 over red
  // 255.
  src.ScanLine(0)[3] = 0x10;  // pixel 1 is another colour
  TPNGObject png;
  png.Assign(src);
  auto trns = std::make_unique<TChunktRNS>(&png);
  trns->Name = "tRNS";
  trns->SetTransparentColor(clRed);
  EXPECT_EQ(trns->TransparentColor(), clRed);
  // Inserted at index 1, straight after IHDR, where a read tRNS would sit before the image data.
  png.Chunks.insert(png.Chunks.begin() + 1, std::move(trns));
  EXPECT_EQ(png.TransparencyMode(), ptmBit);
  TBitmap shown = Flat(3, 1, clBlue);
  png.Draw(shown.Canvas(), 0, 0);
  // Pixel 0 is the key, so the blue target shows: blue 255 first.
  EXPECT_EQ(Px(shown, 0, 0), (std::vector<uint8_t>{255, 0, 0}));
  EXPECT_EQ(Px(shown, 1, 0), (std::vector<uint8_t>{0x10, 0, 255}));
  // Saved, the key stays the colour (not the palette values a palette's tRNS would hold).
  TMemoryStream out;
  png.SaveToStream(out);
  TOracleImage back;
  ASSERT_TRUE(LibpngDecode(StreamBytes(out), back));
  // Four bytes per pixel, so indexes 3, 7 and 11 are the alphas of pixels 0, 1 and 2: the two red
  // pixels transparent, the other opaque.
  EXPECT_EQ(back.Rgba[3], 0);
  EXPECT_EQ(back.Rgba[7], 255);
  EXPECT_EQ(back.Rgba[11], 0);
}

}  // namespace

namespace {

// The file with a chunk added just before IEND (after the image data).
std::vector<uint8_t> WithChunkAtEnd(std::vector<uint8_t> file, const char* name,
                                    const std::vector<uint8_t>& data) {
  // IEND is always 12 bytes (length, type, no data, CRC), so this assumes the file ends with it.
  std::vector<uint8_t> tail(file.end() - 12, file.end());
  file.resize(file.size() - 12);
  AppendChunk(file, name, data);
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

// Chunks that come too late to describe the pixels already decoded must not change them: a
// gAMA after the palette or the image data, a PLTE after the image data (or in a grey picture).
// The picture is drawn as the samples say, and saved back to the same samples.
TEST(PngReader, LateGammaOrPaletteLeavesTheDecodedPixelsAlone) {
  const std::vector<uint8_t> kMidPlte = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  const auto rgb = MakePng(IhdrData(2, 2, 8, 2), kRgbRows);
  const auto grey = MakePng(IhdrData(2, 1, 8, 0), {0, 0, 1});
  const auto palette = MakePng(IhdrData(4, 1, 8, 3), kIndexRow, {{"PLTE", kMidPlte}});
  const struct {
    const char* What;
    std::vector<uint8_t> File, Plain;  // Plain: the same without the late chunk
  } cases[] = {
      {"gAMA after IDAT", WithChunkAtEnd(rgb, "gAMA", Be32(100000)), rgb},
      {"gAMA after PLTE",
       MakePng(IhdrData(4, 1, 8, 3), kIndexRow, {{"PLTE", kMidPlte}, {"gAMA", Be32(100000)}}),
       palette},
      {"PLTE after IDAT in a grey picture", WithChunkAtEnd(grey, "PLTE", {255, 0, 0, 255, 0, 0}),
       grey},
      {"second PLTE after IDAT", WithChunkAtEnd(palette, "PLTE", {9, 9, 9, 8, 8, 8, 7, 7, 7}),
       palette},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    TPNGObject png;
    ASSERT_EQ(LoadPngBytes(png, c.File), "");
    TBitmap drawn;
    {
      TPNGObject copy;
      // Drawn through a copy, so AssignPNG must carry the decoded pixels and not remake them from
      // the late chunk.
      copy.AssignPNG(png);
      copy.AssignTo(drawn);
    }
    EXPECT_TRUE(drawn.SamePixels(Decoded(c.Plain)));
    // Saved and read by libpng, the samples are those of the file.
    TMemoryStream out;
    png.SaveToStream(out);
    TOracleImage back, orig;
    ASSERT_TRUE(LibpngDecode(StreamBytes(out), back));
    // Compared with libpng's reading of the file without the late chunk, not with this reader's
    // own output.
    ASSERT_TRUE(LibpngDecode(c.Plain, orig));
    EXPECT_EQ(back.Rgba, orig.Rgba);
  }
}

TEST(PngReader, PixelsChooseTheNearestColourAmongThePalettesEntries) {
  // Red, green, blue only: black is nearest to one of them, never to an unused table entry.
  const auto file = MakePng(IhdrData(4, 1, 8, 3), kIndexRow, {{"PLTE", kPlte}});
  TPNGObject png;
  ASSERT_EQ(LoadPngBytes(png, file), "");
  png.SetPixel(1, 0, clBlack);
  const TColor c = png.GetPixel(1, 0);
  // Black is 255 away from each of red, green and blue on one channel, a tie, so any of the three
  // is accepted.
  EXPECT_TRUE(c == clRed || c == clLime || c == clBlue) << std::hex << c;
  // Blue 0xF0 alone is nearest to the blue entry.
  png.SetPixel(1, 0, TColor(0xF00000));
  EXPECT_EQ(png.GetPixel(1, 0), clBlue);
}

TEST(PngWriter, AnEmptyPictureIsNotSavedAsAFile) {
  TTempDir dir;
  const std::string path = dir.Path("old.png");
  const TBitmap old = Noise(3, 3, 1);
  {
    TPNGObject png;
    png.Assign(old);
    // A valid file first, so a failed save must leave it readable.
    png.SaveToFile(path);
  }
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    TPNGObject png;
    // Side 0 has never been assigned a bitmap; side 1 gets a bitmap of 0 x 0 pixels.
    if (side) png.Assign(TBitmap(0, 0));  // a header with no pixels is no valid header
    EXPECT_THROW(png.SaveToFile(path), EPNGHeaderNotPresent);
    TPNGObject again;
    // The earlier file still loads, showing it was not overwritten or cut.
    again.LoadFromFile(path);
    TBitmap back;
    again.AssignTo(back);
    EXPECT_TRUE(back.SamePixels(old));  // the file is as it was
  }
}

}  // namespace

namespace {

// A key set on a loaded picture names the colour as the picture holds it, at any depth: the
// pixels of that colour are left out when drawing, and the key reads back as set.
TEST(PngDraw, ColourKeySetOnAPictureOfAnyDepth) {
  const struct {
    const char* What;
    std::vector<uint8_t> Ihdr, Rows;
    TColor Key;
  } cases[] = {
      {"RGB 8", IhdrData(2, 1, 8, 2), {0, 0x12, 0x34, 0x56, 1, 2, 3}, TColor(0x563412)},
      {"RGB 16",
       IhdrData(2, 1, 16, 2),
       {0, 0x12, 0x99, 0x34, 0x98, 0x56, 0x97, 1, 0, 2, 0, 3, 0},
       TColor(0x563412)},
      {"grey 8", IhdrData(2, 1, 8, 0), {0, 0x40, 0x41}, TColor(0x404040)},
      {"grey 16", IhdrData(2, 1, 16, 0), {0, 0x40, 0x07, 0x41, 0x40}, TColor(0x404040)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    TPNGObject png;
    ASSERT_EQ(LoadPngBytes(png, MakePng(c.Ihdr, c.Rows)), "");
    auto trns = std::make_unique<TChunktRNS>(&png);
    trns->Name = "tRNS";
    trns->SetTransparentColor(c.Key);
    EXPECT_EQ(trns->TransparentColor(), c.Key);
    png.Chunks.insert(png.Chunks.begin() + 1, std::move(trns));
    TBitmap shown = Flat(2, 1, clBlue);
    png.Draw(shown.Canvas(), 0, 0);
    // The key pixel leaves the blue target showing; the other pixel covers it.
    EXPECT_EQ(Px(shown, 0, 0), Px(clBlue));
    EXPECT_NE(Px(shown, 1, 0), Px(clBlue));
  }
}

}  // namespace

namespace {

// Ancillary chunks of odd sizes or without their separators are kept without reading past their
// data; the picture loads, and what is saved loads again, with us and with libpng.
TEST(PngReader, MalformedTextAndTimeChunksAreHarmless) {
  const struct {
    const char* What;
    const char* Name;
    std::vector<uint8_t> Data;
    std::string Keyword, Text;
  } cases[] = {
      {"zTXt without a zero byte", "zTXt", {'a', 'b', 'c', 'd', 'e'}, "abcde", ""},
      {"zTXt without a method byte", "zTXt", {'a', 'b', 'c', 0}, "abc", ""},
      {"zTXt with a method byte only", "zTXt", {'a', 'b', 0, 0}, "ab", ""},
      {"zTXt of garbage", "zTXt", {'k', 0, 0, 1, 2, 3, 4}, "k", ""},
      {"tEXt of 2 bytes", "tEXt", {'a', 0}, "", ""},
      {"tEXt without a zero byte", "tEXt", {'a', 'b', 'c'}, "abc", ""},
      {"tIME of 6 bytes", "tIME", {7, 0xE6, 1, 2, 3, 4}, "", ""},
      {"tIME of 8 bytes", "tIME", {7, 0xE6, 1, 2, 3, 4, 5, 6}, "", ""},
      {"empty tIME", "tIME", {}, "", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    const auto file = MakePng(IhdrData(2, 2, 8, 2), kRgbRows, {{c.Name, c.Data}});
    TPNGObject png;
    ASSERT_EQ(LoadPngBytes(png, file), "");
    // IHDR, the odd chunk, IDAT and IEND: the odd chunk is kept, not dropped.
    ASSERT_EQ(png.Chunks.size(), 4u);
    // Keyword and text are checked only where the chunk casts to TChunktEXt.
    if (auto* t = dynamic_cast<TChunktEXt*>(png.Chunks[1].get())) {
      EXPECT_EQ(t->Keyword, c.Keyword);
      EXPECT_EQ(t->Text, c.Text);
    }
    // A tIME of any length but 7 reads as year 0.
    if (auto* t = dynamic_cast<TChunktIME*>(png.Chunks[1].get())) EXPECT_EQ(t->Year, 0);
    TMemoryStream out;
    png.SaveToStream(out);
    TPNGObject again;
    ASSERT_EQ(LoadPngBytes(again, StreamBytes(out)), "");
    TOracleImage back;
    EXPECT_TRUE(LibpngDecode(StreamBytes(out), back));
    TBitmap a, b;
    png.AssignTo(a);
    again.AssignTo(b);
    // Whatever was saved from the odd chunk must not change the picture on reload.
    EXPECT_TRUE(a.SamePixels(b));
  }
}

}  // namespace

namespace {

// Where the file ends and what comes before what.
TEST(PngReader, ChunkOrderAtTheEdges) {
  const auto whole = MakePng(IhdrData(4, 1, 8, 3), kIndexRow, {{"PLTE", kPlte}});
  auto noIend = whole;
  // Drops exactly the 12 bytes of IEND.
  noIend.resize(noIend.size() - 12);
  auto trailing = whole;
  trailing.insert(trailing.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0, 0, 0});
  // tRNS before PLTE is not applied: the first pixel stays red.
  const auto trnsFirst = MakePng(IhdrData(4, 1, 8, 3), kIndexRow, {{"tRNS", {0}}, {"PLTE", kPlte}});
  const struct {
    const char* What;
    std::vector<uint8_t> File;
    const char* Error;
    bool Transparent;
  } cases[] = {
      {"IEND missing", noIend, "EPngUnexpectedEnd", false},
      {"bytes after IEND", trailing, "", false},
      {"tRNS before PLTE", trnsFirst, "", false},
      {"tRNS after PLTE",
       MakePng(IhdrData(4, 1, 8, 3), kIndexRow, {{"PLTE", kPlte}, {"tRNS", {0}}}), "", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    TPNGObject png;
    EXPECT_EQ(LoadPngBytes(png, c.File), c.Error);
    // An empty Error means the load must succeed; only then are the pixels checked.
    if (*c.Error) continue;
    EXPECT_EQ(png.Transparent(), c.Transparent);
    // tRNS {0} gives entry 0 alpha 0, so pixel 0, index 0, shows the black background; otherwise
    // it is red.
    EXPECT_EQ(Px(Decoded(c.File, clBlack), 0, 0), c.Transparent ? Px(clBlack) : Px(clRed));
  }
}

}  // namespace
