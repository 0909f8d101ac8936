// Geometry, resampling, noise, blurs and relief on a 6000 x 4000 picture, single-threaded, beside
// libvips doing the same jobs on the same pixels (also single-threaded, no operation cache).
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/UnitPhotoFunction.h"
#include "imaging/tovFX.h"
#include "platform/Graphics.h"
#include "platform/Random.h"

namespace {

// Most benchmarks count kW * kH input pixels as items per iteration, whatever size their output
// has. RunOurs, RunInto, RunVips and the free rotation all do this, so a 3000 x 2000 shrink and a
// 9000 x 6000 enlargement report the same item count for each run.
constexpr int kW = 6000, kH = 4000;

// A photo-like test picture: smooth gradients with grain.
const TBitmap& Photo() {
  // The picture is built once, on the first call, and every benchmark shares it. The seed set just
  // before fixes the grain, so each run times the same pixels.
  static const TBitmap photo = [] {
    TBitmap b(kW, kH);
    System::SetRandSeed(2024);
    for (int y = 0; y < kH; ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < kW; ++x, p += 3) {
        const int n = System::Random(24);
        // At x = 3000, y = 2000 the three bytes are 100 + n, 110 + n and 120 + n. The ramps stay
        // below 200, 220 and 180 before the grain is added, and the & 255 keeps any larger sum
        // within a byte.
        p[0] = static_cast<uint8_t>((x * 200 / kW + n) & 255);
        p[1] = static_cast<uint8_t>((y * 220 / kH + n) & 255);
        p[2] = static_cast<uint8_t>(((x + y) * 120 / (kW + kH) + 60 + n) & 255);
      }
    }
    return b;
  }();
  return photo;
}

void EnsureVips() {
  // Runs once. A failed init ends the process through vips_error_exit. One worker thread and a
  // zero-size operation cache make libvips recompute every result on one thread, matching our
  // single-threaded procedures.
  static const bool ready = [] {
    if (VIPS_INIT("bench_geometry")) vips_error_exit("vips init");
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    return true;
  }();
  (void)ready;
}

// The pixels of a bitmap packed row after row, as libvips wants them.
std::vector<uint8_t> Packed(const TBitmap& b) {
  // Copies one row at a time from ScanLine, so the result has exactly Width * 3 bytes per row. The
  // 6000 x 4000 photo gives 72,000,000 bytes.
  std::vector<uint8_t> out(static_cast<size_t>(b.Width()) * 3 * b.Height());
  for (int y = 0; y < b.Height(); ++y)
    std::memcpy(out.data() + static_cast<size_t>(y) * b.Width() * 3, b.ScanLine(y),
                static_cast<size_t>(b.Width()) * 3);
  return out;
}

// The photo wrapped as a libvips image (no copy).
VipsImage* VipsPhoto() {
  EnsureVips();
  // The static buffer outlives every image wrapped around it, because the wrapper reads these
  // bytes in place. Each call makes a new VipsImage over the same buffer, and the caller must
  // unref it.
  static std::vector<uint8_t> packed = Packed(Photo());
  return vips_image_new_from_memory(packed.data(), packed.size(), kW, kH, 3, VIPS_FORMAT_UCHAR);
}

// Evaluates a libvips result into memory (as our procedures leave theirs in a bitmap).
std::vector<uint8_t> Evaluate(VipsImage* out) {
  size_t size = 0;
  // The block is allocated by libvips and freed with g_free once it has been copied into the
  // vector, which makes it comparable with Packed output.
  void* mem = vips_image_write_to_memory(out, &size);
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(mem), static_cast<uint8_t*>(mem) + size);
  g_free(mem);
  return bytes;
}

