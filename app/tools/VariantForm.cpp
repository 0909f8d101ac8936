/*
 * Builds one effect's variant window from a TVariantShape: a fixed or resizable dialog, a panel of
 * radio buttons created from the shape's table, and OK and Cancel buttons. Preview marks a
 * variant's button as selected with its signals blocked, then previews that variant's settings.
 * variant_ is updated only when a preview is actually made, so OK applies the last variant that
 * was shown.
 */
#include "app/tools/VariantForm.h"

#include <QSignalBlocker>
#include <string>

#include "app/Unit1.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/TFlatRadioButtonUnit.h"

TVariantForm::TVariantForm(const TVariantShape& Shape)
    : effect_(Shape.Effect), busyPreview_(Shape.BusyPreview) {
  setObjectName(Shape.Name);
  setWindowTitle(Shape.Caption);
  if (Shape.Sizeable) {
    // Still a dialog: the window system keeps only dialogs above the window they are transient
    // for.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(Shape.Client);
  } else {
    setFixedSize(Shape.Client);
  }
  FlatPanel1 = new TFlatPanel(this);
  FlatPanel1->setObjectName("FlatPanel1");
  FlatPanel1->setGeometry(Shape.Panel);
  // One extra slot lets the vector be indexed by variant number from 1, leaving slot 0 null; at()
  // throws for any variant past the table's count.
  buttons_.resize(Shape.Buttons.size() + 1, nullptr);
  for (const TVariantButton& b : Shape.Buttons) {
    const std::string name = "Radiobtn" + std::to_string(b.Variant);
    buttons_.at(b.Variant) =
        MakeRadioButton(FlatPanel1, name.c_str(), b.Caption, 16, b.Top, Shape.ButtonWidth);
  }
  // Every shape must list a variant 1, or this throws.
  Button(1)->SetChecked(true);
  QorvShadowButton2 = MakeFaceButton(this, "QorvShadowButton2", "OK", Shape.OkLeft, 13);
  QorvShadowButton3 = MakeFaceButton(this, "QorvShadowButton3", "Cancel", Shape.OkLeft, 45);
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this,
          &TVariantForm::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this,
          &TVariantForm::QorvShadowButton3Click);
}

TFlatRadioButton* TVariantForm::Button(int Variant) const {
  return buttons_.at(Variant);
}

TEffectSettings TVariantForm::VariantSettings(int Variant) const {
  TEffectSettings s = EffectRecord(effect_).Defaults;
  // Variant 3, for example, yields the effect's defaults with Param set to 3.
  s.Param = Variant;
  return s;
}

void TVariantForm::StartOver() {
  // The blocker keeps this reset from firing the button's click handler, so no preview runs.
  const QSignalBlocker quiet(Button(1));
  Button(1)->SetChecked(true);
  variant_ = 1;
}

void TVariantForm::OpenOnFirstVariant() {
  Opening([this] {
    BackupBmp.Assign(ViewBmp);
    // The first variant's preview is made here once, so the show handler's selection of the
    // first button has nothing left to recompute.
    StartOver();
    return PreviewEffect(EffectRecord(effect_), VariantSettings(1));
  });
}

void TVariantForm::FormShow() {
  TToolForm::FormShow();
  Button(1)->SetChecked(true);
}

void TVariantForm::Preview(int Variant) {
  Preview(Variant, VariantSettings(Variant), nullptr);
}

void TVariantForm::Preview(int Variant, const TEffectSettings& Settings,
                           const std::function<void(bool Shown)>& After) {
  Guarded([&] {
    if (busyPreview_) FormMain->BusyOn();
    TFlatRadioButton* button = Button(Variant);
    if (!button->Checked()) {
      // Blocked so the selection does not re-enter the click handler and start a second preview.
      const QSignalBlocker quiet(button);
      button->SetChecked(true);
    }
    const bool shown = PreviewEffect(EffectRecord(effect_), Settings);
    // A preview that was not shown leaves variant_ alone, so OK still applies the previous
    // variant.
    if (shown) variant_ = Variant;
    if (After) After(shown);
    if (busyPreview_) FormMain->BusyOff();
  });
}

void TVariantForm::QorvShadowButton2Click() {
  ApplyToFullBmp(EffectRecord(effect_), 100, VariantSettings(variant_));
}

void TVariantForm::QorvShadowButton3Click() {
  Close();
}
