// What the PNG writer produces: files libpng reads as the same pixels, chunk layout, filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formats/ParallelDeflate.h"
#include "tests/TestSupport.h"
#include "tests/formats/PngTestSupport.h"

namespace {

const std::string kSuite = std::string(VEMLA_TESTDATA) + "/pngsuite/";

struct TChunkInfo {
  std::string Name;
  std::vector<uint8_t> Data;
};

std::vector<TChunkInfo> ChunksOf(const std::vector<uint8_t>& f) {
  std::vector<TChunkInfo> out;
  for (size_t p = 8; p + 12 <= f.size();) {
    const uint32_t n =
        uint32_t(f[p]) << 24 | uint32_t(f[p + 1]) << 16 | uint32_t(f[p + 2]) << 8 | f[p + 3];
    out.push_back({std::string(f.begin() + p + 4, f.begin() + p + 8),
                   std::vector<uint8_t>(f.begin() + p + 8, f.begin() + p + 8 + n)});
    p += 12 + n;
  }
  return out;
}

std::vector<uint8_t> InflatedImageData(const std::vector<uint8_t>& f) {
  std::vector<uint8_t> z;
  for (auto& c : ChunksOf(f))
    if (c.Name == "IDAT") z.insert(z.end(), c.Data.begin(), c.Data.end());
  std::vector<uint8_t> out(1 << 24);
  uLongf n = out.size();
  EXPECT_EQ(uncompress(out.data(), &n, z.data(), uLong(z.size())), Z_OK);
  out.resize(n);
  return out;
}

std::vector<uint8_t> Save(TPNGObject& png) {
  TMemoryStream s;
  png.SaveToStream(s);
  return StreamBytes(s);
}

// Whether libpng reads the file as the bitmap's pixels, every one opaque.
::testing::AssertionResult LibpngReadsAs(const std::vector<uint8_t>& file, const TBitmap& bmp) {
  TOracleImage back;
  if (!LibpngDecode(file, back)) return ::testing::AssertionFailure() << "libpng refuses it";
  if (back.Width != bmp.Width() || back.Height != bmp.Height())
    return ::testing::AssertionFailure() << "size " << back.Width << "x" << back.Height;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const uint8_t* p = back.Rgba.data() + (size_t(y) * bmp.Width() + x) * 4;
      if (std::vector<uint8_t>{p[2], p[1], p[0]} != Px(bmp, x, y) || p[3] != 255)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    }
  return ::testing::AssertionSuccess();
}

// The editor's path: a 24-bit bitmap saved with the defaults.
TEST(PngWriter, BitmapSavesAsRgb8WithSubRowsThatLibpngReadsBack) {
  for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {101, 37}, {640, 9}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const TBitmap bmp = Noise(w, h, uint32_t(w * 7 + h));
    TPNGObject png;
    png.Assign(bmp);
    const std::vector<uint8_t> file = Save(png);

    const auto chunks = ChunksOf(file);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().Name, "IHDR");
    EXPECT_EQ(chunks.front().Data, IhdrData(uint32_t(w), uint32_t(h), 8, 2, 0));
    EXPECT_EQ(chunks.back().Name, "IEND");
    for (size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].Name, "IDAT");

    const std::vector<uint8_t> raw = InflatedImageData(file);
    ASSERT_EQ(raw.size(), size_t(h) * (3 * w + 1));
    for (int y = 0; y < h; ++y) EXPECT_EQ(raw[size_t(y) * (3 * w + 1)], 1) << "row " << y;

    EXPECT_TRUE(LibpngReadsAs(file, bmp));
  }
}

