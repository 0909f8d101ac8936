#include "app/tools/UnitSketch.h"

#include <QSignalBlocker>
#include <iterator>
#include <string>

#include "app/Unit1.h"
#include "controls/ColorSwatch.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/TFlatRadioButtonUnit.h"

TFormSketch* FormSketch = nullptr;

namespace {

TEffectSettings VariantSettings(int Variant, TColor Color) {
  TEffectSettings s = EffectRecord(TEffect::Sketch).Defaults;
  s.Param = Variant;
  s.Param2 = static_cast<int>(Color);
  return s;
}

// The swatches of each row by their number, and where each stands (x in the panel).
constexpr TColor kRowA[6] = {0x7DDBFA, 0xE8E8FF, 0xBCFFA6, 0xFFBFBF, 0xFFCAE4, 0xFFFFBF};
constexpr int kLeftA[6] = {34, 124, 154, 64, 94, 184};
constexpr TColor kRowB[6] = {clOlive, 0x9BFF9B, 0xA2A2FF, 0xFF86FF, 0xFFFF8E, 0x88FFFF};
constexpr int kLeftB[6] = {34, 154, 94, 124, 184, 64};

// Checks Button without running its click handler (its siblings are unchecked).
void Select(TFlatRadioButton* Button) {
  const QSignalBlocker quiet(Button);
  Button->SetChecked(true);
}

}  // namespace

TFormSketch::TFormSketch() {
  setObjectName("FormSketch");
  setWindowTitle("Sketch");
  setFixedSize(340, 175);
  FlatPanel1 = new TFlatPanel(this);
  FlatPanel1->setObjectName("FlatPanel1");
  FlatPanel1->setGeometry(12, 10, 225, 153);
  Radiobtn2 = MakeRadioButton(FlatPanel1, "Radiobtn2", "Color sketch", 16, 40, 190);
  Radiobtn1 = MakeRadioButton(FlatPanel1, "Radiobtn1", "Sketch", 16, 16, 190);
  Radiobtn3 = MakeRadioButton(FlatPanel1, "Radiobtn3", "Color background sketch", 16, 88, 190);
  Radiobtn1->SetChecked(true);
  connect(Radiobtn1, &TFlatRadioButton::onClick, this, &TFormSketch::Radiobtn1Click);
  connect(Radiobtn2, &TFlatRadioButton::onClick, this, &TFormSketch::Radiobtn2Click);
  connect(Radiobtn3, &TFlatRadioButton::onClick, this, &TFormSketch::Radiobtn3Click);
  for (int k = 1; k <= 6; ++k) {
    const std::string a = "LabelA" + std::to_string(k), b = "LabelB" + std::to_string(k);
    LabelA[k - 1] = new TColorSwatch(FlatPanel1);
    LabelA[k - 1]->setObjectName(QString::fromStdString(a));
    LabelA[k - 1]->setGeometry(kLeftA[k - 1], 60, 20, 20);
    LabelA[k - 1]->SetColor(kRowA[k - 1]);
    connect(LabelA[k - 1], &TColorSwatch::Clicked, this, [this, k] { ChooseColorA(k); });
    LabelB[k - 1] = new TColorSwatch(FlatPanel1);
    LabelB[k - 1]->setObjectName(QString::fromStdString(b));
    LabelB[k - 1]->setGeometry(kLeftB[k - 1], 108, 20, 20);
    LabelB[k - 1]->SetColor(kRowB[k - 1]);
    connect(LabelB[k - 1], &TColorSwatch::Clicked, this, [this, k] { ChooseColorB(k); });
  }
  QorvShadowButton2 = MakeFaceButton(this, "QorvShadowButton2", "OK", 248, 13);
  QorvShadowButton3 = MakeFaceButton(this, "QorvShadowButton3", "Cancel", 248, 45);
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this,
          &TFormSketch::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this,
          &TFormSketch::QorvShadowButton3Click);
}

void TFormSketch::Open() {
  if (!ImageLoaded) return;
  if (!FormSketch) FormSketch = new TFormSketch();
  TFormSketch* f = FormSketch;
  f->Opening([f] {
    BackupBmp.Assign(ViewBmp);
    // Every opening starts from the plain sketch, previewed here once.
    Select(f->Radiobtn1);
    f->Mark(nullptr);
    f->variant_ = 1;
    return PreviewEffect(EffectRecord(TEffect::Sketch), VariantSettings(1, EffectParam));
  });
}

void TFormSketch::FormShow() {
  TToolForm::FormShow();
  Radiobtn1->SetChecked(true);
}

void TFormSketch::Mark(TColorSwatch* Swatch) {
  TColorSwatch::SelectInRow({std::begin(LabelA), std::end(LabelA)}, Swatch);
  TColorSwatch::SelectInRow({std::begin(LabelB), std::end(LabelB)}, Swatch);
}

void TFormSketch::Preview(int Variant, TColor Color, TFlatRadioButton* Button,
                          TColorSwatch* Swatch) {
  Guarded([&] {
    FormMain->BusyOn();
    Select(Button);
    if (PreviewEffect(EffectRecord(TEffect::Sketch), VariantSettings(Variant, Color))) {
      variant_ = Variant;
      EffectParam = static_cast<int>(Color);
    }
    Mark(Swatch);
    FormMain->BusyOff();
  });
}

void TFormSketch::Radiobtn1Click() {
  Preview(1, EffectParam, Radiobtn1, nullptr);
}
void TFormSketch::Radiobtn2Click() {
  ChooseColorA(1);
}
void TFormSketch::Radiobtn3Click() {
  ChooseColorB(1);
}

void TFormSketch::ChooseColorA(int k) {
  if (k < 1 || k > 6) return;
  Preview(2, LabelA[k - 1]->Color(), Radiobtn2, LabelA[k - 1]);
}

void TFormSketch::ChooseColorB(int k) {
  if (k < 1 || k > 6) return;
  Preview(3, LabelB[k - 1]->Color(), Radiobtn3, LabelB[k - 1]);
}

void TFormSketch::QorvShadowButton2Click() {
  ApplyToFullBmp(EffectRecord(TEffect::Sketch), 100, VariantSettings(variant_, EffectParam));
}

void TFormSketch::QorvShadowButton3Click() {
  Close();
}
