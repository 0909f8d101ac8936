/*
 * Builds the sketch window on the shared variant form. The base form makes one radio button per
 * listed variant, 1 to 3, and this class adds two rows of six colour swatches. Each button or
 * swatch click ends in PreviewColor, which previews its variant with a colour in Param2. The
 * colour is kept in EffectParam only when that preview was shown, and the swatch is framed.
 * VariantSettings adds EffectParam to the base settings, so they carry the last shown colour, and
 * StartOver clears the frames.
 */
#include "app/tools/UnitSketch.h"

#include <iterator>
#include <string>

#include "app/Document.h"
#include "controls/ColorSwatch.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/TFlatRadioButtonUnit.h"

TFormSketch* FormSketch = nullptr;

namespace {

// The swatches of each row by their number, and where each stands (x in the panel).
constexpr TColor kRowA[6] = {0x7DDBFA, 0xE8E8FF, 0xBCFFA6, 0xFFBFBF, 0xFFCAE4, 0xFFFFBF};
// The x positions are not in swatch order: row A reads 1, 4, 5, 2, 3, 6 from the left (34 to 184).
constexpr int kLeftA[6] = {34, 124, 154, 64, 94, 184};
constexpr TColor kRowB[6] = {clOlive, 0x9BFF9B, 0xA2A2FF, 0xFF86FF, 0xFFFF8E, 0x88FFFF};
// Row B reads 1, 6, 3, 4, 2, 5 from the left.
constexpr int kLeftB[6] = {34, 154, 94, 124, 184, 64};

}  // namespace

TFormSketch::TFormSketch()
    : TVariantForm(
          {.Name = "FormSketch",
           .Caption = "Sketch",
           .Effect = TEffect::Sketch,
           .Client = {340, 175},
           .Sizeable = false,
           .Panel = {12, 10, 225, 153},
           .ButtonWidth = 190,
           .OkLeft = 248,
           .BusyPreview = true,
           .Buttons = {
               {2, "Color sketch", 40}, {1, "Sketch", 16}, {3, "Color background sketch", 88}}}) {
  // The buttons are looked up by variant code; the list above gives them in the order 2, 1, 3.
  Radiobtn1 = Button(1);
  Radiobtn2 = Button(2);
  Radiobtn3 = Button(3);
  connect(Radiobtn1, &TFlatRadioButton::onClick, this, &TFormSketch::Radiobtn1Click);
  connect(Radiobtn2, &TFlatRadioButton::onClick, this, &TFormSketch::Radiobtn2Click);
  connect(Radiobtn3, &TFlatRadioButton::onClick, this, &TFormSketch::Radiobtn3Click);
  // Indexed by swatch number minus 1, so the loop connects each swatch to its own handler.
  static constexpr void (TFormSketch::*clicksA[])() = {
      &TFormSketch::LabelA1Click, &TFormSketch::LabelA2Click, &TFormSketch::LabelA3Click,
      &TFormSketch::LabelA4Click, &TFormSketch::LabelA5Click, &TFormSketch::LabelA6Click};
  static constexpr void (TFormSketch::*clicksB[])() = {
      &TFormSketch::LabelB1Click, &TFormSketch::LabelB2Click, &TFormSketch::LabelB3Click,
      &TFormSketch::LabelB4Click, &TFormSketch::LabelB5Click, &TFormSketch::LabelB6Click};
  for (int k = 1; k <= 6; ++k) {
    const std::string a = "LabelA" + std::to_string(k), b = "LabelB" + std::to_string(k);
    LabelA[k - 1] = new TColorSwatch(FlatPanel1);
    LabelA[k - 1]->setObjectName(QString::fromStdString(a));
    // Row A sits at y 60 and row B at y 108, each swatch 20 x 20 inside FlatPanel1.
    LabelA[k - 1]->setGeometry(kLeftA[k - 1], 60, 20, 20);
    LabelA[k - 1]->SetColor(kRowA[k - 1]);
    connect(LabelA[k - 1], &TColorSwatch::Clicked, this, clicksA[k - 1]);
    LabelB[k - 1] = new TColorSwatch(FlatPanel1);
    LabelB[k - 1]->setObjectName(QString::fromStdString(b));
    LabelB[k - 1]->setGeometry(kLeftB[k - 1], 108, 20, 20);
    LabelB[k - 1]->SetColor(kRowB[k - 1]);
    connect(LabelB[k - 1], &TColorSwatch::Clicked, this, clicksB[k - 1]);
  }
}

