#include "app/tools/UnitPrintmaking.h"

#include <QSignalBlocker>

#include "app/Unit1.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/TFlatRadioButtonUnit.h"

TFormPrintmaking* FormPrintmaking = nullptr;

namespace {

TEffectSettings VariantSettings(int Variant) {
  TEffectSettings s = EffectRecord(TEffect::Printmaking).Defaults;
  s.Param = Variant;
  return s;
}

}  // namespace

TFormPrintmaking::TFormPrintmaking() {
  setObjectName("FormPrintmaking");
  setWindowTitle("Printmaking");
  // Still a dialog: the window system keeps only dialogs above the window they are transient for.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  resize(292, 136);
  StaysVisibleOnOk = true;
  FlatPanel1 = new TFlatPanel(this);
  FlatPanel1->setObjectName("FlatPanel1");
  FlatPanel1->setGeometry(12, 10, 161, 113);
  Radiobtn2 = MakeRadioButton(FlatPanel1, "Radiobtn2", "Printmaking plus", 16, 64, 135);
  Radiobtn1 = MakeRadioButton(FlatPanel1, "Radiobtn1", "Printmaking", 16, 32, 135);
  Radiobtn1->SetChecked(true);
  connect(Radiobtn1, &TFlatRadioButton::onClick, this, &TFormPrintmaking::Radiobtn1Click);
  connect(Radiobtn2, &TFlatRadioButton::onClick, this, &TFormPrintmaking::Radiobtn2Click);
  QorvShadowButton2 = MakeFaceButton(this, "QorvShadowButton2", "OK", 196, 13);
  QorvShadowButton3 = MakeFaceButton(this, "QorvShadowButton3", "Cancel", 196, 45);
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this,
          &TFormPrintmaking::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this,
          &TFormPrintmaking::QorvShadowButton3Click);
}

void TFormPrintmaking::Open() {
  if (!ImageLoaded) return;
  if (!FormPrintmaking) FormPrintmaking = new TFormPrintmaking();
  TFormPrintmaking* f = FormPrintmaking;
  f->Opening([f] {
    BackupBmp.Assign(ViewBmp);
    // Every opening starts from the plain printmaking, previewed here once.
    {
      const QSignalBlocker quiet(f->Radiobtn1);
      f->Radiobtn1->SetChecked(true);
    }
    f->variant_ = 1;
    return PreviewEffect(EffectRecord(TEffect::Printmaking), VariantSettings(1));
  });
}

void TFormPrintmaking::FormShow() {
  TToolForm::FormShow();
  Radiobtn1->SetChecked(true);
}

void TFormPrintmaking::Preview(int Variant) {
  Guarded([&] {
    FormMain->BusyOn();
    if (PreviewEffect(EffectRecord(TEffect::Printmaking), VariantSettings(Variant)))
      variant_ = Variant;
    FormMain->BusyOff();
  });
}

void TFormPrintmaking::Radiobtn1Click() {
  Preview(1);
}
void TFormPrintmaking::Radiobtn2Click() {
  Preview(2);
}

void TFormPrintmaking::QorvShadowButton2Click() {
  ApplyToFullBmp(EffectRecord(TEffect::Printmaking), 100, VariantSettings(variant_));
}

void TFormPrintmaking::QorvShadowButton3Click() {
  Close();
}
