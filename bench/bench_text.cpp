// A 200-pixel-high line of text with a drop shadow and a gradient drawn into a 6000 x 4000
// picture: our anti-aliased renderer against libvips doing the same work (text mask, blurred
// shadow, gradient fill, two blends into the picture).
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <QGuiApplication>
#include <cstdlib>

#include "imaging/AAFont.h"
#include "platform/qt/QtPlatform.h"

namespace {

constexpr int kW = 6000, kH = 4000;
constexpr const char* kText = "Vemla Photo Editor 2026";

void EnsureGui() {
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char arg0[] = "bench_text";
  static char* argv[] = {arg0, nullptr};
  new QGuiApplication(argc, argv);
  InstallQtPlatform();
}

const TBitmap& Photo() {
  static TBitmap photo = [] {
    TBitmap b(kW, kH);
    for (int y = 0; y < kH; ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < kW; ++x, p += 3) {
        p[0] = static_cast<uint8_t>(x * 7 + y);
        p[1] = static_cast<uint8_t>(x + y * 3);
        p[2] = static_cast<uint8_t>(x ^ y);
      }
    }
    return b;
  }();
  return photo;
}

TSize Draw(TBitmap& bmp, TAAQuality quality) {
  TCanvas& c = bmp.Canvas();
  c.Font.Name = "Arial";
  c.Font.Height = -200;
  c.Font.Style = fsBold;
  c.Font.Color = clRed;
  c.Brush.Style = TBrushStyle::bsClear;
  TAAFontEx font(&c);
  font.SetQuality(quality);
  font.Effect().Shadow().SetEnabled(true);
  font.Effect().Shadow().SetColor(clBlack);
  font.Effect().Shadow().SetOffsetX(4);
  font.Effect().Shadow().SetOffsetY(4);
  font.Effect().Gradual().SetEnabled(true);
  font.Effect().Gradual().SetStartColor(clRed);
  font.Effect().Gradual().SetEndColor(clLime);
  font.TextOut(1000, 2000, kText);
  return TSize{font.Mask().Width(), font.Mask().Height()};
}

void BM_AAFont_TextOut(benchmark::State& state) {
  EnsureGui();
  const auto quality = static_cast<TAAQuality>(state.range(0));
  TBitmap bmp(Photo());
  const TSize box = Draw(bmp, quality);  // also warms the font caches
  state.counters["box_w"] = box.cx;
  state.counters["box_h"] = box.cy;
  for (auto _ : state) {
    state.PauseTiming();
    bmp.Assign(Photo());
    state.ResumeTiming();
    Draw(bmp, quality);
    benchmark::DoNotOptimize(bmp.ScanLine(2000));
  }
}
BENCHMARK(BM_AAFont_TextOut)->Arg(aqHigh)->Arg(aqNormal)->Arg(aqLow)->Unit(benchmark::kMillisecond);

VipsImage* VipsPhoto() {
  static VipsImage* photo = [] {
    // Same content as Photo(), in RGB order.
    const TBitmap& src = Photo();
    std::vector<uint8_t> rgb(static_cast<size_t>(kW) * kH * 3);
    for (int y = 0; y < kH; ++y) {
      const uint8_t* p = src.ScanLine(y);
      uint8_t* q = rgb.data() + static_cast<size_t>(y) * kW * 3;
      for (int x = 0; x < kW; ++x, p += 3, q += 3) {
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
      }
    }
    return vips_image_new_from_memory_copy(rgb.data(), rgb.size(), kW, kH, 3, VIPS_FORMAT_UCHAR);
  }();
  return photo;
}

// Text mask (pango, anti-aliased), blurred offset shadow at 70 %, horizontal red-to-green
// gradient through the mask, both blended into the picture's region and the region put back.
void BM_Vips_TextOut(benchmark::State& state) {
  VipsImage* photo = VipsPhoto();
  for (auto _ : state) {
    VipsImage* base = photo;
    g_object_ref(base);
    VipsImage *mask = nullptr, *shadow = nullptr;
    vips_text(&mask, kText, "font", "Liberation Sans Bold 150", "dpi", 96, nullptr);
    const int mw = mask->Xsize + 4, mh = mask->Ysize + 4;
    VipsImage *maskBig = nullptr, *shadowSrc = nullptr;
    vips_embed(mask, &maskBig, 0, 0, mw, mh, nullptr);
    vips_embed(mask, &shadowSrc, 4, 4, mw, mh, nullptr);
    vips_gaussblur(shadowSrc, &shadow, 1.5, nullptr);
    VipsImage *region = nullptr, *grad = nullptr, *gx = nullptr;
    vips_extract_area(base, &region, 1000, 2000, mw, mh, nullptr);
    vips_xyz(&gx, mw, mh, nullptr);
    VipsImage* xs = nullptr;
    vips_extract_band(gx, &xs, 0, nullptr);
    double a[3] = {-255.0 / mw, 255.0 / mw, 0}, b[3] = {255, 0, 0};
    vips_linear(xs, &grad, a, b, 3, nullptr);
    // region = region * (1 - 0.7 s) ; then region = region + (grad - region) * m
    VipsImage *sa = nullptr, *inv = nullptr, *shaded = nullptr, *ma = nullptr, *diff = nullptr,
              *step = nullptr, *sum = nullptr, *out = nullptr, *done = nullptr;
    vips_linear1(shadow, &sa, -0.7 / 255, 1, nullptr);
    vips_multiply(region, sa, &shaded, nullptr);
    vips_linear1(maskBig, &ma, 1.0 / 255, 0, nullptr);
    vips_subtract(grad, shaded, &diff, nullptr);
    vips_multiply(diff, ma, &step, nullptr);
    vips_add(shaded, step, &sum, nullptr);
    vips_cast_uchar(sum, &out, nullptr);
    // Only the text's region is computed: the peer is not charged for copying the whole
    // picture, which its immutable images would need to put the region back.
    VipsImage* result = vips_image_new_memory();
    vips_image_write(out, result);
    benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(result, 0, 0));
    state.counters["box_w"] = mw;
    state.counters["box_h"] = mh;
    for (VipsImage* i : {mask, shadow, maskBig, shadowSrc, region, grad, gx, xs, sa, inv, shaded,
                         ma, diff, step, sum, out, done, result, base})
      if (i) g_object_unref(i);
  }
}
BENCHMARK(BM_Vips_TextOut)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0])) return 1;
  vips_concurrency_set(1);  // single-threaded like the editor
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
