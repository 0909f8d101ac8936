// The sketch window: a plain sketch, a colour sketch (burned with a colour) and a colour-background
// sketch (multiplied with a colour), each colour from a row of six swatches. A swatch previews its
// colour and selects its row's button; the buttons of the colour rows start from their first
// swatch. Every opening starts from the plain sketch.
#pragma once

#include "app/EffectRecords.h"
#include "app/tools/ToolForm.h"

class TColorSwatch;
class TFlatPanel;
class TFlatRadioButton;
class TQorvShadowButton;

class TFormSketch : public TToolForm {
  Q_OBJECT

 public:
  TFormSketch();

  TFlatPanel* FlatPanel1 = nullptr;
  TFlatRadioButton* Radiobtn2 = nullptr;  // "Color sketch"
  TFlatRadioButton* Radiobtn1 = nullptr;  // "Sketch"
  TFlatRadioButton* Radiobtn3 = nullptr;  // "Color background sketch"
  // LabelA[k - 1] is LabelAk: the colour sketch's swatches; LabelB likewise for the background.
  TColorSwatch* LabelA[6] = {};
  TColorSwatch* LabelB[6] = {};
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  // The opener (menu and preview panel): nothing without a picture.
  static void Open();

  void Radiobtn1Click();
  void Radiobtn2Click();
  void Radiobtn3Click();
  // k is the swatch's own number, 1 to 6.
  void ChooseColorA(int k);
  void ChooseColorB(int k);
  void QorvShadowButton2Click();
  void QorvShadowButton3Click();

 protected:
  void FormShow() override;

 private:
  // Variant 1 (sketch), 2 (colour sketch) or 3 (colour background) with Color previewed;
  // Button becomes the selected one without running its click handler, and Swatch (or none) the
  // one framed.
  void Preview(int Variant, TColor Color, TFlatRadioButton* Button, TColorSwatch* Swatch);
  void Mark(TColorSwatch* Swatch);
  int variant_ = 1;
};

extern TFormSketch* FormSketch;
