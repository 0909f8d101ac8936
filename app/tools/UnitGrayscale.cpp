#include "app/tools/UnitGrayscale.h"

#include <QSignalBlocker>

#include "app/Document.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/TFlatRadioButtonUnit.h"

TFormGrayscale* FormGrayscale = nullptr;

namespace {

TEffectSettings VariantSettings(int Variant) {
  TEffectSettings s = EffectRecord(TEffect::Grayscale).Defaults;
  s.Param = Variant;
  return s;
}

}  // namespace

TFormGrayscale::TFormGrayscale() {
  setObjectName("FormGrayscale");
  setWindowTitle("Grayscale");
  setFixedSize(292, 146);
  FlatPanel1 = new TFlatPanel(this);
  FlatPanel1->setObjectName("FlatPanel1");
  FlatPanel1->setGeometry(12, 8, 161, 129);
  Radiobtn2 = MakeRadioButton(FlatPanel1, "Radiobtn2", "Softlight grayscale ", 16, 48, 135);
  Radiobtn1 = MakeRadioButton(FlatPanel1, "Radiobtn1", "Normal grayscale", 16, 16, 135);
  Radiobtn3 = MakeRadioButton(FlatPanel1, "Radiobtn3", "Sharp grayscale", 16, 80, 135);
  Radiobtn1->SetChecked(true);
  connect(Radiobtn1, &TFlatRadioButton::onClick, this, &TFormGrayscale::Radiobtn1Click);
  connect(Radiobtn2, &TFlatRadioButton::onClick, this, &TFormGrayscale::Radiobtn2Click);
  connect(Radiobtn3, &TFlatRadioButton::onClick, this, &TFormGrayscale::Radiobtn3Click);
  QorvShadowButton2 = MakeFaceButton(this, "QorvShadowButton2", "OK", 196, 13);
  QorvShadowButton3 = MakeFaceButton(this, "QorvShadowButton3", "Cancel", 196, 45);
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this,
          &TFormGrayscale::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this,
          &TFormGrayscale::QorvShadowButton3Click);
}

void TFormGrayscale::Open() {
  if (!ImageLoaded) return;
  if (!FormGrayscale) FormGrayscale = new TFormGrayscale();
  TFormGrayscale* f = FormGrayscale;
  f->Opening([f] {
    BackupBmp.Assign(ViewBmp);
    // Every opening starts from the normal grayscale; its preview is made here once, so the
    // show handler's selection of the first button has nothing left to recompute.
    {
      const QSignalBlocker quiet(f->Radiobtn1);
      f->Radiobtn1->SetChecked(true);
    }
    f->variant_ = 1;
    return PreviewEffect(EffectRecord(TEffect::Grayscale), VariantSettings(1));
  });
}

void TFormGrayscale::FormShow() {
  TToolForm::FormShow();
  Radiobtn1->SetChecked(true);
}

void TFormGrayscale::Preview(int Variant) {
  Guarded([&] {
    if (PreviewEffect(EffectRecord(TEffect::Grayscale), VariantSettings(Variant)))
      variant_ = Variant;
  });
}

void TFormGrayscale::Radiobtn1Click() {
  Preview(1);
}
void TFormGrayscale::Radiobtn2Click() {
  Preview(2);
}
void TFormGrayscale::Radiobtn3Click() {
  Preview(3);
}

void TFormGrayscale::QorvShadowButton2Click() {
  ApplyToFullBmp(EffectRecord(TEffect::Grayscale), 100, VariantSettings(variant_));
}

void TFormGrayscale::QorvShadowButton3Click() {
  Close();
}
