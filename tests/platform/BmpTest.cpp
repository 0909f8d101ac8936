#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/BitmapFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

// A BMP file put together field by field.
struct BmpLayout {
  uint32_t headerSize = 40;  // 12 = OS/2 core header
  int32_t width = 0;
  int32_t height = 0;  // negative = top-down
  uint16_t bpp = 24;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  std::vector<TColor> palette;  // written as B, G, R (, 0)
  std::vector<uint32_t> masks;  // R, G, B (, A): in the header from V2 on, else after it
  Bytes pixels;                 // exactly as stored in the file
};

Bytes Build(const BmpLayout& s) {
  Bytes b(14 + s.headerSize);
  b[0] = 'B';
  b[1] = 'M';
  if (s.headerSize == 12) {
    Put32(b, 14, 12);
    Put16(b, 18, static_cast<uint32_t>(s.width));
    Put16(b, 20, static_cast<uint32_t>(s.height));
    Put16(b, 22, 1);
    Put16(b, 24, s.bpp);
  } else {
    Put32(b, 14, s.headerSize);
    Put32(b, 18, static_cast<uint32_t>(s.width));
    Put32(b, 22, static_cast<uint32_t>(s.height));
    Put16(b, 26, 1);
    Put16(b, 28, s.bpp);
    Put32(b, 30, s.compression);
    Put32(b, 46, s.colorsUsed);
    if (s.headerSize >= 52) {
      for (size_t i = 0; i < s.masks.size() && 40 + 4 * i + 4 <= s.headerSize; ++i)
        Put32(b, 54 + 4 * i, s.masks[i]);
    } else {
      for (uint32_t m : s.masks) {
        b.resize(b.size() + 4);
        Put32(b, b.size() - 4, m);
      }
    }
  }
  for (TColor c : s.palette) {
    b.push_back(GetBValue(c));
    b.push_back(GetGValue(c));
    b.push_back(GetRValue(c));
    if (s.headerSize != 12) b.push_back(0);
  }
  Put32(b, 10, static_cast<uint32_t>(b.size()));
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// The picture's pixels, top row first.
std::vector<TColor> PixelsOf(TBitmap& bmp) {
  std::vector<TColor> out;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) out.push_back(bmp.Canvas().Pixel(x, y));
  return out;
}

const TColor R = RGB(255, 0, 0), G = RGB(0, 255, 0), B = RGB(0, 0, 255), W = RGB(255, 255, 255),
             K = RGB(0, 0, 0), Y = RGB(255, 255, 0), P = RGB(10, 20, 30);

struct DecodeCase {
  const char* name;
  BmpLayout layout;
  int width, height;
  std::vector<TColor> expected;  // top row first
};

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  // 1 bit, 10 wide: two bytes of pixels and two of padding per row; bottom row stored first.
  cases.push_back({"1bit bottom-up",
                   {40, 10, 2, 1, 0, 0, {K, W}, {}, {0xFF, 0xC0, 0, 0, 0xA5, 0x40, 0, 0}},
                   10,
                   2,
                   {W, K, W, K, K, W, K, W, K, W, W, W, W, W, W, W, W, W, W, W}});
  // 4 bit, 3 wide, index 7 lies past the two-entry table and comes out black.
  cases.push_back({"4bit short table",
                   {40, 3, 2, 4, 0, 2, {R, G}, {}, {0x01, 0x70, 0, 0, 0x10, 0x10, 0, 0}},
                   3,
                   2,
                   {G, R, G, R, G, K}});
  cases.push_back({"8bit top-down",
                   {40, 2, -2, 8, 0, 0, {R, G, B, W}, {}, {0, 1, 0, 0, 2, 3, 0, 0}},
                   2,
                   2,
                   {R, G, B, W}});
  // 16 bit 5-5-5: red 31, green 16 (-> 132), blue 0; then white; padding to 4 bytes.
  cases.push_back({"16bit 555",
                   {40, 1, 2, 16, 0, 0, {}, {}, {0xFF, 0x7F, 0, 0, 0x00, 0x7E, 0, 0}},
                   1,
                   2,
                   {RGB(255, 132, 0), W}});
  // 16 bit 5-6-5 through bitfields after a plain info header: green 63 -> 255, 32 -> 130.
  cases.push_back({"16bit 565 bitfields",
                   {40, 2, 1, 16, 3, 0, {}, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0x1F, 0x04}},
                   2,
                   1,
                   {G, RGB(0, 130, 255)}});
  cases.push_back({"24bit odd width padding",
                   {40, 3, 2, 24, 0, 0, {}, {}, {30,  20,  10,  0, 0,   255,
                                                 255, 255, 255, 0, 0,   0,  // bottom row
                                                 255, 0,   0,   0, 255, 0,
                                                 0,   0,   255, 0, 0,   0}},
                   3,
                   2,
                   {B, G, R, P, R, W}});
  cases.push_back(
      {"32bit BGRX", {40, 2, 1, 32, 0, 0, {}, {}, {30, 20, 10, 99, 0, 255, 255, 7}}, 2, 1, {P, Y}});
  // V4 header with its own channel order: red in the low byte, blue in the third.
  cases.push_back({"32bit V4 bitfields",
                   {108,
                    1,
                    -2,
                    32,
                    3,
                    0,
                    {},
                    {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
                    {10, 20, 30, 0xFF, 255, 0, 0, 0}},
                   1,
                   2,
                   {P, R}});
  cases.push_back(
      {"OS/2 core 8bit", {12, 3, 1, 8, 0, 0, {R, G, B}, {}, {2, 1, 0, 0}}, 3, 1, {B, G, R}});
  cases.push_back({"V5 24bit top-down",
                   {124, 1, -2, 24, 0, 0, {}, {}, {0, 0, 255, 0, 30, 20, 10, 0}},
                   1,
                   2,
                   {R, P}});
  // RLE8 on 4 x 3: a run, end of line, a delta of (1, 1), an absolute run of 3 (padded), end.
  // Pixels the file skips stay black.
  cases.push_back(
      {"RLE8 runs delta absolute",
       {40, 4, 3, 8, 1, 0, {R, G, B, W}, {}, {4, 1, 0, 0, 0, 2, 1, 1, 0, 3, 3, 0, 2, 0, 0, 1}},
       4,
       3,
       {K, W, R, B, K, K, K, K, G, G, G, G}});
  // RLE4 on 6 x 1: a run of 3 alternating nibbles, then an absolute run of 3.
  cases.push_back({"RLE4 run and absolute",
                   {40, 6, 1, 4, 2, 0, {R, G, B, W}, {}, {3, 0x01, 0, 3, 0x23, 0x10, 0, 1}},
                   6,
                   1,
                   {R, G, R, B, W, G}});
  // Runs past the row's end, deltas past the picture and absolute runs longer than the row are
  // cut at the edges; nothing lands outside the picture.
  cases.push_back({"RLE8 out of range",
                   {40,
                    2,
                    2,
                    8,
                    1,
                    0,
                    {R, G},
                    {},
                    {255, 1, 0, 0, 0, 5, 0, 1, 1, 0, 0, 0, 0, 2, 200, 200, 0, 1}},
                   2,
                   2,
                   {R, G, G, G}});
  return cases;
}

