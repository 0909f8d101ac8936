// PNG decoding and encoding of a 24-megapixel photo-like picture, against libpng in the same run:
// decoding the same file with libpng's simplified API into a BGR buffer, encoding the same
// pixels with libpng at the writer's settings (Sub filter on every row, zlib level 7, one
// thread). Encoding runs on two pictures: the synthetic photo (shading, fine noise, blocks) and
// the same photo as a camera would hand it over, through JPEG at quality 90 (block edges, smooth
// areas). Our writer deflates large pictures on every core; file_bytes beside libpng's shows
// what the pieces cost in size.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "formats/pngimage.h"
#include "platform/JPEG.h"

namespace {

constexpr int kW = 6000, kH = 4000;

const TBitmap& Photo() {
  static const TBitmap bmp = PhotoLike(kW, kH);
  return bmp;
}

const TBitmap& JpegPhoto() {
  static const TBitmap bmp = [] {
    TMemoryStream s;
    {
      TJPEGImage jpeg;
      jpeg.Assign(Photo());
      jpeg.SaveToStream(s);
    }
    s.SetPosition(0);
    TJPEGImage jpeg;
    jpeg.LoadFromStream(s);
    TBitmap b;
    jpeg.AssignTo(b);
    return b;
  }();
  return bmp;
}

// Argument 0: the synthetic photo; 1: the photo through JPEG.
const TBitmap& Picture(const benchmark::State& state) {
  return state.range(0) == 0 ? Photo() : JpegPhoto();
}

const char* PictureLabel(const benchmark::State& state) {
  return state.range(0) == 0 ? "photo-like" : "photo-like through JPEG q90";
}

std::vector<uint8_t> EncodeOurs(const TBitmap& bmp) {
  TPNGObject png;
  png.Assign(bmp);
  TMemoryStream s;
  png.SaveToStream(s);
  return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

std::vector<uint8_t> EncodeLibpng(const TBitmap& bmp) {
  std::vector<uint8_t> out;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    std::abort();
  }
  png_set_write_fn(
      p, &out,
      [](png_structp pp, png_bytep data, size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(pp));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(p, info, uint32_t(bmp.Width()), uint32_t(bmp.Height()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(p, 7);
  png_write_info(p, info);
  png_set_bgr(p);
  for (int y = 0; y < bmp.Height(); ++y) png_write_row(p, const_cast<png_bytep>(bmp.ScanLine(y)));
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return out;
}

// Processor seconds of every thread of this process: the whole work of a save spread over
// several threads, which the wall time on a busy machine hides.
double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

const std::vector<uint8_t>& PhotoPng() {
  static const std::vector<uint8_t> file = EncodeOurs(Photo());
  return file;
}

void BM_PngDecode_TPNGObject(benchmark::State& state) {
  const std::vector<uint8_t>& file = PhotoPng();
  TMemoryStream s;
  s.WriteBuffer(file.data(), int64_t(file.size()));
  for (auto _ : state) {
    s.SetPosition(0);
    TPNGObject png;
    png.LoadFromStream(s);
    TBitmap bmp;
    png.AssignTo(bmp);
    benchmark::DoNotOptimize(bmp.ScanLine(kH - 1)[0]);
  }
  state.counters["file_bytes"] = double(file.size());
  state.SetLabel("into TBitmap");
}

void BM_PngDecode_LibpngSimplified(benchmark::State& state) {
  const std::vector<uint8_t>& file = PhotoPng();
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) std::abort();
    image.format = PNG_FORMAT_BGR;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) std::abort();
    benchmark::DoNotOptimize(out.back());
  }
  state.SetLabel("into a BGR buffer");
}

void BM_PngEncode_TPNGObject(benchmark::State& state) {
  const TBitmap& picture = Picture(state);
  size_t size = 0;
  const double cpu = ProcessCpuSeconds();
  for (auto _ : state) {
    TPNGObject png;
    png.Assign(picture);
    TMemoryStream s;
    png.SaveToStream(s);
    size = size_t(s.Size());
    benchmark::DoNotOptimize(s.Memory());
  }
  state.counters["all_threads_cpu_ms"] =
      (ProcessCpuSeconds() - cpu) * 1000 / double(state.iterations());
  state.counters["file_bytes"] = double(size);
  state.SetLabel(PictureLabel(state));
}

void BM_PngEncode_Libpng(benchmark::State& state) {
  const TBitmap& picture = Picture(state);
  size_t size = 0;
  for (auto _ : state) {
    const auto file = EncodeLibpng(picture);
    size = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_bytes"] = double(size);
  state.SetLabel(PictureLabel(state));
}

}  // namespace

BENCHMARK(BM_PngDecode_TPNGObject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngDecode_LibpngSimplified)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngEncode_TPNGObject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngEncode_Libpng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
