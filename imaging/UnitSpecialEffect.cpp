#include "imaging/UnitSpecialEffect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "imaging/tovFX.h"

namespace UnitSpecialEffect {

using UnitPhotoFunction::ApplyBlendMode;
using UnitPhotoFunction::ApplyBlendModeReversed;
using UnitPhotoFunction::TBlendMode;

// ---- Tonal adjustments ----

// ---- Resource pictures ----

namespace {
TResourceLoader& ResourceLoader() {
  static TResourceLoader loader;
  return loader;
}
}  // namespace

void SetResourceLoader(TResourceLoader Loader) {
  ResourceLoader() = std::move(Loader);
}

bool LoadResourceBitmap(const std::string& FileName, TBitmap& Bmp) {
  const TResourceLoader& loader = ResourceLoader();
  if (!loader) return false;
  return loader(FileName, Bmp);
}

// ---- Shared steps ----

namespace {

// Per-channel tables of a chain of steps that treat every channel byte on its own, the same at
// every position: the chain is run once on a ramp of the 256 values, and a picture mapped through
// the tables it leaves gets exactly what the chain would give it, in one pass instead of several.
struct ChannelTables {
  uint8_t t[3][256];
};

template <class Steps>
ChannelTables TablesOf(Steps steps) {
  TBitmap ramp(256, 1);
  uint8_t* p = ramp.ScanLine(0);
  for (int i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<uint8_t>(i);
  steps(ramp);
  ChannelTables tables;
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) tables.t[c][i] = p[3 * i + c];
  return tables;
}

void MapThrough(TBitmap& Bmp, const ChannelTables& tables) {
  UnitPhotoFunction::MapChannels(Bmp, Bmp, tables.t[0], tables.t[1], tables.t[2]);
}

// A W x H bitmap filled with Color.
TBitmap FlatBitmap(int W, int H, TColor Color) {
  TBitmap flat(W, H);
  flat.Canvas().Brush.Color = Color;
  flat.Canvas().FillRect(TRect{0, 0, W, H});
  return flat;
}

// Applies Mode to the picture with a flat bitmap of Color.
ChannelTables ColorModeTables(TColor Color, TBlendMode Mode) {
  return TablesOf([&](TBitmap& ramp) { ApplyBlendMode(ramp, FlatBitmap(256, 1, Color), Mode); });
}

// The picture with a fast-blurred copy of itself, per byte Bmp := Mode(Bmp, blurred).
// The copy goes into Spare, a bitmap of the picture's size that a recipe takes before it changes
// the picture, so that a picture too large for the copy is left as it was.
void BlendWithBlurred(TBitmap& Bmp, TBlendMode Mode, TBitmap Spare) {
  Spare.Assign(Bmp);
  UnitPhotoFunction::FastBlur(Spare, 2);
  ApplyBlendMode(Bmp, Spare, Mode);
}
void BlendWithBlurred(TBitmap& Bmp, TBlendMode Mode) {
  BlendWithBlurred(Bmp, Mode, TBitmap(Bmp.Width(), Bmp.Height()));
}

// A copy of the rectangle (x, y, w, h) of Src.
TBitmap Crop(const TBitmap& Src, int x, int y, int w, int h) {
  TBitmap part(w, h);
  part.Canvas().CopyRect(TRect{0, 0, w, h}, Src, Bounds(x, y, w, h));
  return part;
}

// The W x H layer (both positive) the texture overlay lays over a picture of that size.
TBitmap TextureLayer(int W, int H, const TBitmap& Texture) {
  const int64_t TW = Texture.Width(), TH = Texture.Height();
  TBitmap layer(W, H);
  if (TW >= W && TH >= H) {
    layer.Canvas().CopyRect(TRect{0, 0, W, H}, Texture, TRect{0, 0, W, H});
  } else {
    // The largest top-left rectangle of the picture's proportions inside the texture, at least
    // one pixel each way, stretched over the whole picture.
    int64_t cw, ch;
    if (TW * H <= TH * W) {
      cw = TW;
      ch = H * TW / W;
    } else {
      ch = TH;
      cw = W * TH / H;
    }
    cw = std::clamp<int64_t>(cw, 1, TW);
    ch = std::clamp<int64_t>(ch, 1, TH);
    layer.Canvas().CopyRect(TRect{0, 0, W, H}, Texture,
                            TRect{0, 0, static_cast<int>(cw), static_cast<int>(ch)});
  }
  return layer;
}

// Src stretched over w x h with nearest-neighbour sampling.
TBitmap Stretched(const TBitmap& Src, int w, int h) {
  TBitmap out(w, h);
  out.Canvas().StretchDraw(TRect{0, 0, w, h}, Src);
  return out;
}

}  // namespace

// ---- Colour effect recipes ----

void AutoAdjust(TBitmap& Bmp) {
  MapThrough(Bmp, TablesOf([](TBitmap& b) {
               for (int i = 0; i < 2; ++i) {
                 tovFX::Darkness(b, -20);
                 tovFX::Lightness(b, -20);
               }
               tovFX::Contrast(b, 20);
             }));
}

namespace {
// The level of one channel (ToGray of a copy), multiplied by its negative with the level as the
// first operand, then blended over the level at Alpha.
TBitmap LevelTimesNegative(const TBitmap& Bmp, void (*ToGray)(TBitmap&), uint8_t Alpha) {
  TBitmap level(Bmp);
  ToGray(level);
  TBitmap t(level);
  UnitPhotoFunction::Invert(t);
  ApplyBlendModeReversed(t, level, TBlendMode::Multiply);
  UnitPhotoFunction::BlendBitmaps(t, level, Alpha);
  return t;
}
}  // namespace

void NegativeReversalFilm(TBitmap& Bmp) {
  // Each channel of the result depends on the same channel of the picture alone.
  MapThrough(Bmp, TablesOf([](TBitmap& b) {
               const TBitmap t1 = LevelTimesNegative(b, UnitPhotoFunction::BlueToGray, 128);
               const TBitmap t2 = LevelTimesNegative(b, UnitPhotoFunction::GreenToGray, 51);
               TBitmap t0(b);
               UnitPhotoFunction::RedToGray(t0);
               TBitmap t3(t0);
               ApplyBlendModeReversed(t3, t0, TBlendMode::Burn);

               UnitPhotoFunction::MergeChannels(t1, t2, t3, b);
               UnitPhotoFunction::ColorBalance(b, b, 30, 0, 0);
               tovFX::Darkness(b, -20);
             }));
}

void Duotone(TBitmap& Bmp, TColor Color, int ContrastAmount) {
  UnitPhotoFunction::GrayScaleFast(Bmp);
  MapThrough(Bmp, TablesOf([&](TBitmap& b) {
               if (ContrastAmount != 0) tovFX::Contrast(b, ContrastAmount);
               ApplyBlendMode(b, FlatBitmap(256, 1, Color), TBlendMode::Burn);
             }));
}

void Olive(TBitmap& Bmp) {
  // The fast gray level goes into blue; green and red are their own levels, so they stay.
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < Bmp.Width(); ++x, p += 3)
      p[0] = static_cast<uint8_t>((28 * p[0] + 151 * p[1] + 77 * p[2]) >> 8);
  }
}

