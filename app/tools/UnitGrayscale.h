// The grayscale window: normal, soft-light and sharp grayscale, chosen with radio buttons and
// previewed on the display copy; no slider. Every opening starts from the normal grayscale.
#pragma once

#include "app/EffectRecords.h"
#include "app/tools/ToolForm.h"

class TFlatPanel;
class TFlatRadioButton;
class TQorvShadowButton;

class TFormGrayscale : public TToolForm {
  Q_OBJECT

 public:
  TFormGrayscale();

  TFlatPanel* FlatPanel1 = nullptr;
  TFlatRadioButton* Radiobtn2 = nullptr;           // "Softlight grayscale "
  TFlatRadioButton* Radiobtn1 = nullptr;           // "Normal grayscale"
  TFlatRadioButton* Radiobtn3 = nullptr;           // "Sharp grayscale"
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  // The opener (menu and preview panel): nothing without a picture.
  static void Open();

  void Radiobtn1Click();
  void Radiobtn2Click();
  void Radiobtn3Click();
  void QorvShadowButton2Click();
  void QorvShadowButton3Click();

 protected:
  void FormShow() override;

 private:
  // Variant 1 to 3 previewed from BackupBmp.
  void Preview(int Variant);
  int variant_ = 1;
};

extern TFormGrayscale* FormGrayscale;
