// Every effect recipe on a display copy (1000 x 700) and a full photo (6000 x 4000), single
// threaded, beside a plain copy of the same bytes and libvips on one thread doing kindred work
// (a table over every byte, and a shrink to 1600 wide and back, the skeleton of the fast blur).
// Resources come from a synthetic loader at the generator's sizes: 512-pixel vignette masks,
// 1600-pixel textures, 256-pixel gradient ramps and a 640 x 480 cool gradient.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "imaging/UnitSpecialEffect.h"

namespace {

namespace upf = UnitPhotoFunction;
namespace use = UnitSpecialEffect;

// A photo-like picture: smooth colour gradients, a few hard-edged blocks and a little grain.
const TBitmap& Photo(int w, int h) {
  static std::map<std::pair<int, int>, TBitmap> cache;
  TBitmap& bmp = cache[{w, h}];
  if (bmp.Empty()) {
    bmp.SetSize(w, h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
      uint8_t* p = bmp.ScanLine(y);
      for (int x = 0; x < w; ++x, p += 3) {
        seed = seed * 1664525u + 1013904223u;
        const int n = static_cast<int>(seed >> 28) - 8;
        const int block = ((x / (w / 8 + 1)) + (y / (h / 6 + 1))) % 3 == 0 ? 60 : 0;
        p[0] = upf::ClampByte(x * 255 / w + n - block);
        p[1] = upf::ClampByte(y * 255 / h + n + block);
        p[2] = upf::ClampByte((x + y) * 255 / (w + h) / 2 + 64 + n);
      }
    }
  }
  return bmp;
}

TBitmap Gray(int w, int h, const std::function<int(int, int)>& v) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      p[0] = p[1] = p[2] = upf::ClampByte(v(x, y));
    }
  return b;
}

TBitmap Vignette() {
  return Gray(512, 512, [](int x, int y) {
    const int dx = x - 256, dy = y - 256;
    return (dx * dx + dy * dy) * 255 / (2 * 256 * 256);
  });
}

TBitmap Texture() {
  uint32_t seed = 99;
  return Gray(1600, 1600, [&](int x, int y) {
    seed = seed * 1664525u + 1013904223u;
    return 128 + ((x / 7 + y / 5) % 2 ? 20 : -20) + static_cast<int>(seed >> 28) - 8;
  });
}

TBitmap CoolGradient() {
  TBitmap b(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>(200 + x * 55 / 640);
      p[1] = static_cast<uint8_t>(150 + y * 80 / 480);
      p[2] = static_cast<uint8_t>(100 + (x + y) * 60 / 1120);
    }
  return b;
}

const std::map<std::string, TBitmap>& Resources() {
  static const std::map<std::string, TBitmap> resources = {
      {"source/texture/sandstone A.ssl", Texture()},
      {"source/gradient/1.ssl", Gray(256, 256, [](int x, int) { return x; })},
      {"source/gradient/2.ssl", Gray(256, 256, [](int x, int y) { return (x + y) / 2; })},
  };
  return resources;
}

// Runs op on a fresh copy of the picture; restoring it is not timed.
void InPlace(benchmark::State& state, const std::function<void(TBitmap&)>& op) {
  const TBitmap& photo = Photo(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TBitmap bmp(photo);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(bmp.ScanLine(0), photo.ScanLine(0), bmp.ByteCount());
    state.ResumeTiming();
    op(bmp);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(photo.ByteCount()));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1000, 700})->Args({6000, 4000})->Unit(benchmark::kMillisecond);
}

