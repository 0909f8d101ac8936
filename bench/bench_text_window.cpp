// The text window's two costs: a setting change re-rendering the preview label (a 40-character
// text with gradient and shadow over its piece of a 1000 x 700 display copy), and OK drawing the
// same text into a copy of a 6000 x 4000 picture at the size the window maps it to. The peer is
// libvips rendering the same text with Pango into a mask and blending it into the picture.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/tools/UnitText.h"
#include "bench/BenchApp.h"
#include "bench/BenchSupport.h"
#include "controls/AACtrls.h"
#include "imaging/AAFont.h"
#include "platform/qt/QtPlatform.h"

namespace {

constexpr const char* kText = "Summer evening by the lake, July 2026 ..";  // 40 characters

void SetUpEffect(TAAEffect& e) {
  e.Gradual().SetEnabled(true);
  e.Gradual().SetStartColor(clRed);
  e.Gradual().SetEndColor(clLime);
  e.Shadow().SetEnabled(true);
  e.Shadow().SetColor(clBlack);
  e.Shadow().SetOffsetX(2);
  e.Shadow().SetOffsetY(2);
}

// One transparency step of the slider: the label renders again over its background.
void BM_TextLabelSettingChange(benchmark::State& state) {
  const TBitmap view = PhotoLike(1000, 700);
  TAALabel label;
  TFont font;
  font.Name = "Arial";
  font.Color = clRed;
  font.SetSize(TFormText::FontSizeFor(view.Height(), 15));
  label.SetFont(font);
  label.SetColor(clWhite);
  label.move(20, 350);
  label.Loaded();
  SetUpEffect(label.Effect().FontEffect());
  label.SetCaption(kText);
  TBitmap back(label.width(), label.height());
  back.Canvas().Draw(-20, -350, view);
  TAAPicture picture;
  picture.SetBitmap(back);
  label.Effect().SetBackGround(picture);
  state.counters["label_w"] = label.width();
  state.counters["label_h"] = label.height();
  int alpha = 100;
  for (auto _ : state) {
    alpha = alpha == 100 ? 99 : 100;
    label.Effect().FontEffect().SetAlpha(alpha);
    benchmark::DoNotOptimize(label.Buffer().ScanLine(0));
  }
}
BENCHMARK(BM_TextLabelSettingChange)->Unit(benchmark::kMillisecond);

// OK on a 6000 x 4000 picture: the copy it works on and the text at the mapped size.
void BM_TextOkFullSize(benchmark::State& state) {
  const TBitmap& photo = PhotoLike(6000, 4000);
  for (auto _ : state) {
    TBitmap result(photo);
    TAAFontEx r(&result.Canvas());
    result.Canvas().Font.Name = "Arial";
    result.Canvas().Font.Color = clRed;
    result.Canvas().Font.SetSize(TFormText::FontSizeFor(result.Height(), 15));
    result.Canvas().Brush.Style = TBrushStyle::bsClear;
    SetUpEffect(r.Effect());
    r.TextOut(120, 2000, kText);
    benchmark::DoNotOptimize(result.ScanLine(2000));
  }
}
BENCHMARK(BM_TextOkFullSize)->Unit(benchmark::kMillisecond);

// The peer: libvips copies the picture, renders the text with Pango at the same pixel height and
// blends it in one colour (no gradient or shadow, so it does less).
void BM_VipsTextOkFullSize(benchmark::State& state) {
  const TBitmap& photo = PhotoLike(6000, 4000);
  std::vector<uint8_t> rgb(size_t(6000) * 4000 * 3);
  for (int y = 0; y < 4000; ++y)
    std::memcpy(rgb.data() + size_t(y) * 6000 * 3, photo.ScanLine(y), 6000 * 3);
  const int pixels = -[] {
    TFont f;
    f.SetSize(TFormText::FontSizeFor(4000, 15));
    return f.Height;
  }();
  const std::string fontName = "Liberation Sans " + std::to_string(pixels * 72 / 96);
  for (auto _ : state) {
    VipsImage* base =
        vips_image_new_from_memory_copy(rgb.data(), rgb.size(), 6000, 4000, 3, VIPS_FORMAT_UCHAR);
    VipsImage *mask = nullptr, *placed = nullptr, *alpha = nullptr, *ink = nullptr, *diff = nullptr,
              *step = nullptr, *sum = nullptr, *out = nullptr;
    vips_text(&mask, kText, "font", fontName.c_str(), "dpi", 96, nullptr);
    vips_embed(mask, &placed, 120, 2000, 6000, 4000, nullptr);
    vips_linear1(placed, &alpha, 1.0 / 255, 0, nullptr);
    double red[3] = {255, 0, 0}, zero[3] = {0, 0, 0};
    vips_linear(base, &ink, zero, red, 3, nullptr);
    vips_subtract(ink, base, &diff, nullptr);
    vips_multiply(diff, alpha, &step, nullptr);
    vips_add(base, step, &sum, nullptr);
    vips_cast_uchar(sum, &out, nullptr);
    VipsImage* result = vips_image_new_memory();
    vips_image_write(out, result);
    for (VipsImage* i : {base, mask, placed, alpha, ink, diff, step, sum, out, result})
      g_object_unref(i);
  }
}
BENCHMARK(BM_VipsTextOkFullSize)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, nullptr);
}
