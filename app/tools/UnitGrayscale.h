// The grayscale window: normal, soft-light and sharp grayscale, chosen with radio buttons and
// previewed on the display copy; no slider. Every opening starts from the normal grayscale.
#pragma once

#include "app/tools/VariantForm.h"

class TFormGrayscale : public TVariantForm {
  Q_OBJECT

 public:
  TFormGrayscale();

  TFlatRadioButton* Radiobtn2 = nullptr;  // "Softlight grayscale "
  TFlatRadioButton* Radiobtn1 = nullptr;  // "Normal grayscale"
  TFlatRadioButton* Radiobtn3 = nullptr;  // "Sharp grayscale"

  // The opener (menu and preview panel): nothing without a picture.
  static void Open();

  void Radiobtn1Click();
  void Radiobtn2Click();
  void Radiobtn3Click();
};

extern TFormGrayscale* FormGrayscale;
