// The open dialog's previews: one 128-pixel thumbnail made from a 24-megapixel JPEG (libjpeg
// reducing while it decodes, then an area mean) and from a 6-megapixel PNG (a full decode, then
// the mean), beside libvips's thumbnail of the same files on one thread. A folder of 40 photos in
// view costs 40 times the JPEG figure on the dialog's worker; the dialog itself never waits.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <filesystem>
#include <string>

#include "app/PictureThumbnails.h"
#include "bench/BenchSupport.h"
#include "formats/pngimage.h"
#include "platform/Picture.h"

namespace {

namespace fs = std::filesystem;

const std::string kRoot = "/tmp/vemla-bench-thumbnails/";

const std::string& Photo(const std::string& name, int w, int h, const std::string& type) {
  static std::string made[2];
  std::string& path = made[type == "png"];
  if (path.empty()) {
    fs::create_directories(kRoot);
    path = kRoot + name;
    SavePictureFile(PhotoLike(w, h), path, type);
  }
  return path;
}

const std::string& Jpeg24MP() {
  return Photo("photo.jpg", 6000, 4000, "jpg");
}
const std::string& Png6MP() {
  return Photo("photo.png", 3000, 2000, "png");
}

void Vemla(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    TBitmap thumb;
    DecodeThumbnail(path, 128, thumb);
    benchmark::DoNotOptimize(thumb.ScanLine(0));
  }
}

void Vips(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    VipsImage* img = nullptr;
    if (vips_thumbnail(path.c_str(), &img, 128, nullptr)) {
      state.SkipWithError(vips_error_buffer());
      return;
    }
    size_t size = 0;
    void* pixels = vips_image_write_to_memory(img, &size);
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
    g_object_unref(img);
  }
}

void BM_VemlaThumbnailJpeg24MP(benchmark::State& state) {
  Vemla(state, Jpeg24MP());
}
void BM_VipsThumbnailJpeg24MP(benchmark::State& state) {
  Vips(state, Jpeg24MP());
}
void BM_VemlaThumbnailPng6MP(benchmark::State& state) {
  Vemla(state, Png6MP());
}
void BM_VipsThumbnailPng6MP(benchmark::State& state) {
  Vips(state, Png6MP());
}

BENCHMARK(BM_VemlaThumbnailJpeg24MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VipsThumbnailJpeg24MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VemlaThumbnailPng6MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VipsThumbnailPng6MP)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  RegisterPngFormat();
  if (VIPS_INIT(argv[0])) return 1;
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vips_shutdown();
  fs::remove_all(kRoot);
  return 0;
}