void ChannelMix(TBitmap& Bmp, int Mode) {
  if (Mode < 1 || Mode > 3) return;
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    const int w = Bmp.Width();
    if (Mode == 1) {
      for (int x = 0; x < w; ++x, p += 3) p[0] = ClampByte(p[2] + p[1]);
    } else {
      const int ch = Mode == 2 ? 2 : 0;
      for (int x = 0; x < w; ++x, p += 3) p[ch] = static_cast<uint8_t>(std::abs(p[1] - p[2]));
    }
  }
}

void SquareRedChannel(TBitmap& Bmp) {
  uint8_t same[256], square[256];
  for (int i = 0; i < 256; ++i) {
    same[i] = static_cast<uint8_t>(i);
    square[i] = UnitPhotoFunction::MultiplyByte(i, i);
  }
  UnitPhotoFunction::MapChannels(Bmp, Bmp, same, same, square);
}

void ColorFilter(TBitmap& Bmp, int Mode) {
  switch (Mode) {
    case 1:
    case 2:
    case 3:
      ChannelMix(Bmp, Mode);
      return;
    case 4:
      SquareRedChannel(Bmp);
      return;
    default:
      MapThrough(Bmp, TablesOf([Mode](TBitmap& b) {
                   ApplyBlendMode(b, FlatBitmap(256, 1, static_cast<TColor>(Mode)),
                                  TBlendMode::Burn);
                   tovFX::Darkness(b, -20);
                 }));
  }
}

