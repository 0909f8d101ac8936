/*
 * Tests the JPEG reader and writer, both through TJPEGImage and through the free functions
 * EncodeJPEG, DecodeJPEG and DecodeJPEGReduced. Pictures come from TestPicture, and files in
 * colour spaces the encoder does not write are made directly with libjpeg in EncodeRaw. Decoded
 * pixels are compared with MeanError, because JPEG is lossy and exact equality cannot be expected.
 * The failure tests pass broken or hostile files to ExpectRefused, which requires an EJPEGError
 * carrying libjpeg's own message and a target bitmap left exactly as it was.
 */
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/JPEG.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A smooth picture with some edges, the kind JPEG keeps well.
TBitmap TestPicture(int w, int h) {
  TBitmap bmp(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      // For width 67, x = 66 gives 255. The max with 1 keeps a one-pixel-wide picture from
      // dividing by zero, and its single column gets 0.
      p[0] = static_cast<uint8_t>(x * 255 / std::max(w - 1, 1));
      p[1] = static_cast<uint8_t>(40 + (y % 64) * 2);
      // For 67 x 45, the largest x + y is 110, and 110 * 100 / 112 = 98, so blue stays between 102
      // and 200 and never wraps below zero.
      p[2] = static_cast<uint8_t>(200 - (x + y) * 100 / std::max(w + h, 1));
    }
  }
  return bmp;
}

Bytes Encode(const TBitmap& bmp, int quality = TJPEGImage::kDefaultQuality) {
  TMemoryStream stream;
  EncodeJPEG(bmp, quality, stream);
  // The result is copied out of the stream's memory because the stream is destroyed on return.
  return Bytes(stream.Memory(), stream.Memory() + stream.Size());
}

// Files of a colour space our encoder doesn't write: greyscale, or Adobe CMYK from samples of
// `components` bytes per pixel. `progressive` writes the scans of a progressive file.
Bytes EncodeRaw(int w, int h, int components, J_COLOR_SPACE space, const uint8_t* samples,
                bool progressive = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output buffer itself and sets buf and size when compression
  // finishes; the caller must free it, as the code does after copying.
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = components;
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // Each row starts next_scanline * w * components bytes into the packed samples; the cast is
    // needed because libjpeg's row type is not const.
    JSAMPROW row = const_cast<JSAMPROW>(samples + c.next_scanline * w * components);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(buf, buf + size);
  std::free(buf);
  return out;
}

double MeanError(const TBitmap& a, const TBitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int i = 0; i < a.Width() * 3; ++i) sum += std::abs(a.ScanLine(y)[i] - b.ScanLine(y)[i]);
  // The mean absolute difference per byte, over all three channels of every pixel; both bitmaps
  // must have a's size.
  return sum / (a.Width() * 3.0 * a.Height());
}

TEST(Jpeg, RoundTripAtDefaultQualityKeepsSizeAndPixels) {
  for (auto [w, h] : {std::pair{67, 45}, std::pair{16, 16}, std::pair{1, 1}, std::pair{300, 7}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const TBitmap src = TestPicture(w, h);
    TJPEGImage image;
    // A fresh image starts at quality 90, so the round trip below runs at the default.
    EXPECT_EQ(image.CompressionQuality(), 90);
    image.Assign(src);
    TMemoryStream stream;
    image.SaveToStream(stream);
    // The saved data must begin with the JPEG start-of-image marker.
    EXPECT_EQ(stream.Memory()[0], 0xFF);
    EXPECT_EQ(stream.Memory()[1], 0xD8);

    // The stream must be rewound, because saving leaves its position at the end.
    stream.SetPosition(0);
    TJPEGImage back;
    back.LoadFromStream(stream);
    ASSERT_EQ(back.Width(), w);
    ASSERT_EQ(back.Height(), h);
    EXPECT_LT(MeanError(back.Bitmap(), src), 2.0);
  }
}

// Decoding for a smaller size takes the largest of 1/8, 1/4 and 1/2 that still covers it, and
// gives the box-averaged picture; a refusal leaves the bitmap as it was.
TEST(Jpeg, ReducedDecodeCoversTheNeededSize) {
  // A 400 x 300 picture gives exact eighths, quarters and halves in width, and in height for all
  // but the eighth.
  const TBitmap src = TestPicture(400, 300);
  const Bytes file = Encode(src);
  struct Case {
    TSize needed;
    int w, h;
  } cases[] = {{{50, 10}, 50, 38},    {{51, 10}, 100, 75},  {{100, 75}, 100, 75},
               {{100, 76}, 200, 150}, {{201, 1}, 400, 300}, {{400, 300}, 400, 300},
               {{900, 900}, 400, 300}};
  for (const Case& c : cases) {
    TBitmap b;
    int seenW = 0, seenH = 0;
    // The callback is given the full size from the file header and returns the size the caller
    // needs.
    DecodeJPEGReduced(file.data(), file.size(), b, [&](int W, int H) {
      seenW = W;
      seenH = H;
      return c.needed;
    });
    EXPECT_EQ(seenW, 400);
    EXPECT_EQ(seenH, 300);
    EXPECT_EQ(b.Width(), c.w) << c.needed.cx << "x" << c.needed.cy;
    EXPECT_EQ(b.Height(), c.h) << c.needed.cx << "x" << c.needed.cy;
  }
  // A quarter-size decode is close to the 4 x 4 box average of the full picture.
  TBitmap quarter;
  DecodeJPEGReduced(file.data(), file.size(), quarter, [](int, int) { return TSize{100, 75}; });
  TBitmap box(100, 75);
  for (int y = 0; y < 75; ++y)
    for (int x = 0; x < 100; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        int sum = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx) sum += src.ScanLine(4 * y + dy)[3 * (4 * x + dx) + ch];
        // Adding 8 before dividing by 16 rounds the average to the nearest value; for example, a
        // sum of 24 gives 2 rather than 1.
        box.ScanLine(y)[3 * x + ch] = static_cast<uint8_t>((sum + 8) / 16);
      }
  EXPECT_LT(MeanError(quarter, box), 3.0);

  TBitmap kept(3, 2);
  kept.ScanLine(0)[0] = 77;
  // A callback that throws stands for a caller refusing the picture, and the test expects the
  // exception to pass through unchanged.
  EXPECT_THROW(DecodeJPEGReduced(file.data(), file.size(), kept,
                                 [](int, int) -> TSize { throw std::runtime_error("no"); }),
               std::runtime_error);
  EXPECT_EQ(kept.Width(), 3);
  EXPECT_EQ(kept.ScanLine(0)[0], 77);
}

