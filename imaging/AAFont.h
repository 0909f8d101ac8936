// Anti-aliased text: the renderer that draws a string into a canvas with smooth edges and effects
// (rotation, outline, spray, mirrors, drop shadow, blur, gradient, texture and noise foregrounds,
// opacity), and the parameter objects that describe those effects.
//
// The text is rasterised white on black at 1 to 4 times the size into an 8-bit work image, which
// is averaged down into a coverage mask (one byte per pixel, 255 = text); the mask effects work
// on that mask, and colour is blended through it into the target canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"
#include "platform/Types.h"

enum TAAQuality : uint8_t { aqHigh, aqNormal, aqLow, aqNone };
enum TGradualStyle : uint8_t {
  gsLeftToRight,
  gsRightToLeft,
  gsTopToBottom,
  gsBottomToTop,
  gsCenterToLR,
  gsCenterToTB
};
enum TTextureMode : uint8_t { tmTiled, tmStretched, tmCenter, tmNormal };

// Draws Picture onto the Width x Height area at the canvas's top-left: tiled from the corner
// (columns and rows up to Width div and Height div the picture's size, inclusive), stretched
// over it, centred, or at the corner.
void DrawPictureByMode(TCanvas& Canvas, int Width, int Height, const TBitmap& Picture,
                       TTextureMode Mode);

class EInvalidLine : public Exception {
 public:
  EInvalidLine() : Exception("Invalid line!") {}
};

class EInvalidForeBmp : public Exception {
 public:
  EInvalidForeBmp() : Exception("Invalid foreground bitmap!") {}
};

// A picture that may hold a bitmap. It is empty when it has no bitmap or a 0 x 0 one. Every
// change calls OnChange.
class TAAPicture {
 public:
  TAAPicture() = default;
  TAAPicture(const TAAPicture&) = delete;
  TAAPicture& operator=(const TAAPicture&) = delete;

  std::function<void()> OnChange;

  bool Empty() const { return !bitmap_ || bitmap_->Empty(); }
  // The bitmap, or nullptr when there is none.
  const TBitmap* Graphic() const { return bitmap_.get(); }
  void SetBitmap(const TBitmap& bitmap);  // keeps a copy
  void Clear();
  void Assign(const TAAPicture& other);  // copies the bitmap

 private:
  void Notify() {
    if (OnChange) OnChange();
  }
  std::unique_ptr<TBitmap> bitmap_;
};

// ---- Change notification ----

class TNotifyClass;
using TAANotifyEvent = std::function<void(TNotifyClass* Sender)>;

class TNotifyClass {
 public:
  explicit TNotifyClass(TAANotifyEvent OnChanged = nullptr) : OnChanged(std::move(OnChanged)) {}
  TNotifyClass(const TNotifyClass&) = delete;
  TNotifyClass& operator=(const TNotifyClass&) = delete;
  virtual ~TNotifyClass() = default;

  TAANotifyEvent OnChanged;

  // Calls OnChanged with this object when one is assigned.
  virtual void Changed();
  // The handler given to owned parameter objects: a change inside them is a change of this one.
  virtual void OnChildChanged(TNotifyClass* Sender);

 protected:
  TAANotifyEvent ChildHandler() {
    return [this](TNotifyClass* sender) { OnChildChanged(sender); };
  }
};

// A parameter group that can be switched off: while off, changes of its values notify nobody;
// switching it on or off always notifies.
class TEnabledClass : public TNotifyClass {
 public:
  using TNotifyClass::TNotifyClass;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool Value);
  void Changed() override;
  void Assign(const TEnabledClass& Source) { enabled_ = Source.enabled_; }

 protected:
  void StoreEnabled(bool Value) { enabled_ = Value; }  // without notification

 private:
  bool enabled_ = false;
};

// Every writer clamps the value into its range, stores it and notifies only when it changed.
class TAAShadow : public TEnabledClass {
 public:
  using TEnabledClass::TEnabledClass;
  int Blur() const { return blur_; }  // 0..100
  void SetBlur(int Value);
  int Alpha() const { return alpha_; }  // 0..100 percent
  void SetAlpha(int Value);
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  int OffsetX() const { return offsetX_; }  // -20..20
  void SetOffsetX(int Value);
  int OffsetY() const { return offsetY_; }  // -20..20
  void SetOffsetY(int Value);
  void Assign(const TAAShadow& Source);

 private:
  friend class TAAEffect;
  int blur_ = 80;
  int alpha_ = 70;
  TColor color_ = 0x444444;
  int offsetX_ = 2;
  int offsetY_ = 2;
};

