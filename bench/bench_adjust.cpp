// The adjustment and colour balance windows as a person drags their sliders: a slider move on a
// 1000 x 700 display copy in each mode (target: one frame, 16 ms; hue 33 ms), and OK of
// hue/saturation on a 6000 x 4000 picture (target 1 s). Peers on one thread: libvips doing the
// nearest equivalent on the same sizes (a hue turn and a chroma scale through LCh, a linear
// brightness or contrast, a per-band offset).
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <QApplication>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/tools/UnitAdjust.h"
#include "app/tools/UnitColorBalance.h"
#include "bench/BenchApp.h"
#include "bench/BenchSupport.h"
#include "controls/ShadowBtn2.h"
#include "controls/tovTracker.h"
#include "platform/Picture.h"
#include "platform/qt/QtPlatform.h"
#include "tests/FakeServices.h"

namespace {

TFakeServices g_services;

// The main window with a W x H photo open (shown at its own size up to 1000 x 700).
TFormMain& Window(int w, int h) {
  return BenchWindow(w, h);
}

// Drags one slider of an adjustment mode back and forth; the other slider sits at a value of its
// own, so the stored intermediate result is real.
void AdjustSlider(benchmark::State& state, void (TFormMain::*opener)(), int slider, int a, int b) {
  TFormMain& form = Window(1000, 700);
  if (ViewBmp.Width() != 1000 || ViewBmp.Height() != 700) state.SkipWithError("display copy size");
  (form.*opener)();
  QApplication::processEvents();
  TtovTracker* moved = slider == 1 ? FormAdjust->TrackBar1 : FormAdjust->TrackBar2;
  TtovTracker* other = slider == 1 ? FormAdjust->TrackBar2 : FormAdjust->TrackBar1;
  other->SetValue(other->Minimum() + (other->Maximum() - other->Minimum()) / 3);
  other->DoChangedValue();
  int v = a;
  for (auto _ : state) {
    v = v == a ? b : a;
    moved->SetValue(v);
    moved->DoChangedValue();
  }
  FormAdjust->BtnCancelClick();
  QApplication::processEvents();
}

void BM_AdjustHueMove(benchmark::State& s) {
  AdjustSlider(s, &TFormMain::HueSaturation1Click, 1, -60, 75);
}
void BM_AdjustSaturationMove(benchmark::State& s) {
  AdjustSlider(s, &TFormMain::HueSaturation1Click, 2, -40, 60);
}
void BM_AdjustLightnessMove(benchmark::State& s) {
  AdjustSlider(s, &TFormMain::LightDark1Click, 1, 20, 70);
}
void BM_AdjustDarknessMove(benchmark::State& s) {
  AdjustSlider(s, &TFormMain::LightDark1Click, 2, 20, 70);
}
void BM_AdjustBrightnessMove(benchmark::State& s) {
  AdjustSlider(s, &TFormMain::BrightnessContrast1Click, 1, -30, 40);
}
void BM_AdjustContrastMove(benchmark::State& s) {
  AdjustSlider(s, &TFormMain::BrightnessContrast1Click, 2, -30, 40);
}
BENCHMARK(BM_AdjustHueMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustSaturationMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustLightnessMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustDarknessMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustBrightnessMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustContrastMove)->Unit(benchmark::kMillisecond);

void BM_ColorBalanceMove(benchmark::State& state) {
  TFormMain& form = Window(1000, 700);
  if (ViewBmp.Width() != 1000 || ViewBmp.Height() != 700) state.SkipWithError("display copy size");
  form.Colorbalance1Click();
  QApplication::processEvents();
  FormColorBalance->TrackBarBlue->SetValue(-25);
  int v = 30;
  for (auto _ : state) {
    v = 70 - v;  // 30, 40, 30, ...
    FormColorBalance->TrackBarRed->SetValue(v);
    FormColorBalance->TrackBarRed->DoChangedValue();
  }
  FormColorBalance->BtnCancelClick();
  QApplication::processEvents();
}
BENCHMARK(BM_ColorBalanceMove)->Unit(benchmark::kMillisecond);

// OK of hue 75 and saturation 40 on the full picture, with the display rebuilt and the undo
// step pushed; the step is undone outside the timing.
void BM_HueSaturationOk6000x4000(benchmark::State& state) {
  TFormMain& form = Window(6000, 4000);
  for (auto _ : state) {
    state.PauseTiming();
    form.HueSaturation1Click();
    QApplication::processEvents();
    FormAdjust->TrackBar1->SetValue(75);
    FormAdjust->TrackBar1->DoChangedValue();
    FormAdjust->TrackBar2->SetValue(40);
    FormAdjust->TrackBar2->DoChangedValue();
    state.ResumeTiming();
    FormAdjust->BtnOKClick();
    state.PauseTiming();
    form.UndoClick();
    state.ResumeTiming();
  }
  if (!g_services.messages.empty()) state.SkipWithError(g_services.messages[0].text.c_str());
}
BENCHMARK(BM_HueSaturationOk6000x4000)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Peers ----

VipsImage* FromBitmap(const TBitmap& b) {
  // The bitmap's rows are padded to 4 bytes; 1000 and 6000 pixels of 3 bytes need no padding.
  return vips_image_new_from_memory(b.ScanLine(0), b.ByteCount(), b.Width(), b.Height(), 3,
                                    VIPS_FORMAT_UCHAR);
}

// Runs a chain of operations on the picture into memory, unreffing everything after.
template <typename Chain>
void VipsRun(benchmark::State& state, const TBitmap& b, Chain chain) {
  for (auto _ : state) {
    VipsImage* in = FromBitmap(b);
    in->Type = VIPS_INTERPRETATION_sRGB;
    std::vector<VipsImage*> made{in};
    VipsImage* out = chain(in, made);
    VipsImage* mem = vips_image_new_memory();
    if (!out || vips_image_write(out, mem)) state.SkipWithError(vips_error_buffer());
    benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(mem, 0, 0));
    g_object_unref(mem);
    for (VipsImage* i : made)
      if (i) g_object_unref(i);
  }
}

