// The editor's commands as a person meets them: a slider move in the level window on a
// 1000 x 700 display copy (target: one frame, 16 ms), the first art-family fill of the preview
// panel (target: under 300 ms), and an instant effect on a 6000 x 4000 picture with its undo push.
// Peers on one thread: libvips blending the same display copy, libvips blurring fourteen
// thumbnails, and libvips inverting the full picture plus a plain copy of its bytes.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/Unit1.h"
#include "app/tools/UnitLevel.h"
#include "bench/BenchApp.h"
#include "controls/tovTracker.h"
#include "platform/Picture.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtPlatform.h"
#include "tests/FakeServices.h"

namespace {

TFakeServices g_services;

// A photo-like picture: smooth gradients with some texture.
TBitmap Photo(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      p[3 * x] = static_cast<uint8_t>(x * 255 / w + ((x * y) & 15));
      p[3 * x + 1] = static_cast<uint8_t>(y * 255 / h + ((x ^ y) & 7));
      p[3 * x + 2] = static_cast<uint8_t>((x + y) * 255 / (w + h));
    }
  }
  return b;
}

// The main window with a W x H picture open.
TFormMain& Window(int w, int h) {
  return BenchWindow(w, h, Photo);
}

void BM_LevelSliderMove(benchmark::State& state) {
  TFormMain& form = Window(1000, 700);
  if (ViewBmp.Width() != 1000 || ViewBmp.Height() != 700) state.SkipWithError("display copy size");
  form.LevelEffects(TEffect::Olive);
  int v = 30;
  for (auto _ : state) {
    v = 100 - v;  // 30, 70, 30, ...
    FormLevel->TrackBar1->SetValue(v);
    FormLevel->TrackBar1ChangedValue(FormLevel->TrackBar1, v);
  }
  FormLevel->BtnCancelClick();
  QApplication::processEvents();
}
BENCHMARK(BM_LevelSliderMove)->Unit(benchmark::kMillisecond);

// The peer: the same blend of two 1000 x 700 pictures in libvips, a * alpha + b * (1 - alpha).
void BM_VipsBlend1000x700(benchmark::State& state) {
  const TBitmap a = Photo(1000, 700), b = Photo(700, 1000);
  for (auto _ : state) {
    VipsImage* ia =
        vips_image_new_from_memory(a.ScanLine(0), a.ByteCount(), 1000, 700, 3, VIPS_FORMAT_UCHAR);
    VipsImage* ib =
        vips_image_new_from_memory(b.ScanLine(0), b.ByteCount(), 1000, 700, 3, VIPS_FORMAT_UCHAR);
    VipsImage *la = nullptr, *lb = nullptr, *sum = nullptr, *out = nullptr;
    int r = vips_linear1(ia, &la, 70.0 / 255, 0, nullptr);
    if (!r) r = vips_linear1(ib, &lb, 185.0 / 255, 0, nullptr);
    if (!r) r = vips_add(la, lb, &sum, nullptr);
    if (!r) r = vips_cast(sum, &out, VIPS_FORMAT_UCHAR, nullptr);
    VipsImage* mem = vips_image_new_memory();
    if (r || vips_image_write(out, mem)) state.SkipWithError(vips_error_buffer());
    benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(mem, 0, 0));
    for (VipsImage* i : {mem, out, sum, lb, la, ib, ia})
      if (i) g_object_unref(i);
  }
}
BENCHMARK(BM_VipsBlend1000x700)->Unit(benchmark::kMillisecond);

void BM_ArtFillFirst(benchmark::State& state) {
  TFormMain& form = Window(1000, 700);
  for (auto _ : state) {
    ArtPreviewsStale = true;
    form.P2Click();
  }
  if (!g_services.messages.empty()) state.SkipWithError(g_services.messages[0].text.c_str());
}
BENCHMARK(BM_ArtFillFirst)->Unit(benchmark::kMillisecond);

// The peer: libvips blurring and blending fourteen 118 x 83 thumbnails, the cheapest form of
// what most art previews do.
void BM_VipsFourteenThumbnailBlurs(benchmark::State& state) {
  const TBitmap t = Photo(118, 83);
  for (auto _ : state) {
    for (int i = 0; i < 14; ++i) {
      VipsImage* in =
          vips_image_new_from_memory(t.ScanLine(0), t.ByteCount(), 118, 83, 3, VIPS_FORMAT_UCHAR);
      VipsImage *blur = nullptr, *sum = nullptr, *out = nullptr;
      int r = vips_gaussblur(in, &blur, 2.0, nullptr);
      if (!r) r = vips_add(in, blur, &sum, nullptr);
      if (!r) r = vips_cast(sum, &out, VIPS_FORMAT_UCHAR, nullptr);
      VipsImage* mem = vips_image_new_memory();
      if (r || vips_image_write(out, mem)) state.SkipWithError(vips_error_buffer());
      benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(mem, 0, 0));
      for (VipsImage* img : {mem, out, sum, blur, in})
        if (img) g_object_unref(img);
    }
  }
}
BENCHMARK(BM_VipsFourteenThumbnailBlurs)->Unit(benchmark::kMillisecond);

void BM_InstantNegative6000x4000(benchmark::State& state) {
  TFormMain& form = Window(6000, 4000);
  for (auto _ : state) form.Negative1Click();
}
BENCHMARK(BM_InstantNegative6000x4000)->Unit(benchmark::kMillisecond);

// The peer: libvips inverting the same picture, then a plain copy of its bytes (the undo step).
void BM_VipsInvertAndCopy6000x4000(benchmark::State& state) {
  const TBitmap p = Photo(6000, 4000);
  TBitmap copy(6000, 4000);
  for (auto _ : state) {
    VipsImage* in =
        vips_image_new_from_memory(p.ScanLine(0), p.ByteCount(), 6000, 4000, 3, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    VipsImage* mem = vips_image_new_memory();
    if (vips_invert(in, &out, nullptr) || vips_image_write(out, mem))
      state.SkipWithError(vips_error_buffer());
    std::memcpy(copy.ScanLine(0), VIPS_IMAGE_ADDR(mem, 0, 0), copy.ByteCount());
    benchmark::ClobberMemory();
    for (VipsImage* i : {mem, out, in})
      if (i) g_object_unref(i);
  }
}
BENCHMARK(BM_VipsInvertAndCopy6000x4000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, &g_services);
}