// Every layout the class holds, as loaded from the suite, is written so that libpng reads the
// pixels we hold (16-bit samples as v x 257, 2-bit pictures as 4-bit, interlaced as Adam7).
TEST(PngWriter, EverySuiteLayoutRoundTripsThroughLibpng) {
  for (auto& e : std::filesystem::directory_iterator(kSuite)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".png" || name[0] == 'x') continue;
    SCOPED_TRACE(name);
    TPNGObject png;
    ASSERT_EQ(LoadPngBytes(png, ReadFileBytes(e.path().string())), "");
    TBitmap held;
    {
      TPNGObject copy;  // AssignTo may hand the pixels over
      copy.AssignPNG(png);
      copy.AssignTo(held);
    }
    const std::vector<uint8_t> file = Save(png);
    TOracleImage back;
    ASSERT_TRUE(LibpngDecode(file, back));
    EXPECT_TRUE(OracleOverWhite(back, png.GammaTable).SamePixels(held));
    // And our reader gets the same again.
    TPNGObject again;
    ASSERT_EQ(LoadPngBytes(again, file), "");
    TBitmap reread;
    again.AssignTo(reread);
    EXPECT_TRUE(reread.SamePixels(held));
  }
}

TEST(PngWriter, SixteenBitSamplesAreWrittenAsTheHeldByteTimes257) {
  // One grey pixel 0xFF00 and one 0x8000: held 255 and 128, written 0xFFFF and 0x8080.
  const auto file = MakePng(IhdrData(2, 1, 16, 0), {0, 0xFF, 0x00, 0x80, 0x00});
  TPNGObject png;
  ASSERT_EQ(LoadPngBytes(png, file), "");
  png.RowFilters = 1u << pfNone;
  const auto raw = InflatedImageData(Save(png));
  EXPECT_EQ(raw, (std::vector<uint8_t>{0, 0xFF, 0xFF, 0x80, 0x80}));
}

TEST(PngWriter, TwoBitPicturesAreWrittenAsFourBit) {
  // Grey 0..3 in one row; written as 4-bit 0, 5, 10, 15 (the same greys).
  const auto file = MakePng(IhdrData(4, 1, 2, 0), {0, 0b00011011});
  TPNGObject png;
  ASSERT_EQ(LoadPngBytes(png, file), "");
  png.RowFilters = 1u << pfNone;
  const auto saved = Save(png);
  EXPECT_EQ(ChunksOf(saved).front().Data, IhdrData(4, 1, 4, 0));
  EXPECT_EQ(InflatedImageData(saved), (std::vector<uint8_t>{0, 0x05, 0xAF}));
}

// The filter byte of each row written with the given set.
std::vector<int> FilterBytes(const TBitmap& bmp, TFilters filters) {
  TPNGObject png;
  png.Assign(bmp);
  png.RowFilters = filters;
  const auto raw = InflatedImageData(Save(png));
  std::vector<int> out;
  const size_t row = size_t(bmp.Width()) * 3 + 1;
  for (size_t p = 0; p < raw.size(); p += row) out.push_back(raw[p]);
  return out;
}

TEST(PngWriter, FilterChoiceScoresRepeatsAndKeepsTheEarlierOnTies) {
  // A row of equal pixels: Sub gives runs of zeros and wins over Up (the raw row, no repeats).
  TBitmap flat = Flat(20, 1, TColor(0x1E140A));
  EXPECT_EQ(FilterBytes(flat, 1u << pfSub | 1u << pfUp), (std::vector<int>{pfSub}));
  // Bytes 0, 1, 3, 6, 10, ...: neither the row itself (Up of the first row) nor its differences
  // (Sub) repeat, so None is chosen although it is not in the set.
  TBitmap tri(7, 1);
  for (int i = 0, v = 0; i < 21; ++i, v += i) tri.ScanLine(0)[i] = uint8_t(v);
  EXPECT_EQ(FilterBytes(tri, 1u << pfSub | 1u << pfUp)[0], pfNone);
  // A single filter is used for every row, whatever it scores.
  const TBitmap noise = Noise(30, 5, 4);
  for (int f : {pfNone, pfSub, pfUp, pfAverage, pfPaeth})
    EXPECT_EQ(FilterBytes(noise, 1u << f), std::vector<int>(5, f));
}

TEST(PngWriter, EveryFilterSetDecodesToThePicture) {
  const TBitmap bmp = Noise(53, 21, 9);
  for (TFilters set :
       {1u << pfNone, 1u << pfSub, 1u << pfUp, 1u << pfAverage, 1u << pfPaeth, 0x1Fu, 0u}) {
    SCOPED_TRACE(set);
    TPNGObject png;
    png.Assign(bmp);
    png.RowFilters = set;
    png.InterlaceMethod = set == 0x1F ? 1 : 0;
    EXPECT_TRUE(LibpngReadsAs(Save(png), bmp));
  }
}