void GhostGreen(TBitmap& Bmp) {
  // Steps 1 and 2 per channel, then the squared differences and the screen with itself per pixel.
  const ChannelTables lift = TablesOf([](TBitmap& b) {
    UnitPhotoFunction::ColorBalance(b, b, 0, 0, -30);
    tovFX::Darkness(b, -200);
  });
  uint8_t square[511];  // ScreenByte of ClampByte(d * d div 128), d = -255..255
  for (int d = -255; d <= 255; ++d) {
    const uint8_t v = ClampByte(d * d / 128);
    square[d + 255] = UnitPhotoFunction::ScreenByte(v, v);
  }
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < Bmp.Width(); ++x, p += 3) {
      const int b = lift.t[0][p[0]], g = lift.t[1][p[1]], r = lift.t[2][p[2]];
      p[0] = square[r - g + 255];
      p[1] = square[r - b + 255];
      p[2] = square[b - g + 255];
    }
  }
}

namespace {
void SaturationThenLift(TBitmap& Bmp, int Amount) {
  UnitPhotoFunction::Saturation(Bmp, Bmp, Amount);
  MapThrough(Bmp, TablesOf([](TBitmap& b) {
               tovFX::Darkness(b, -20);
               tovFX::Lightness(b, -20);
             }));
}
}  // namespace

void TarnishColor(TBitmap& Bmp) {
  SaturationThenLift(Bmp, -150);
}

void ReviveColor(TBitmap& Bmp) {
  SaturationThenLift(Bmp, 100);
}

void ColdGradient(TBitmap& Bmp, TBitmap& Gradient) {
  if (Gradient.Empty()) return;
  Gradient = Stretched(Gradient, Bmp.Width(), Bmp.Height());
  UnitPhotoFunction::GrayScaleFast(Bmp);
  ApplyBlendMode(Bmp, Gradient, TBlendMode::Burn);
  ApplyBlendMode(Bmp, Bmp, TBlendMode::Overlay);
}

void GrayscaleSoft(TBitmap& Bmp) {
  TBitmap spare(Bmp.Width(), Bmp.Height());
  UnitPhotoFunction::GrayScaleFast(Bmp);
  tovFX::Contrast(Bmp, 50);
  BlendWithBlurred(Bmp, TBlendMode::Screen, std::move(spare));  // the soft light recipe
}

void GrayscaleTinted(TBitmap& Bmp) {
  UnitPhotoFunction::GrayScaleFast(Bmp);
  MapThrough(Bmp, TablesOf([](TBitmap& b) {
               ApplyBlendMode(b, b, TBlendMode::Overlay);
               ApplyBlendMode(b, FlatBitmap(256, 1, RGB(216, 214, 186)), TBlendMode::Burn);
             }));
}

// ---- Art effect recipes ----

void DreamStudio(TBitmap& Bmp, int Mode) {
  const ChannelTables lift = TablesOf([Mode](TBitmap& b) {
    switch (Mode) {
      case 1:
        UnitPhotoFunction::ColorBalance(b, b, 0, 40, 60);
        break;
      case 2:
        UnitPhotoFunction::ColorBalance(b, b, 50, 30, 0);
        break;
      case 3:
        UnitPhotoFunction::ColorBalance(b, b, 0, 30, 0);
        break;
      default:
        break;
    }
    tovFX::Lightness(b, -40);
  });
  TBitmap spare(Bmp.Width(), Bmp.Height());
  MapThrough(Bmp, lift);
  BlendWithBlurred(Bmp, TBlendMode::Overlay, std::move(spare));
}

void SoftLight(TBitmap& Bmp) {
  BlendWithBlurred(Bmp, TBlendMode::Screen);
}

void ArtBlur(TBitmap& Bmp) {
  BlendWithBlurred(Bmp, TBlendMode::Overlay);
}

void Crystal(TBitmap& Bmp) {
  BlendWithBlurred(Bmp, TBlendMode::Darken);
}

void Sketch(TBitmap& Bmp) {
  // The gray copy's memory first, so that a picture too large for it is left as it was.
  TBitmap gray(Bmp.Width(), Bmp.Height());
  UnitPhotoFunction::GrayScaleFast(Bmp);
  gray.Assign(Bmp);
  UnitPhotoFunction::Invert(Bmp);
  UnitPhotoFunction::FastBlur(Bmp, 1);
  ApplyBlendModeReversed(Bmp, gray, TBlendMode::Dodge);
  ApplyBlendMode(Bmp, Bmp, TBlendMode::Multiply);
}