class TAAGradual : public TEnabledClass {
 public:
  using TEnabledClass::TEnabledClass;
  TGradualStyle Style() const { return style_; }
  void SetStyle(TGradualStyle Value);
  TColor StartColor() const { return startColor_; }
  void SetStartColor(TColor Value);
  TColor EndColor() const { return endColor_; }
  void SetEndColor(TColor Value);
  void Assign(const TAAGradual& Source);

 private:
  friend class TAAEffect;
  TGradualStyle style_ = gsLeftToRight;
  TColor startColor_ = 0xFFFFFF;
  TColor endColor_ = 0;
};

class TAATexture : public TEnabledClass {
 public:
  explicit TAATexture(TAANotifyEvent OnChanged = nullptr);
  TTextureMode Mode() const { return mode_; }
  void SetMode(TTextureMode Value);
  // Any change of the picture notifies.
  TAAPicture& Picture() { return picture_; }
  const TAAPicture& Picture() const { return picture_; }
  void SetPicture(const TAAPicture& Value) { picture_.Assign(Value); }
  void Assign(const TAATexture& Source);

 private:
  friend class TAAEffect;
  TTextureMode mode_ = tmTiled;
  TAAPicture picture_;
};

// Everything the renderer draws besides the font: created with its defaults (opaque plain text).
class TAAEffect : public TNotifyClass {
 public:
  explicit TAAEffect(TAANotifyEvent OnChanged = nullptr);

  TAAShadow& Shadow() { return shadow_; }
  const TAAShadow& Shadow() const { return shadow_; }
  void SetShadow(const TAAShadow& Value) { shadow_.Assign(Value); }
  TAAGradual& Gradual() { return gradual_; }
  const TAAGradual& Gradual() const { return gradual_; }
  void SetGradual(const TAAGradual& Value) { gradual_.Assign(Value); }
  TAATexture& Texture() { return texture_; }
  const TAATexture& Texture() const { return texture_; }
  void SetTexture(const TAATexture& Value) { texture_.Assign(Value); }

  int Alpha() const { return alpha_; }  // 0..100, opacity of the text
  void SetAlpha(int Value);
  int Blur() const { return blur_; }  // 0..100
  void SetBlur(int Value);
  int Angle() const { return angle_; }  // -360..360 degrees, counter-clockwise
  void SetAngle(int Value);
  int Noise() const { return noise_; }  // 0..255
  void SetNoise(int Value);
  int Spray() const { return spray_; }  // 0..100 pixels
  void SetSpray(int Value);
  bool Outline() const { return outline_; }
  void SetOutline(bool Value);
  bool HorzMirror() const { return horzMirror_; }
  void SetHorzMirror(bool Value);
  bool VertMirror() const { return vertMirror_; }
  void SetVertMirror(bool Value);

  // Copies every value and the texture picture; notifies nobody.
  void Assign(const TAAEffect& Source);

  // Read every value from the section (missing keys keep the current value), clamped into its
  // range, without notification; the texture picture is not stored.
  virtual void LoadFromIni(const TIniFile& Ini, const std::string& Section);
  virtual void SaveToIni(TIniFile& Ini, const std::string& Section) const;

 private:
  int alpha_ = 100;
  int blur_ = 0;
  TAAGradual gradual_;
  TAAShadow shadow_;
  TAATexture texture_;
  bool outline_ = false;
  int noise_ = 0;
  int spray_ = 0;
  int angle_ = 0;
  bool horzMirror_ = false;
  bool vertMirror_ = false;
};

// ---- The renderer ----

class TAAFont;

// The coverage mask: one byte per pixel, 0 background, 255 full text.
class TAAMask {
 public:
  // Work images beyond this many bytes are not made: the quality is lowered for that drawing,
  // and when even one sample per pixel is too much the drawing is refused.
  static inline int64_t MaxWorkBytes = int64_t(256) << 20;
  // Largest mask (and so foreground and shadow) in pixels.
  static inline int64_t MaxMaskPixels = int64_t(1) << 26;

  explicit TAAMask(TAAFont* Owner);
  TAAMask(const TAAMask&) = delete;
  TAAMask& operator=(const TAAMask&) = delete;