void TFormSketch::Open() {
  if (!ImageLoaded) return;
  if (!FormSketch) FormSketch = new TFormSketch();
  FormSketch->OpenOnFirstVariant();
}

void TFormSketch::StartOver() {
  TVariantForm::StartOver();
  // No swatch stays framed after starting over.
  Mark(nullptr);
}

TEffectSettings TFormSketch::VariantSettings(int Variant) const {
  TEffectSettings s = TVariantForm::VariantSettings(Variant);
  // Variant 1 also receives EffectParam.
  s.Param2 = EffectParam;
  return s;
}

void TFormSketch::Mark(TColorSwatch* Swatch) {
  // Both rows get the same swatch, so at most one swatch across the two rows is framed, and
  // nullptr frames none.
  TColorSwatch::SelectInRow({std::begin(LabelA), std::end(LabelA)}, Swatch);
  TColorSwatch::SelectInRow({std::begin(LabelB), std::end(LabelB)}, Swatch);
}

void TFormSketch::PreviewColor(int Variant, TColor Color, TColorSwatch* Swatch) {
  TEffectSettings s = TVariantForm::VariantSettings(Variant);
  s.Param2 = static_cast<int>(Color);
  Preview(Variant, s, [&](bool Shown) {
    // A preview that was not shown leaves EffectParam at the last shown colour, but the frame
    // moves either way.
    if (Shown) EffectParam = static_cast<int>(Color);
    Mark(Swatch);
  });
}

void TFormSketch::Radiobtn1Click() {
  // The plain sketch previews again with the stored colour and frames no swatch.
  PreviewColor(1, EffectParam, nullptr);
}
void TFormSketch::Radiobtn2Click() {
  ChooseColorA(1);
}
void TFormSketch::Radiobtn3Click() {
  ChooseColorB(1);
}

void TFormSketch::LabelA1Click() {
  ChooseColorA(1);
}
void TFormSketch::LabelA2Click() {
  ChooseColorA(2);
}
void TFormSketch::LabelA3Click() {
  ChooseColorA(3);
}
void TFormSketch::LabelA4Click() {
  ChooseColorA(4);
}
void TFormSketch::LabelA5Click() {
  ChooseColorA(5);
}
void TFormSketch::LabelA6Click() {
  ChooseColorA(6);
}
void TFormSketch::LabelB1Click() {
  ChooseColorB(1);
}
void TFormSketch::LabelB2Click() {
  ChooseColorB(2);
}
void TFormSketch::LabelB3Click() {
  ChooseColorB(3);
}
void TFormSketch::LabelB4Click() {
  ChooseColorB(4);
}
void TFormSketch::LabelB5Click() {
  ChooseColorB(5);
}
void TFormSketch::LabelB6Click() {
  ChooseColorB(6);
}

void TFormSketch::ChooseColorA(int k) {
  // Numbers outside 1 to 6 are ignored, which keeps the array index in range.
  if (k < 1 || k > 6) return;
  // Row A previews variant 2, the colour sketch, and row B previews variant 3, the colour
  // background.
  PreviewColor(2, LabelA[k - 1]->Color(), LabelA[k - 1]);
}

void TFormSketch::ChooseColorB(int k) {
  if (k < 1 || k > 6) return;
  PreviewColor(3, LabelB[k - 1]->Color(), LabelB[k - 1]);
}
