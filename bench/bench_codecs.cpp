// Codec speed on a 24-megapixel picture, each against a peer doing the same work in the same run:
// JPEG decoding and encoding against plain libjpeg-turbo loops over the same bytes, BMP writing
// and reading against a bare copy of the same number of pixel bytes.
#include <benchmark/benchmark.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/BitmapFile.h"
#include "platform/JPEG.h"

namespace {

// The picture is 6000 x 4000, 24 million pixels, the same size in every benchmark below.
constexpr int kW = 6000, kH = 4000;

// A function-local static, so the picture is built on the first call and then shared; each
// benchmark makes that call before its timed loop, so the building is never timed.
const TBitmap& Photo() {
  static const TBitmap bmp = PhotoLike(kW, kH);
  return bmp;
}

// The lambda runs only on the first call: Photo() is encoded once at quality 90, and both decode
// benchmarks read these same bytes.
const TMemoryStream& PhotoJpeg() {
  static const TMemoryStream stream = [] {
    TMemoryStream s;
    EncodeJPEG(Photo(), 90, s);
    return s;
  }();
  return stream;
}

void BM_JpegDecode_TJPEGImage(benchmark::State& state) {
  // LoadFromStream takes a non-const stream because it moves the position, hence the const_cast on
  // the shared static.
  TMemoryStream& jpeg = const_cast<TMemoryStream&>(PhotoJpeg());
  for (auto _ : state) {
    // Rewinding each iteration makes every load start at the first byte, whatever position the
    // previous load left.
    jpeg.SetPosition(0);
    TJPEGImage image;
    image.LoadFromStream(jpeg);
    TBitmap bmp;
    image.AssignTo(bmp);
    // Reading a byte of the last row keeps the whole decode from being optimised away.
    benchmark::DoNotOptimize(bmp.ScanLine(kH - 1)[0]);
  }
  state.SetLabel("into TBitmap");
}

void BM_JpegDecode_PlainLibjpeg(benchmark::State& state) {
  const TMemoryStream& jpeg = PhotoJpeg();
  for (auto _ : state) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    // jpeg_mem_src reads the stream's memory directly, so this peer does not depend on the stream
    // position and needs no rewind.
    jpeg_mem_src(&c, jpeg.Memory(), static_cast<unsigned long>(jpeg.Size()));
    jpeg_read_header(&c, TRUE);
    jpeg_start_decompress(&c);
    // Bytes per output row, for example 6000 x 3 = 18000 for three-component output.
    const size_t stride = static_cast<size_t>(c.output_width) * c.output_components;
    auto* out = static_cast<uint8_t*>(std::malloc(stride * c.output_height));
    // One row per call: libjpeg advances output_scanline, and it also picks where the next row
    // lands in the buffer.
    while (c.output_scanline < c.output_height) {
      JSAMPROW row = out + stride * c.output_scanline;
      jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    // This is the buffer's last byte when output_height equals kH.
    benchmark::DoNotOptimize(out[stride * kH - 1]);
    std::free(out);
  }
  state.SetLabel("peer: libjpeg-turbo, RGB buffer");
}

void BM_JpegEncode_TJPEGImage(benchmark::State& state) {
  TJPEGImage image;
  // The bitmap is assigned once outside the loop, so only SaveToStream is timed.
  image.Assign(Photo());
  for (auto _ : state) {
    TMemoryStream s;
    image.SaveToStream(s);
    benchmark::DoNotOptimize(s.Size());
  }
}

void BM_JpegEncode_PlainLibjpeg(benchmark::State& state) {
  const TBitmap& bmp = Photo();
  for (auto _ : state) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = kW;
    c.image_height = kH;
    c.input_components = 3;
    // JCS_EXT_BGR, a libjpeg-turbo extension, reads pixels in blue, green, red byte order, so the
    // bitmap's rows go in as they are, with no swapping.
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    // This is the same quality 90 that PhotoJpeg was encoded with.
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      // JSAMPROW is a non-const pointer, but the compressor only reads input rows.
      JSAMPROW row = const_cast<JSAMPROW>(bmp.ScanLine(static_cast<int>(c.next_scanline)));
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    benchmark::DoNotOptimize(size);
    // jpeg_mem_dest allocated buf, and the caller must free it.
    std::free(buf);
  }
  state.SetLabel("peer");
}

const TMemoryStream& PhotoBmp() {
  static const TMemoryStream stream = [] {
    TMemoryStream s;
    SaveBitmapToStream(Photo(), s);
    return s;
  }();
  return stream;
}

void BM_BmpWrite(benchmark::State& state) {
  const TBitmap& bmp = Photo();
  for (auto _ : state) {
    TMemoryStream s;
    // The stream is presized to a 54-byte header plus the pixel bytes, then rewound, so the save
    // writes into memory that is already there instead of growing the stream.
    s.SetSize(54 + static_cast<int64_t>(bmp.ByteCount()));
    s.SetPosition(0);
    SaveBitmapToStream(bmp, s);
    benchmark::DoNotOptimize(s.Memory()[100]);
  }
  // Only pixel bytes are counted, so the rate compares directly with the memcpy peer.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Photo().ByteCount()));
}

void BM_BmpRead(benchmark::State& state) {
  const TMemoryStream& file = PhotoBmp();
  for (auto _ : state) {
    TBitmap bmp;
    DecodeBMP(file.Memory(), static_cast<size_t>(file.Size()), bmp);
    benchmark::DoNotOptimize(bmp.ScanLine(0)[0]);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Photo().ByteCount()));
}

// Peer of both: one copy of the pixel bytes into fresh memory.
void BM_BmpPeer_Memcpy(benchmark::State& state) {
  const TBitmap& bmp = Photo();
  for (auto _ : state) {
    // Fresh memory each iteration, so the peer pays first-touch costs as the write and read
    // benchmarks do.
    auto* out = static_cast<uint8_t*>(std::malloc(bmp.ByteCount()));
    std::memcpy(out, bmp.ScanLine(0), bmp.ByteCount());
    benchmark::DoNotOptimize(out[100]);
    std::free(out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Photo().ByteCount()));
  state.SetLabel("peer");
}

}  // namespace

// MinTime(2) runs each JPEG benchmark for at least two seconds.
BENCHMARK(BM_JpegDecode_TJPEGImage)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_JpegDecode_PlainLibjpeg)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_JpegEncode_TJPEGImage)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_JpegEncode_PlainLibjpeg)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BmpWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpPeer_Memcpy)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
