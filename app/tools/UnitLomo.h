// The lomo window: darkens the picture's edges through a vignette mask, in two modes, lomo (black,
// with a contrast boost) and lomo plus (a vignette of a chosen colour). "Size" sets the vignette's
// extent and "Transperancy" its strength. The mask is loaded once at opening and fitted to the
// display copy; every preview and OK work on a copy of that fitted mask, so OK applies the
// vignette the preview showed.
#pragma once

#include <QLabel>

#include "app/EffectRecords.h"
#include "app/tools/ToolForm.h"

class TColorSwatch;
class TFlatGroupBox;
class TFlatPanel;
class TQorvShadowButton;
class TtovTracker;

class TFormLomo : public TToolForm {
  Q_OBJECT

 public:
  TFormLomo();

  TtovTracker* TrackBar1 = nullptr;  // "Size"
  TtovTracker* Trackbar2 = nullptr;  // "Transperancy"
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  TFlatPanel* PanelColor = nullptr;
  TFlatGroupBox* FlatGroupBox1 = nullptr;
  TColorSwatch* Lb[6] = {};  // Lb[k - 1] is Lbk
  QLabel* Custom = nullptr;
  TColorSwatch* Lb7 = nullptr;  // holds the custom colour, never shown
  TQorvShadowButton* BtnDefault = nullptr;
  TQorvShadowButton* BtnOk = nullptr;
  TQorvShadowButton* BtnCancel = nullptr;

  // The opener of a mode (menu and preview panel): TEffect::Lomo or LomoPlus, kept in EffectCode
  // while the window is open. Nothing without a picture.
  static void Open(TEffect Mode);

  void TrackBar1ChangedValue(TtovTracker* Sender, int Value);
  void Trackbar2ChangedValue(TtovTracker* Sender, int Value);
  void ChooseColor(TColorSwatch* Swatch);
  // The swatches: each calls ChooseColor with its own swatch.
  void Lb1Click();
  void Lb2Click();
  void Lb3Click();
  void Lb4Click();
  void Lb5Click();
  void Lb6Click();
  // The colour dialog; a confirmed colour goes to Lb7 and is chosen like a swatch.
  void CustomClick();
  void CustomMouseEnter();
  void CustomMouseLeave();
  void BtnDefaultClick();
  void BtnOkClick();
  void BtnCancelClick();

 protected:
  void FormShow() override;
  void FormClose() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const TEffectRecord& Record() const;
  bool Plus() const;
  // The open mode's settings at the sliders' values, on the fitted mask in EffectBmp.
  TEffectSettings Settings() const;
  // ViewBmp := the vignette of the current settings on AltBackupBmp, shown.
  void Preview();
};

extern TFormLomo* FormLomo;
