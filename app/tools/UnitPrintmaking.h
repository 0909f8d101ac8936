// The printmaking window: black-and-white printmaking at the luma threshold 128, or the picture
// overlaid with it, chosen with radio buttons; no slider. Unlike the other tool windows it is
// sizeable, with the minimise and maximise boxes (a click on the disabled main
// window brings it back when minimised), and it stays in view while OK works.
#pragma once

#include "app/tools/VariantForm.h"

class TFormPrintmaking : public TVariantForm {
  Q_OBJECT

 public:
  TFormPrintmaking();

  TFlatRadioButton* Radiobtn2 = nullptr;  // "Printmaking plus"
  TFlatRadioButton* Radiobtn1 = nullptr;  // "Printmaking"

  // The opener (menu and preview panel): nothing without a picture.
  static void Open();

  void Radiobtn1Click();
  void Radiobtn2Click();
};

extern TFormPrintmaking* FormPrintmaking;