  TAAQuality Quality() const { return quality_; }
  void SetQuality(TAAQuality Value) { quality_ = Value; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Samples per mask pixel in each direction of the last drawing (1 to 4).
  int Scale() const { return drawnScale_; }

  // Size in mask pixels of the text in the owner canvas's font (rotated by its escapement);
  // 0 x 0 without a canvas.
  TSize TextExtent(const std::string& Text);
  // Draws the text with its top-left bounding corner at Point of a mask of the given Size.
  // Throws Exception when the mask would be too large to make.
  void DrawMaskEx(const std::string& Text, TSize Size, TPoint Point);
  // Measures the text and draws it at (0, 0) of a mask of that size.
  void DrawMask(const std::string& Text);

  void Outline();
  void Blur(int Amount);   // 0..100
  void Spray(int Amount);  // scatter radius in pixels
  void HorzMirror();
  void VertMirror();

  // Row 0 is the top row; throws EInvalidLine outside 0 .. Height - 1.
  uint8_t* ScanLine(int Row);
  const uint8_t* ScanLine(int Row) const;
  void Assign(const TAAMask& Source);

 private:
  struct Extent {
    TSize Size;
    TPoint Offset;  // where the text's origin lies inside the box
  };
  Extent Measure(const std::string& Text, int Scale) const;
  static bool Fits(TSize Size, int Scale);
  void Render(const std::string& Text, TSize Size, TPoint Point, int Scale);
  uint8_t* Row(int y) { return buffer_.data() + static_cast<size_t>(height_ - 1 - y) * stride_; }
  const uint8_t* Row(int y) const {
    return buffer_.data() + static_cast<size_t>(height_ - 1 - y) * stride_;
  }

  TAAFont* owner_;
  TAAQuality quality_ = aqNormal;
  std::vector<uint8_t> buffer_;  // rows bottom-up
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  int workStride_ = 0;
  int drawnScale_ = 3;
};

// Blends colour through a mask into the owner's canvas.
class TAABlend {
 public:
  explicit TAABlend(TAAFont* Owner) : owner_(Owner) {}
  TAABlend(const TAABlend&) = delete;
  TAABlend& operator=(const TAABlend&) = delete;

  // The per-pixel colours for BlendEx; must have the mask's size.
  TBitmap& ForeBmp() { return foreBmp_; }

  // Alpha is a percentage 0..100. With a solid canvas brush the mask's rectangle is first filled
  // with the brush colour; with a clear brush the text is blended over the canvas's pixels. The
  // parts of the rectangle outside the canvas are skipped.
  void Blend(int X, int Y, const TAAMask& Mask, int Alpha, TColor Color);
  // As Blend with the foreground bitmap's pixel at each place; throws EInvalidForeBmp when its
  // size differs from the mask's.
  void BlendEx(int X, int Y, const TAAMask& Mask, int Alpha);
  void Assign(const TAABlend& Source) { foreBmp_.Assign(Source.foreBmp_); }

 private:
  void Mix(int X, int Y, const TAAMask& Mask, int Alpha, const TBitmap* Fore, TColor Color);
  TAAFont* owner_;
  TBitmap foreBmp_;
};

class TAAFont {
 public:
  explicit TAAFont(TCanvas* Canvas);
  TAAFont(const TAAFont&) = delete;
  TAAFont& operator=(const TAAFont&) = delete;
  virtual ~TAAFont();

  TCanvas* Canvas() const { return canvas_; }
  void SetCanvas(TCanvas* Value) { canvas_ = Value; }
  TAAQuality Quality() const { return mask_.Quality(); }
  void SetQuality(TAAQuality Value) { mask_.SetQuality(Value); }
  TAAMask& Mask() { return mask_; }
  TAABlend& Blend() { return blend_; }

  virtual TSize TextExtent(const std::string& Text);
  int TextHeight(const std::string& Text) { return TextExtent(Text).cy; }
  int TextWidth(const std::string& Text) { return TextExtent(Text).cx; }

 private:
  TCanvas* canvas_;
  TAAMask mask_;
  TAABlend blend_;
};

class TAAFontEx : public TAAFont {
 public:
  explicit TAAFontEx(TCanvas* Canvas);

  TAAEffect& Effect() { return effect_; }
  const TAAEffect& Effect() const { return effect_; }

  // Includes the rotation by Effect.Angle and the shadow offsets.
  TSize TextExtent(const std::string& Text) override;
  // Draws the text with its effects, the top-left corner of text and shadow together at (X, Y).
  // Nothing happens without a canvas or with an empty text. Throws Exception, with the canvas
  // untouched, when the text is too large to draw.
  void TextOut(int X, int Y, const std::string& Text);

  // Foregrounds: fill the blend's foreground bitmap at the mask's size.
  void DrawTexture();
  void DrawGradual();
  void DrawNoise();
  void AddNoise(int Amount);

 private:
  TAAEffect effect_;
};