void ColorPencil(TBitmap& Bmp) {
  TBitmap t(Bmp);
  UnitPhotoFunction::Invert(t);
  UnitPhotoFunction::FastBlur(t, 2);
  ApplyBlendMode(Bmp, t, TBlendMode::Dodge);
  ApplyBlendMode(Bmp, Bmp, TBlendMode::Multiply);
}

void SketchBurnColor(TBitmap& Bmp, TColor Color) {
  const ChannelTables burn = ColorModeTables(Color, TBlendMode::Burn);
  Sketch(Bmp);
  MapThrough(Bmp, burn);
}

void SketchMultiplyColor(TBitmap& Bmp, TColor Color) {
  const ChannelTables multiply = ColorModeTables(Color, TBlendMode::Multiply);
  Sketch(Bmp);
  MapThrough(Bmp, multiply);
}

namespace {

// Rewrites every pixel by f(p, dark), dark telling whether its luma is at most Threshold.
template <class F>
void ByLumaThreshold(TBitmap& Bmp, int Threshold, F f) {
  const int w = Bmp.Width();
  std::vector<uint8_t> luma(static_cast<size_t>(std::max(w, 0)));
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* p = Bmp.ScanLine(y);
    UnitPhotoFunction::LumaRow(p, luma.data(), w);
    for (int x = 0; x < w; ++x, p += 3) f(p, luma[x] <= Threshold);
  }
}

}  // namespace

void Printmaking(TBitmap& Bmp, int Threshold) {
  ByLumaThreshold(Bmp, Threshold, [](uint8_t* p, bool dark) {
    const uint8_t v = dark ? 0 : 255;
    p[0] = p[1] = p[2] = v;
  });
}

void PrintmakingOverlay(TBitmap& Bmp) {
  // The picture overlaid by its black-and-white version: OverlayByte(c, 0 or 255).
  uint8_t onBlack[256], onWhite[256];
  for (int c = 0; c < 256; ++c) {
    onBlack[c] = UnitPhotoFunction::OverlayByte(c, 0);
    onWhite[c] = UnitPhotoFunction::OverlayByte(c, 255);
  }
  ByLumaThreshold(Bmp, 128, [&](uint8_t* p, bool dark) {
    const uint8_t* t = dark ? onBlack : onWhite;
    p[0] = t[p[0]];
    p[1] = t[p[1]];
    p[2] = t[p[2]];
  });
}

void Poster(TBitmap& Bmp) {
  ByLumaThreshold(Bmp, 128, [](uint8_t* p, bool dark) {
    if (dark) p[0] = p[1] = p[2] = 0;
  });
}

void InvertedSoftLight(TBitmap& Bmp) {
  TBitmap t(Bmp);
  UnitPhotoFunction::Invert(t);
  UnitPhotoFunction::ColorBlend(t, Bmp);
  Bmp.Swap(t);
  ApplyBlendMode(Bmp, Bmp, TBlendMode::SoftLight);
}

bool NotePaper(TBitmap& Bmp) {
  // The texture and its layer first: a picture that can't be finished, for want of the file or
  // of memory, is left as it was.
  TBitmap texture;
  if (!LoadResourceBitmap("source/texture/sandstone A.ssl", texture) || texture.Empty())
    return false;
  if (Bmp.Empty()) return true;
  const TBitmap layer = TextureLayer(Bmp.Width(), Bmp.Height(), texture);
  ByLumaThreshold(Bmp, 128, [](uint8_t* p, bool dark) {
    const uint8_t v = dark ? 180 : 240;
    p[0] = p[1] = p[2] = v;
  });
  ApplyBlendMode(Bmp, layer, TBlendMode::Overlay);
  return true;
}

// ---- Lomo, texture overlay, frames and mirror merge ----

namespace {

// p := (v a + p (255 - a)) div 255 with v = (color k + p (255 - k)) div 255, per byte in 16-bit
// lanes (every sum is at most 255 x 255); compiled for AVX2 and the baseline, picked at load time.
__attribute__((target_clones("avx2", "default"))) void VignetteRow(uint8_t* p, const uint8_t* color,
                                                                   const uint8_t* k, int n,
                                                                   uint8_t alpha) {
  const uint16_t a = alpha, ia = static_cast<uint16_t>(255 - alpha);
  for (int i = 0; i < n; ++i) {
    const uint16_t v = static_cast<uint16_t>(
        uint16_t(uint16_t(color[i] * k[i]) + uint16_t(p[i] * uint8_t(255 - k[i]))) / 255);
    p[i] = static_cast<uint8_t>(uint16_t(uint16_t(v * a) + uint16_t(p[i] * ia)) / 255);
  }
}

}  // namespace

