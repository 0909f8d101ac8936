// The shape of the tool windows that offer the variants of one effect as radio buttons, without a
// slider (grayscale, sketch, printmaking): a panel of buttons built from the window's table, OK
// and Cancel beside it. Every opening starts from the first variant, previewed once; a button
// previews its variant from the unchanged display copy, and OK applies the variant last
// previewed. One preview path serves them all, so they behave alike.
#pragma once

#include <QRect>
#include <QSize>
#include <functional>
#include <vector>

#include "app/EffectRecords.h"
#include "app/tools/ToolForm.h"

class TFlatPanel;
class TFlatRadioButton;
class TQorvShadowButton;

class TVariantForm : public TToolForm {
  Q_OBJECT

 public:
  TFlatPanel* FlatPanel1 = nullptr;
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  void QorvShadowButton2Click();
  void QorvShadowButton3Click();

 protected:
  // A radio button of the panel: variant Variant (from 1), named "Radiobtn" + Variant, its caption
  // at Top in the panel.
  struct TVariantButton {
    int Variant;
    const char* Caption;
    int Top;
  };
  struct TVariantShape {
    const char* Name;
    const char* Caption;
    TEffect Effect;
    QSize Client;
    // A window the user may resize, with the minimise and maximise boxes; otherwise of fixed size.
    bool Sizeable;
    QRect Panel;
    int ButtonWidth;  // of the radio buttons
    int OkLeft;       // OK and Cancel stand at OkLeft, one above the other
    // Whether a preview shows the busy animation around its work.
    bool BusyPreview;
    // In the order the window makes them.
    std::vector<TVariantButton> Buttons;
  };
  explicit TVariantForm(const TVariantShape& Shape);

  // The radio button of Variant.
  TFlatRadioButton* Button(int Variant) const;
  // The opener's work once the window exists: the first variant selected and previewed.
  void OpenOnFirstVariant();
  // Selects the first variant again without previewing it; windows with more to reset extend it.
  virtual void StartOver();
  // The settings of Variant as OK applies them: the effect's defaults with Param = Variant.
  virtual TEffectSettings VariantSettings(int Variant) const;
  // Previews Variant with Settings (by default its VariantSettings); its button becomes the
  // selected one without its click handler running. After, when given, runs before the busy
  // animation goes, told whether the preview was made.
  void Preview(int Variant);
  void Preview(int Variant, const TEffectSettings& Settings,
               const std::function<void(bool Shown)>& After);

  void FormShow() override;

 private:
  TEffect effect_;
  bool busyPreview_;
  std::vector<TFlatRadioButton*> buttons_;  // by variant, from 1
  int variant_ = 1;
};