TEST(Jpeg, QualityChangesTheFile) {
  const TBitmap src = TestPicture(64, 64);
  // A lower quality must give a strictly smaller file for the same picture.
  EXPECT_LT(Encode(src, 30).size(), Encode(src, 90).size());
  TJPEGImage image;
  // Out-of-range qualities are clamped, so 500 reads back as 100.
  image.SetCompressionQuality(500);
  EXPECT_EQ(image.CompressionQuality(), 100);
}

TEST(Jpeg, GreyscaleDecodesToEqualChannels) {
  Bytes grey(40 * 20);
  // Multiplying by 7 and wrapping in a byte spreads the values over the whole range, so some
  // pixels exceed 128.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i * 7);
  const Bytes file = EncodeRaw(40, 20, 1, JCS_GRAYSCALE, grey.data());
  TBitmap bmp;
  DecodeJPEG(file.data(), file.size(), bmp);
  ASSERT_EQ(bmp.Width(), 40);
  ASSERT_EQ(bmp.Height(), 20);
  bool anyBright = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint8_t* p = bmp.ScanLine(y) + x * 3;
      // Greyscale is widened to three equal channels; any difference would mean a colour
      // conversion had been applied.
      ASSERT_EQ(p[0], p[1]);
      ASSERT_EQ(p[1], p[2]);
      anyBright |= p[0] > 128;
    }
  EXPECT_TRUE(anyBright);
}

TEST(Jpeg, AdobeCmykDecodesToItsColours) {
  // Adobe files store the inks inverted: 255 = no ink. Blocks of 8 x 8 keep the colours flat.
  struct Ink {
    uint8_t c, m, y, k;
    TColor expected;
  };
  const Ink inks[] = {{255, 255, 255, 255, RGB(255, 255, 255)},
                      {255, 0, 0, 255, RGB(255, 0, 0)},
                      {0, 255, 255, 255, RGB(0, 255, 255)},
                      {255, 255, 255, 0, RGB(0, 0, 0)},
                      {255, 255, 255, 128, RGB(128, 128, 128)}};
  const int n = static_cast<int>(std::size(inks));
  // The buffer holds 16 rows, with each ink filling a 16-pixel-wide block of 4 bytes per pixel.
  Bytes samples(static_cast<size_t>(n) * 16 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < n * 16; ++x) {
      const Ink& ink = inks[x / 16];
      uint8_t* s = &samples[(static_cast<size_t>(y) * n * 16 + x) * 4];
      s[0] = ink.c;
      s[1] = ink.m;
      s[2] = ink.y;
      s[3] = ink.k;
    }
  const Bytes file = EncodeRaw(n * 16, 16, 4, JCS_CMYK, samples.data());
  TBitmap bmp;
  DecodeJPEG(file.data(), file.size(), bmp);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    // Pixels are sampled at the middle of each block, away from the block edges where compression
    // mixes neighbouring colours.
    const TColor got = bmp.Canvas().Pixel(i * 16 + 8, 8);
    EXPECT_NEAR(GetRValue(got), GetRValue(inks[i].expected), 3);
    EXPECT_NEAR(GetGValue(got), GetGValue(inks[i].expected), 3);
    EXPECT_NEAR(GetBValue(got), GetBValue(inks[i].expected), 3);
  }
}

