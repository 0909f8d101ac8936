/*
 * Implements the anti-aliased text renderer and the parameter objects that drive it. Every
 * parameter writer clamps its value and notifies only on a real change. Owned groups report up
 * through ChildHandler, and the Assign and LoadFromIni paths write fields directly so that they
 * stay silent. TAAFontEx::TextOut sets the escapement, has TAAMask measure and rasterise the text
 * at an oversampling scale into a bottom-up coverage buffer, and runs the mask effects. It then
 * blends a copy of the mask as the shadow, fills the blend's foreground bitmap (texture, gradient
 * or noise) at the mask's size, and lets TAABlend mix colour through the mask into the canvas's
 * 24-bit bitmap. The foreground must be made after the mask is drawn, because BlendEx rejects any
 * size mismatch.
 */
#include "imaging/AAFont.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "imaging/UnitPhotoFunction.h"
#include "platform/FontRaster.h"
#include "platform/Random.h"

namespace {

// Samples per mask pixel in each direction; aqNone and any value outside the enum give 1, which
// means no oversampling. For example, aqHigh gives 4, so 16 samples are averaged per pixel.
int ScaleOf(TAAQuality q) {
  switch (q) {
    case aqHigh:
      return 4;
    case aqNormal:
      return 3;
    case aqLow:
      return 2;
    default:
      return 1;
  }
}

int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Characters of a UTF-8 text.
int CharCount(const std::string& s) {
  // Counts each byte that is not a continuation byte (10xxxxxx), so a two-byte sequence counts
  // once.
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// a + b held in the int range: positions beyond it lie off every canvas anyway.
int AddClamped(int64_t a, int64_t b) {
  // The sum is taken in 64 bits, so it cannot overflow before clamping; INT_MAX + 5 gives INT_MAX.
  return static_cast<int>(std::clamp<int64_t>(a + b, INT_MIN, INT_MAX));
}

// Signed ints, so differences such as end minus start can go negative in the gradient and blend
// arithmetic.
struct Channels {
  int r, g, b;
};
Channels ChannelsOf(TColor c) {
  // Resolves the colour to a plain RGB value before splitting it into channels.
  c = ColorToRGB(c);
  return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// Restores a canvas font on every way out.
class FontGuard {
 public:
  // Copies the canvas font on construction and assigns it back in the destructor, which also runs
  // when an exception leaves the scope; the canvas must outlive the guard.
  explicit FontGuard(TCanvas& canvas) : canvas_(canvas), saved_(canvas.Font) {}
  ~FontGuard() { canvas_.Font = saved_; }

 private:
  TCanvas& canvas_;
  TFont saved_;
};

}  // namespace

// ---- TAAPicture ----

void TAAPicture::SetBitmap(const TBitmap& bitmap) {
  // The copy is made before the old bitmap is replaced, so a failing copy leaves the picture and
  // its listeners untouched.
  auto copy = std::make_unique<TBitmap>(bitmap);
  bitmap_ = std::move(copy);
  Notify();
}

// Notifies even when there was no bitmap.
void TAAPicture::Clear() {
  bitmap_.reset();
  Notify();
}

// Copying a picture without a bitmap clears this one; every non-self assignment notifies.
void TAAPicture::Assign(const TAAPicture& other) {
  if (this == &other) return;
  if (other.bitmap_)
    bitmap_ = std::make_unique<TBitmap>(*other.bitmap_);
  else
    bitmap_.reset();
  Notify();
}

// ---- Notification ----

void TNotifyClass::Changed() {
  if (OnChanged) OnChanged(this);
}

// The sender is dropped: the owner's OnChanged receives this object, not the child that changed.
void TNotifyClass::OnChildChanged(TNotifyClass*) {
  Changed();
}

// Calls OnChanged directly rather than Changed, because Changed is suppressed while disabled and
// switching off must still be reported.
void TEnabledClass::SetEnabled(bool Value) {
  if (enabled_ == Value) return;
  enabled_ = Value;
  if (OnChanged) OnChanged(this);
}

void TEnabledClass::Changed() {
  if (enabled_) TNotifyClass::Changed();
}

// ---- Parameter writers ----

void TAAShadow::SetBlur(int Value) {
  // Clamps before comparing, so SetBlur(150) while blur_ is already 100 stores nothing and
  // notifies nobody. The other writers follow the same pattern.
  Value = Clamp(Value, 0, 100);
  if (blur_ == Value) return;
  blur_ = Value;
  Changed();
}
void TAAShadow::SetAlpha(int Value) {
  Value = Clamp(Value, 0, 100);
  if (alpha_ == Value) return;
  alpha_ = Value;
  Changed();
}
void TAAShadow::SetColor(TColor Value) {
  if (color_ == Value) return;
  color_ = Value;
  Changed();
}
void TAAShadow::SetOffsetX(int Value) {
  // Offsets are held to -20..20; for example, -35 is stored as -20.
  Value = Clamp(Value, -20, 20);
  if (offsetX_ == Value) return;
  offsetX_ = Value;
  Changed();
}
void TAAShadow::SetOffsetY(int Value) {
  Value = Clamp(Value, -20, 20);
  if (offsetY_ == Value) return;
  offsetY_ = Value;
  Changed();
}
// Copies silently: TEnabledClass::Assign sets the flag without notifying, and the fields are
// written directly.
void TAAShadow::Assign(const TAAShadow& Source) {
  TEnabledClass::Assign(Source);
  blur_ = Source.blur_;
  alpha_ = Source.alpha_;
  color_ = Source.color_;
  offsetX_ = Source.offsetX_;
  offsetY_ = Source.offsetY_;
}

void TAAGradual::SetStyle(TGradualStyle Value) {
  // Any value past gsCenterToTB falls back to gsLeftToRight.
  if (Value > gsCenterToTB) Value = gsLeftToRight;
  if (style_ == Value) return;
  style_ = Value;
  Changed();
}
void TAAGradual::SetStartColor(TColor Value) {
  if (startColor_ == Value) return;
  startColor_ = Value;
  Changed();
}
void TAAGradual::SetEndColor(TColor Value) {
  if (endColor_ == Value) return;
  endColor_ = Value;
  Changed();
}
void TAAGradual::Assign(const TAAGradual& Source) {
  TEnabledClass::Assign(Source);
  style_ = Source.style_;
  startColor_ = Source.startColor_;
  endColor_ = Source.endColor_;
}

TAATexture::TAATexture(TAANotifyEvent OnChanged) : TEnabledClass(std::move(OnChanged)) {
  // Picture changes go through this object's Changed, so they notify only while the texture is
  // enabled.
  picture_.OnChange = [this] { Changed(); };
}
void TAATexture::SetMode(TTextureMode Value) {
  // Any value past tmNormal falls back to tmTiled.
  if (Value > tmNormal) Value = tmTiled;
  if (mode_ == Value) return;
  mode_ = Value;
  Changed();
}
void TAATexture::Assign(const TAATexture& Source) {
  TEnabledClass::Assign(Source);
  mode_ = Source.mode_;
  // The copy of the picture is part of a silent assignment.
  auto handler = std::move(picture_.OnChange);
  // With the handler detached, the Notify inside picture_.Assign finds nothing to call, so this
  // Assign stays as silent as the others.
  picture_.OnChange = nullptr;
  picture_.Assign(Source.picture_);
  picture_.OnChange = std::move(handler);
}

// Each owned group gets ChildHandler, so a change inside it reaches this object's OnChanged.
TAAEffect::TAAEffect(TAANotifyEvent OnChanged)
    : TNotifyClass(std::move(OnChanged)),
      gradual_(ChildHandler()),
      shadow_(ChildHandler()),
      texture_(ChildHandler()) {}

void TAAEffect::SetAlpha(int Value) {
  Value = Clamp(Value, 0, 100);
  if (alpha_ == Value) return;
  alpha_ = Value;
  Changed();
}
void TAAEffect::SetBlur(int Value) {
  Value = Clamp(Value, 0, 100);
  if (blur_ == Value) return;
  blur_ = Value;
  Changed();
}
// Degrees; TAAFontEx multiplies by 10 to get the font escapement in tenths of a degree.
void TAAEffect::SetAngle(int Value) {
  Value = Clamp(Value, -360, 360);
  if (angle_ == Value) return;
  angle_ = Value;
  Changed();
}
void TAAEffect::SetNoise(int Value) {
  Value = Clamp(Value, 0, 255);
  if (noise_ == Value) return;
  noise_ = Value;
  Changed();
}
void TAAEffect::SetSpray(int Value) {
  Value = Clamp(Value, 0, 100);
  if (spray_ == Value) return;
  spray_ = Value;
  Changed();
}
void TAAEffect::SetOutline(bool Value) {
  if (outline_ == Value) return;
  outline_ = Value;
  Changed();
}
void TAAEffect::SetHorzMirror(bool Value) {
  if (horzMirror_ == Value) return;
  horzMirror_ = Value;
  Changed();
}
void TAAEffect::SetVertMirror(bool Value) {
  if (vertMirror_ == Value) return;
  vertMirror_ = Value;
  Changed();
}

// Fields are written directly rather than through the setters, so nothing is notified; OnChanged
// itself is not copied.
void TAAEffect::Assign(const TAAEffect& Source) {
  if (this == &Source) return;
  alpha_ = Source.alpha_;
  blur_ = Source.blur_;
  noise_ = Source.noise_;
  outline_ = Source.outline_;
  horzMirror_ = Source.horzMirror_;
  vertMirror_ = Source.vertMirror_;
  spray_ = Source.spray_;
  angle_ = Source.angle_;
  shadow_.Assign(Source.shadow_);
  gradual_.Assign(Source.gradual_);
  texture_.Assign(Source.texture_);
}

// Each read passes the current value as the default, so a missing key keeps it. Fields are written
// through friendship, bypassing the writers, so no notification is sent.
void TAAEffect::LoadFromIni(const TIniFile& Ini, const std::string& Section) {
  const std::string& s = Section;
  alpha_ = Clamp(Ini.ReadInteger(s, "Alpha", alpha_), 0, 100);
  blur_ = Clamp(Ini.ReadInteger(s, "Blur", blur_), 0, 100);
  noise_ = Clamp(Ini.ReadInteger(s, "Noise", noise_), 0, 255);
  spray_ = Clamp(Ini.ReadInteger(s, "Spray", spray_), 0, 100);
  angle_ = Clamp(Ini.ReadInteger(s, "Angle", angle_), -360, 360);
  outline_ = Ini.ReadBool(s, "Outline", outline_);
  horzMirror_ = Ini.ReadBool(s, "HorzMirror", horzMirror_);
  vertMirror_ = Ini.ReadBool(s, "VertMirror", vertMirror_);
  const bool shadowOn = Ini.ReadBool(s, "Shadow", shadow_.Enabled());
  shadow_.alpha_ = Clamp(Ini.ReadInteger(s, "ShadowAlpha", shadow_.alpha_), 0, 100);
  shadow_.blur_ = Clamp(Ini.ReadInteger(s, "ShadowBlur", shadow_.blur_), 0, 100);
  // Colours are not range-checked: any integer read becomes the TColor.
  shadow_.color_ =
      static_cast<TColor>(Ini.ReadInteger(s, "ShadowColor", static_cast<int>(shadow_.color_)));
  shadow_.offsetX_ = Clamp(Ini.ReadInteger(s, "ShadowOffsetX", shadow_.offsetX_), -20, 20);
  shadow_.offsetY_ = Clamp(Ini.ReadInteger(s, "ShadowOffsetY", shadow_.offsetY_), -20, 20);
  const bool gradualOn = Ini.ReadBool(s, "Gradual", gradual_.Enabled());
  gradual_.startColor_ = static_cast<TColor>(
      Ini.ReadInteger(s, "GradualStartColor", static_cast<int>(gradual_.startColor_)));
  gradual_.endColor_ = static_cast<TColor>(
      Ini.ReadInteger(s, "GradualEndColor", static_cast<int>(gradual_.endColor_)));
  // Read as an int, so negative and too-large values both map to gsLeftToRight; for example, 9
  // gives gsLeftToRight.
  const int style = Ini.ReadInteger(s, "GradualStyle", gradual_.style_);
  gradual_.style_ = (style < 0 || style > gsCenterToTB) ? gsLeftToRight : TGradualStyle(style);
  const bool textureOn = Ini.ReadBool(s, "Texture", texture_.Enabled());
  const int mode = Ini.ReadInteger(s, "TextureMode", texture_.mode_);
  texture_.mode_ = (mode < 0 || mode > tmNormal) ? tmTiled : TTextureMode(mode);
  // The enabled flags are read into locals above and stored here with StoreEnabled, which does not
  // notify.
  shadow_.StoreEnabled(shadowOn);
  gradual_.StoreEnabled(gradualOn);
  texture_.StoreEnabled(textureOn);
}

// Writes exactly the keys LoadFromIni reads, with enums as integers, so a save followed by a load
// restores every value except the texture picture.
void TAAEffect::SaveToIni(TIniFile& Ini, const std::string& Section) const {
  const std::string& s = Section;
  Ini.WriteInteger(s, "Alpha", alpha_);
  Ini.WriteInteger(s, "Blur", blur_);
  Ini.WriteInteger(s, "Noise", noise_);
  Ini.WriteInteger(s, "Spray", spray_);
  Ini.WriteInteger(s, "Angle", angle_);
  Ini.WriteBool(s, "Outline", outline_);
  Ini.WriteBool(s, "HorzMirror", horzMirror_);
  Ini.WriteBool(s, "VertMirror", vertMirror_);
  Ini.WriteBool(s, "Shadow", shadow_.Enabled());
  Ini.WriteInteger(s, "ShadowAlpha", shadow_.alpha_);
  Ini.WriteInteger(s, "ShadowBlur", shadow_.blur_);
  Ini.WriteInteger(s, "ShadowColor", static_cast<int>(shadow_.color_));
  Ini.WriteInteger(s, "ShadowOffsetX", shadow_.offsetX_);
  Ini.WriteInteger(s, "ShadowOffsetY", shadow_.offsetY_);
  Ini.WriteBool(s, "Gradual", gradual_.Enabled());
  Ini.WriteInteger(s, "GradualStartColor", static_cast<int>(gradual_.startColor_));
  Ini.WriteInteger(s, "GradualEndColor", static_cast<int>(gradual_.endColor_));
  Ini.WriteInteger(s, "GradualStyle", gradual_.style_);
  Ini.WriteBool(s, "Texture", texture_.Enabled());
  Ini.WriteInteger(s, "TextureMode", texture_.mode_);
}

// ---- TAAMask ----

TAAMask::TAAMask(TAAFont* Owner) : owner_(Owner) {}

// Asks the font raster for the extent at Scale times the size, then divides by Scale rounding up;
// for example, cx = 100 at scale 3 gives (100 + 2) / 3 = 34. Offset stays (0, 0) without
// escapement.
TAAMask::Extent TAAMask::Measure(const std::string& Text, int Scale) const {
  Extent e{};
  TCanvas* canvas = owner_ ? owner_->Canvas() : nullptr;
  if (!canvas) return e;
  const TFont& font = canvas->Font;
  const TSize m = CurrentFontRaster().TextExtent(font, Scale, Text);
  int w = (std::max(m.cx, 0) + Scale - 1) / Scale;
  int h = (std::max(m.cy, 0) + Scale - 1) / Scale;
  // Widens italic text by 0.3 of the average character width; for example, w = 34 over 4
  // characters adds nearbyint(2.55) = 3, giving 37.
  if ((font.Style & fsItalic) && !Text.empty())
    w += static_cast<int>(
        std::nearbyint(static_cast<long double>(w) / std::max(CharCount(Text), 1) * 0.3L));
  e.Size = TSize{w, h};
  if (font.Escapement != 0) {
    // Escapement is in tenths of a degree; this converts it to radians.
    const long double a = font.Escapement * 3.14159265358979323846264338327950288L / 1800.0L;
    const long double s = std::sin(-a), c = std::cos(-a);
    const long double hw = w / 2.0L, hh = h / 2.0L;
    auto R = [](long double v) { return static_cast<int>(std::nearbyint(v)); };
    // The four corners of the unrotated w x h box, rotated about its centre; p[0] is the top-left
    // corner, where the text's origin lies.
    const TPoint p[4] = {{R(-hw * c + hh * s), R(-hw * s - hh * c)},
                         {R(hw * c + hh * s), R(hw * s - hh * c)},
                         {R(-hw * c - hh * s), R(-hw * s + hh * c)},
                         {R(hw * c - hh * s), R(hw * s + hh * c)}};
    int minX = p[0].X, maxX = p[0].X, minY = p[0].Y, maxY = p[0].Y;
    for (const TPoint& q : p) {
      minX = std::min(minX, q.X);
      maxX = std::max(maxX, q.X);
      minY = std::min(minY, q.Y);
      maxY = std::max(maxY, q.Y);
    }
    // Size becomes the rotated bounding box. For escapement 900 with w = 40 and h = 10, the
    // corners lie at x = -5..5 and y = -20..20, so the size is 10 x 40.
    e.Size = TSize{maxX - minX, maxY - minY};
    // Moves p[0] from the centre frame to the box's top-left frame. In the 900 example this gives
    // (5 - 5, 20 + 20) = (0, 40): the origin sits at the bottom-left of the upward-reading text.
    e.Offset = TPoint{e.Size.cx / 2 + p[0].X, e.Size.cy / 2 + p[0].Y};
  }
  return e;
}

TSize TAAMask::TextExtent(const std::string& Text) {
  // Measured at the quality's full scale; DrawMask measures again at whatever scale it ends up
  // using.
  return Measure(Text, ScaleOf(quality_)).Size;
}

// Checks three limits: the mask's pixel count, each side of the oversampled work image against
// TBitmap::kMaxSide, and the work bytes with the stride rounded up to a multiple of 4. All are in
// 64 bits, and negative sizes count as 0.
bool TAAMask::Fits(TSize Size, int Scale) {
  const int64_t w = std::max(Size.cx, 0), h = std::max(Size.cy, 0);
  if (w * h > MaxMaskPixels) return false;
  if (w * Scale > TBitmap::kMaxSide || h * Scale > TBitmap::kMaxSide) return false;
  // For example, 1000 x 500 at scale 4 needs a stride of 4000 times 2000 rows, which is 8,000,000
  // bytes and well under MaxWorkBytes.
  return ((w * Scale + 3) & ~int64_t(3)) * (h * Scale) <= MaxWorkBytes;
}

namespace {
[[noreturn]] void TooLarge() {
  throw Exception("The text is too large to draw.");
}
}  // namespace

// The caller fixes Size, so only the scale can give way: it drops one step at a time, for example
// 4 to 3 to 2, until the work image fits.
void TAAMask::DrawMaskEx(const std::string& Text, TSize Size, TPoint Point) {
  TCanvas* canvas = owner_ ? owner_->Canvas() : nullptr;
  if (!canvas) return;
  int scale = ScaleOf(quality_);
  while (scale > 1 && !Fits(Size, scale)) --scale;
  // Either the loop stopped at a fitting scale or reached 1; if 1 does not fit either, nothing is
  // drawn and the previous mask stays.
  if (!Fits(Size, scale)) TooLarge();
  // Point names the top-left corner of the rotated bounding box, so it is shifted by where the
  // text's origin lies inside that box, measured at the scale actually used.
  if (canvas->Font.Escapement != 0) {
    const TPoint off = Measure(Text, scale).Offset;
    Point.X = AddClamped(Point.X, off.X);
    Point.Y = AddClamped(Point.Y, off.Y);
  }
  Render(Text, Size, Point, scale);
}

void TAAMask::DrawMask(const std::string& Text) {
  TCanvas* canvas = owner_ ? owner_->Canvas() : nullptr;
  if (!canvas) return;
  // Large text at a high quality can ask for more memory than is sensible; each lower quality
  // needs (scale - 1)^2 / scale^2 of it.
  for (int scale = ScaleOf(quality_); scale >= 1; --scale) {
    // Re-measures at each scale because the rounded-up size in mask pixels depends on the scale.
    const Extent e = Measure(Text, scale);
    if (!Fits(e.Size, scale)) continue;
    Render(Text, e.Size, e.Offset, scale);
    return;
  }
  TooLarge();
}

// Callers have already checked owner_ and its canvas. The work image is zeroed, the raster draws
// the text into it at Scale times the size, and each Scale x Scale block is averaged into one mask
// pixel.
void TAAMask::Render(const std::string& Text, TSize Size, TPoint Point, int Scale) {
  TCanvas& canvas = *owner_->Canvas();
  const int w = std::max(Size.cx, 0), h = std::max(Size.cy, 0);
  const int ww = w * Scale, wh = h * Scale;
  // Work rows are padded to a multiple of 4 bytes; for example, ww = 37 gives a stride of 40.
  workStride_ = (ww + 3) & ~3;
  std::vector<uint8_t> work(static_cast<size_t>(workStride_) * wh, 0);
  TGreyImage image{work.data(), ww, wh, workStride_};
  // An origin further out than this puts the whole text off the work image; held there it can
  // neither overflow nor wrap back onto the image.
  constexpr int64_t kFar = int64_t(1) << 30;
  // The mask-pixel origin is scaled into work pixels; for example, (5, -2) at scale 3 becomes (15,
  // -6).
  const int ox = static_cast<int>(std::clamp<int64_t>(int64_t(Point.X) * Scale, -kFar, kFar));
  const int oy = static_cast<int>(std::clamp<int64_t>(int64_t(Point.Y) * Scale, -kFar, kFar));
  // A zero-sized mask skips the raster call but still resets the mask state below.
  if (ww > 0 && wh > 0) CurrentFontRaster().DrawText(image, canvas.Font, Scale, ox, oy, Text);

  // The mask's metrics and buffer are replaced even when the size is 0 x 0.
  width_ = w;
  height_ = h;
  stride_ = (w + 3) & ~3;
  drawnScale_ = Scale;
  buffer_.assign(static_cast<size_t>(stride_) * h, 0);
  for (int y = 0; y < h; ++y) {
    uint8_t* out = Row(y);
    // The first work row of mask row y's block; the block's further rows follow at workStride_
    // bytes.
    const uint8_t* r0 = image.Row(y * Scale);
    switch (Scale) {
      // Plain mean of 16 samples: 16 × 255 = 4080, shifted right by 4, gives 255 for full
      // coverage.
      case 4: {
        const uint8_t *r1 = r0 + workStride_, *r2 = r1 + workStride_, *r3 = r2 + workStride_;
        for (int x = 0, i = 0; x < w; ++x, i += 4) {
          const int sum = r0[i] + r0[i + 1] + r0[i + 2] + r0[i + 3] + r1[i] + r1[i + 1] +
                          r1[i + 2] + r1[i + 3] + r2[i] + r2[i + 1] + r2[i + 2] + r2[i + 3] +
                          r3[i] + r3[i + 1] + r3[i + 2] + r3[i + 3];
          out[x] = static_cast<uint8_t>(sum >> 4);
        }
        break;
      }
      case 3: {
        // The top-right and bottom-left samples count half, so the weights add up to 8.
        const uint8_t *r1 = r0 + workStride_, *r2 = r1 + workStride_;
        for (int x = 0, i = 0; x < w; ++x, i += 3) {
          const int sum = r0[i] + r0[i + 1] + (r0[i + 2] >> 1) + r1[i] + r1[i + 1] + r1[i + 2] +
                          (r2[i] >> 1) + r2[i + 1] + r2[i + 2];
          out[x] = static_cast<uint8_t>(sum >> 3);
        }
        break;
      }
      // Mean of the 2 x 2 block.
      case 2: {
        const uint8_t* r1 = r0 + workStride_;
        for (int x = 0, i = 0; x < w; ++x, i += 2)
          out[x] = static_cast<uint8_t>((r0[i] + r0[i + 1] + r1[i] + r1[i + 1]) >> 2);
        break;
      }
      // Scale 1: the work row already is the mask row.
      default:
        std::memcpy(out, r0, static_cast<size_t>(w));
    }
  }
}

// Edge detection: each inner pixel becomes the mean absolute difference across its vertical,
// horizontal and two diagonal neighbour pairs. Solid interior and empty background go to 0; border
// rows and columns keep their values; masks under 3 in either side are left unchanged.
void TAAMask::Outline() {
  if (height_ < 3 || width_ < 3) return;
  // The differences are read from a copy, because the output overwrites the pixels that later
  // neighbours still need.
  std::vector<uint8_t> copy(buffer_);
  // Uses the same bottom-up mapping as Row, so y counts from the top in both.
  auto src = [&](int y) { return copy.data() + static_cast<size_t>(height_ - 1 - y) * stride_; };
  for (int y = 1; y < height_ - 1; ++y) {
    const uint8_t *above = src(y - 1), *below = src(y + 1), *mid = src(y);
    uint8_t* out = Row(y);
    for (int x = 1; x < width_ - 1; ++x) {
      // For example, at a vertical edge with 0 to the left and 255 to the right, the horizontal
      // pair and both diagonals give 255 each and the vertical pair gives 0, so 765 >> 2 = 191.
      const int v = std::abs(below[x] - above[x]) + std::abs(mid[x + 1] - mid[x - 1]) +
                    std::abs(below[x - 1] - above[x + 1]) + std::abs(below[x + 1] - above[x - 1]);
      out[x] = static_cast<uint8_t>(v >> 2);
    }
  }
}

void TAAMask::Blur(int Amount) {
  if (width_ <= 0 || height_ <= 0) return;
  // The 0..100 strength becomes a weight a used to mix the blurred value into the original by
  // a/256; 255 replaces the pixel outright.
  const int a = UnitPhotoFunction::StrengthToAlpha(Clamp(Amount, 0, 100));
  if (a == 0) return;
  const int w = width_, h = height_;
  // Sums of 5 along each row (columns clamped), then of 5 such sums down each column (rows
  // clamped): the exact 5 x 5 sum with edge pixels repeated. A row sum is at most 1275, so two
  // bytes hold it.
  std::vector<uint16_t> rows(static_cast<size_t>(w) * h);
  // The row with two copies of the edge pixel on each side; for a 1-pixel-wide row, all five
  // entries are in[0].
  std::vector<uint16_t> pad(static_cast<size_t>(w) + 4);
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = Row(y);
    pad[0] = pad[1] = in[0];
    for (int x = 0; x < w; ++x) pad[x + 2] = in[x];
    pad[w + 2] = pad[w + 3] = in[w - 1];
    uint16_t* out = rows.data() + static_cast<size_t>(y) * w;
    const uint16_t* q = pad.data();
    for (int x = 0; x < w; ++x)
      out[x] = static_cast<uint16_t>(q[x] + q[x + 1] + q[x + 2] + q[x + 3] + q[x + 4]);
  }
  for (int y = 0; y < h; ++y) {
    // Pointers to the five row-sum rows around y, with indices clamped so the top and bottom rows
    // repeat.
    const uint16_t* r[5];
    for (int d = -2; d <= 2; ++d)
      r[d + 2] = rows.data() + static_cast<size_t>(Clamp(y + d, 0, h - 1)) * w;
    uint8_t* p = Row(y);
    for (int x = 0; x < w; ++x) {
      const int sum = r[0][x] + r[1][x] + r[2][x] + r[3][x] + r[4][x];
      const int b = (sum + 12) / 25;  // Round(sum / 25): 25 is odd, so there are no halves
      // For example, p = 255, b = 55, a = 128: 255 + ((-200 × 128) >> 8) = 255 - 100 = 155.
      if (a == 255)
        p[x] = static_cast<uint8_t>(b);
      else
        p[x] = static_cast<uint8_t>(p[x] + (((b - p[x]) * a) >> 8));
    }
  }
}

// For each pixel, draws a radius r with System::Random(Amount + 1) and copies the pixel at a
// random offset from it, clamped to the mask.
void TAAMask::Spray(int Amount) {
  if (width_ <= 0 || height_ <= 0 || Amount <= 0) return;
  for (int y = 0; y < height_; ++y) {
    uint8_t* p = Row(y);
    for (int x = 0; x < width_; ++x) {
      const int r = System::Random(Amount + 1);
      const int sx = Clamp(r + x - System::Random(2 * r), 0, width_ - 1);
      const int sy = Clamp(r + y - System::Random(2 * r), 0, height_ - 1);
      // Reads and writes the same buffer in place, so a later pixel can copy one that was already
      // sprayed.
      p[x] = Row(sy)[sx];
    }
  }
}

// Reverses only the first width_ bytes of each row, so the row padding stays at the end.
void TAAMask::HorzMirror() {
  for (int y = 0; y < height_; ++y) std::reverse(Row(y), Row(y) + width_);
}

// Swaps whole rows, padding included; the middle row of an odd height stays. For example, height 5
// swaps rows 0 and 1 with rows 4 and 3.
void TAAMask::VertMirror() {
  for (int y = 0; y < height_ / 2; ++y)
    std::swap_ranges(Row(y), Row(y) + stride_, Row(height_ - 1 - y));
}

// Bounds-checked access through Row, so row 0 is the top row despite the bottom-up storage.
uint8_t* TAAMask::ScanLine(int Row_) {
  if (Row_ < 0 || Row_ >= height_) throw EInvalidLine();
  return Row(Row_);
}

const uint8_t* TAAMask::ScanLine(int Row_) const {
  if (Row_ < 0 || Row_ >= height_) throw EInvalidLine();
  return Row(Row_);
}

// owner_ is not copied: the copy keeps measuring and drawing with its own owner's canvas.
void TAAMask::Assign(const TAAMask& Source) {
  if (this == &Source) return;
  quality_ = Source.quality_;
  width_ = Source.width_;
  height_ = Source.height_;
  stride_ = Source.stride_;
  workStride_ = Source.workStride_;
  drawnScale_ = Source.drawnScale_;
  buffer_ = Source.buffer_;
}

// ---- TAABlend ----

void TAABlend::Blend(int X, int Y, const TAAMask& Mask, int Alpha, TColor Color) {
  Mix(X, Y, Mask, Alpha, nullptr, Color);
}

// The size is checked before anything is drawn, so a mismatch throws with the canvas untouched.
void TAABlend::BlendEx(int X, int Y, const TAAMask& Mask, int Alpha) {
  if (foreBmp_.Width() != Mask.Width() || foreBmp_.Height() != Mask.Height())
    throw EInvalidForeBmp();
  Mix(X, Y, Mask, Alpha, &foreBmp_, 0);
}

// The canvas bitmap is addressed as 3 bytes per pixel, blue first, and Fore uses the same layout.
void TAABlend::Mix(int X, int Y, const TAAMask& Mask, int Alpha, const TBitmap* Fore,
                   TColor Color) {
  TCanvas* canvas = owner_ ? owner_->Canvas() : nullptr;
  if (!canvas) return;
  const int w = Mask.Width(), h = Mask.Height();
  if (w <= 0 || h <= 0) return;
  TBitmap& dst = canvas->Bitmap();
  // Only the part of the mask's rectangle that lies on the canvas, in mask coordinates; 64-bit
  // so that far-off positions can't overflow.
  const int64_t cx0 = std::clamp<int64_t>(-int64_t(X), 0, w);
  const int64_t cy0 = std::clamp<int64_t>(-int64_t(Y), 0, h);
  // For example, X = -10, w = 50 and a canvas width of 30 give cx0 = 10 and cx1 = 40, so mask
  // columns 10..39 land on canvas columns 0..29.
  const int64_t cx1 = std::clamp<int64_t>(int64_t(dst.Width()) - X, 0, w);
  const int64_t cy1 = std::clamp<int64_t>(int64_t(dst.Height()) - Y, 0, h);
  if (cx1 <= cx0 || cy1 <= cy0) return;
  const int x0 = static_cast<int>(cx0), y0 = static_cast<int>(cy0);
  const int x1 = static_cast<int>(cx1), y1 = static_cast<int>(cy1);
  // On the canvas, X + x0 .. X + x1 lies within 0 .. width, so these sums can't overflow.
  if (canvas->Brush.Style == TBrushStyle::bsSolid)
    canvas->FillRect(Rect(X + x0, Y + y0, X + x1, Y + y1));
  // Converts the percentage to a 0..256 factor: 100 gives 256, 50 gives 128 and 1 gives 2, so only
  // 0 returns here, after the brush fill above has already happened.
  const int a = (Clamp(Alpha, 0, 100) << 8) / 100;
  if (a == 0) return;
  const Channels col = ChannelsOf(Color);
  for (int y = y0; y < y1; ++y) {
    const uint8_t* m = Mask.ScanLine(y);
    uint8_t* d = dst.ScanLine(Y + y) + static_cast<ptrdiff_t>(X + x0) * 3;
    // Foreground row y pairs with mask row y and starts at the same clipped column x0.
    const uint8_t* f = Fore ? Fore->ScanLine(y) + x0 * 3 : nullptr;
    for (int x = x0; x < x1; ++x, d += 3) {
      int cb = col.b, cg = col.g, cr = col.r;
      if (f) {
        cb = f[0];
        cg = f[1];
        cr = f[2];
        f += 3;
      }
      // Mask coverage is scaled by opacity; for example, coverage 255 at a = 256 gives 255 and at
      // a = 128 gives 127.
      const int t = (m[x] * a) >> 8;
      if (t == 0) continue;
      // Full coverage writes the colour directly, with no rounding.
      if (t == 255) {
        d[0] = static_cast<uint8_t>(cb);
        d[1] = static_cast<uint8_t>(cg);
        d[2] = static_cast<uint8_t>(cr);
      } else {
        // Arithmetic shift: the floor, also when the colour is darker than the pixel.
        d[0] = static_cast<uint8_t>(d[0] + (((cb - d[0]) * t) >> 8));
        d[1] = static_cast<uint8_t>(d[1] + (((cg - d[1]) * t) >> 8));
        d[2] = static_cast<uint8_t>(d[2] + (((cr - d[2]) * t) >> 8));
      }
    }
  }
}

// ---- TAAFont ----

TAAFont::TAAFont(TCanvas* Canvas) : canvas_(Canvas), mask_(this), blend_(this) {}

TAAFont::~TAAFont() = default;

TSize TAAFont::TextExtent(const std::string& Text) {
  return mask_.TextExtent(Text);
}

TAAFontEx::TAAFontEx(TCanvas* Canvas) : TAAFont(Canvas) {}

// Sets the effect's angle as escapement only while measuring; the guard restores the font before
// the shadow offsets are added.
TSize TAAFontEx::TextExtent(const std::string& Text) {
  TCanvas* canvas = Canvas();
  if (!canvas) return TSize{};
  TSize size;
  {
    FontGuard guard(*canvas);
    // Degrees times 10 gives tenths of a degree; for example, 45 becomes 450.
    if (effect_.Angle() != 0) canvas->Font.Escapement = effect_.Angle() * 10;
    size = TAAFont::TextExtent(Text);
  }
  if (effect_.Shadow().Enabled()) {
    size.cx += std::abs(effect_.Shadow().OffsetX());
    size.cy += std::abs(effect_.Shadow().OffsetY());
  }
  return size;
}

// The order matters. The mask is drawn and shaped first, so the shadow copies the final shape. The
// shadow is blended before the text blur, so only the shadow's own blur affects it. The foreground
// is built after the mask, so it has the mask's size. DrawMask throws before the canvas is
// touched.
void TAAFontEx::TextOut(int X, int Y, const std::string& Text) {
  TCanvas* canvas = Canvas();
  if (!canvas || Text.empty()) return;
  FontGuard fontGuard(*canvas);
  if (effect_.Angle() != 0) canvas->Font.Escapement = effect_.Angle() * 10;

  const TAAShadow& shadow = effect_.Shadow();
  // A positive offset moves the shadow right or down, and a negative one moves the text instead,
  // so both stay at or after (X, Y). For example, OffsetX -3 puts the text at X + 3 and the shadow
  // at X.
  int tx = X, ty = Y, sx = X, sy = Y;
  if (shadow.Enabled()) {
    tx = AddClamped(X, std::max(0, -shadow.OffsetX()));
    ty = AddClamped(Y, std::max(0, -shadow.OffsetY()));
    sx = AddClamped(X, std::max(0, shadow.OffsetX()));
    sy = AddClamped(Y, std::max(0, shadow.OffsetY()));
  }

  TAAMask& mask = Mask();
  mask.DrawMask(Text);
  if (effect_.Outline()) mask.Outline();
  if (effect_.Spray() > 0) mask.Spray(effect_.Spray());
  if (effect_.HorzMirror()) mask.HorzMirror();
  if (effect_.VertMirror()) mask.VertMirror();

  // The shadow blend switches the brush to clear so that the text blend does not fill over the
  // shadow; the guard restores the style only in that case.
  const TBrushStyle brushStyle = canvas->Brush.Style;
  struct BrushGuard {
    TCanvas& c;
    TBrushStyle s;
    bool active;
    ~BrushGuard() {
      if (active) c.Brush.Style = s;
    }
  } brushGuard{*canvas, brushStyle, shadow.Enabled()};

  if (shadow.Enabled()) {
    TAAMask shadowMask(this);
    shadowMask.Assign(mask);
    if (shadow.Blur() > 0) shadowMask.Blur(shadow.Blur());
    // Shadow opacity is scaled by the text's; for example, 70 × 50 / 100 = 35 percent.
    Blend().Blend(sx, sy, shadowMask, shadow.Alpha() * effect_.Alpha() / 100, shadow.Color());
    canvas->Brush.Style = TBrushStyle::bsClear;
  }
  // Blurs the text mask only after the shadow has taken its copy.
  if (effect_.Blur() > 0) mask.Blur(effect_.Blur());

  // Foreground priority: a texture with a non-empty picture, then the gradient, then plain font
  // colour when there is no noise, otherwise noise around the font colour. Noise is also added
  // over a texture or gradient.
  if (effect_.Texture().Enabled() && !effect_.Texture().Picture().Empty()) {
    DrawTexture();
    if (effect_.Noise() > 0) AddNoise(effect_.Noise());
    Blend().BlendEx(tx, ty, mask, effect_.Alpha());
  } else if (effect_.Gradual().Enabled()) {
    DrawGradual();
    if (effect_.Noise() > 0) AddNoise(effect_.Noise());
    Blend().BlendEx(tx, ty, mask, effect_.Alpha());
  } else if (effect_.Noise() == 0) {
    Blend().Blend(tx, ty, mask, effect_.Alpha(), canvas->Font.Color);
  } else {
    DrawNoise();
    Blend().BlendEx(tx, ty, mask, effect_.Alpha());
  }
}

// Nothing is drawn for a picture without size; centring uses integer halves and can give negative
// positions when the picture is larger than the area.
void DrawPictureByMode(TCanvas& Canvas, int Width, int Height, const TBitmap& Picture,
                       TTextureMode Mode) {
  const int gw = Picture.Width(), gh = Picture.Height();
  if (gw <= 0 || gh <= 0) return;
  switch (Mode) {
    case tmTiled:
      // Tiles up to Width / gw inclusive; for example, Width 100 and gw 30 draw at 0, 30, 60 and
      // 90, and the last tile is cut off at the edge.
      for (int j = 0; j <= Height / gh; ++j)
        for (int i = 0; i <= Width / gw; ++i) Canvas.Draw(i * gw, j * gh, Picture);
      break;
    case tmStretched:
      Canvas.StretchDraw(Rect(0, 0, Width, Height), Picture);
      break;
    case tmCenter:
      Canvas.Draw((Width - gw) / 2, (Height - gh) / 2, Picture);
      break;
    case tmNormal:
      Canvas.Draw(0, 0, Picture);
      break;
  }
}

// Returns without resizing the foreground when there is no canvas, the texture is disabled or
// there is no bitmap.
void TAAFontEx::DrawTexture() {
  TCanvas* canvas = Canvas();
  const TAATexture& texture = effect_.Texture();
  if (!canvas || !texture.Enabled() || !texture.Picture().Graphic()) return;
  TBitmap& fore = Blend().ForeBmp();
  const int w = Mask().Width(), h = Mask().Height();
  fore.SetSize(w, h);
  TCanvas& fc = fore.Canvas();
  // The font colour fills the foreground first, so parts the picture leaves uncovered in the
  // centre and normal modes show the text colour.
  fc.Brush.Color = canvas->Font.Color;
  fc.Brush.Style = TBrushStyle::bsSolid;
  fc.FillRect(Rect(0, 0, w, h));
  const TBitmap& g = *texture.Picture().Graphic();
  if (g.Empty()) return;
  DrawPictureByMode(fc, w, h, g, texture.Mode());
}

// Builds one run of colours along the gradient's axis and copies it into every row (horizontal) or
// across every row (vertical). The foreground is resized even when the mask is empty.
void TAAFontEx::DrawGradual() {
  if (!Canvas() || !effect_.Gradual().Enabled()) return;
  const TAAGradual& gr = effect_.Gradual();
  const TGradualStyle style = gr.Style();
  const int w = Mask().Width(), h = Mask().Height();
  TBitmap& fore = Blend().ForeBmp();
  fore.SetSize(w, h);
  if (w <= 0 || h <= 0) return;
  const bool vertical = style == gsTopToBottom || style == gsBottomToTop || style == gsCenterToTB;
  const bool centre = style == gsCenterToLR || style == gsCenterToTB;
  const int len = vertical ? h : w;
  // A centre style builds only half the run and mirrors it; len 5 gives n = 3.
  const int n = centre ? (len + 1) / 2 : len;
  const bool forward = style == gsLeftToRight || style == gsTopToBottom;
  // The reverse styles swap the colours. The centre styles count as not forward, so the edges take
  // the end colour and the middle approaches the start colour.
  const Channels c1 = ChannelsOf(forward ? gr.StartColor() : gr.EndColor());
  const Channels c2 = ChannelsOf(forward ? gr.EndColor() : gr.StartColor());
  // The run as blue, green, red triples.
  std::vector<uint8_t> run(static_cast<size_t>(len) * 3);
  for (int i = 0; i < n; ++i) {
    uint8_t* e = &run[static_cast<size_t>(i) * 3];
    // Integer steps that never reach c2; for example, 255 to 0 over n = 5 gives 255, 204, 153,
    // 102, 51.
    e[0] = static_cast<uint8_t>(c1.b + (c2.b - c1.b) * i / n);
    e[1] = static_cast<uint8_t>(c1.g + (c2.g - c1.g) * i / n);
    e[2] = static_cast<uint8_t>(c1.r + (c2.r - c1.r) * i / n);
  }
  if (centre)
    for (int i = 0; i < n; ++i)
      std::memcpy(&run[static_cast<size_t>(len - 1 - i) * 3], &run[static_cast<size_t>(i) * 3], 3);
  // With centre and len 5, positions 4, 3 and 2 receive entries 0, 1 and 2, so the middle copies
  // onto itself.
  for (int y = 0; y < h; ++y) {
    uint8_t* row = fore.ScanLine(y);
    if (vertical) {
      const uint8_t* e = &run[static_cast<size_t>(y) * 3];
      for (int x = 0; x < w; ++x) std::memcpy(row + x * 3, e, 3);
    } else {
      // Every row of a horizontal gradient is the same run, w × 3 bytes.
      std::memcpy(row, run.data(), run.size());
    }
  }
}

// Each channel of the font colour is offset by System::Random(noise) - noise / 2 and clamped to
// 0..255, independently per pixel and per channel.
void TAAFontEx::DrawNoise() {
  TCanvas* canvas = Canvas();
  if (!canvas) return;
  const int w = Mask().Width(), h = Mask().Height();
  TBitmap& fore = Blend().ForeBmp();
  fore.SetSize(w, h);
  const Channels c = ChannelsOf(canvas->Font.Color);
  // For example, noise 100 subtracts 50 from every draw.
  const int noise = effect_.Noise(), half = noise / 2;
  for (int y = 0; y < h; ++y) {
    uint8_t* p = fore.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      p[2] = static_cast<uint8_t>(Clamp(c.r + System::Random(noise) - half, 0, 255));
      p[1] = static_cast<uint8_t>(Clamp(c.g + System::Random(noise) - half, 0, 255));
      p[0] = static_cast<uint8_t>(Clamp(c.b + System::Random(noise) - half, 0, 255));
    }
  }
}

// Perturbs every colour byte of the existing foreground in place, each independently, with the
// same offset-and-clamp rule as DrawNoise.
void TAAFontEx::AddNoise(int Amount) {
  TBitmap& fore = Blend().ForeBmp();
  const int half = Amount / 2;
  for (int y = 0; y < fore.Height(); ++y) {
    uint8_t* p = fore.ScanLine(y);
    // Only Width × 3 bytes per row are touched, so any row padding stays as it is.
    for (int i = 0; i < fore.Width() * 3; ++i)
      p[i] = static_cast<uint8_t>(Clamp(p[i] + System::Random(Amount) - half, 0, 255));
  }
}