// One input image serves every iteration. Each iteration builds the operation and then writes it
// to memory. Only that write makes libvips compute the pixels, so both steps are timed together,
// as our procedures finish with their pixels in a bitmap.
void RunVips(benchmark::State& state, int (*op)(VipsImage*, VipsImage**)) {
  VipsImage* in = VipsPhoto();
  for (auto _ : state) {
    VipsImage* out = nullptr;
    // On failure out is not usable, so the loop stops instead of writing or unreffing it.
    if (op(in, &out)) {
      state.SkipWithError(vips_error_buffer());
      break;
    }
    size_t size = 0;
    void* mem = vips_image_write_to_memory(out, &size);
    benchmark::DoNotOptimize(mem);
    g_free(mem);
    g_object_unref(out);
  }
  // The input is released only after the loop, since every iteration reads from it.
  g_object_unref(in);
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

// vips_rot turns clockwise. D90 is therefore the peer of Rotate90CW, and D270, three quarter
// turns, is the peer of Rotate90CCW, as the cross-check pairs them.
int VipsRot90(VipsImage* in, VipsImage** out) {
  return vips_rot(in, out, VIPS_ANGLE_D90, nullptr);
}
int VipsRot270(VipsImage* in, VipsImage** out) {
  return vips_rot(in, out, VIPS_ANGLE_D270, nullptr);
}
int VipsRot180(VipsImage* in, VipsImage** out) {
  return vips_rot(in, out, VIPS_ANGLE_D180, nullptr);
}
int VipsFlipH(VipsImage* in, VipsImage** out) {
  return vips_flip(in, out, VIPS_DIRECTION_HORIZONTAL, nullptr);
}
int VipsFlipV(VipsImage* in, VipsImage** out) {
  return vips_flip(in, out, VIPS_DIRECTION_VERTICAL, nullptr);
}
// Bilinear to 3000 x 2000 and to 9000 x 6000.
int VipsAffine(VipsImage* in, VipsImage** out, double scale) {
  // The static interpolator belongs to libvips and is not unreffed here. Scale 0.5 turns 6000 x
  // 4000 into 3000 x 2000, and 1.5 turns it into 9000 x 6000.
  VipsInterpolate* bilinear = vips_interpolate_bilinear_static();
  return vips_affine(in, out, scale, 0, 0, scale, "interpolate", bilinear, nullptr);
}
int VipsHalf(VipsImage* in, VipsImage** out) {
  return VipsAffine(in, out, 0.5);
}
int VipsOneAndHalf(VipsImage* in, VipsImage** out) {
  return VipsAffine(in, out, 1.5);
}
// One split blur of 3 pixels averages samples 3 pixels away on both axes: a spread of about 3.
int VipsGauss3(VipsImage* in, VipsImage** out) {
  // A sigma of 3.0, set beside SplitBlur(b, 3).
  return vips_gaussblur(in, out, 3.0, nullptr);
}

// Our in-place procedures on a working copy of the photo.
template <typename F>
void RunOurs(benchmark::State& state, F op) {
  // The copy is made once, outside the timing, so each iteration works on what the previous one
  // left rather than on a fresh photo. The free rotation and Emboss instead refill their bitmap
  // with timing paused.
  TBitmap b(Photo());
  for (auto _ : state) {
    op(b);
    benchmark::DoNotOptimize(b.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

template <typename F>
void RunInto(benchmark::State& state, int dw, int dh, F op) {
  const TBitmap& src = Photo();
  // The destination is allocated once at the target size, so each timed op only fills it, while
  // the source stays the shared photo.
  TBitmap dst(dw, dh);
  for (auto _ : state) {
    op(dst, src);
    benchmark::DoNotOptimize(dst.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

using namespace UnitPhotoFunction;

// ---- exact turns and flips ----
void BM_Rotate90CW(benchmark::State& s) {
  RunOurs(s, Rotate90CW);
}
void BM_Vips_Rot90(benchmark::State& s) {
  RunVips(s, VipsRot90);
}
void BM_Rotate90CCW(benchmark::State& s) {
  RunOurs(s, Rotate90CCW);
}
void BM_Vips_Rot270(benchmark::State& s) {
  RunVips(s, VipsRot270);
}
void BM_Rotate180(benchmark::State& s) {
  RunOurs(s, Rotate180);
}
void BM_Vips_Rot180(benchmark::State& s) {
  RunVips(s, VipsRot180);
}
void BM_FlipHorizontal(benchmark::State& s) {
  RunOurs(s, FlipHorizontal);
}
void BM_Vips_FlipHorizontal(benchmark::State& s) {
  RunVips(s, VipsFlipH);
}
void BM_FlipVertical(benchmark::State& s) {
  RunOurs(s, FlipVertical);
}
void BM_Vips_FlipVertical(benchmark::State& s) {
  RunVips(s, VipsFlipV);
}
BENCHMARK(BM_Rotate90CW)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vips_Rot90)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate90CCW)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vips_Rot270)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate180)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vips_Rot180)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlipHorizontal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vips_FlipHorizontal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlipVertical)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vips_FlipVertical)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- resampling ----
void BM_ResizeBitmap_Half(benchmark::State& s) {
  RunInto(s, 3000, 2000, ResizeBitmap);
}
void BM_BilinearStretch_Half(benchmark::State& s) {
  RunInto(s, 3000, 2000, BilinearStretch);
}
void BM_Vips_Bilinear_Half(benchmark::State& s) {
  RunVips(s, VipsHalf);
}
void BM_ResizeBitmap_OneAndHalf(benchmark::State& s) {
  // The output has 54,000,000 pixels, more than twice the 24,000,000 counted as items.
  RunInto(s, 9000, 6000, ResizeBitmap);
}
void BM_Vips_Bilinear_OneAndHalf(benchmark::State& s) {
  RunVips(s, VipsOneAndHalf);
}
void BM_SmoothResize_Half(benchmark::State& s) {
  // The lambda swaps RunInto's (destination, source) order into the (source, destination) order
  // SmoothResize takes.
  RunInto(s, 3000, 2000, [](TBitmap& d, const TBitmap& src) { tovFX::SmoothResize(src, d); });
}
BENCHMARK(BM_ResizeBitmap_Half)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BilinearStretch_Half)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmoothResize_Half)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vips_Bilinear_Half)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeBitmap_OneAndHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vips_Bilinear_OneAndHalf)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- blurs ----
void BM_SplitBlur3(benchmark::State& s) {
  RunOurs(s, [](TBitmap& b) { SplitBlur(b, 3); });
}
void BM_GaussianBlur0(benchmark::State& s) {
  RunOurs(s, [](TBitmap& b) { tovFX::GaussianBlur(b, 0); });
}
void BM_GaussianBlur4(benchmark::State& s) {
  RunOurs(s, [](TBitmap& b) { tovFX::GaussianBlur(b, 4); });
}
void BM_FastBlur2(benchmark::State& s) {
  RunOurs(s, [](TBitmap& b) { FastBlur(b, 2); });
}
void BM_Vips_GaussBlur3(benchmark::State& s) {
  RunVips(s, VipsGauss3);
}
BENCHMARK(BM_SplitBlur3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianBlur0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianBlur4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastBlur2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vips_GaussBlur3)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the rest: free rotation beside libvips, the others ours only ----
// Free rotation by 30.5 degrees onto white, nearest neighbour: a 7200 x 6492 result. The copy of
// the photo it works on is made outside the timing; the new bitmap is made inside, as libvips
// makes its output.
void BM_RotateFree30_5(benchmark::State& s) {
  TBitmap b;
  for (auto _ : s) {
    // Assign restores the unrotated photo before each turn. Otherwise every iteration would rotate
    // the already enlarged result of the previous one.
    s.PauseTiming();
    b.Assign(Photo());
    s.ResumeTiming();
    // Worked size: 6000 * cos 30.5 + 4000 * sin 30.5 is about 5170 + 2030 = 7200 wide. 6000 * sin
    // 30.5 + 4000 * cos 30.5 is about 3045 + 3446, which gives 6492 high.
    RotateFree(b, clWhite, 30.5);
    benchmark::DoNotOptimize(b.ScanLine(0));
  }
  s.SetItemsProcessed(s.iterations() * int64_t(kW) * kH);
}
int VipsRotate30_5(VipsImage* in, VipsImage** out) {
  // One 255 per band of the three-band photo. The array is released right after the call has taken
  // its value.
  VipsArrayDouble* white = vips_array_double_newv(3, 255.0, 255.0, 255.0);
  const int rc = vips_rotate(in, out, 30.5, "interpolate", vips_interpolate_nearest_static(),
                             "background", white, nullptr);
  vips_area_unref(VIPS_AREA(white));
  return rc;
}
void BM_Vips_Rotate30_5(benchmark::State& s) {
  RunVips(s, VipsRotate30_5);
}
void BM_MirrorRight(benchmark::State& s) {
  RunOurs(s, tovFX::MirrorRight);
}
void BM_MirrorDown(benchmark::State& s) {
  RunOurs(s, tovFX::MirrorDown);
}
void BM_Tile3(benchmark::State& s) {
  TBitmap dst;
  // The shared photo is passed straight in as the source, so no copy is made inside or outside the
  // timing.
  for (auto _ : s) tovFX::Tile(Photo(), dst, 3);
}
void BM_FishEye(benchmark::State& s) {
  RunInto(s, kW, kH, [](TBitmap& d, const TBitmap& src) { tovFX::FishEye(src, d, 0.6f); });
}
void BM_AddColorNoise(benchmark::State& s) {
  RunOurs(s, [](TBitmap& b) { tovFX::AddColorNoise(b, 30); });
}
void BM_AddMonoNoise(benchmark::State& s) {
  RunOurs(s, [](TBitmap& b) { tovFX::AddMonoNoise(b, 30); });
}
void BM_AntiAlias(benchmark::State& s) {
  RunOurs(s, tovFX::AntiAlias);
}
void BM_Emboss(benchmark::State& s) {
  TBitmap b;
  for (auto _ : s) {
    s.PauseTiming();
    // Each emboss starts again from the original photo, with the reset kept out of the timing,
    // like the free rotation above.
    b.Assign(Photo());
    s.ResumeTiming();
    tovFX::Emboss(b);
  }
}
void BM_Buttonize(benchmark::State& s) {
  RunOurs(s, [](TBitmap& b) { tovFX::Buttonize(b, 20, 100); });
}
BENCHMARK(BM_RotateFree30_5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vips_Rotate30_5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MirrorRight)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MirrorDown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tile3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FishEye)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddColorNoise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddMonoNoise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AntiAlias)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Emboss)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Buttonize)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- our exact turns and flips against libvips, byte for byte ----
void BM_CrossCheckWithVips(benchmark::State& state) {
  const struct {
    const char* name;
    void (*ours)(TBitmap&);
    int (*peer)(VipsImage*, VipsImage**);
  } cases[] = {{"Rotate90CW", Rotate90CW, VipsRot90},
               {"Rotate90CCW", Rotate90CCW, VipsRot270},
               {"Rotate180", Rotate180, VipsRot180},
               {"FlipHorizontal", FlipHorizontal, VipsFlipH},
               {"FlipVertical", FlipVertical, VipsFlipV}};
  // Counts matching cases in the current pass. It is reset for each iteration and published only
  // after all five have matched.
  int identical = 0;
  for (auto _ : state) {
    identical = 0;
    for (const auto& c : cases) {
      // A fresh copy per case, so each of our procedures starts from the same pixels its libvips
      // peer reads.
      TBitmap b(Photo());
      c.ours(b);
      // A new wrapper per case over the same static buffer, released below once its result has
      // been copied out.
      VipsImage* in = VipsPhoto();
      VipsImage* out = nullptr;
      if (c.peer(in, &out)) {
        state.SkipWithError(vips_error_buffer());
        return;
      }
      const std::vector<uint8_t> peer = Evaluate(out);
      g_object_unref(out);
      g_object_unref(in);
      // Both sides are tightly packed rows, so equal vectors mean the same byte count and the same
      // bytes in the same order.
      if (peer == Packed(b)) {
        ++identical;
      } else {
        // The first mismatch ends the check with the case's name, and the counter is not set.
        state.SkipWithError((std::string(c.name) + " differs from libvips").c_str());
        return;
      }
    }
  }
  state.counters["identical_of_5"] = identical;
}
// A single pass is enough, since this benchmark checks results rather than measuring speed.
BENCHMARK(BM_CrossCheckWithVips)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Supplies main, which parses the benchmark flags and runs every benchmark registered above.
BENCHMARK_MAIN();