namespace {

// The mask trimmed by |100 - Size| pixels on every side, at most so far that one pixel remains,
// and scaled to W x H.
TBitmap ScaledLomoMask(const TBitmap& Mask, int Size, int W, int H) {
  const int64_t limit = (std::min(Mask.Width(), Mask.Height()) - 1) / 2;
  const int d = static_cast<int>(std::min<int64_t>(std::abs(int64_t(100) - Size), limit));
  const TBitmap trimmed = Crop(Mask, d, d, Mask.Width() - 2 * d, Mask.Height() - 2 * d);
  TBitmap scaled(W, H);
  UnitPhotoFunction::ResizeBitmap(scaled, trimmed);
  return scaled;
}

// Bmp := (Color m + Bmp (255 - m)) div 255 with m the luma of the scaled mask, then blended with
// the picture as it came at the strength's alpha; both in one pass.
void LayVignette(TBitmap& Bmp, const TBitmap& Scaled, TColor Color, int Strength) {
  const int W = Bmp.Width(), H = Bmp.Height();
  const TColor c = ColorToRGB(Color);
  std::vector<uint8_t> color(3 * static_cast<size_t>(W)), weight(4 * static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) {
    color[3 * x] = GetBValue(c);
    color[3 * x + 1] = GetGValue(c);
    color[3 * x + 2] = GetRValue(c);
  }
  const uint8_t alpha = UnitPhotoFunction::StrengthToAlpha(Strength);
  uint8_t* m = weight.data();
  uint8_t* k = m + W;
  for (int y = 0; y < H; ++y) {
    UnitPhotoFunction::LumaRow(Scaled.ScanLine(y), m, W);
    for (int x = 0; x < W; ++x) k[3 * x] = k[3 * x + 1] = k[3 * x + 2] = m[x];
    VignetteRow(Bmp.ScanLine(y), color.data(), k, 3 * W, alpha);
  }
}

}  // namespace

void LomoPlus(TBitmap& Bmp, TBitmap& Mask, TColor Color, int Size, int Strength) {
  if (Mask.Empty()) return;
  TBitmap scaled = ScaledLomoMask(Mask, Size, Bmp.Width(), Bmp.Height());
  Mask.Swap(scaled);
  LayVignette(Bmp, Mask, Color, Strength);
}

void Lomo(TBitmap& Bmp, TBitmap& Mask, int Size, int Strength) {
  if (Mask.Empty()) return;
  // The scaled mask before any change, so that a picture too large for it is left as it was.
  TBitmap scaled = ScaledLomoMask(Mask, Size, Bmp.Width(), Bmp.Height());
  Mask.Swap(scaled);
  MapThrough(Bmp, TablesOf([](TBitmap& b) {
               UnitPhotoFunction::ColorBalance(b, b, 0, 0, -20);
               tovFX::Darkness(b, -30);
               tovFX::Lightness(b, -30);
             }));
  LayVignette(Bmp, Mask, clBlack, Strength);
}

void TextureOverlay(TBitmap& Bmp, const TBitmap& Texture) {
  if (Texture.Empty() || Bmp.Empty()) return;
  ApplyBlendMode(Bmp, TextureLayer(Bmp.Width(), Bmp.Height(), Texture), TBlendMode::Overlay);
}

namespace {

// Margin of the percent forms: a quarter of the longer side times Percent / 100.
int PercentMargin(const TBitmap& Bmp, int Percent) {
  const int64_t m = int64_t(std::max(Bmp.Width(), Bmp.Height()) / 4) * Percent / 100;
  return static_cast<int>(std::clamp<int64_t>(m, -TBitmap::kMaxSide, TBitmap::kMaxSide));
}

// Tables of BlendBitmaps with a flat bitmap of Color at Alpha.
ChannelTables TintTables(TColor Color, uint8_t Alpha) {
  return TablesOf([&](TBitmap& ramp) {
    UnitPhotoFunction::BlendBitmaps(ramp, FlatBitmap(256, 1, Color), Alpha);
  });
}

// p := (o k + p (255 - k)) div 255 per byte, in 16-bit lanes.
__attribute__((target_clones("avx2", "default"))) void WeighRow(uint8_t* p, const uint8_t* o,
                                                                const uint8_t* k, int n) {
  for (int i = 0; i < n; ++i)
    p[i] = static_cast<uint8_t>(
        uint16_t(uint16_t(o[i] * k[i]) + uint16_t(p[i] * uint8_t(255 - k[i]))) / 255);
}

// Maps the pixels [x0, x1) of a row through the tables.
void TintSpan(uint8_t* row, int x0, int x1, const ChannelTables& t) {
  for (uint8_t* p = row + 3 * x0; p < row + 3 * x1; p += 3) {
    p[0] = t.t[0][p[0]];
    p[1] = t.t[1][p[1]];
    p[2] = t.t[2][p[2]];
  }
}

}  // namespace

