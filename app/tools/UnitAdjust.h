// The adjustment window: two sliders over the whole picture's tone or colour, in one of three
// modes (hue and saturation, lightness and darkness, brightness and contrast) that its opener
// chooses. The slider moved last applies last, in the preview and at OK: moving one slider
// reuses the other's stored result, so a drag recomputes only its own operation.
#pragma once

#include <QLabel>

#include "app/tools/ToolForm.h"

class TQorvShadowButton;
class TtovTracker;

enum class TAdjustMode { HueSaturation, LightnessDarkness, BrightnessContrast };

// One mode: the window's caption, the sliders' names and ranges, and each slider's operation.
// An operation makes Dst from Src (which may be Dst) at the slider's value.
struct TAdjustModeRecord {
  const char* Caption;
  const char* Label1;
  const char* Label2;
  int Minimum1, Maximum1, Minimum2, Maximum2;
  void (*Slider1)(TBitmap& Dst, const TBitmap& Src, int Value);
  void (*Slider2)(TBitmap& Dst, const TBitmap& Src, int Value);
};

const TAdjustModeRecord& AdjustModeRecord(TAdjustMode Mode);

// Both operations of Mode applied to Bmp in the order the sliders were last moved
// (Slider1Last: slider 2's operation first, then slider 1's). Works on a copy that replaces Bmp
// when done, so a failure leaves Bmp whole.
void ApplyAdjustment(TBitmap& Bmp, TAdjustMode Mode, int Value1, int Value2, bool Slider1Last);

class TFormAdjust : public TToolForm {
  Q_OBJECT

 public:
  TFormAdjust();

  // The opener of a mode (menu): captions and sliders of Mode, the unchanged display copy kept
  // for the previews. Nothing without a picture.
  static void Open(TAdjustMode Mode);

  TtovTracker* TrackBar2 = nullptr;
  TtovTracker* TrackBar1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  TQorvShadowButton* BtnDefault = nullptr;
  TQorvShadowButton* BtnOK = nullptr;
  TQorvShadowButton* BtnCancel = nullptr;

  // Chosen by the opener before Show: captions, slider ranges, both sliders at 0.
  void SetMode(TAdjustMode Mode);
  TAdjustMode Mode() const { return mode_; }

  void TrackBar1ChangedValue(TtovTracker* Sender, int Value);
  void TrackBar2ChangedValue(TtovTracker* Sender, int Value);
  void BtnDefaultClick();
  void BtnOKClick();
  void BtnCancelClick();

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  // Both sliders at 0, the unchanged display shown, and both stored results marked stale.
  void Default();
  TAdjustMode mode_ = TAdjustMode::BrightnessContrast;
};

extern TFormAdjust* FormAdjust;