// Decoding must throw EJPEGError whose text holds `text`, and leave the target as it was.
void ExpectRefused(const Bytes& file, const std::string& text) {
  // The 3 x 2 size and the pixel at (1, 1) mark the target, so any partial decode into it is
  // detected.
  TBitmap bmp(3, 2);
  bmp.Canvas().SetPixel(1, 1, RGB(1, 2, 3));
  try {
    DecodeJPEG(file.data(), file.size(), bmp);
    ADD_FAILURE() << "accepted";
  } catch (const EJPEGError& e) {
    EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
  }
  EXPECT_EQ(bmp.Width(), 3);
  EXPECT_EQ(bmp.Canvas().Pixel(1, 1), RGB(1, 2, 3));
}

TEST(Jpeg, TruncatedFilesAreErrorsWithLibjpegsText) {
  const Bytes baseline = Encode(TestPicture(64, 64));
  Bytes grey(64 * 64);
  // Dividing i by 64 adds the row number, so neighbouring rows do not repeat and the data cannot
  // compress to almost nothing.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i * 13 + i / 64);
  const Bytes progressive = EncodeRaw(64, 64, 1, JCS_GRAYSCALE, grey.data(), true);
  for (const Bytes* file : {&baseline, &progressive}) {
    for (double keep : {0.5, 0.9}) {
      SCOPED_TRACE(keep);
      // The file is cut at half and at nine tenths of its length, which keeps the headers and
      // drops part of the coded data.
      const Bytes cut(file->begin(), file->begin() + static_cast<ptrdiff_t>(file->size() * keep));
      ExpectRefused(cut, "Premature end of JPEG file");
    }
  }
  // With only 100 bytes kept, the expected text is libjpeg's numbered-error form rather than the
  // premature-end message.
  ExpectRefused(Bytes(baseline.begin(), baseline.begin() + 100), "JPEG error #");
  ExpectRefused(Bytes(), "Empty input file");
}

TEST(Jpeg, CorruptFilesAreErrorsWithLibjpegsText) {
  const Bytes good = Encode(TestPicture(64, 64));
  // A marker in the middle of the entropy-coded data: the segment ends too early.
  Bytes marker = good;
  const size_t mid = marker.size() * 2 / 3;
  // 0xFF followed by 0xD3 is a restart marker, and none is expected at this point in the data.
  marker[mid] = 0xFF;
  marker[mid + 1] = 0xD0 + 3;
  ExpectRefused(marker, "Corrupt JPEG data");
  // A sample precision libjpeg does not do.
  Bytes precision = good;
  for (size_t i = 2; i + 4 < precision.size(); ++i)
    if (precision[i] == 0xFF && precision[i + 1] == 0xC0) {
      // Offset i + 4 skips the two marker bytes and the two length bytes, landing on the
      // sample-precision byte of the first 0xFF 0xC0 frame header.
      precision[i + 4] = 7;
      break;
    }
  ExpectRefused(precision, "precision");
  const std::string text = "not a jpeg at all";
  ExpectRefused(Bytes(text.begin(), text.end()), "Not a JPEG file");
}

TEST(Jpeg, HugeDeclaredSizeIsRefusedBeforeDecoding) {
  Bytes file = Encode(TestPicture(16, 16));
  for (size_t i = 2; i + 8 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {
      // Height and width in the frame header: 65000 x 65000, 12 GB as a bitmap.
      file[i + 5] = file[i + 7] = 0xFD;
      file[i + 6] = file[i + 8] = 0xE8;
      break;
    }
  // The file must be refused from its header alone; the test does not decode the picture.
  ExpectRefused(file, "too large");
}

TEST(Jpeg, EmptyPictureCannotBeSaved) {
  TJPEGImage image;
  TMemoryStream stream;
  // An image that was never assigned has nothing to encode.
  EXPECT_THROW(image.SaveToStream(stream), EJPEGError);
  // The failed save must leave the stream without a single byte written.
  EXPECT_EQ(stream.Size(), 0);
}

TEST(Jpeg, StreamIsLeftAfterThePictureAndOtherStreamsWork) {
  const Bytes file = Encode(TestPicture(20, 10));
  TMemoryStream stream;
  stream.WriteBuffer("ab", 2);
  // The picture is written between a two-byte prefix and a trailer, so the test can see exactly
  // where reading stops.
  stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
  stream.WriteBuffer("tail", 4);
  stream.SetPosition(2);
  TJPEGImage image;
  image.LoadFromStream(stream);
  EXPECT_EQ(image.Width(), 20);
  // Loading must stop right after the JPEG data, leaving the stream at the start of "tail".
  EXPECT_EQ(stream.Position(), 2 + static_cast<int64_t>(file.size()));

  const std::string path = ::testing::TempDir() + "vemla-jpegtest.jpg";
  {
    TFileStream out(path, fmCreate);
    out.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
  }
  TFileStream in(path, fmOpenRead);
  TJPEGImage fromFile;
  fromFile.LoadFromStream(in);
  EXPECT_EQ(fromFile.Height(), 10);
  TBitmap dest;
  // AssignTo hands the pixels over, and the image is expected to be empty afterwards.
  fromFile.AssignTo(dest);
  EXPECT_EQ(dest.Width(), 20);
  EXPECT_TRUE(fromFile.Empty());
  std::remove(path.c_str());
}

}  // namespace
