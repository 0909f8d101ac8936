/*
 * Declares the grayscale window as a TVariantForm set up by a single record: name, caption,
 * effect, sizes and three numbered radio buttons. The base builds the buttons. This file only
 * fetches them and routes each click to Preview with the button's own number.
 */
#include "app/tools/UnitGrayscale.h"

#include "app/Document.h"
#include "controls/TFlatRadioButtonUnit.h"

TFormGrayscale* FormGrayscale = nullptr;

// Each button entry is number, caption and top. Number 2 comes first in the list but sits at 48,
// between normal at 16 and sharp at 80.
TFormGrayscale::TFormGrayscale()
    : TVariantForm({.Name = "FormGrayscale",
                    .Caption = "Grayscale",
                    .Effect = TEffect::Grayscale,
                    .Client = {292, 146},
                    .Sizeable = false,
                    .Panel = {12, 8, 161, 129},
                    .ButtonWidth = 135,
                    .OkLeft = 196,
                    // A quick preview: no busy animation.
                    .BusyPreview = false,
                    .Buttons = {{2, "Softlight grayscale ", 48},
                                {1, "Normal grayscale", 16},
                                {3, "Sharp grayscale", 80}}}) {
  // Radiobtn1 to Radiobtn3 take the buttons numbered 1 to 3 in the list above.
  Radiobtn1 = Button(1);
  Radiobtn2 = Button(2);
  Radiobtn3 = Button(3);
  connect(Radiobtn1, &TFlatRadioButton::onClick, this, &TFormGrayscale::Radiobtn1Click);
  connect(Radiobtn2, &TFlatRadioButton::onClick, this, &TFormGrayscale::Radiobtn2Click);
  connect(Radiobtn3, &TFlatRadioButton::onClick, this, &TFormGrayscale::Radiobtn3Click);
}

void TFormGrayscale::Open() {
  if (!ImageLoaded) return;
  if (!FormGrayscale) FormGrayscale = new TFormGrayscale();
  FormGrayscale->OpenOnFirstVariant();
}

// Each click previews the variant with the same number as its button.
void TFormGrayscale::Radiobtn1Click() {
  Preview(1);
}
void TFormGrayscale::Radiobtn2Click() {
  Preview(2);
}
void TFormGrayscale::Radiobtn3Click() {
  Preview(3);
}
