// Opening a full-size photo into the fitted display copy, against libjpeg-turbo's own decode of
// the same file; and an undo push of that picture, against a plain copy of its bytes.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/UndoRing.h"
#include "imaging/PictureFit.h"
#include "platform/Picture.h"
#include "platform/SysUtils.h"

namespace {

constexpr int kW = 6000, kH = 4000;

const std::string& JpegFile() {
  static std::string path;
  if (path.empty()) {
    TBitmap b(kW, kH);
    // A photo-like picture: smooth gradients with some texture, so the coder has real work.
    for (int y = 0; y < kH; ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < kW; ++x) {
        p[3 * x] = static_cast<uint8_t>(x / 24 + ((x * y) & 15));
        p[3 * x + 1] = static_cast<uint8_t>(y / 16 + ((x ^ y) & 7));
        p[3 * x + 2] = static_cast<uint8_t>((x + y) / 40);
      }
    }
    path = "/tmp/vemla-bench-6000x4000.jpg";
    SavePictureFile(b, path, "jpg");
  }
  return path;
}

void BM_OpenToDisplayCopy(benchmark::State& state) {
  const std::string& path = JpegFile();
  for (auto _ : state) {
    TBitmap full, view;
    LoadPictureFile(path, full);
    MakeDisplayCopy(full, FitSize(full.Width(), full.Height(), 1366, 680), view);
    benchmark::DoNotOptimize(view.ScanLine(0));
  }
}
BENCHMARK(BM_OpenToDisplayCopy)->Unit(benchmark::kMillisecond);

// The peer: libjpeg-turbo reading the same file from memory into one RGB buffer.
void BM_LibjpegTurboDecode(benchmark::State& state) {
  const std::vector<uint8_t> data = ReadFileBytes(JpegFile(), 1u << 30);
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), data.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const size_t stride = size_t(cinfo.output_width) * 3;
    std::vector<uint8_t> pixels(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_LibjpegTurboDecode)->Unit(benchmark::kMillisecond);

void BM_UndoPush(benchmark::State& state) {
  TBitmap full(kW, kH);
  std::memset(full.ScanLine(0), 0x5A, full.ByteCount());
  TUndoRing ring;
  ring.Reset(full, {}, uint64_t(64) << 30, "/tmp/");
  // Fill the ring once, so the measured pushes reuse slot memory as a session of edits does.
  for (int i = 0; i < TUndoRing::kSlots; ++i) ring.Push(full, {});
  for (auto _ : state) {
    ring.Push(full, {});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UndoPush)->Unit(benchmark::kMillisecond);

void BM_PlainCopy(benchmark::State& state) {
  TBitmap full(kW, kH);
  std::memset(full.ScanLine(0), 0x5A, full.ByteCount());
  std::vector<uint8_t> copy(full.ByteCount());
  for (auto _ : state) {
    std::memcpy(copy.data(), full.ScanLine(0), full.ByteCount());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
