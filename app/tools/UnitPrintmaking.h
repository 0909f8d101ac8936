// The printmaking window: black-and-white printmaking at the luma threshold 128, or the picture
// overlaid with it, chosen with radio buttons; no slider. Unlike the other tool windows it is
// sizeable, with the minimise and maximise boxes (a click on the disabled main
// window brings it back when minimised), and it stays in view while OK works.
#pragma once

#include "app/EffectRecords.h"
#include "app/tools/ToolForm.h"

class TFlatPanel;
class TFlatRadioButton;
class TQorvShadowButton;

class TFormPrintmaking : public TToolForm {
  Q_OBJECT

 public:
  TFormPrintmaking();

  TFlatPanel* FlatPanel1 = nullptr;
  TFlatRadioButton* Radiobtn2 = nullptr;           // "Printmaking plus"
  TFlatRadioButton* Radiobtn1 = nullptr;           // "Printmaking"
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  // The opener (menu and preview panel): nothing without a picture.
  static void Open();

  void Radiobtn1Click();
  void Radiobtn2Click();
  void QorvShadowButton2Click();
  void QorvShadowButton3Click();

 protected:
  void FormShow() override;

 private:
  void Preview(int Variant);
  int variant_ = 1;
};

extern TFormPrintmaking* FormPrintmaking;
