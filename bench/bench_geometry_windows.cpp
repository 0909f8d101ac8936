// The crop, image size and free rotation windows on a 6000 x 4000 photo, as a person meets them:
// opening the crop window (target 300 ms), OK of the size window from 6000 x 4000 to 3000 x 2000
// (target 0.5 s) and OK of a 45-degree free rotation (target 1.5 s), each with what OK does
// besides the engine (display copy, undo step, thumbnails). Peers in the same run, on one thread:
// libvips halving the same pixels in memory, and ImageMagick's command line halving them from a
// raw file to a raw file (beside the same command copying them unchanged, its reading and
// writing alone).
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/Unit1.h"
#include "app/tools/UnitCrop.h"
#include "app/tools/UnitRotateFree.h"
#include "app/tools/UnitSize.h"
#include "bench/BenchApp.h"
#include "bench/BenchSupport.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "imaging/UnitPhotoFunction.h"
#include "platform/Picture.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtPlatform.h"
#include "tests/FakeServices.h"

namespace {

constexpr int kW = 6000, kH = 4000;

TFakeServices g_services;

const TBitmap& Photo() {
  static const TBitmap photo = PhotoLike(kW, kH);
  return photo;
}

// The main window with the photo open.
TFormMain& Window() {
  static TFormMain* form = [] {
    auto* f = new TFormMain();
    f->resize(1280, 800);
    f->show();
    QApplication::processEvents();
    const std::string path = "/tmp/vemla-bench-geometry-windows.bmp";
    SavePictureFile(Photo(), path, "bmp");
    f->Loadfile(path);
    return f;
  }();
  return *form;
}

// Puts the photo back as the working picture between runs, outside the timing.
void Restore(TFormMain& form) {
  FullBmp.Assign(Photo());
  form.ImgMainResize(FullBmp);
}

void BM_CropWindowOpen6000x4000(benchmark::State& state) {
  TFormMain& form = Window();
  for (auto _ : state) {
    form.Crop1Click();
    QApplication::processEvents();
    state.PauseTiming();
    FormCrop->QorvShadowButton3Click();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CropWindowOpen6000x4000)->Unit(benchmark::kMillisecond);

// The engine's share of the size window's OK.
void BM_ResizeBitmap6000x4000To3000x2000(benchmark::State& state) {
  TBitmap half(kW / 2, kH / 2);
  for (auto _ : state) {
    UnitPhotoFunction::ResizeBitmap(half, Photo());
    benchmark::DoNotOptimize(half.ScanLine(0));
  }
}
BENCHMARK(BM_ResizeBitmap6000x4000To3000x2000)->Unit(benchmark::kMillisecond);

void BM_SizeWindowOK6000x4000To3000x2000(benchmark::State& state) {
  TFormMain& form = Window();
  for (auto _ : state) {
    state.PauseTiming();
    Restore(form);
    form.Resize1Click();
    FormSize->SpinEditIntegerWidth->SetValue(kW / 2);
    FormSize->SpinEditIntegerHeight->SetValue(kH / 2);
    state.ResumeTiming();
    FormSize->QorvShadowButton2Click();
    if (FullBmp.Width() != kW / 2) state.SkipWithError("the size window did not resize");
  }
}
BENCHMARK(BM_SizeWindowOK6000x4000To3000x2000)->Unit(benchmark::kMillisecond);

// libvips halving the same pixels in memory with a bilinear kernel, on one thread.
void BM_VipsResizeHalfLinear(benchmark::State& state) {
  for (auto _ : state) {
    VipsImage* in = vips_image_new_from_memory(Photo().ScanLine(0), Photo().ByteCount(), kW, kH, 3,
                                               VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    VipsImage* mem = vips_image_new_memory();
    if (vips_resize(in, &out, 0.5, "kernel", VIPS_KERNEL_LINEAR, nullptr) ||
        vips_image_write(out, mem))
      state.SkipWithError(vips_error_buffer());
    benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(mem, 0, 0));
    for (VipsImage* i : {mem, out, in})
      if (i) g_object_unref(i);
  }
}
BENCHMARK(BM_VipsResizeHalfLinear)->Unit(benchmark::kMillisecond);

// The photo as a raw file for ImageMagick (BGR bytes, no row padding).
const std::string& RawPhoto() {
  static const std::string path = [] {
    const std::string p = "/tmp/vemla-bench-geometry-windows.bgr";
    std::ofstream f(p, std::ios::binary);
    for (int y = 0; y < kH; ++y)
      f.write(reinterpret_cast<const char*>(Photo().ScanLine(y)), std::streamsize(kW) * 3);
    return p;
  }();
  return path;
}

void RunConvert(benchmark::State& state, const char* operation) {
  const std::string command = "convert-im6.q16 -limit thread 1 -size " + std::to_string(kW) + "x" +
                              std::to_string(kH) + " -depth 8 bgr:" + RawPhoto() + " " + operation +
                              " bgr:/tmp/vemla-bench-geometry-windows-out.bgr";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("convert-im6.q16 failed");
}

void BM_ImageMagickResizeHalf(benchmark::State& state) {
  RunConvert(state, "-resize 50%");
}
BENCHMARK(BM_ImageMagickResizeHalf)->Unit(benchmark::kMillisecond);

// The same command without the resize: reading and writing the raw files alone.
void BM_ImageMagickCopyOnly(benchmark::State& state) {
  RunConvert(state, "");
}
BENCHMARK(BM_ImageMagickCopyOnly)->Unit(benchmark::kMillisecond);

// The engine's share of the rotation window's OK.
void BM_RotateFree45_6000x4000(benchmark::State& state) {
  for (auto _ : state) {
    TBitmap b(Photo());
    UnitPhotoFunction::RotateFree(b, clWhite, 45);
    benchmark::DoNotOptimize(b.ScanLine(0));
  }
}
BENCHMARK(BM_RotateFree45_6000x4000)->Unit(benchmark::kMillisecond);

// Arg 1: "Adjust size" (the canvas grows to 7071 x 7071); arg 0: cut back to 6000 x 4000.
void BM_RotationWindowOK45_6000x4000(benchmark::State& state) {
  TFormMain& form = Window();
  const bool adjust = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    Restore(form);
    form.Rotatefree1Click();
    FormRotatefree->CheckBoxAdjustSize->SetChecked(adjust);
    FormRotatefree->SpinEditInteger1->SetValue(45);
    state.ResumeTiming();
    FormRotatefree->QorvShadowButton2Click();
    if (FullBmp.Width() != (adjust ? 7071 : kW)) state.SkipWithError("the rotation did not apply");
  }
}
BENCHMARK(BM_RotationWindowOK45_6000x4000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// libvips turning the same pixels by 45 degrees in memory, nearest neighbour, on one thread.
void BM_VipsRotate45Nearest(benchmark::State& state) {
  for (auto _ : state) {
    VipsImage* in = vips_image_new_from_memory(Photo().ScanLine(0), Photo().ByteCount(), kW, kH, 3,
                                               VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    VipsImage* mem = vips_image_new_memory();
    VipsInterpolate* nearest = vips_interpolate_nearest_static();
    if (vips_rotate(in, &out, 45.0, "interpolate", nearest, nullptr) || vips_image_write(out, mem))
      state.SkipWithError(vips_error_buffer());
    benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(mem, 0, 0));
    for (VipsImage* i : {mem, out, in})
      if (i) g_object_unref(i);
  }
}
BENCHMARK(BM_VipsRotate45Nearest)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, &g_services);
}
