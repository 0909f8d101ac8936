// The sketch window: a plain sketch, a colour sketch (burned with a colour) and a colour-background
// sketch (multiplied with a colour), each colour from a row of six swatches. A swatch previews its
// colour and selects its row's button; the buttons of the colour rows start from their first
// swatch. Every opening starts from the plain sketch.
#pragma once

#include "app/tools/VariantForm.h"

class TColorSwatch;

class TFormSketch : public TVariantForm {
  Q_OBJECT

 public:
  TFormSketch();

  TFlatRadioButton* Radiobtn2 = nullptr;  // "Color sketch"
  TFlatRadioButton* Radiobtn1 = nullptr;  // "Sketch"
  TFlatRadioButton* Radiobtn3 = nullptr;  // "Color background sketch"
  // LabelA[k - 1] is LabelAk: the colour sketch's swatches; LabelB likewise for the background.
  TColorSwatch* LabelA[6] = {};
  TColorSwatch* LabelB[6] = {};

  // The opener (menu and preview panel): nothing without a picture.
  static void Open();

  void Radiobtn1Click();
  void Radiobtn2Click();
  void Radiobtn3Click();
  // k is the swatch's own number, 1 to 6.
  void ChooseColorA(int k);
  void ChooseColorB(int k);
  // The swatches: each calls its row's procedure with its own number.
  void LabelA1Click();
  void LabelA2Click();
  void LabelA3Click();
  void LabelA4Click();
  void LabelA5Click();
  void LabelA6Click();
  void LabelB1Click();
  void LabelB2Click();
  void LabelB3Click();
  void LabelB4Click();
  void LabelB5Click();
  void LabelB6Click();

 protected:
  void StartOver() override;
  // With the colour of the last preview (EffectParam).
  TEffectSettings VariantSettings(int Variant) const override;

 private:
  // Variant 1 (sketch), 2 (colour sketch) or 3 (colour background) with Color previewed, and
  // Swatch (or none) the one framed.
  void PreviewColor(int Variant, TColor Color, TColorSwatch* Swatch);
  void Mark(TColorSwatch* Swatch);
};

extern TFormSketch* FormSketch;
