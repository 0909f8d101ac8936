// How close batch resize comes to a high-quality reference, read two ways: the JPEG decoded whole
// and then resampled, or decoded at 1/2, 1/4 or 1/8 of its size by libjpeg's scaled inverse DCT
// and then resampled. The reference is libvips's resize with the lanczos3 kernel from the whole
// decoded picture (one thread). Two 3000 x 2000 pictures saved as JPEG at quality 90, as the
// program saves them: a detailed one (noise texture of many scales with a fine grain) and a smooth
// one (gradients and soft blobs). Each case reports the PSNR against the reference in dB
// (counter psnr_db, higher is closer) beside the time of the work.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/batch/UnitBathchResize.h"
#include "imaging/UnitPhotoFunction.h"
#include "platform/Classes.h"
#include "platform/JPEG.h"

namespace {

constexpr int kW = 3000, kH = 2000;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Lattice noise of the given period, smoothly interpolated, in -1..1.
double ValueNoise(int x, int y, int period, uint32_t seed) {
  const int gx = x / period, gy = y / period;
  const double fx = double(x % period) / period, fy = double(y % period) / period;
  const auto at = [&](int i, int j) { return (Hash(gx + i, gy + j, seed) & 0xFFFF) / 32767.5 - 1; };
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
  const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
  return top + (bottom - top) * sy;
}

uint8_t Clamp(double v) {
  return static_cast<uint8_t>(std::clamp(std::lrint(v), 0L, 255L));
}

// Foliage and masonry: noise octaves from 256 down to 2 pixels, each channel its own, hard-edged
// blocks with one-pixel joints, and a per-pixel grain.
TBitmap Detailed() {
  TBitmap b(kW, kH);
  for (int y = 0; y < kH; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < kW; ++x, p += 3)
      for (int c = 0; c < 3; ++c) {
        double v = 128;
        double amplitude = 60;
        for (int period = 256; period >= 2; period /= 2, amplitude *= 0.75)
          v += amplitude * ValueNoise(x, y, period, c * 16 + period);
        v += ((Hash(x, y, 99 + c) & 0xFF) - 127.5) * 0.12;
        if (((x / 41) + (y / 29)) % 3 == 0) v += 50;
        if (x % 41 == 0 || y % 29 == 0) v -= 70;
        p[c] = Clamp(v);
      }
  }
  return b;
}

// A sky-like picture: a diagonal gradient with a few large soft blobs and a faint grain.
TBitmap Smooth() {
  TBitmap b(kW, kH);
  const struct {
    double x, y, r, strength;
  } blobs[] = {{700, 500, 400, 60}, {2100, 1300, 600, -50}, {2600, 400, 250, 40}};
  for (int y = 0; y < kH; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < kW; ++x, p += 3) {
      double v = 40 + 150.0 * (x + y) / (kW + kH);
      for (const auto& blob : blobs) {
        const double d2 =
            ((x - blob.x) * (x - blob.x) + (y - blob.y) * (y - blob.y)) / (blob.r * blob.r);
        v += blob.strength * std::exp(-d2);
      }
      const double grain = ((Hash(x, y, 7) & 0xFF) - 127.5) / 127.5;
      p[0] = Clamp(v + 40 + grain);
      p[1] = Clamp(v * 0.9 + grain);
      p[2] = Clamp(v * 0.6 + grain);
    }
  }
  return b;
}

const std::vector<uint8_t>& Jpeg(int picture) {
  static std::vector<uint8_t> files[2];
  std::vector<uint8_t>& file = files[picture];
  if (file.empty()) {
    TMemoryStream stream;
    EncodeJPEG(picture == 0 ? Detailed() : Smooth(), TJPEGImage::kDefaultQuality, stream);
    file.assign(stream.Memory(), stream.Memory() + stream.Size());
  }
  return file;
}

// The new size of the batch window for a setting: long side in pixels, or a percentage (negative).
TSize Target(int W, int H, int setting) {
  return setting < 0 ? TFormbatchResize::NewSize(W, H, true, -setting, 0, 0, 0)
                     : TFormbatchResize::NewSize(W, H, false, setting, setting, 0, 0);
}