TEST(BmpRead, EachVariantDecodesToItsPixels) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    const Bytes file = Build(c.layout);
    TBitmap bmp;
    EXPECT_NO_THROW(DecodeBMP(file.data(), file.size(), bmp));
    ASSERT_EQ(bmp.Width(), c.width);
    ASSERT_EQ(bmp.Height(), c.height);
    EXPECT_EQ(PixelsOf(bmp), c.expected);
  }
}

BmpLayout Valid24() {
  return {40, 4, 4, 24, 0, 0, {}, {}, Bytes(48, 0x80)};
}

struct BadCase {
  const char* name;
  Bytes file;
  const char* message;
};

std::vector<BadCase> BadCases() {
  const char* invalid = "Bitmap image is not valid";
  const char* large = "too large";
  std::vector<BadCase> cases;
  auto with = [](auto change) {
    Bytes b = Build(Valid24());
    change(b);
    return b;
  };
  cases.push_back({"not BM", with([](Bytes& b) { b[1] = 'X'; }), invalid});
  cases.push_back({"cut in the header", with([](Bytes& b) { b.resize(30); }), invalid});
  cases.push_back({"cut in the pixels", with([](Bytes& b) { b.resize(b.size() - 13); }), invalid});
  cases.push_back({"huge width", with([](Bytes& b) { Put32(b, 18, 0x7FFFFFFF); }), large});
  cases.push_back({"huge height", with([](Bytes& b) { Put32(b, 22, 0x80000000u); }), large});
  // Within the caps but far beyond the data: refused before the 2.7 GB bitmap is made.
  cases.push_back({"big size, no data", with([](Bytes& b) {
                     Put32(b, 18, 30000);
                     Put32(b, 22, 30000);
                   }),
                   invalid});
  cases.push_back({"negative width", with([](Bytes& b) { Put32(b, 18, 0xFFFFFFFC); }), invalid});
  cases.push_back({"zero height", with([](Bytes& b) { Put32(b, 22, 0); }), invalid});
  cases.push_back({"pixels past the end", with([](Bytes& b) { Put32(b, 10, 100000); }), invalid});
  cases.push_back({"pixels inside the header", with([](Bytes& b) { Put32(b, 10, 20); }), invalid});
  cases.push_back({"unknown header size", with([](Bytes& b) { Put32(b, 14, 200); }), invalid});
  cases.push_back({"7 bits per pixel", with([](Bytes& b) { Put16(b, 28, 7); }), invalid});
  cases.push_back({"RLE8 of 24 bits", with([](Bytes& b) { Put32(b, 30, 1); }), invalid});
  cases.push_back({"JPEG inside", with([](Bytes& b) { Put32(b, 30, 4); }), invalid});
  cases.push_back({"bitfields with a broken mask",
                   Build({40, 1, 1, 16, 3, 0, {}, {0xF0F0, 0x0F00, 0x000F}, {0, 0, 0, 0}}),
                   invalid});
  // A table of 200 colours is declared, and the file ends after two.
  {
    Bytes b = Build({40, 1, 1, 8, 0, 200, {R, G}, {}, {}});
    Put32(b, 10, 0);
    cases.push_back({"colour table cut", b, invalid});
  }
  cases.push_back({"RLE8 top-down", Build({40, 2, -2, 8, 1, 0, {R}, {}, {0, 1}}), invalid});
  cases.push_back(
      {"RLE8 data ends early", Build({40, 4, 4, 8, 1, 0, {R}, {}, {2, 0, 0, 0, 3}}), invalid});
  cases.push_back(
      {"RLE4 absolute run cut", Build({40, 8, 1, 4, 2, 0, {R}, {}, {0, 8, 0x12}}), invalid});
  return cases;
}

