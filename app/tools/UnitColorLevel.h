// The colour window: one strength slider and a row of swatches for three effects, the colour
// filter, duotone and dream studio. The opener fixes the mode for as long as the window is open,
// shows that mode's row and sets the caption; every swatch recomputes the full-strength result and
// starts the slider again at the mode's level.
#pragma once

#include <vector>

#include "app/EffectRecords.h"
#include "app/tools/ToolForm.h"

class TColorSwatch;
class TFlatGroupBox;
class TFlatPanel;
class TQorvShadowButton;
class TtovTracker;

class TFormColorLevel : public TToolForm {
  Q_OBJECT

 public:
  TFormColorLevel();

  TtovTracker* TrackBar1 = nullptr;
  TFlatPanel* PanelColorfilter = nullptr;
  TFlatGroupBox* FlatGroupBox1 = nullptr;
  TColorSwatch* Label1 = nullptr;
  TColorSwatch* Label2 = nullptr;
  TColorSwatch* Lebel3 = nullptr;
  TColorSwatch* Label4 = nullptr;
  TColorSwatch* Label5 = nullptr;
  TColorSwatch* Label6 = nullptr;
  TFlatPanel* PanelDuotone = nullptr;
  TFlatGroupBox* FlatGroupBox2 = nullptr;
  TColorSwatch* Labelb1 = nullptr;
  TColorSwatch* Labelb2 = nullptr;
  TColorSwatch* Labelb3 = nullptr;
  TColorSwatch* Labelb4 = nullptr;
  TFlatPanel* PanelStudio = nullptr;
  TFlatGroupBox* FlatGroupBox3 = nullptr;
  TColorSwatch* LabelC1 = nullptr;
  TColorSwatch* LabelC2 = nullptr;
  TColorSwatch* LabelC3 = nullptr;
  TQorvShadowButton* QorvShadowButton1 = nullptr;  // Default
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  // The opener of a mode (menu, toolbar and preview panel): TEffect::ColorFilter, Duotone or
  // DreamStudio, kept in EffectCode while the window is open. Nothing without a picture.
  static void Open(TEffect Mode);

  // Hides the three swatch rows and shows Panel at (30, 65).
  void PanelHideShow(TFlatPanel* Panel);
  // The swatches of a row, in the order of their numbers.
  std::vector<TColorSwatch*> Row(TFlatPanel* Panel) const;
  // k is the filter mode 1 to 4 or a colour; the duotone swatch 1 to 4; the studio variant 1 to 3.
  void SetColorFilter(int k);
  void SetDuotone(int k);
  void SetStudio(int k);
  // The swatches: each calls its row's procedure with its own value.
  void Label1Click();
  void Label2Click();
  void Lebel3Click();
  void Label4Click();
  void Label5Click();
  void Label6Click();
  void Labelb1Click();
  void Labelb2Click();
  void Labelb3Click();
  void Labelb4Click();
  void LabelC1Click();
  void LabelC2Click();
  void LabelC3Click();

  void TrackBar1ChangedValue(TtovTracker* Sender, int Value);
  void QorvShadowButton1Click();
  void QorvShadowButton2Click();
  void QorvShadowButton3Click();

 protected:
  void FormShow() override;

 private:
  // The record of the open mode, and the settings of the chosen swatch.
  const TEffectRecord& Record() const;
  TEffectSettings Settings() const;
  // The full-strength result of the chosen swatch from BackupBmp into EffectBmp, the slider at
  // Level and the preview at that strength shown; false when the effect could not run.
  bool Recompute(int Level);
  // Frames Swatch as the one in use in its row.
  void Mark(TColorSwatch* Swatch);
};

extern TFormColorLevel* FormColorLevel;