void ResizeTo(TBitmap& Bmp, TSize size) {
  if (size.cx == Bmp.Width() && size.cy == Bmp.Height()) return;
  TBitmap resized(size.cx, size.cy);
  UnitPhotoFunction::ResizeBitmap(resized, Bmp);
  Bmp.Swap(resized);
}

TBitmap WholeRead(const std::vector<uint8_t>& file, int setting) {
  TBitmap b;
  DecodeJPEG(file.data(), file.size(), b);
  ResizeTo(b, Target(b.Width(), b.Height(), setting));
  return b;
}

TBitmap ReducedRead(const std::vector<uint8_t>& file, int setting) {
  TBitmap b;
  TSize target{};
  DecodeJPEGReduced(file.data(), file.size(), b, [&](int W, int H) {
    target = Target(W, H, setting);
    return target;
  });
  ResizeTo(b, target);
  return b;
}

// lanczos3 from the whole picture as our decoder reads it, to exactly the batch window's size.
TBitmap Reference(const std::vector<uint8_t>& file, int setting) {
  TBitmap whole;
  DecodeJPEG(file.data(), file.size(), whole);
  const int w = whole.Width(), h = whole.Height();
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = whole.ScanLine(y);
    uint8_t* d = rgb.data() + size_t(y) * w * 3;
    for (int x = 0; x < w; ++x, s += 3, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
  }
  const TSize size = Target(w, h, setting);
  VipsImage* in = vips_image_new_from_memory(rgb.data(), rgb.size(), w, h, 3, VIPS_FORMAT_UCHAR);
  VipsImage* out = nullptr;
  TBitmap result;
  if (in && vips_resize(in, &out, double(size.cx) / w, "vscale", double(size.cy) / h, "kernel",
                        VIPS_KERNEL_LANCZOS3, nullptr) == 0) {
    size_t bytes = 0;
    auto* data = static_cast<uint8_t*>(vips_image_write_to_memory(out, &bytes));
    if (data && out->Xsize == size.cx && out->Ysize == size.cy) {
      result.SetSize(size.cx, size.cy);
      for (int y = 0; y < size.cy; ++y) {
        const uint8_t* s = data + size_t(y) * size.cx * 3;
        uint8_t* d = result.ScanLine(y);
        for (int x = 0; x < size.cx; ++x, s += 3, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
      }
    }
    g_free(data);
    g_object_unref(out);
  }
  if (in) g_object_unref(in);
  return result;
}

double Psnr(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty()) return 0;
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const uint8_t *p = a.ScanLine(y), *q = b.ScanLine(y);
    for (int i = 0; i < 3 * a.Width(); ++i) sum += double(p[i] - q[i]) * (p[i] - q[i]);
  }
  const double mse = sum / (3.0 * a.Width() * a.Height());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// range(0): 0 detailed, 1 smooth; range(1): the long side in pixels, or minus a percentage.
template <TBitmap (*Way)(const std::vector<uint8_t>&, int)>
void BM_Resize(benchmark::State& state) {
  const std::vector<uint8_t>& file = Jpeg(static_cast<int>(state.range(0)));
  const int setting = static_cast<int>(state.range(1));
  TBitmap result;
  for (auto _ : state) {
    result = Way(file, setting);
    benchmark::DoNotOptimize(result.ScanLine(0));
  }
  state.counters["psnr_db"] = Psnr(result, Reference(file, setting));
  state.SetLabel(std::string(state.range(0) == 0 ? "detailed " : "smooth ") +
                 std::to_string(result.Width()) + "x" + std::to_string(result.Height()));
}

void BM_VipsLanczos3(benchmark::State& state) {
  const std::vector<uint8_t>& file = Jpeg(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Reference(file, static_cast<int>(state.range(1))));
}

void Settings(benchmark::internal::Benchmark* b) {
  for (int picture : {0, 1})
    for (int setting : {-50, 1600, 800, 400, 300}) b->Args({picture, setting});
  b->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_Resize<WholeRead>)->Apply(Settings);
BENCHMARK(BM_Resize<ReducedRead>)->Apply(Settings);
BENCHMARK(BM_VipsLanczos3)->Apply(Settings);

}  // namespace

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0])) return 1;
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vips_shutdown();
  return 0;
}
