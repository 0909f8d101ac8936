// The level window: one strength slider with Default, OK and Cancel for the fourteen effects the
// main window's LevelEffects prepares (EffectCode 1 to 14).
#pragma once

#include "app/tools/ToolForm.h"

class TQorvShadowButton;
class TtovTracker;

class TFormLevel : public TToolForm {
  Q_OBJECT

 public:
  TFormLevel();

  TtovTracker* TrackBar1 = nullptr;
  TQorvShadowButton* BtnOK = nullptr;
  TQorvShadowButton* BtnCancel = nullptr;
  TQorvShadowButton* BtnDefault = nullptr;

  void TrackBar1ChangedValue(TtovTracker* Sender, int Value);
  void BtnOKClick();
  void BtnCancelClick();
  void BtnDefaultClick();

  // The preview of effect Code on ViewBmp, as LevelEffects prepares it: sets SliderBlends,
  // DefaultLevel, the caption and the slider, and EffectBmp to the full-strength preview.
  void PreparePreview(int Code);
  // The effect at strength or amount Value applied to Bmp (FullBmp at OK) for EffectCode. Bmp
  // is left as it was when this throws.
  static void ApplyEffect(TBitmap& Bmp, int Code, int Value);

 protected:
  void FormShow() override;
  void FormClose() override;
};

extern TFormLevel* FormLevel;
