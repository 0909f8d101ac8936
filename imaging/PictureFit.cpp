#include "imaging/PictureFit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "imaging/UnitPhotoFunction.h"
#include "imaging/tovFX.h"

// ---- The display copy ----

TSize FitSize(int w, int h, int pw, int ph) {
  if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return TSize{0, 0};
  int64_t width = w, height = h;
  if (!(w <= pw && h <= ph)) {
    if (w >= pw) {
      width = pw;
      height = int64_t(h) * width / w;
      if (ph <= height) {
        height = ph;
        width = int64_t(w) * height / h;
      }
    }
    if (h >= ph) {
      height = ph;
      width = int64_t(w) * height / h;
      if (pw <= width) {
        width = pw;
        height = int64_t(h) * width / w;
      }
    }
  }
  // A sliver of a picture still shows one pixel.
  return TSize{static_cast<int>(std::max<int64_t>(width, 1)),
               static_cast<int>(std::max<int64_t>(height, 1))};
}

void MakeDisplayCopy(const TBitmap& Bmp, TSize size, TBitmap& View) {
  View.SetSize(size.cx, size.cy);
  TCanvas& canvas = View.Canvas();
  canvas.FillRect(Rect(0, 0, View.Width(), View.Height()));
  canvas.StretchDraw(Rect(0, 0, View.Width(), View.Height()), Bmp);
}

// ---- The bounded emboss ----

void EmbossBounded(TBitmap& Bmp) {
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w <= 0 || h <= 0) return;
  int ww, wh;
  if (w >= h && w > 700) {
    ww = 700;
    wh = static_cast<int>(int64_t(h) * 700 / w);
  } else if (w < h && h > 700) {
    wh = 700;
    ww = static_cast<int>(int64_t(w) * 700 / h);
  } else {
    tovFX::Emboss(Bmp);
    return;
  }
  // A very thin picture still has a row or column to emboss.
  TBitmap work(std::max(ww, 1), std::max(wh, 1));
  UnitPhotoFunction::ResizeBitmap(work, Bmp);
  tovFX::Emboss(work);
  UnitPhotoFunction::ResizeBitmap(Bmp, work);
}

// ---- Crop and extension to a ratio ----

namespace {

// Sizes of the ratio arithmetic: products in 64 bits, never below one pixel.
int RatioSide(int64_t a, int64_t b, int64_t c) {
  return static_cast<int>(std::clamp<int64_t>(a * b / c, 1, TBitmap::kMaxSide));
}

// The size of a W x H picture brought to the ratio Long : Short along its own longer and shorter
// side. Either the shorter side is kept and the longer one follows from the ratio, or the longer
// side is kept and the shorter one follows. A crop keeps the shorter side of a picture that is
// too elongated for the ratio (P >= R); an extension keeps it for one that is not elongated
// enough (P < R), so each of them stays within, or takes in, the whole picture.
TSize RatioSize(int w, int h, int Long, int Short, bool crop) {
  const double r = static_cast<double>(Long) / Short;
  const double p = static_cast<double>(std::max(w, h)) / std::min(w, h);
  const bool keepShorter = (p >= r) == crop;
  if (w >= h)  // landscape or square: the width is the longer side
    return keepShorter ? TSize{RatioSide(Long, h, Short), h} : TSize{w, RatioSide(Short, w, Long)};
  return keepShorter ? TSize{w, RatioSide(Long, w, Short)} : TSize{RatioSide(Short, h, Long), h};
}

}  // namespace

void AutoCropToRatio(TBitmap& Bmp, int Long, int Short) {
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w <= 0 || h <= 0 || Long <= 0 || Short <= 0) return;
  const TSize size = RatioSize(w, h, Long, Short, true);
  // A crop never grows the picture, whatever the rounding of the quotients decided.
  const int nw = std::min(size.cx, w), nh = std::min(size.cy, h);
  const int x = (w - nw) / 2, y = (h - nh) / 2;
  TBitmap cropped(nw, nh);
  for (int row = 0; row < nh; ++row)
    std::copy_n(Bmp.ScanLine(y + row) + 3 * static_cast<ptrdiff_t>(x), 3 * static_cast<size_t>(nw),
                cropped.ScanLine(row));
  Bmp.Swap(cropped);
}

void AutoExtendToRatio(TBitmap& Bmp, int Long, int Short) {
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w <= 0 || h <= 0 || Long <= 0 || Short <= 0) return;
  const TSize size = RatioSize(w, h, Long, Short, false);
  // The canvas holds the whole picture.
  const int nw = std::max(size.cx, w), nh = std::max(size.cy, h);
  TBitmap extended(nw, nh);
  for (int row = 0; row < nh; ++row) std::fill_n(extended.ScanLine(row), 3 * size_t(nw), 0xFF);
  const int x = (nw - w) / 2, y = (nh - h) / 2;
  for (int row = 0; row < h; ++row)
    std::copy_n(Bmp.ScanLine(row), 3 * static_cast<size_t>(w),
                extended.ScanLine(y + row) + 3 * static_cast<ptrdiff_t>(x));
  Bmp.Swap(extended);
}