void TransparentFrame(TBitmap& Bmp, TColor Color, int Margin, uint8_t Alpha) {
  // The picture is tinted outside the rectangle (Margin, Margin) to (W - 1 - Margin,
  // H - 1 - Margin), which keeps its pixels; an inverted rectangle keeps none.
  const int W = Bmp.Width(), H = Bmp.Height();
  const ChannelTables tint = TintTables(Color, Alpha);
  const int64_t m = Margin;
  int64_t left = std::clamp<int64_t>(m, 0, W), right = std::clamp<int64_t>(W - 1 - m, 0, W);
  int64_t top = std::clamp<int64_t>(m, 0, H), bottom = std::clamp<int64_t>(H - 1 - m, 0, H);
  if (right <= left || bottom <= top) left = right = top = bottom = 0;
  for (int y = 0; y < H; ++y) {
    uint8_t* row = Bmp.ScanLine(y);
    if (y < top || y >= bottom) {
      TintSpan(row, 0, W, tint);
    } else {
      TintSpan(row, 0, static_cast<int>(left), tint);
      TintSpan(row, static_cast<int>(right), W, tint);
    }
  }
}

void TransparentFramePercent(TBitmap& Bmp, TColor Color, int Percent, uint8_t Alpha) {
  TransparentFrame(Bmp, Color, PercentMargin(Bmp, Percent), Alpha);
}

void FillRoundRect(TBitmap& Bmp, int X1, int Y1, int X2, int Y2, int RX, int RY) {
  // An inverted rectangle is empty: it is not turned round into a region of its own.
  Bmp.Canvas().FillRoundRect(TRect{X1, Y1, X2, Y2}, RX, RY);
}