TEST(BmpRead, DamagedAndLyingFilesAreRefusedWithAMessage) {
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.name);
    TBitmap bmp(2, 1);
    bmp.Canvas().SetPixel(0, 0, P);
    try {
      DecodeBMP(c.file.data(), c.file.size(), bmp);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // The target is untouched.
    EXPECT_EQ(bmp.Width(), 2);
    EXPECT_EQ(bmp.Canvas().Pixel(0, 0), P);
  }
}

TEST(BmpRead, EveryPrefixOfAValidFileIsRefusedOrDecodedSafely) {
  // Under the sanitizers this shows that no cut makes a read leave the buffer.
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    const Bytes file = Build(c.layout);
    for (size_t n = 0; n < file.size(); ++n) {
      Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
      TBitmap bmp;
      try {
        DecodeBMP(cut.data(), cut.size(), bmp);
      } catch (const EInvalidGraphic&) {
      }
    }
  }
}

void FillNoise(TBitmap& bmp, uint32_t seed) {
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int i = 0; i < bmp.Stride(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      p[i] = static_cast<uint8_t>(seed >> 24);  // the row padding gets noise too
    }
  }
}

TEST(BmpWrite, WriteThenReadIsBitExactForEveryPaddingWidth) {
  for (int w : {1, 2, 3, 4, 5, 7, 33}) {
    SCOPED_TRACE(w);
    TBitmap src(w, 3);
    FillNoise(src, static_cast<uint32_t>(w));
    TMemoryStream stream;
    SaveBitmapToStream(src, stream);
    const int64_t stride = (w * 3 + 3) / 4 * 4;
    ASSERT_EQ(stream.Size(), 54 + stride * 3);
    // 24-bit, bottom-up, BITMAPINFOHEADER, padding written as zeros.
    const uint8_t* m = stream.Memory();
    EXPECT_EQ(m[0], 'B');
    EXPECT_EQ(m[14], 40);
    EXPECT_EQ(m[28], 24);
    EXPECT_EQ(std::memcmp(m + 54, src.ScanLine(2), static_cast<size_t>(w) * 3), 0);
    for (int64_t i = w * 3; i < stride; ++i) EXPECT_EQ(m[54 + i], 0);

    stream.SetPosition(0);
    TBitmap back;
    LoadBitmapFromStream(back, stream);
    EXPECT_TRUE(back.SamePixels(src));
    EXPECT_EQ(stream.Position(), stream.Size());
  }
}

TEST(BmpWrite, FileRoundTripAndGraphicClass) {
  const auto dir = std::filesystem::temp_directory_path() / "vemla-bmptest";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "pic.bmp").string();
  TBitmap src(5, 4);
  FillNoise(src, 7);
  SaveBitmapToFile(src, path);
  TBitmap back;
  LoadBitmapFromFile(back, path);
  EXPECT_TRUE(back.SamePixels(src));

  TBitmapImage image;
  image.LoadFromFile(path);
  EXPECT_EQ(image.Width(), 5);
  EXPECT_EQ(image.Height(), 4);
  TBitmap dest;
  image.AssignTo(dest);
  EXPECT_TRUE(dest.SamePixels(src));
  std::filesystem::remove_all(dir);
}

TEST(BmpRead, StreamIsLeftAfterThePicture) {
  const Bytes file = Build(Valid24());
  TMemoryStream stream;
  stream.WriteBuffer("xy", 2);
  stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
  stream.WriteBuffer("tail", 4);
  stream.SetPosition(2);
  TBitmap bmp;
  LoadBitmapFromStream(bmp, stream);
  EXPECT_EQ(bmp.Width(), 4);
  EXPECT_EQ(stream.Position(), 2 + static_cast<int64_t>(file.size()));
}

}  // namespace
