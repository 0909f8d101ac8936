// Tonal adjustments, blends and colour procedures on a 24-megapixel picture, single-threaded,
// beside a plain copy of the same bytes and libvips doing the same job on one thread.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstring>
#include <vector>

#include "imaging/ChannelMap.h"
#include "imaging/LevelCounts.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/tovFX.h"

namespace {

namespace upf = UnitPhotoFunction;

constexpr int kW = 6000, kH = 4000;
// 6000 x 4000 x 3 = 72,000,000 bytes. It is reported as the bytes processed by every benchmark in
// this file.
constexpr int64_t kBytes = int64_t(kW) * kH * 3;

// A photo-like picture: smooth colour gradients with a little deterministic grain.
const TBitmap& Photo() {
  static const TBitmap photo = [] {
    TBitmap bmp(kW, kH);
    uint32_t seed = 12345;
    for (int y = 0; y < kH; ++y) {
      uint8_t* p = bmp.ScanLine(y);
      for (int x = 0; x < kW; ++x, p += 3) {
        // A linear congruential step. seed >> 28 is 0..15, so the grain n lies in -8..7.
        seed = seed * 1664525u + 1013904223u;
        const int n = static_cast<int>(seed >> 28) - 8;
        // For example, at x = 3000 the first channel gets 3000 * 255 / 6000 = 127, plus grain.
        p[0] = upf::ClampByte(x * 255 / kW + n);
        p[1] = upf::ClampByte(y * 255 / kH + n);
        // At the far corner, 9998 * 255 / 10000 = 254, halved to 127, plus 64 gives 191. So before
        // grain this channel runs from 64 to 191.
        p[2] = upf::ClampByte((x + y) * 255 / (kW + kH) / 2 + 64 + n);
      }
    }
    return bmp;
  }();
  return photo;
}

// Every byte random: almost no colour repeats, the worst case of the colour conversions' memo.
const TBitmap& Noise() {
  static const TBitmap noise = [] {
    TBitmap bmp(kW, kH);
    uint32_t seed = 777;
    for (int y = 0; y < kH; ++y) {
      uint8_t* p = bmp.ScanLine(y);
      for (int i = 0; i < 3 * kW; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Only the top byte of each step is kept, since the low bits of this generator repeat with
        // short periods.
        p[i] = static_cast<uint8_t>(seed >> 24);
      }
    }
    return bmp;
  }();
  return noise;
}

// Runs op on a fresh copy of the picture; restoring it is not timed.
template <class Op>
void InPlace(benchmark::State& state, Op op) {
  // The working copy is made once. Each iteration then restores its bytes from Photo().
  TBitmap bmp = Photo();
  for (auto _ : state) {
    // The restore is excluded from timing. Without it, in-place operations would compound over
    // iterations, for example Darkness pushing the picture further toward black each time.
    state.PauseTiming();
    std::memcpy(bmp.ScanLine(0), Photo().ScanLine(0), bmp.ByteCount());
    state.ResumeTiming();
    op(bmp);
    // ClobberMemory makes the operation's writes count as observed, so they cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Memcpy(benchmark::State& state) {
  // The floor: one copy of the same 72,000,000 bytes into a buffer that is already allocated and
  // reused.
  std::vector<uint8_t> dst(Photo().ByteCount());
  for (auto _ : state) {
    std::memcpy(dst.data(), Photo().ScanLine(0), dst.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Each use both defines and registers a benchmark. The lambda captures nothing, so expr can use
// only bmp and globals or statics such as Photo(), Noise() and kLevels.
#define POINT_BENCH(name, expr)                 \
  void BM_##name(benchmark::State& state) {     \
    InPlace(state, [](TBitmap& bmp) { expr; }); \
  }                                             \
  BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond);

POINT_BENCH(Invert, upf::Invert(bmp))
POINT_BENCH(GrayScaleFast, upf::GrayScaleFast(bmp))
POINT_BENCH(GrayScale, tovFX::GrayScale(bmp))
POINT_BENCH(Lightness, upf::Lightness(bmp, -20))
POINT_BENCH(Darkness, upf::Darkness(bmp, -20))
POINT_BENCH(Contrast, upf::Contrast(bmp, 20))
POINT_BENCH(Brightness, upf::Brightness(bmp, 30))
POINT_BENCH(AutoLevels, upf::AutoLevels(bmp))
POINT_BENCH(AutoLevelsPortable, upf::AutoLevelsPortable(bmp))

// The counting behind the automatic levels alone: around the sampled levels where the processor
// has vector compares, and every level exactly.
template <class Count>
void LevelCounting(benchmark::State& state, const TBitmap& bmp, Count count) {
  for (auto _ : state) {
    // The clips are fresh each iteration, so no count carries over.
    LevelCounts::Clip clip[3];
    count(bmp, clip);
    benchmark::DoNotOptimize(clip);
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
void BM_LevelClips(benchmark::State& state) {
  LevelCounting(state, Photo(), LevelCounts::Clips);
}
BENCHMARK(BM_LevelClips)->Unit(benchmark::kMillisecond);
// The same counting on random bytes, where every level is heavily populated.
void BM_LevelClipsNoise(benchmark::State& state) {
  LevelCounting(state, Noise(), LevelCounts::Clips);
}
BENCHMARK(BM_LevelClipsNoise)->Unit(benchmark::kMillisecond);
void BM_LevelClipsPortable(benchmark::State& state) {
  LevelCounting(state, Photo(), LevelCounts::ClipsPortable);
}
BENCHMARK(BM_LevelClipsPortable)->Unit(benchmark::kMillisecond);

// Three different channel tables, as the levels window makes them.
struct LevelTables {
  // Each channel gets its own stretch. For c = 0, i = 230 gives 230 * 255 / 230 = 255. For c = 2,
  // i = 20 gives 0 and i = 210 gives 255; outside those ends the raw values are ClampByte's to
  // settle.
  uint8_t t[3][256];
  LevelTables() {
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 256; ++i) t[c][i] = upf::ClampByte((i - 10 * c) * 255 / (230 - 20 * c));
  }
};
// Built during static initialisation, before main runs.
const LevelTables kLevels;
// Source and destination are the same bitmap, so the mapping runs in place.
POINT_BENCH(MapChannels, upf::MapChannels(bmp, bmp, kLevels.t[0], kLevels.t[1], kLevels.t[2]))
// The same through the portable row loop, which processors without a vector lookup take.
void MapPortable(TBitmap& bmp) {
  const uint8_t* const t[3] = {kLevels.t[0], kLevels.t[1], kLevels.t[2]};
  // Each row is mapped as 3 * Width bytes, 18000 here.
  for (int y = 0; y < bmp.Height(); ++y)
    ChannelMap::MapRowPortable(bmp.ScanLine(y), bmp.ScanLine(y), 3 * bmp.Width(), t);
}
POINT_BENCH(MapChannelsPortable, MapPortable(bmp))
POINT_BENCH(BlendBitmaps, upf::BlendBitmaps(bmp, Photo(), 128))
POINT_BENCH(MaskBlend, upf::MaskBlend(bmp, Photo(), Photo()))
// The recovery wand's mask: gray, black where nothing was painted.
const TBitmap& WandMask() {
  static const TBitmap mask = [] {
    TBitmap bmp(kW, kH);
    for (int y = 0; y < kH; ++y) {
      uint8_t* p = bmp.ScanLine(y);
      for (int x = 0; x < kW; ++x, p += 3) {
        const int dx = x - kW / 2, dy = y - kH / 2;
        const int64_t d = int64_t(dx) * dx + int64_t(dy) * dy;
        // The squared distance from the centre picks the grey. For example, pixel (3000, 2000) has
        // d = 0 and gets 255, while (4600, 2000) has d = 2,560,000, which lies between 1500² and
        // 1700², and gets 128.
        const uint8_t g = d < int64_t(1500) * 1500 ? 255 : (d < int64_t(1700) * 1700 ? 128 : 0);
        p[0] = p[1] = p[2] = g;
      }
    }
    return bmp;
  }();
  return mask;
}
POINT_BENCH(MaskBlendWand, upf::MaskBlend(bmp, Noise(), WandMask()))
POINT_BENCH(ModeDodge, upf::ApplyBlendMode(bmp, Photo(), upf::TBlendMode::Dodge))
POINT_BENCH(ModeMultiply, upf::ApplyBlendMode(bmp, Photo(), upf::TBlendMode::Multiply))
POINT_BENCH(ModeScreen, upf::ApplyBlendMode(bmp, Photo(), upf::TBlendMode::Screen))
POINT_BENCH(ModeDarken, upf::ApplyBlendMode(bmp, Photo(), upf::TBlendMode::Darken))
POINT_BENCH(ModeSoftLight, upf::ApplyBlendMode(bmp, Photo(), upf::TBlendMode::SoftLight))
POINT_BENCH(ModeBurn, upf::ApplyBlendMode(bmp, Photo(), upf::TBlendMode::Burn))
POINT_BENCH(ModeDodgeReversed, upf::ApplyBlendModeReversed(bmp, Photo(), upf::TBlendMode::Dodge))
POINT_BENCH(ModeBurnReversed, upf::ApplyBlendModeReversed(bmp, Photo(), upf::TBlendMode::Burn))
POINT_BENCH(ModeOverlay, upf::ApplyBlendMode(bmp, Photo(), upf::TBlendMode::Overlay))
POINT_BENCH(ModeOverlayReversed,
            upf::ApplyBlendModeReversed(bmp, Photo(), upf::TBlendMode::Overlay))
POINT_BENCH(HueShift, upf::HueShift(bmp, Photo(), 397))
POINT_BENCH(HueShiftNoise, upf::HueShift(bmp, Noise(), 397))
POINT_BENCH(ColorBlendNoise, upf::ColorBlend(bmp, Noise()))
POINT_BENCH(ColorBlend, upf::ColorBlend(bmp, Photo()))
POINT_BENCH(Saturation, upf::Saturation(bmp, bmp, 100))
POINT_BENCH(SaturationLess, upf::Saturation(bmp, bmp, -150))
POINT_BENCH(ColorBalance, upf::ColorBalance(Photo(), bmp, 30, 0, -30))
POINT_BENCH(GreenToGray, upf::GreenToGray(bmp))
POINT_BENCH(MergeChannels, upf::MergeChannels(Photo(), Photo(), Photo(), bmp))

// libvips on one thread, reading the picture's memory and writing a memory image.
template <class Make>
void Vips(benchmark::State& state, Make make) {
  for (auto _ : state) {
    // The wrapped image reads Photo()'s bytes where they are. Calling Photo() here, inside the
    // timed loop, is why main builds it beforehand.
    VipsImage* in = vips_image_new_from_memory(Photo().ScanLine(0), Photo().ByteCount(), kW, kH, 3,
                                               VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    // A nonzero return from make is a libvips failure, and it is reported with libvips's error
    // text.
    if (make(in, &out)) state.SkipWithError(vips_error_buffer());
    VipsImage* mem = vips_image_new_memory();
    // Writing into a memory image makes the lazy pipeline compute every pixel, so the work is
    // timed here.
    if (out && vips_image_write(out, mem)) state.SkipWithError(vips_error_buffer());
    benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(mem, 0, 0));
    g_object_unref(mem);
    if (out) g_object_unref(out);
    g_object_unref(in);
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_VipsInvert(benchmark::State& state) {
  Vips(state, [](VipsImage* in, VipsImage** out) { return vips_invert(in, out, nullptr); });
}
BENCHMARK(BM_VipsInvert)->Unit(benchmark::kMillisecond);

// Grey as a weighted sum of the bytes (blue, green, red), rounded back to bytes, as 3 bands.
void BM_VipsGrey(benchmark::State& state) {
  Vips(state, [](VipsImage* in, VipsImage** out) {
    // All three matrix rows are alike, so the output has three identical bands. The weights sum to
    // 1.0, so 255 in every band stays 255.
    VipsImage* m = vips_image_new_matrixv(3, 3, 0.11, 0.59, 0.3, 0.11, 0.59, 0.3, 0.11, 0.59, 0.3);
    VipsImage *grey = nullptr, *rounded = nullptr;
    // recomb yields floats, so the result is rounded and then cast back to bytes to match the
    // picture's format.
    int r = vips_recomb(in, &grey, m, nullptr);
    if (!r) r = vips_rint(grey, &rounded, nullptr);
    if (!r) r = vips_cast(rounded, out, VIPS_FORMAT_UCHAR, nullptr);
    if (rounded) g_object_unref(rounded);
    if (grey) g_object_unref(grey);
    g_object_unref(m);
    return r;
  });
}
BENCHMARK(BM_VipsGrey)->Unit(benchmark::kMillisecond);

void BM_VipsColourspaceBW(benchmark::State& state) {
  Vips(state, [](VipsImage* in, VipsImage** out) {
    return vips_colourspace(in, out, VIPS_INTERPRETATION_B_W, "source_space",
                            VIPS_INTERPRETATION_sRGB, nullptr);
  });
}
BENCHMARK(BM_VipsColourspaceBW)->Unit(benchmark::kMillisecond);

// A 256-entry table over every byte, as libvips does a per-channel point operation.
void BM_VipsMaplut(benchmark::State& state) {
  Vips(state, [](VipsImage* in, VipsImage** out) {
    uint8_t table[256];
    // The table adds 30. For example, 240 becomes 270 before ClampByte.
    for (int i = 0; i < 256; ++i) table[i] = upf::ClampByte(i + 30);
    VipsImage* lut = vips_image_new_from_memory_copy(table, 256, 256, 1, 1, VIPS_FORMAT_UCHAR);
    const int r = vips_maplut(in, out, lut, nullptr);
    g_object_unref(lut);
    return r;
  });
}
BENCHMARK(BM_VipsMaplut)->Unit(benchmark::kMillisecond);

// The levels' three tables as one 3-band table.
void BM_VipsMaplut3(benchmark::State& state) {
  Vips(state, [](VipsImage* in, VipsImage** out) {
    uint8_t table[256 * 3];
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) table[3 * i + c] = kLevels.t[c][i];
    VipsImage* lut =
        vips_image_new_from_memory_copy(table, sizeof table, 256, 1, 3, VIPS_FORMAT_UCHAR);
    const int r = vips_maplut(in, out, lut, nullptr);
    g_object_unref(lut);
    return r;
  });
}
BENCHMARK(BM_VipsMaplut3)->Unit(benchmark::kMillisecond);

// Automatic levels' work: the three histograms, then a 3-band table over the picture.
void BM_VipsHistFindMaplut(benchmark::State& state) {
  Vips(state, [](VipsImage* in, VipsImage** out) {
    VipsImage* hist = nullptr;
    // The table comes from kLevels, so the histogram pass is timed together with the mapping.
    int r = vips_hist_find(in, &hist, nullptr);
    if (!r) {
      uint8_t table[256 * 3];
      for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) table[3 * i + c] = kLevels.t[c][i];
      VipsImage* lut =
          vips_image_new_from_memory_copy(table, sizeof table, 256, 1, 3, VIPS_FORMAT_UCHAR);
      r = vips_maplut(in, out, lut, nullptr);
      g_object_unref(lut);
    }
    if (hist) g_object_unref(hist);
    return r;
  });
}
BENCHMARK(BM_VipsHistFindMaplut)->Unit(benchmark::kMillisecond);

// Merging channels: one band from each of three pictures joined.
void BM_VipsBandjoin(benchmark::State& state) {
  Vips(state, [](VipsImage* in, VipsImage** out) {
    VipsImage *b = nullptr, *g = nullptr, *r = nullptr;
    int rc = vips_extract_band(in, &b, 0, nullptr);
    if (!rc) rc = vips_extract_band(in, &g, 1, nullptr);
    if (!rc) rc = vips_extract_band(in, &r, 2, nullptr);
    if (!rc) {
      VipsImage* bands[3] = {b, g, r};
      rc = vips_bandjoin(bands, out, 3, nullptr);
    }
    // The null checks are needed because an early failure leaves the later bands unset.
    for (VipsImage* i : {b, g, r})
      if (i) g_object_unref(i);
    return rc;
  });
}
BENCHMARK(BM_VipsBandjoin)->Unit(benchmark::kMillisecond);

// The mask blend: the mask's grey as the weight of a blend between two pictures.
void BM_VipsMaskBlend(benchmark::State& state) {
  Vips(state, [](VipsImage* in, VipsImage** out) {
    // A 3 x 1 matrix gives a single band, which is used as the blend weight.
    VipsImage* m = vips_image_new_matrixv(3, 1, 0.11, 0.59, 0.3);
    VipsImage *grey = nullptr, *weight = nullptr;
    int r = vips_recomb(in, &grey, m, nullptr);
    if (!r) r = vips_cast(grey, &weight, VIPS_FORMAT_UCHAR, nullptr);
    if (!r) r = vips_ifthenelse(weight, in, in, out, "blend", TRUE, nullptr);
    for (VipsImage* i : {grey, weight})
      if (i) g_object_unref(i);
    g_object_unref(m);
    return r;
  });
}
BENCHMARK(BM_VipsMaskBlend)->Unit(benchmark::kMillisecond);

// Colour dodge and burn of the picture with itself.
void CompositeMode(benchmark::State& state, VipsBlendMode mode) {
  Vips(state, [mode](VipsImage* in, VipsImage** out) {
    VipsImage* c = nullptr;
    // The picture is composited over itself. The result is cast back to bytes so the output format
    // matches the picture's.
    int r = vips_composite2(in, in, &c, mode, nullptr);
    if (!r) r = vips_cast(c, out, VIPS_FORMAT_UCHAR, nullptr);
    if (c) g_object_unref(c);
    return r;
  });
}
void BM_VipsColourDodge(benchmark::State& state) {
  CompositeMode(state, VIPS_BLEND_MODE_COLOUR_DODGE);
}
BENCHMARK(BM_VipsColourDodge)->Unit(benchmark::kMillisecond);
void BM_VipsColourBurn(benchmark::State& state) {
  CompositeMode(state, VIPS_BLEND_MODE_COLOUR_BURN);
}
BENCHMARK(BM_VipsColourBurn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A nonzero return from VIPS_INIT means libvips did not start, so the program exits with 1.
  if (VIPS_INIT(argv[0])) return 1;
  // libvips is kept to one thread, matching the single-threaded procedures it is compared with.
  vips_concurrency_set(1);
  // With the operation cache off, every iteration recomputes instead of reusing an earlier result.
  vips_cache_set_max(0);
  // The shared pictures are built now, so their cost does not land in any benchmark's first timed
  // iteration.
  Photo();
  Noise();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vips_shutdown();
  return 0;
}