void BM_Memcpy(benchmark::State& state) {
  const TBitmap& photo = Photo(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<uint8_t> dst(photo.ByteCount());
  for (auto _ : state) {
    std::memcpy(dst.data(), photo.ScanLine(0), dst.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(photo.ByteCount()));
}
BENCHMARK(BM_Memcpy)->Apply(Sizes);

#define RECIPE_BENCH(name, expr)                \
  void BM_##name(benchmark::State& state) {     \
    InPlace(state, [](TBitmap& bmp) { expr; }); \
  }                                             \
  BENCHMARK(BM_##name)->Apply(Sizes);

// Colour effects.
RECIPE_BENCH(AutoAdjust, use::AutoAdjust(bmp))
RECIPE_BENCH(NegativeReversalFilm, use::NegativeReversalFilm(bmp))
RECIPE_BENCH(Duotone, use::Duotone(bmp, 0x8CE8FB, 50))
RECIPE_BENCH(Olive, use::Olive(bmp))
RECIPE_BENCH(ColorFilter1, use::ColorFilter(bmp, 1))
RECIPE_BENCH(ColorFilter2, use::ColorFilter(bmp, 2))
RECIPE_BENCH(ColorFilter3, use::ColorFilter(bmp, 3))
RECIPE_BENCH(ColorFilter4, use::ColorFilter(bmp, 4))
RECIPE_BENCH(ColorFilterColour, use::ColorFilter(bmp, 0x40A0F0))
RECIPE_BENCH(GhostGreen, use::GhostGreen(bmp))
RECIPE_BENCH(TarnishColor, use::TarnishColor(bmp))
RECIPE_BENCH(ReviveColor, use::ReviveColor(bmp))
RECIPE_BENCH(ColdGradient, {
  TBitmap g = CoolGradient();
  use::ColdGradient(bmp, g);
})
RECIPE_BENCH(GrayscaleSoft, use::GrayscaleSoft(bmp))
RECIPE_BENCH(GrayscaleTinted, use::GrayscaleTinted(bmp))

// Art effects.
RECIPE_BENCH(DreamStudio, use::DreamStudio(bmp, 1))
RECIPE_BENCH(SoftLight, use::SoftLight(bmp))
RECIPE_BENCH(ArtBlur, use::ArtBlur(bmp))
RECIPE_BENCH(Crystal, use::Crystal(bmp))
RECIPE_BENCH(Sketch, use::Sketch(bmp))
RECIPE_BENCH(SketchBurnColor, use::SketchBurnColor(bmp, 0x30A0F0))
RECIPE_BENCH(SketchMultiplyColor, use::SketchMultiplyColor(bmp, 0x30A0F0))
RECIPE_BENCH(ColorPencil, use::ColorPencil(bmp))
RECIPE_BENCH(Printmaking, use::Printmaking(bmp, 128))
RECIPE_BENCH(PrintmakingOverlay, use::PrintmakingOverlay(bmp))
RECIPE_BENCH(Poster, use::Poster(bmp))
RECIPE_BENCH(InvertedSoftLight, use::InvertedSoftLight(bmp))
RECIPE_BENCH(NotePaper, use::NotePaper(bmp))

// Lomo, texture, frames and merges. The lomo window passes a fresh copy of its mask each time.
RECIPE_BENCH(Lomo, {
  static const TBitmap mask = Vignette();
  TBitmap m(mask);
  use::Lomo(bmp, m, 90, 100);
})
RECIPE_BENCH(LomoPlus, {
  static const TBitmap mask = Vignette();
  TBitmap m(mask);
  use::LomoPlus(bmp, m, 0x00FFFF, 90, 80);
})
RECIPE_BENCH(TextureOverlay,
             use::TextureOverlay(bmp, Resources().at("source/texture/sandstone A.ssl")))
RECIPE_BENCH(TransparentFrame, use::TransparentFramePercent(bmp, 0xFFFFFF, 30, 60))
RECIPE_BENCH(RoundTransparentFrame, use::RoundTransparentFramePercent(bmp, 0xFFFFFF, 30, 60))
RECIPE_BENCH(MirrorMerge1, use::MirrorMerge(bmp, 1))
RECIPE_BENCH(MirrorMerge2, use::MirrorMerge(bmp, 2))
RECIPE_BENCH(MirrorMerge3, use::MirrorMerge(bmp, 3))

// libvips on one thread, reading the picture's memory and writing a memory image.
template <class Make>
void Vips(benchmark::State& state, Make make) {
  const TBitmap& photo = Photo(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    VipsImage* in = vips_image_new_from_memory(photo.ScanLine(0), photo.ByteCount(), photo.Width(),
                                               photo.Height(), 3, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    if (make(in, &out)) state.SkipWithError(vips_error_buffer());
    VipsImage* mem = vips_image_new_memory();
    if (out && vips_image_write(out, mem)) state.SkipWithError(vips_error_buffer());
    benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(mem, 0, 0));
    g_object_unref(mem);
    if (out) g_object_unref(out);
    g_object_unref(in);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(photo.ByteCount()));
}

// A table over every byte: the peer of the recipes folded into per-channel tables.
void BM_VipsMaplut(benchmark::State& state) {
  Vips(state, [](VipsImage* in, VipsImage** out) {
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = upf::ClampByte(i + i / 3 - 20);
    VipsImage* lut = vips_image_new_from_memory_copy(table, 256, 256, 1, 1, VIPS_FORMAT_UCHAR);
    const int r = vips_maplut(in, out, lut, nullptr);
    g_object_unref(lut);
    return r;
  });
}
BENCHMARK(BM_VipsMaplut)->Apply(Sizes);

// Bilinear shrink to 1600 wide and back to the picture's size: the peer of the fast blur's two
// resamplings, which bound the blurred-copy recipes.
void BM_VipsShrinkAndBack(benchmark::State& state) {
  Vips(state, [](VipsImage* in, VipsImage** out) {
    const double down = 1600.0 / in->Xsize;
    VipsImage* small = nullptr;
    int r = vips_resize(in, &small, down, "kernel", VIPS_KERNEL_LINEAR, nullptr);
    if (!r) r = vips_resize(small, out, 1.0 / down, "kernel", VIPS_KERNEL_LINEAR, nullptr);
    if (small) g_object_unref(small);
    return r;
  });
}
BENCHMARK(BM_VipsShrinkAndBack)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0])) return 1;
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  use::SetResourceLoader([](const std::string& name, TBitmap& bmp) {
    const auto it = Resources().find(name);
    if (it == Resources().end()) return false;
    bmp.Assign(it->second);
    return true;
  });
  Photo(1000, 700);
  Photo(6000, 4000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vips_shutdown();
  return 0;
}
