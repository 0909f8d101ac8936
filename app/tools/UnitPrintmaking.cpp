/*
 * Builds the printmaking window from a variant description with two radio buttons, codes 1 and 2,
 * and wires each button to a preview of its own code; the window is made on first opening and
 * reused after that.
 */
#include "app/tools/UnitPrintmaking.h"

#include "app/Document.h"
#include "controls/TFlatRadioButtonUnit.h"

TFormPrintmaking* FormPrintmaking = nullptr;

TFormPrintmaking::TFormPrintmaking()
    : TVariantForm({.Name = "FormPrintmaking",
                    .Caption = "Printmaking",
                    .Effect = TEffect::Printmaking,
                    .Client = {292, 136},
                    .Sizeable = true,
                    .Panel = {12, 10, 161, 113},
                    .ButtonWidth = 135,
                    .OkLeft = 196,
                    .BusyPreview = true,
                    .Buttons = {{2, "Printmaking plus", 64}, {1, "Printmaking", 32}}}) {
  StaysVisibleOnOk = true;
  // The buttons are taken by their codes, not by their order in Buttons, where code 2 is listed
  // first.
  Radiobtn1 = Button(1);
  Radiobtn2 = Button(2);
  connect(Radiobtn1, &TFlatRadioButton::onClick, this, &TFormPrintmaking::Radiobtn1Click);
  connect(Radiobtn2, &TFlatRadioButton::onClick, this, &TFormPrintmaking::Radiobtn2Click);
}

void TFormPrintmaking::Open() {
  if (!ImageLoaded) return;
  // Later openings reuse the same window.
  if (!FormPrintmaking) FormPrintmaking = new TFormPrintmaking();
  FormPrintmaking->OpenOnFirstVariant();
}

// Each click previews the variant whose code its button carries.
void TFormPrintmaking::Radiobtn1Click() {
  Preview(1);
}
void TFormPrintmaking::Radiobtn2Click() {
  Preview(2);
}