TEST(PngWriter, ImageDataIsCutIntoChunksOfMaxIdatChunkSize) {
  const TBitmap bmp = Noise(300, 300, 2);  // incompressible: about 270 kB deflated
  TPNGObject png;
  png.Assign(bmp);
  png.SetMaxIdatChunkSize(1000);
  EXPECT_EQ(png.MaxIdatChunkSize(), 65535);
  png.SetMaxIdatChunkSize(100000);
  EXPECT_EQ(png.MaxIdatChunkSize(), 100000);
  png.SetMaxIdatChunkSize(65535);
  const auto file = Save(png);
  std::vector<size_t> sizes;
  for (auto& c : ChunksOf(file))
    if (c.Name == "IDAT") sizes.push_back(c.Data.size());
  ASSERT_GE(sizes.size(), 4u);
  for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 65535u);
  EXPECT_GT(sizes.back(), 0u);
  EXPECT_LE(sizes.back(), 65535u);
  // A valid file whose data spans many full chunks reads back without a false CRC error.
  TPNGObject again;
  ASSERT_EQ(LoadPngBytes(again, file), "");
  TBitmap back;
  again.AssignTo(back);
  EXPECT_TRUE(back.SamePixels(bmp));
}

// The image data as the writer must deflate it with the default filter set: each row's filter
// byte 1, then red, green, blue less the bytes one pixel to the left.
std::vector<uint8_t> SubRows(const TBitmap& bmp) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> rgb(size_t(bmp.Width()) * 3);
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* s = bmp.ScanLine(y);
    for (size_t i = 0; i < rgb.size(); i += 3) {
      rgb[i] = s[i + 2];
      rgb[i + 1] = s[i + 1];
      rgb[i + 2] = s[i];
    }
    out.push_back(1);
    for (size_t i = 0; i < rgb.size(); ++i) {
      out.push_back(uint8_t(rgb[i] - (i >= 3 ? rgb[i - 3] : 0)));
    }
  }
  return out;
}

std::vector<uint8_t> ImageStream(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> z;
  for (auto& c : ChunksOf(file))
    if (c.Name == "IDAT") z.insert(z.end(), c.Data.begin(), c.Data.end());
  return z;
}

