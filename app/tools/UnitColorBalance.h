// The colour balance window: three sliders shift the red, green and blue channels of the whole
// picture by -100..101, each between the swatches of its two ends (cyan to red, magenta to green,
// yellow to blue). It stays on top of the other windows.
#pragma once

#include "app/tools/ToolForm.h"

class TColorSwatch;
class TQorvShadowButton;
class TtovTracker;

class TFormColorBalance : public TToolForm {
  Q_OBJECT

 public:
  TFormColorBalance();

  // The opener (menu and toolbar): the sliders at 0, the unchanged display copy kept for the
  // previews. Nothing without a picture.
  static void Open();

  TtovTracker* TrackBarGreen = nullptr;
  TtovTracker* TrackBarBlue = nullptr;
  TtovTracker* TrackBarRed = nullptr;
  // Left of the sliders the colour each end takes away, right the colour it adds.
  TColorSwatch* Label1 = nullptr;  // aqua, red row
  TColorSwatch* Label2 = nullptr;  // fuchsia, green row
  TColorSwatch* Label3 = nullptr;  // yellow, blue row
  TColorSwatch* Label4 = nullptr;  // red
  TColorSwatch* Label5 = nullptr;  // lime
  TColorSwatch* Label6 = nullptr;  // blue
  TQorvShadowButton* BtnDefault = nullptr;
  TQorvShadowButton* BtnOK = nullptr;
  TQorvShadowButton* BtnCancel = nullptr;

  // The opener's reset: the three sliders at 0. The opener also takes ScratchBmp := ViewBmp.
  void ResetSliders();

  // The preview from the unchanged display copy (ScratchBmp) at the three sliders' offsets.
  void TrackbarChangeValue();
  void TrackBarRedChangedValue(TtovTracker* Sender, int Value);
  void TrackBarGreenChangedValue(TtovTracker* Sender, int Value);
  void TrackBarBlueChangedValue(TtovTracker* Sender, int Value);
  void BtnDefaultClick();
  void BtnOKClick();
  void BtnCancelClick();

 protected:
  void FormShow() override;
  void FormClose() override;
};

extern TFormColorBalance* FormColorBalance;
