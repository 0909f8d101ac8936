// The frame windows on a 6000 x 4000 photo: choosing a normal frame (its bundle read and checked,
// the pieces decoded, the frame drawn on a copy of the unframed picture and the display refitted;
// target 300 ms), an adornment colour change on the display copy (target 50 ms) and a
// transparent-frame setting change on the display copy (target 33 ms). Peers on one thread:
// libvips laying the same frame pieces over a copy of the picture, colouring the display copy
// through a stretched mask, and tinting its border.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "app/Unit1.h"
#include "app/tools/UnitFrameAdornment.h"
#include "app/tools/UnitFrameNormal.h"
#include "app/tools/UnitFrameTranparent.h"
#include "bench/BenchApp.h"
#include "bench/BenchSupport.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatColorComboBoxUnit.h"
#include "controls/tovTracker.h"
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

void Check(benchmark::State& state, QWidget* window) {
  if (!window || !window->isVisible()) state.SkipWithError("window not open");
  if (!g_services.messages.empty()) state.SkipWithError(g_services.messages[0].text.c_str());
}

// Choosing a normal frame, all of it: Arg is the frame (2 has the largest corners, 9 the
// longest tiles).
void BM_NormalFrameChoose6000x4000(benchmark::State& state) {
  Window().NormalFrameClick();
  Check(state, FormFrameNormal);
  const std::string n = std::to_string(state.range(0));
  for (auto _ : state) FormFrameNormal->ImgClick(n);
  Check(state, FormFrameNormal);
  FormFrameNormal->QorvShadowButton3Click();
  QApplication::processEvents();
}
BENCHMARK(BM_NormalFrameChoose6000x4000)->Arg(2)->Arg(9)->Unit(benchmark::kMillisecond);

// The peer: libvips copying the picture and laying the eight pieces of frame 2 over it (edges
// repeated along the sides, corners on top), written to memory.
void BM_VipsFramePieces6000x4000(benchmark::State& state) {
  Window();
  const TFramePieces p = TFormFrameNormal::LoadFrame("2");
  const TBitmap picture = PhotoLike(6000, 4000);
  auto wrap = [](const TBitmap& b) {
    return vips_image_new_from_memory(b.ScanLine(0), b.ByteCount(), b.Width(), b.Height(), 3,
                                      VIPS_FORMAT_UCHAR);
  };
  for (auto _ : state) {
    VipsImage* img = wrap(picture);
    int r = 0;
    auto lay = [&](VipsImage* piece, int x, int y) {
      VipsImage* out = nullptr;
      if (!r) r = vips_insert(img, piece, &out, x, y, nullptr);
      g_object_unref(piece);
      if (!r) {
        g_object_unref(img);
        img = out;
      }
    };
    auto strip = [&](const TBitmap& tile, int across, int down) {
      VipsImage* rep = nullptr;
      VipsImage* t = wrap(tile);
      if (!r) r = vips_replicate(t, &rep, across, down, nullptr);
      g_object_unref(t);
      return rep;
    };
    const int W = 6000, H = 4000;
    lay(strip(p[fpTop], W / p[fpTop].Width() + 1, 1), 0, 0);
    lay(strip(p[fpBottom], W / p[fpBottom].Width() + 1, 1), 0, H - p[fpBottom].Height());
    lay(strip(p[fpLeft], 1, H / p[fpLeft].Height() + 1), 0, 0);
    lay(strip(p[fpRight], 1, H / p[fpRight].Height() + 1), W - p[fpRight].Width(), 0);
    lay(wrap(p[fpTopLeft]), 0, 0);
    lay(wrap(p[fpTopRight]), W - p[fpTopRight].Width(), 0);
    lay(wrap(p[fpBottomLeft]), 0, H - p[fpBottomLeft].Height());
    lay(wrap(p[fpBottomRight]), W - p[fpBottomRight].Width(), H - p[fpBottomRight].Height());
    VipsImage* mem = vips_image_new_memory();
    if (r || vips_image_write(img, mem)) state.SkipWithError(vips_error_buffer());
    benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(mem, 0, 0));
    g_object_unref(mem);
    g_object_unref(img);
  }
}
BENCHMARK(BM_VipsFramePieces6000x4000)->Unit(benchmark::kMillisecond);

