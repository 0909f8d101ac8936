// The recovery wand on a 6000 x 4000 photo: choosing each effect on the 493 x 328 preview, one
// click of the brush for the slowest effect (target 30 ms), OK at full size, and OK's blend alone.
// Peer on one thread: libvips doing a click's work on the same preview (blurring a stroke and
// blending two pictures through it), and the same blend at full size.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/Unit1.h"
#include "app/tools/UnitRecoveryWand.h"
#include "bench/BenchApp.h"
#include "bench/BenchSupport.h"
#include "platform/Picture.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtPlatform.h"
#include "tests/FakeServices.h"

namespace {

TFakeServices g_services;

// The main window with a 6000 x 4000 photo open.
TFormMain& Window() {
  return BenchWindow(6000, 4000);
}

void OpenWand(benchmark::State& state) {
  Window().RecoveryWandClick();
  if (!FormRecoverywand || !FormRecoverywand->isVisible()) state.SkipWithError("wand not open");
}

void CloseWand() {
  FormRecoverywand->QorvShadowButton3Click();
  QApplication::processEvents();
}

// Choosing an effect: the effect on the preview, made once per choice.
void BM_WandChooseEffect(benchmark::State& state) {
  OpenWand(state);
  const int code = static_cast<int>(state.range(0));
  state.SetLabel(TFormRecoverywand::EffectCaption(code));
  for (auto _ : state) FormRecoverywand->RadioBtnClick(code);
  CloseWand();
  if (!g_services.messages.empty()) state.SkipWithError(g_services.messages[0].text.c_str());
}
BENCHMARK(BM_WandChooseEffect)->DenseRange(1, 18)->Unit(benchmark::kMillisecond);

// One click: a stroke blurred and screened into the mask, the effect's preview blended with the
// unedited one through it. Arg: the effect chosen (14 Notepaper and 17 Texture bricks are the
// slowest to choose).
void BM_WandClick(benchmark::State& state) {
  OpenWand(state);
  const int code = static_cast<int>(state.range(0));
  FormRecoverywand->RadioBtnClick(code);
  state.SetLabel(TFormRecoverywand::EffectCaption(code));
  const int w = ViewBmp.Width(), h = ViewBmp.Height();
  int i = 0;
  for (auto _ : state) {
    ++i;
    FormRecoverywand->ImgToumingMouseDown(w / 4 + (i % 7) * w / 14, h / 4 + (i % 5) * h / 10);
  }
  CloseWand();
}
BENCHMARK(BM_WandClick)->Arg(1)->Arg(14)->Arg(17)->Unit(benchmark::kMillisecond);

// The peer: libvips blurring a preview-sized stroke (sigma 10, about the engine's blur of 10)
// and blending two preview-sized pictures through it.
void BM_VipsClickWork(benchmark::State& state) {
  Window();
  const int w = 493, h = 328;
  const TBitmap a = PhotoLike(w, h), b = PhotoLike(w, h);
  TBitmap stroke(w, h);
  TCanvas& canvas = stroke.Canvas();
  canvas.Brush.Color = clWhite;
  canvas.FillRoundRect(Rect(150, 100, 230, 180), 80, 80);
  for (auto _ : state) {
    VipsImage* ia =
        vips_image_new_from_memory(a.ScanLine(0), a.ByteCount(), w, h, 3, VIPS_FORMAT_UCHAR);
    VipsImage* ib =
        vips_image_new_from_memory(b.ScanLine(0), b.ByteCount(), w, h, 3, VIPS_FORMAT_UCHAR);
    VipsImage* is = vips_image_new_from_memory(stroke.ScanLine(0), stroke.ByteCount(), w, h, 3,
                                               VIPS_FORMAT_UCHAR);
    VipsImage *blur = nullptr, *cast = nullptr, *out = nullptr;
    int r = vips_gaussblur(is, &blur, 10.0, nullptr);
    if (!r) r = vips_cast(blur, &cast, VIPS_FORMAT_UCHAR, nullptr);
    if (!r) r = vips_ifthenelse(cast, ib, ia, &out, "blend", TRUE, nullptr);
    VipsImage* mem = vips_image_new_memory();
    if (r || vips_image_write(out, mem)) state.SkipWithError(vips_error_buffer());
    benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(mem, 0, 0));
    for (VipsImage* img : {mem, out, cast, blur, is, ib, ia})
      if (img) g_object_unref(img);
  }
}
BENCHMARK(BM_VipsClickWork)->Unit(benchmark::kMillisecond);

// OK with "None" after one click: the unedited picture and the mask scaled to 6000 x 4000, the
// blend, the display refit and the undo push (opening and the click are not timed).
void BM_WandOk6000x4000(benchmark::State& state) {
  Window();
  for (auto _ : state) {
    state.PauseTiming();
    OpenWand(state);
    FormRecoverywand->ImgToumingMouseDown(200, 150);
    state.ResumeTiming();
    FormRecoverywand->QorvShadowButton2Click();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_WandOk6000x4000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The blend of OK alone: the unedited picture painted back into the current one through the
// preview's mask (one click) stretched to 6000 x 4000, written over the unedited copy as OK does.
void BM_WandPaintBack6000x4000(benchmark::State& state) {
  const TBitmap current = PhotoLike(6000, 4000), original = PhotoLike(6000, 4000);
  TBitmap mask(493, 328), stroke, result(original);
  PaintStroke(stroke, 493, 328, 200, 150, 82);
  AccumulateStroke(mask, stroke);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(result.ScanLine(0), original.ScanLine(0), original.ByteCount());
    state.ResumeTiming();
    PaintBack(result, current, mask);
    benchmark::DoNotOptimize(result.ScanLine(0));
  }
}
BENCHMARK(BM_WandPaintBack6000x4000)->Unit(benchmark::kMillisecond);

// The peer: libvips blending two 6000 x 4000 pictures through a full-size mask.
void BM_VipsMaskBlend6000x4000(benchmark::State& state) {
  const TBitmap a = PhotoLike(6000, 4000), b = PhotoLike(6000, 4000);
  TBitmap mask(6000, 4000);
  for (auto _ : state) {
    VipsImage* ia =
        vips_image_new_from_memory(a.ScanLine(0), a.ByteCount(), 6000, 4000, 3, VIPS_FORMAT_UCHAR);
    VipsImage* ib =
        vips_image_new_from_memory(b.ScanLine(0), b.ByteCount(), 6000, 4000, 3, VIPS_FORMAT_UCHAR);
    VipsImage* im = vips_image_new_from_memory(mask.ScanLine(0), mask.ByteCount(), 6000, 4000, 3,
                                               VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    VipsImage* mem = vips_image_new_memory();
    if (vips_ifthenelse(im, ib, ia, &out, "blend", TRUE, nullptr) || vips_image_write(out, mem))
      state.SkipWithError(vips_error_buffer());
    benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(mem, 0, 0));
    for (VipsImage* img : {mem, out, im, ib, ia})
      if (img) g_object_unref(img);
  }
}
BENCHMARK(BM_VipsMaskBlend6000x4000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, &g_services);
}