// Large pictures are deflated in pieces on several threads: the rows inflate to exactly the
// filtered rows, the chunks keep their size, and libpng and our reader get the picture back.
TEST(PngWriter, LargePicturesDeflatedInPiecesKeepTheirRowsAndReadBack) {
  const struct {
    const char* What;
    int W, H;
    TFilters Filters;
    int Interlace;
  } cases[] = {
      {"Sub rows", 1500, 1000, 1u << pfSub, 0},
      {"narrow and tall", 40, 30000, 1u << pfSub, 0},
      {"every filter, Adam7", 1100, 900, 0x1F, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TBitmap bmp = Noise(c.W, c.H, uint32_t(c.W + c.H));
    TPNGObject png;
    png.Assign(bmp);
    png.RowFilters = c.Filters;
    png.InterlaceMethod = c.Interlace;
    const std::vector<uint8_t> file = Save(png);

    const std::vector<uint8_t> rows = InflatedImageData(file);
    ASSERT_GT(rows.size(), kDeflatePieceBytes);
    if (c.Filters == 1u << pfSub) {
      EXPECT_TRUE(rows == SubRows(bmp));
    }
    std::vector<size_t> sizes;
    for (auto& ch : ChunksOf(file))
      if (ch.Name == "IDAT") sizes.push_back(ch.Data.size());
    for (size_t i = 0; i + 1 < sizes.size(); ++i) ASSERT_EQ(sizes[i], 65535u);

    EXPECT_TRUE(LibpngReadsAs(file, bmp));
    TPNGObject again;
    ASSERT_EQ(LoadPngBytes(again, file), "");
    TBitmap back;
    again.AssignTo(back);
    EXPECT_TRUE(back.SamePixels(bmp));
    // The file is the same however many threads the machine has: saving again gives it again.
    EXPECT_TRUE(Save(png) == file);
  }
}

// A picture whose rows fit in one piece is written as one zlib stream, byte for byte what zlib
// makes of the filtered rows at the picture's level (filtered data gets zlib's filtered
// strategy).
TEST(PngWriter, PicturesOfOnePieceAreOneZlibStream) {
  const struct {
    const char* What;
    int W, H;
    TFilters Filters;
    int Level, Strategy;
  } cases[] = {
      {"defaults", 800, 600, 1u << pfSub, 7, Z_FILTERED},
      {"no filter", 300, 200, 1u << pfNone, 7, Z_DEFAULT_STRATEGY},
      {"level 3", 300, 200, 1u << pfSub, 3, Z_FILTERED},
      {"one pixel", 1, 1, 1u << pfSub, 7, Z_FILTERED},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TBitmap bmp = Noise(c.W, c.H, uint32_t(c.W * 3 + c.H));
    TPNGObject png;
    png.Assign(bmp);
    png.RowFilters = c.Filters;
    png.CompressionLevel = c.Level;
    const std::vector<uint8_t> file = Save(png);
    const std::vector<uint8_t> rows = InflatedImageData(file);
    ASSERT_LE(rows.size(), kDeflatePieceBytes);

    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, c.Level, Z_DEFLATED, 15, 8, c.Strategy), Z_OK);
    std::vector<uint8_t> want(deflateBound(&z, uLong(rows.size())));
    z.next_in = const_cast<Bytef*>(rows.data());
    z.avail_in = uInt(rows.size());
    z.next_out = want.data();
    z.avail_out = uInt(want.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    want.resize(z.total_out);
    deflateEnd(&z);
    EXPECT_TRUE(ImageStream(file) == want);
  }
}

TEST(PngWriter, SavingThroughThePictureFunctionsWritesAPngFile) {
  RegisterPngFormat();
  TTempDir dir;
  const TBitmap bmp = Noise(17, 11, 5);
  SavePictureFile(bmp, dir.Path("a.png"), "png");
  TBitmap back;
  LoadPictureFile(dir.Path("a.png"), back);
  EXPECT_TRUE(back.SamePixels(bmp));
}

}  // namespace

namespace {

// A file written by libpng: random samples of the layout, every filter allowed, optionally
// interlaced; palette pictures get the palette given (red, green, blue per entry).
std::vector<uint8_t> LibpngEncode(int w, int h, int depth, int colorType, bool interlace,
                                  uint32_t seed, const std::vector<uint8_t>& plte = {}) {
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  std::vector<uint8_t> out;
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    return {};
  }
  png_set_write_fn(
      p, &out,
      [](png_structp pp, png_bytep d, size_t n) {
        auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(pp));
        o->insert(o->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), depth, colorType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colorType == 3) {
    std::vector<png_color> pal(plte.size() / 3);
    for (size_t i = 0; i < pal.size(); ++i)
      pal[i] = {plte[3 * i], plte[3 * i + 1], plte[3 * i + 2]};
    png_set_PLTE(p, info, pal.data(), int(pal.size()));
  }
  png_set_filter(p, 0, PNG_ALL_FILTERS);
  png_set_benign_errors(p, 1);
  png_set_check_for_invalid_index(p, 0);  // indices beyond the palette are what we test
  png_write_info(p, info);
  const int channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
  const size_t rowBytes = (size_t(w) * depth * channels + 7) / 8;
  std::vector<uint8_t> pixels(rowBytes * h);
  uint32_t s = seed * 2654435761u + 1;
  for (auto& b : pixels) b = uint8_t((s = s * 1103515245u + 12345u) >> 23);
  std::vector<png_bytep> rows(h);
  for (int y = 0; y < h; ++y) rows[y] = pixels.data() + rowBytes * y;
  png_set_interlace_handling(p);
  png_write_image(p, rows.data());
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return out;
}