namespace {

// One row of tovFX::AntiAlias on a single channel: Row is smoothed in place from its left
// neighbour as already smoothed, its right one as it was, and the rows above (smoothed) and below
// (not yet). Wherever the four neighbours equal the pixel, nothing changes: eight such pixels are
// passed over at once, which is most of a mask.
void SmoothMaskRow(uint8_t* Row, const uint8_t* Up, const uint8_t* Down, int W) {
  auto word = [](const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  int x = 1;
  while (x <= W - 2) {
    if (x + 9 <= W && Row[x - 1] == Row[x]) {
      const uint64_t here = word(Row + x);
      if (word(Row + x + 1) == here && word(Up + x) == here && word(Down + x) == here) {
        x += 8;
        continue;
      }
    }
    Row[x] = static_cast<uint8_t>((Up[x] + Down[x] + Row[x - 1] + Row[x + 1]) >> 2);
    ++x;
  }
}

}  // namespace

void RoundTransparentFrame(TBitmap& Bmp, TColor Color, int Margin, uint8_t Alpha) {
  const int W = Bmp.Width(), H = Bmp.Height();
  if (Bmp.Empty()) return;
  // The mask is white with a black rectangle of round corners, smoothed twice with
  // tovFX::AntiAlias; its three channels stay equal, so one is kept, a few rows at a time: the
  // second smoothing of a row follows the first of the row below it, and the picture's row is
  // weighed as soon as its mask row is done.
  const int64_t m = std::clamp<int64_t>(Margin, -TBitmap::kMaxSide, TBitmap::kMaxSide);
  const TRect inner{static_cast<int>(m + 1), static_cast<int>(m + 1), static_cast<int>(W - m),
                    static_cast<int>(H - m)};
  auto drawn = [&](int y, uint8_t* row) {  // the mask's row y before smoothing
    std::memset(row, 255, static_cast<size_t>(W));
    if (inner.IsEmpty() || y < inner.Top || y >= inner.Bottom) return;
    const int inset = RoundRectInset(inner, 60, 60, y);
    const int x0 = std::max(inner.Left + inset, 0), x1 = std::min(inner.Right - inset, W);
    if (x1 > x0) std::memset(row + x0, 0, static_cast<size_t>(x1 - x0));
  };
  const bool smooth = W >= 3 && H >= 3;
  // once[y % 2]: row y smoothed once; twice: row y smoothed twice; below: a drawn row.
  std::vector<uint8_t> once0(W), once1(W), twice(W), next(W), below(W), tinted(3 * size_t(W)),
      weights(3 * size_t(W));
  uint8_t* once[2] = {once0.data(), once1.data()};
  // Row y + 1 smoothed once, from row y smoothed once and row y + 2 as drawn.
  auto smoothOnce = [&](int y) {
    uint8_t* row = once[(y + 1) % 2];
    drawn(y + 1, row);
    if (!smooth || y + 1 > H - 2) return;
    drawn(y + 2, below.data());
    SmoothMaskRow(row, once[y % 2], below.data(), W);
  };
  drawn(0, once[0]);
  std::memcpy(twice.data(), once[0], static_cast<size_t>(W));
  if (H > 1) smoothOnce(0);
  // The tinted picture where the mask is white, the picture where it is black.
  const ChannelTables tint = TintTables(Color, Alpha);
  for (int y = 0; y < H; ++y) {
    if (y > 0) {
      if (y + 1 <= H - 1) smoothOnce(y);
      // Row y smoothed twice, from row y - 1 smoothed twice and rows y, y + 1 smoothed once.
      std::memcpy(next.data(), once[y % 2], static_cast<size_t>(W));
      if (smooth && y <= H - 2) SmoothMaskRow(next.data(), twice.data(), once[(y + 1) % 2], W);
      twice.swap(next);
    }
    const uint8_t* k = twice.data();
    uint8_t* p = Bmp.ScanLine(y);
    for (int x = 0; x < W;) {
      int end = x + 1;
      while (end < W && k[end] == k[x]) ++end;
      if (k[x] == 255) {
        TintSpan(p, x, end, tint);
      } else if (k[x] != 0) {
        const int n = 3 * (end - x);
        for (int i = 0; i < n; ++i) {
          tinted[i] = tint.t[i % 3][p[3 * x + i]];
          weights[i] = k[x];
        }
        WeighRow(p + 3 * x, tinted.data(), weights.data(), n);
      }
      x = end;
    }
  }
}

void RoundTransparentFramePercent(TBitmap& Bmp, TColor Color, int Percent, uint8_t Alpha) {
  RoundTransparentFrame(Bmp, Color, PercentMargin(Bmp, Percent), Alpha);
}

bool MirrorMerge(TBitmap& Bmp, int Mode) {
  if (Mode < 1 || Mode > 3) return true;
  const int W = Bmp.Width(), H = Bmp.Height();
  if (W < 2 || H < 2) return true;
  const int w = W / 2, h = H / 2;
  TBitmap mask;
  if (!LoadResourceBitmap(Mode == 3 ? "source/gradient/2.ssl" : "source/gradient/1.ssl", mask) ||
      mask.Empty())
    return false;
  if (Mode == 1) {
    mask = Stretched(mask, w, H);
    TBitmap base = Crop(Bmp, w, 0, w, H);
    UnitPhotoFunction::MaskBlend(base, Crop(Bmp, 0, 0, w, H), mask);
    Bmp.Canvas().Draw(0, 0, base);
  } else if (Mode == 2) {
    TBitmap s(w, h);
    UnitPhotoFunction::ResizeBitmap(s, Bmp);
    TBitmap strip(2 * w, h);
    strip.Canvas().Draw(0, 0, s);
    UnitPhotoFunction::FlipHorizontal(s);
    strip.Canvas().Draw(w, 0, s);
    UnitPhotoFunction::Rotate90CW(mask);
    mask = Stretched(mask, 2 * w, h);
    UnitPhotoFunction::MaskBlend(strip, Crop(Bmp, 0, 0, 2 * w, h), mask);
    Bmp.Canvas().Draw(0, 0, strip);
  } else {
    // Both quarters start from the picture as it came; the second reads only columns from w,
    // which the first does not change.
    TBitmap s(w, h);
    UnitPhotoFunction::ResizeBitmap(s, Bmp);
    TBitmap flipped(s);
    UnitPhotoFunction::FlipHorizontal(flipped);
    mask = Stretched(mask, w, h);
    UnitPhotoFunction::MaskBlend(s, Crop(Bmp, 0, h, w, h), mask);
    Bmp.Canvas().Draw(0, h, s);
    UnitPhotoFunction::MaskBlend(flipped, Crop(Bmp, w, h, w, h), mask);
    Bmp.Canvas().Draw(w, h, flipped);
  }
  return true;
}

namespace {

// Copies Src with its top-left corner at (X, Y) onto Dst, clipped to Dst; pixels inside Keep (an
// empty rectangle keeps nothing) are left as they are.
void LayPiece(TBitmap& Dst, const TBitmap& Src, int X, int Y, const TRect& Keep) {
  const int W = Dst.Width(), H = Dst.Height();
  const int64_t x0 = std::max<int64_t>(X, 0), x1 = std::min<int64_t>(int64_t(X) + Src.Width(), W);
  const int64_t y0 = std::max<int64_t>(Y, 0), y1 = std::min<int64_t>(int64_t(Y) + Src.Height(), H);
  if (x0 >= x1 || y0 >= y1) return;
  const bool keeps = Keep.Left < Keep.Right && Keep.Top < Keep.Bottom;
  for (int64_t y = y0; y < y1; ++y) {
    uint8_t* d = Dst.ScanLine(static_cast<int>(y));
    const uint8_t* s = Src.ScanLine(static_cast<int>(y - Y));
    auto span = [&](int64_t from, int64_t to) {
      if (from < to) std::copy(s + 3 * (from - X), s + 3 * (to - X), d + 3 * from);
    };
    if (!keeps || y < Keep.Top || y >= Keep.Bottom) {
      span(x0, x1);
      continue;
    }
    // Left of and right of the kept part only.
    span(x0, std::min<int64_t>(x1, Keep.Left));
    span(std::max<int64_t>(x0, Keep.Right), x1);
  }
}

}  // namespace

void DrawFrame(TBitmap& Bmp, const std::array<TBitmap, 8>& Pieces) {
  const int W = Bmp.Width(), H = Bmp.Height();
  if (W <= 0 || H <= 0) return;
  const TBitmap &left = Pieces[0], &right = Pieces[1], &top = Pieces[2], &bottom = Pieces[3];
  // The inner part that keeps the picture. When the picture is smaller than its edges this is
  // empty or inverted, and nothing is kept (instead of copying an inverted rectangle).
  const TRect inner{left.Width(), top.Height(), W - right.Width(), H - bottom.Height()};
  const TRect none{0, 0, 0, 0};
  // Edge tiles lie wholly outside the inner part, so they are laid without a mask.
  auto tileAcross = [&](const TBitmap& tile, int y) {
    if (tile.Empty()) return;
    for (int64_t x = 0; x < W; x += tile.Width()) LayPiece(Bmp, tile, static_cast<int>(x), y, none);
  };
  auto tileDown = [&](const TBitmap& tile, int x) {
    if (tile.Empty()) return;
    for (int64_t y = 0; y < H; y += tile.Height())
      LayPiece(Bmp, tile, x, static_cast<int>(y), none);
  };
  tileAcross(top, 0);
  tileAcross(bottom, H - bottom.Height());
  tileDown(left, 0);
  tileDown(right, W - right.Width());
  const TBitmap &tl = Pieces[4], &bl = Pieces[5], &tr = Pieces[6], &br = Pieces[7];
  // Corners larger than the edges stop at the inner part.
  if (!tl.Empty()) LayPiece(Bmp, tl, 0, 0, inner);
  if (!tr.Empty()) LayPiece(Bmp, tr, W - tr.Width(), 0, inner);
  if (!bl.Empty()) LayPiece(Bmp, bl, 0, H - bl.Height(), inner);
  if (!br.Empty()) LayPiece(Bmp, br, W - br.Width(), H - br.Height(), inner);
}

void ColorThroughMask(TBitmap& Bmp, const TBitmap& Mask, TColor Color) {
  if (Bmp.Empty() || Mask.Empty()) return;
  TBitmap scaled(Bmp.Width(), Bmp.Height());
  UnitPhotoFunction::ResizeBitmap(scaled, Mask);
  TBitmap colour(Bmp.Width(), Bmp.Height());
  colour.Canvas().Brush.Color = Color;
  colour.Canvas().FillRect(TRect{0, 0, Bmp.Width(), Bmp.Height()});
  UnitPhotoFunction::MaskBlend(Bmp, colour, scaled);
}

}  // namespace UnitSpecialEffect
