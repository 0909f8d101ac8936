// The level window: one strength or amount slider with Default, OK and Cancel for the effects
// whose record names it (TEffectWindow::Level); its opener prepares them.
#pragma once

#include "app/EffectRecords.h"
#include "app/tools/ToolForm.h"

class TQorvShadowButton;
class TtovTracker;

class TFormLevel : public TToolForm {
  Q_OBJECT

 public:
  TFormLevel();

  // The opener of an effect (menu, preview panel, the main window's LevelEffects): the caption,
  // the slider and the first preview of Effect, kept in EffectCode while the window is open.
  // Nothing without a picture.
  static void Open(TEffect Effect);

  TtovTracker* TrackBar1 = nullptr;
  TQorvShadowButton* BtnOK = nullptr;
  TQorvShadowButton* BtnCancel = nullptr;
  TQorvShadowButton* BtnDefault = nullptr;

  void TrackBar1ChangedValue(TtovTracker* Sender, int Value);
  void BtnOKClick();
  void BtnCancelClick();
  void BtnDefaultClick();

  // The preview of Effect on ViewBmp, as the opener prepares it: sets DefaultLevel, the
  // caption and the slider, and EffectBmp to the full-strength preview. Effects of other windows
  // are ignored.
  void PreparePreview(TEffect Effect);
  // Effect at strength or amount Value applied to Bmp (FullBmp at OK). Bmp is left as it was
  // when this throws.
  static void ApplyEffect(TBitmap& Bmp, TEffect Effect, int Value);

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  // The slider's range back to 0..100: Layout narrows it.
  void FullRange();
};

extern TFormLevel* FormLevel;