// Every layout at the small sizes where sub-byte rows end inside a byte and Adam7 passes are
// empty: our decode equals libpng's, and what we write back libpng reads as the same pixels.
TEST(PngWriter, SmallPicturesOfEveryLayoutMatchLibpngBothWays) {
  // One entry short of the indices the depth can hold (15 at 8 bits, whose indices go up to
  // 255): pixels beyond the palette are black.
  auto paletteFor = [](int depth) {
    std::vector<uint8_t> plte;
    for (int i = 0; i < std::max(1, std::min(16, 1 << depth) - 1); ++i)
      plte.insert(plte.end(), {uint8_t(i * 16 + 9), uint8_t(255 - i), 7});
    return plte;
  };
  const struct {
    int ColorType, Depth;
  } layouts[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                 {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  for (auto l : layouts)
    for (bool interlace : {false, true})
      for (int w = 1; w <= 9; ++w)
        for (int h : {1, 2, 3, 5, 7, 8}) {
          SCOPED_TRACE(std::to_string(l.ColorType) + "/" + std::to_string(l.Depth) + " " +
                       std::to_string(w) + "x" + std::to_string(h) + (interlace ? " Adam7" : ""));
          const auto file = LibpngEncode(w, h, l.Depth, l.ColorType, interlace,
                                         uint32_t(w * 31 + h), paletteFor(l.Depth));
          ASSERT_FALSE(file.empty());
          TOracleImage want;
          ASSERT_TRUE(LibpngDecode(file, want));
          TPNGObject png;
          ASSERT_EQ(LoadPngBytes(png, file), "");
          TBitmap ours;
          {
            TPNGObject copy;  // AssignTo may hand the pixels over
            copy.AssignPNG(png);
            copy.AssignTo(ours);
          }
          ASSERT_TRUE(OracleOverWhite(want, png.GammaTable).SamePixels(ours));
          TOracleImage back;
          ASSERT_TRUE(LibpngDecode(Save(png), back));
          ASSERT_TRUE(OracleOverWhite(back, png.GammaTable).SamePixels(ours));
        }
}

}  // namespace

namespace {

// A colour key that the writer must restate with the samples: 2-bit grey is written as 4-bit
// (level v becomes 5v), 16-bit samples as the held byte times 257. The same pixels stay
// transparent in the saved file, for libpng and for us.
TEST(PngWriter, ColourKeysFollowTheSamplesTheyAreWrittenWith) {
  const struct {
    const char* What;
    std::vector<uint8_t> Ihdr, Rows, Key;
  } cases[] = {
      {"2-bit grey", IhdrData(4, 1, 2, 0), {0, 0b01110010}, {0, 1}},
      {"2-bit grey, Adam7", IhdrData(4, 1, 2, 0, 1), {0, 0x40, 0, 0x00, 0, 0xE0}, {0, 1}},
      {"16-bit grey", IhdrData(3, 1, 16, 0), {0, 0x80, 0x01, 0x80, 0x00, 0x10, 0x00}, {0x80, 0x01}},
      {"16-bit RGB",
       IhdrData(2, 1, 16, 2),
       {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x34, 0x00, 0x78, 0x00, 0xBC, 0x00},
       {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    TPNGObject png;
    ASSERT_EQ(LoadPngBytes(png, MakePng(c.Ihdr, c.Rows, {{"tRNS", c.Key}})), "");
    TBitmap held;
    {
      TPNGObject copy;
      copy.AssignPNG(png);
      copy.AssignTo(held);  // over white
    }
    ASSERT_FALSE(held.SamePixels(Flat(held.Width(), 1, clWhite)));
    ASSERT_EQ(Px(held, 0, 0), std::vector<uint8_t>(3, 255));  // pixel 0 is the key
    const std::vector<uint8_t> file = Save(png);
    TOracleImage back;
    ASSERT_TRUE(LibpngDecode(file, back));
    EXPECT_TRUE(OracleOverWhite(back, png.GammaTable).SamePixels(held));
    // The picture that was saved still draws the same, and so does the file read again.
    TBitmap after;
    png.AssignTo(after);
    EXPECT_TRUE(after.SamePixels(held));
    TPNGObject again;
    ASSERT_EQ(LoadPngBytes(again, file), "");
    TBitmap reread;
    again.AssignTo(reread);
    EXPECT_TRUE(reread.SamePixels(held));
  }
}

}  // namespace
