// The effect settings windows as a person uses them on a 1000 x 700 display copy: a slider move in
// each window that has one (target: one frame, 16 ms), a swatch or radio change in each window
// (the slowest is the sketch's; target 150 ms) and a texture choice, which loads the texture
// (target 150 ms). Peers on one thread: libvips doing the nearest equivalent on the same size (a
// blend of two pictures, a mask scaled to the picture and laid over it, a blur with a divide and a
// multiply, a JPEG texture decoded, cropped and laid over the picture).
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/tools/UnitColorLevel.h"
#include "app/tools/UnitGrayscale.h"
#include "app/tools/UnitLomo.h"
#include "app/tools/UnitPrintmaking.h"
#include "app/tools/UnitSketch.h"
#include "app/tools/UnitTexture.h"
#include "bench/BenchApp.h"
#include "bench/BenchSupport.h"
#include "controls/ColorSwatch.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "controls/tovTracker.h"
#include "imaging/UnitPhotoFunction.h"
#include "platform/Picture.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtPlatform.h"
#include "tests/FakeServices.h"

namespace {

TFakeServices g_services;

constexpr int kW = 1000, kH = 700;

// The main window with a 1000 x 700 photo open, shown at its own size.
TFormMain& Window() {
  return BenchWindow(kW, kH);
}

// Opens a window through its command; skips the benchmark when it did not open.
bool Opened(benchmark::State& state, void (TFormMain::*command)(), QWidget* (*window)()) {
  TFormMain& form = Window();
  if (ViewBmp.Width() != kW || ViewBmp.Height() != kH) {
    state.SkipWithError("display copy size");
    return false;
  }
  (form.*command)();
  QApplication::processEvents();
  if (!window() || !window()->isVisible()) {
    state.SkipWithError(g_services.messages.empty() ? "the window did not open"
                                                    : g_services.messages[0].text.c_str());
    return false;
  }
  return true;
}

void Closed(QWidget* window) {
  window->close();
  QApplication::processEvents();
}

// Drags a slider back and forth between a and b.
void Drag(benchmark::State& state, TtovTracker* t, int a, int b) {
  int v = a;
  for (auto _ : state) {
    v = v == a ? b : a;
    t->SetValue(v);
    t->DoChangedValue();
  }
}

// A click with the left button in the middle of a control, as the user makes it.
void ClickOn(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  const QPointF global = w->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

void KeyOn(QWidget* w, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

// Clicks two controls in turn, each a change of the preview.
void Alternate(benchmark::State& state, QWidget* a, QWidget* b) {
  bool first = false;
  for (auto _ : state) {
    first = !first;
    ClickOn(first ? a : b);
  }
}

QWidget* ColorLevel() {
  return FormColorLevel;
}
QWidget* Grayscale() {
  return FormGrayscale;
}
QWidget* Sketch() {
  return FormSketch;
}
QWidget* Printmaking() {
  return FormPrintmaking;
}
QWidget* Lomo() {
  return FormLomo;
}
QWidget* Texture() {
  return FormTexture;
}

void BM_ColorFilterSliderMove(benchmark::State& state) {
  if (!Opened(state, &TFormMain::Colorfilter1Click, ColorLevel)) return;
  Drag(state, FormColorLevel->TrackBar1, 30, 70);
  Closed(FormColorLevel);
}
BENCHMARK(BM_ColorFilterSliderMove)->Unit(benchmark::kMillisecond);

void BM_DreamStudioSwatch(benchmark::State& state) {
  if (!Opened(state, &TFormMain::Studio1Click, ColorLevel)) return;
  Alternate(state, FormColorLevel->LabelC2, FormColorLevel->LabelC3);
  Closed(FormColorLevel);
}
BENCHMARK(BM_DreamStudioSwatch)->Unit(benchmark::kMillisecond);

void BM_DuotoneSwatch(benchmark::State& state) {
  if (!Opened(state, &TFormMain::Duotone1Click, ColorLevel)) return;
  Alternate(state, FormColorLevel->Labelb1, FormColorLevel->Labelb3);
  Closed(FormColorLevel);
}
BENCHMARK(BM_DuotoneSwatch)->Unit(benchmark::kMillisecond);

void BM_GrayscaleRadio(benchmark::State& state) {
  if (!Opened(state, &TFormMain::Grayscale1Click, Grayscale)) return;
  Alternate(state, FormGrayscale->Radiobtn2, FormGrayscale->Radiobtn3);
  Closed(FormGrayscale);
}
BENCHMARK(BM_GrayscaleRadio)->Unit(benchmark::kMillisecond);

void BM_SketchSwatch(benchmark::State& state) {
  if (!Opened(state, &TFormMain::Sketch1Click, Sketch)) return;
  Alternate(state, FormSketch->LabelA[2], FormSketch->LabelB[3]);
  Closed(FormSketch);
}
BENCHMARK(BM_SketchSwatch)->Unit(benchmark::kMillisecond);

void BM_PrintmakingRadio(benchmark::State& state) {
  if (!Opened(state, &TFormMain::Printmaking1Click, Printmaking)) return;
  Alternate(state, FormPrintmaking->Radiobtn2, FormPrintmaking->Radiobtn1);
  Closed(FormPrintmaking);
}
BENCHMARK(BM_PrintmakingRadio)->Unit(benchmark::kMillisecond);

void BM_LomoSizeMove(benchmark::State& state) {
  if (!Opened(state, &TFormMain::Lomo1Click, Lomo)) return;
  Drag(state, FormLomo->TrackBar1, 60, 90);
  Closed(FormLomo);
}
BENCHMARK(BM_LomoSizeMove)->Unit(benchmark::kMillisecond);

void BM_LomoPlusTransparencyMove(benchmark::State& state) {
  if (!Opened(state, &TFormMain::Lomoplus1Click, Lomo)) return;
  Drag(state, FormLomo->Trackbar2, 40, 80);
  Closed(FormLomo);
}
BENCHMARK(BM_LomoPlusTransparencyMove)->Unit(benchmark::kMillisecond);

void BM_LomoPlusSwatch(benchmark::State& state) {
  if (!Opened(state, &TFormMain::Lomoplus1Click, Lomo)) return;
  Alternate(state, FormLomo->Lb[1], FormLomo->Lb[4]);
  Closed(FormLomo);
}
BENCHMARK(BM_LomoPlusSwatch)->Unit(benchmark::kMillisecond);

void BM_TextureSliderMove(benchmark::State& state) {
  if (!Opened(state, &TFormMain::texture1Click, Texture)) return;
  Drag(state, FormTexture->TrackBar1, 30, 70);
  Closed(FormTexture);
}
BENCHMARK(BM_TextureSliderMove)->Unit(benchmark::kMillisecond);

// A texture chosen from the list: the texture file is read and decoded, then laid over the copy.
void BM_TextureChoice(benchmark::State& state) {
  if (!Opened(state, &TFormMain::texture1Click, Texture)) return;
  bool down = false;
  for (auto _ : state) {
    down = !down;
    KeyOn(FormTexture->ComboBox1, down ? Qt::Key_Down : Qt::Key_Up);
  }
  if (!g_services.messages.empty()) state.SkipWithError(g_services.messages[0].text.c_str());
  Closed(FormTexture);
}
BENCHMARK(BM_TextureChoice)->Unit(benchmark::kMillisecond);

// ---- Peers ----

VipsImage* FromBitmap(const TBitmap& b) {
  // 1000 pixels of 3 bytes need no row padding.
  return vips_image_new_from_memory(b.ScanLine(0), b.ByteCount(), b.Width(), b.Height(), 3,
                                    VIPS_FORMAT_UCHAR);
}

// Runs a chain of operations into memory, unreffing everything after.
template <typename Chain>
void VipsRun(benchmark::State& state, Chain chain) {
  for (auto _ : state) {
    std::vector<VipsImage*> made;
    VipsImage* out = chain(made);
    VipsImage* mem = vips_image_new_memory();
    if (!out || vips_image_write(out, mem)) state.SkipWithError(vips_error_buffer());
    benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(mem, 0, 0));
    g_object_unref(mem);
    for (VipsImage* i : made)
      if (i) g_object_unref(i);
  }
}

VipsImage* Own(std::vector<VipsImage*>& made, VipsImage* image) {
  made.push_back(image);
  return image;
}

// Keeps the image a vips call made into *image, or reports that the call failed.
VipsImage* Keep(std::vector<VipsImage*>& made, int failed, VipsImage** image) {
  if (failed) return nullptr;
  made.push_back(*image);
  return *image;
}

// The strength blend: a * 0.7 + b * 0.3.
void BM_VipsBlend1000x700(benchmark::State& state) {
  const TBitmap a = PhotoLike(kW, kH);
  TBitmap b = a;
  UnitPhotoFunction::Invert(b);
  VipsRun(state, [&](std::vector<VipsImage*>& made) -> VipsImage* {
    VipsImage *ia = Own(made, FromBitmap(a)), *ib = Own(made, FromBitmap(b));
    VipsImage *la, *lb, *sum, *out;
    if (!Keep(made, vips_linear1(ia, &la, 0.7, 0, nullptr), &la)) return nullptr;
    if (!Keep(made, vips_linear1(ib, &lb, 0.3, 0, nullptr), &lb)) return nullptr;
    if (!Keep(made, vips_add(la, lb, &sum, nullptr), &sum)) return nullptr;
    return Keep(made, vips_cast(sum, &out, VIPS_FORMAT_UCHAR, nullptr), &out);
  });
}
BENCHMARK(BM_VipsBlend1000x700)->Unit(benchmark::kMillisecond);

// The vignette: a 512 x 512 mask scaled to the picture and laid over it,
// picture * (255 - m) / 255 + colour * m / 255.
void BM_VipsVignette1000x700(benchmark::State& state) {
  const TBitmap photo = PhotoLike(kW, kH);
  TBitmap mask(512, 512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      const int dx = x - 256, dy = y - 256;
      uint8_t* p = mask.ScanLine(y) + 3 * x;
      p[0] = p[1] = p[2] = UnitPhotoFunction::ClampByte((dx * dx + dy * dy) * 255 / 131072);
    }
  VipsRun(state, [&](std::vector<VipsImage*>& made) -> VipsImage* {
    VipsImage *in = Own(made, FromBitmap(photo)), *m = Own(made, FromBitmap(mask));
    VipsImage *band, *scaled, *w, *inv, *kept, *out;
    if (!Keep(made, vips_extract_band(m, &band, 0, nullptr), &band)) return nullptr;
    if (!Keep(made, vips_resize(band, &scaled, kW / 512.0, "vscale", kH / 512.0, nullptr), &scaled))
      return nullptr;
    if (!Keep(made, vips_linear1(scaled, &w, 1 / 255.0, 0, nullptr), &w)) return nullptr;
    if (!Keep(made, vips_linear1(w, &inv, -1, 1, nullptr), &inv)) return nullptr;
    if (!Keep(made, vips_multiply(in, inv, &kept, nullptr), &kept)) return nullptr;
    return Keep(made, vips_cast(kept, &out, VIPS_FORMAT_UCHAR, nullptr), &out);
  });
}
BENCHMARK(BM_VipsVignette1000x700)->Unit(benchmark::kMillisecond);

// The sketch's work: gray, inverted and blurred, the gray divided by the blur (a dodge), the
// result multiplied by itself.
void BM_VipsSketch1000x700(benchmark::State& state) {
  const TBitmap photo = PhotoLike(kW, kH);
  VipsRun(state, [&](std::vector<VipsImage*>& made) -> VipsImage* {
    VipsImage* in = Own(made, FromBitmap(photo));
    in->Type = VIPS_INTERPRETATION_sRGB;
    VipsImage *gray, *inv, *blur, *room, *dodge, *sq, *out;
    if (!Keep(made, vips_colourspace(in, &gray, VIPS_INTERPRETATION_B_W, nullptr), &gray))
      return nullptr;
    if (!Keep(made, vips_invert(gray, &inv, nullptr), &inv)) return nullptr;
    if (!Keep(made, vips_gaussblur(inv, &blur, 1.0, nullptr), &blur)) return nullptr;
    if (!Keep(made, vips_linear1(blur, &room, -1, 256, nullptr), &room)) return nullptr;
    if (!Keep(made, vips_divide(gray, room, &dodge, nullptr), &dodge)) return nullptr;
    if (!Keep(made, vips_multiply(dodge, dodge, &sq, nullptr), &sq)) return nullptr;
    VipsImage* scaled;
    if (!Keep(made, vips_linear1(sq, &scaled, 255.0, 0, nullptr), &scaled)) return nullptr;
    return Keep(made, vips_cast(scaled, &out, VIPS_FORMAT_UCHAR, nullptr), &out);
  });
}
BENCHMARK(BM_VipsSketch1000x700)->Unit(benchmark::kMillisecond);

// A texture choice: a 1600 x 1600 JPEG decoded from memory, its top-left 1000 x 700 taken and
// laid over the picture with a multiply.
void BM_VipsTexture1000x700(benchmark::State& state) {
  const TBitmap photo = PhotoLike(kW, kH);
  static std::vector<uint8_t> jpeg;
  if (jpeg.empty()) {
    const std::string path = "/tmp/vemla-bench-texture.jpg";
    SavePictureFile(PhotoLike(1600, 1600), path, "jpg");
    jpeg = ReadFileBytes(path, 1u << 26);
  }
  VipsRun(state, [&](std::vector<VipsImage*>& made) -> VipsImage* {
    VipsImage* in = Own(made, FromBitmap(photo));
    VipsImage *tex, *crop, *prod, *out;
    if (!Keep(made, vips_jpegload_buffer(jpeg.data(), jpeg.size(), &tex, nullptr), &tex))
      return nullptr;
    if (!Keep(made, vips_crop(tex, &crop, 0, 0, kW, kH, nullptr), &crop)) return nullptr;
    if (!Keep(made, vips_multiply(in, crop, &prod, nullptr), &prod)) return nullptr;
    VipsImage* scaled;
    if (!Keep(made, vips_linear1(prod, &scaled, 1 / 255.0, 0, nullptr), &scaled)) return nullptr;
    return Keep(made, vips_cast(scaled, &out, VIPS_FORMAT_UCHAR, nullptr), &out);
  });
}
BENCHMARK(BM_VipsTexture1000x700)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, &g_services);
}