// sRGB -> LCh, h + 75 (and C x 1.4 when both), back to 8-bit sRGB.
VipsImage* HueChain(VipsImage* in, std::vector<VipsImage*>& made, bool chroma) {
  VipsImage *lch = nullptr, *turned = nullptr, *rgb = nullptr, *out = nullptr;
  if (vips_colourspace(in, &lch, VIPS_INTERPRETATION_LCH, nullptr)) return nullptr;
  made.push_back(lch);
  double mul[3] = {1, chroma ? 1.4 : 1, 1}, add[3] = {0, 0, 75};
  if (vips_linear(lch, &turned, mul, add, 3, nullptr)) return nullptr;
  made.push_back(turned);
  turned->Type = VIPS_INTERPRETATION_LCH;
  if (vips_colourspace(turned, &rgb, VIPS_INTERPRETATION_sRGB, nullptr)) return nullptr;
  made.push_back(rgb);
  if (vips_cast(rgb, &out, VIPS_FORMAT_UCHAR, nullptr)) return nullptr;
  made.push_back(out);
  return out;
}

VipsImage* LinearChain(VipsImage* in, std::vector<VipsImage*>& made, double a, double b) {
  VipsImage *lin = nullptr, *out = nullptr;
  if (vips_linear1(in, &lin, a, b, nullptr)) return nullptr;
  made.push_back(lin);
  if (vips_cast(lin, &out, VIPS_FORMAT_UCHAR, nullptr)) return nullptr;
  made.push_back(out);
  return out;
}

void BM_VipsHueTurn1000x700(benchmark::State& state) {
  const TBitmap b = PhotoLike(1000, 700);
  VipsRun(state, b, [](VipsImage* in, auto& made) { return HueChain(in, made, false); });
}
BENCHMARK(BM_VipsHueTurn1000x700)->Unit(benchmark::kMillisecond);

void BM_VipsBrightness1000x700(benchmark::State& state) {
  const TBitmap b = PhotoLike(1000, 700);
  VipsRun(state, b, [](VipsImage* in, auto& made) { return LinearChain(in, made, 1.0, 30); });
}
BENCHMARK(BM_VipsBrightness1000x700)->Unit(benchmark::kMillisecond);

void BM_VipsContrast1000x700(benchmark::State& state) {
  const TBitmap b = PhotoLike(1000, 700);
  VipsRun(state, b,
          [](VipsImage* in, auto& made) { return LinearChain(in, made, 1.3, -0.3 * 127); });
}
BENCHMARK(BM_VipsContrast1000x700)->Unit(benchmark::kMillisecond);

void BM_VipsColorOffset1000x700(benchmark::State& state) {
  const TBitmap b = PhotoLike(1000, 700);
  VipsRun(state, b, [](VipsImage* in, auto& made) -> VipsImage* {
    double mul[3] = {1, 1, 1}, add[3] = {-25, 0, 30};  // blue, green, red bytes
    VipsImage *lin = nullptr, *out = nullptr;
    if (vips_linear(in, &lin, mul, add, 3, nullptr)) return nullptr;
    made.push_back(lin);
    if (vips_cast(lin, &out, VIPS_FORMAT_UCHAR, nullptr)) return nullptr;
    made.push_back(out);
    return out;
  });
}
BENCHMARK(BM_VipsColorOffset1000x700)->Unit(benchmark::kMillisecond);

void BM_VipsHueChroma6000x4000(benchmark::State& state) {
  const TBitmap b = PhotoLike(6000, 4000);
  VipsRun(state, b, [](VipsImage* in, auto& made) { return HueChain(in, made, true); });
}
BENCHMARK(BM_VipsHueChroma6000x4000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, &g_services);
}