// An adornment colour change: the last preview's mask stretched to the display copy and the
// colour laid through it.
void BM_AdornmentColourChange(benchmark::State& state) {
  Window().AdornmentFrameClick();
  Check(state, FormFrameAdornment);
  FormFrameAdornment->ImgClick("3");
  state.SetLabel(std::to_string(ViewBmp.Width()) + "x" + std::to_string(ViewBmp.Height()));
  int i = 0;
  for (auto _ : state) FormFrameAdornment->ComboboxColor->SetValue(++i % 2 ? clRed : clNavy);
  Check(state, FormFrameAdornment);
  FormFrameAdornment->QorvShadowButton3Click();
  QApplication::processEvents();
}
BENCHMARK(BM_AdornmentColourChange)->Unit(benchmark::kMillisecond);

// The peer: libvips stretching a 480 x 360 grey mask to the display copy's size and blending a
// colour through it.
void BM_VipsColourThroughMask(benchmark::State& state) {
  Window();
  const int w = ViewBmp.Width(), h = ViewBmp.Height();
  const TBitmap view = PhotoLike(w, h), mask = PhotoLike(480, 360);
  for (auto _ : state) {
    VipsImage* iv =
        vips_image_new_from_memory(view.ScanLine(0), view.ByteCount(), w, h, 3, VIPS_FORMAT_UCHAR);
    VipsImage* im = vips_image_new_from_memory(mask.ScanLine(0), mask.ByteCount(), 480, 360, 3,
                                               VIPS_FORMAT_UCHAR);
    VipsImage *scaled = nullptr, *out = nullptr;
    double red[3] = {255, 0, 0};
    int r = vips_resize(im, &scaled, double(w) / 480, "vscale", double(h) / 360, "kernel",
                        VIPS_KERNEL_LINEAR, nullptr);
    VipsImage* colour = nullptr;
    if (!r) r = vips_black(&colour, w, h, "bands", 3, nullptr);
    VipsImage* flat = nullptr;
    double one[3] = {1, 1, 1};
    if (!r) r = vips_linear(colour, &flat, one, red, 3, "uchar", TRUE, nullptr);
    if (!r) r = vips_ifthenelse(scaled, flat, iv, &out, "blend", TRUE, nullptr);
    VipsImage* mem = vips_image_new_memory();
    if (r || vips_image_write(out, mem)) state.SkipWithError(vips_error_buffer());
    benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(mem, 0, 0));
    for (VipsImage* img : {mem, out, flat, colour, scaled, im, iv})
      if (img) g_object_unref(img);
  }
}
BENCHMARK(BM_VipsColourThroughMask)->Unit(benchmark::kMillisecond);

// A transparent-frame setting change (the transparency slider): Arg 0 square corners, 1 round.
void BM_TransparentSettingChange(benchmark::State& state) {
  Window().TransperantFrameClick();
  Check(state, FormFrameTranparent);
  FormFrameTranparent->CheckBox1->SetChecked(state.range(0) != 0);
  state.SetLabel(std::string(state.range(0) ? "round" : "square") + " " +
                 std::to_string(ViewBmp.Width()) + "x" + std::to_string(ViewBmp.Height()));
  int i = 0;
  for (auto _ : state) {
    FormFrameTranparent->TrackBar1->SetValue(40 + (++i % 2) * 20);
    FormFrameTranparent->TrackBar1->DoChangedValue();
  }
  Check(state, FormFrameTranparent);
  FormFrameTranparent->QorvShadowButton3Click();
  QApplication::processEvents();
}
BENCHMARK(BM_TransparentSettingChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The peer: libvips tinting the whole display copy with a colour and putting the inner part
// back.
void BM_VipsTintBorder(benchmark::State& state) {
  Window();
  const int w = ViewBmp.Width(), h = ViewBmp.Height(), m = std::max(w, h) / 4 / 10;
  const TBitmap view = PhotoLike(w, h);
  for (auto _ : state) {
    VipsImage* iv =
        vips_image_new_from_memory(view.ScanLine(0), view.ByteCount(), w, h, 3, VIPS_FORMAT_UCHAR);
    VipsImage *tinted = nullptr, *inner = nullptr, *out = nullptr;
    double a[3] = {0.27, 0.27, 0.27}, b[3] = {186, 186, 186};
    int r = vips_linear(iv, &tinted, a, b, 3, "uchar", TRUE, nullptr);
    if (!r) r = vips_extract_area(iv, &inner, m, m, w - 2 * m - 1, h - 2 * m - 1, nullptr);
    if (!r) r = vips_insert(tinted, inner, &out, m, m, nullptr);
    VipsImage* mem = vips_image_new_memory();
    if (r || vips_image_write(out, mem)) state.SkipWithError(vips_error_buffer());
    benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(mem, 0, 0));
    for (VipsImage* img : {mem, out, inner, tinted, iv})
      if (img) g_object_unref(img);
  }
}
BENCHMARK(BM_VipsTintBorder)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, &g_services);
}
