/*
 * Runs one of three colour effects, each chosen by a swatch, with a strength slider. The opener
 * normalises the requested effect into EffectCode, copies the display into BackupBmp, prepares the
 * blend partner, shows the matching swatch row and marks its default swatch. A swatch click stores
 * its parameters in EffectParam (and EffectParam2 for duotone). Recompute then runs the effect at
 * full strength from BackupBmp into EffectBmp and puts the slider at the mode's level. A slider
 * move only blends EffectBmp with BackupBmp again into ViewBmp, and OK applies the record at the
 * slider's value to FullBmp.
 */
#include "app/tools/UnitColorLevel.h"

#include "app/Unit1.h"
#include "controls/ColorSwatch.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatGroupBoxUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/tovTracker.h"

TFormColorLevel* FormColorLevel = nullptr;

namespace {

// The duotone swatches: the colour to burn with and the contrast before it.
struct TDuotoneSwatch {
  // Goes into EffectParam in SetDuotone.
  TColor Color;
  // Goes into EffectParam2 in SetDuotone.
  int Contrast;
};
// Indexed by duotone swatch number minus one: swatch 2 reads {0x8CE8FB, 50}, so EffectParam2
// becomes 50.
constexpr TDuotoneSwatch kDuotone[4] = {
    {0x72FBCC, 200}, {0x8CE8FB, 50}, {0xB7E0C1, 100}, {0xE0B7D6, 50}};

// What the colour-filter swatches Label1 to Label6 filter with: a channel mix 1 to 4, or a
// colour. The last two burn with another colour than they show.
constexpr int kFilterModes[6] = {1, 2, 3, 4, 0x6FC8FB, 0x45D999};

// A captioned row of swatches on a 260 x 41 panel.
TFlatPanel* SwatchRow(QWidget* Parent, const char* PanelName, const char* BoxName,
                      TFlatGroupBox*& Box) {
  // All three rows are built at the same place and hidden; PanelHideShow later shows the row of
  // the open mode.
  auto* panel = new TFlatPanel(Parent);
  panel->setObjectName(PanelName);
  panel->setGeometry(30, 65, 260, 41);
  Box = new TFlatGroupBox(panel);
  Box->setObjectName(BoxName);
  Box->SetCaption("Color ");
  Box->setGeometry(0, 0, 260, 41);
  panel->hide();
  return panel;
}

TColorSwatch* Swatch(TFlatGroupBox* Box, const char* Name, int Left, TColor Color) {
  auto* s = new TColorSwatch(Box);
  s->setObjectName(Name);
  // Every swatch has top 14 inside its box; callers choose only the left edge.
  s->setGeometry(Left, 14, 20, 20);
  s->SetColor(Color);
  return s;
}

}  // namespace

TFormColorLevel::TFormColorLevel() {
  setObjectName("FormColorLevel");
  setWindowTitle("Color filter");
  setFixedSize(322, 184);
  // The slider starts at 100; Recompute moves it to the mode's level on each opening and swatch
  // click.
  TrackBar1 = MakeToolSlider(this, "TrackBar1", 30, 35, 20, 260, 0, 100, 100);
  connect(TrackBar1, &TtovTracker::onChangedValue, this, &TFormColorLevel::TrackBar1ChangedValue);

  PanelColorfilter = SwatchRow(this, "PanelColorfilter", "FlatGroupBox1", FlatGroupBox1);
  struct {
    TColorSwatch** Field;
    const char* Name;
    TColor Shown;
    void (TFormColorLevel::*Click)();
  } filters[6] = {{&Label1, "Label1", 0xFF79BC, &TFormColorLevel::Label1Click},
                  {&Label2, "Label2", 0xFFFF80, &TFormColorLevel::Label2Click},
                  {&Lebel3, "Lebel3", clYellow, &TFormColorLevel::Lebel3Click},
                  {&Label4, "Label4", 0xFF7979, &TFormColorLevel::Label4Click},
                  {&Label5, "Label5", 0x4080FF, &TFormColorLevel::Label5Click},
                  {&Label6, "Label6", clLime, &TFormColorLevel::Label6Click}};
  // Lefts run 48, 78, ..., 198: 30 pixels apart, so six 20-pixel swatches leave 10-pixel gaps.
  for (int i = 0; i < 6; ++i) {
    *filters[i].Field = Swatch(FlatGroupBox1, filters[i].Name, 48 + 30 * i, filters[i].Shown);
    connect(*filters[i].Field, &TColorSwatch::Clicked, this, filters[i].Click);
  }

  PanelDuotone = SwatchRow(this, "PanelDuotone", "FlatGroupBox2", FlatGroupBox2);
  TColorSwatch** duotone[4] = {&Labelb1, &Labelb2, &Labelb3, &Labelb4};
  static constexpr void (TFormColorLevel::*duotoneClicks[])() = {
      &TFormColorLevel::Labelb1Click, &TFormColorLevel::Labelb2Click,
      &TFormColorLevel::Labelb3Click, &TFormColorLevel::Labelb4Click};
  // Counted from 1 so the names read Labelb1 to Labelb4; k - 1 picks the field, the kDuotone entry
  // and the handler, with lefts 72, 102, 132 and 162.
  for (int k = 1; k <= 4; ++k) {
    const std::string name = "Labelb" + std::to_string(k);
    *duotone[k - 1] = Swatch(FlatGroupBox2, name.c_str(), 72 + 30 * (k - 1), kDuotone[k - 1].Color);
    connect(*duotone[k - 1], &TColorSwatch::Clicked, this, duotoneClicks[k - 1]);
  }

  PanelStudio = SwatchRow(this, "PanelStudio", "FlatGroupBox3", FlatGroupBox3);
  struct {
    TColorSwatch** Field;
    const char* Name;
    int Left;
    TColor Shown;
    void (TFormColorLevel::*Click)();
  } studio[3] = {{&LabelC1, "LabelC1", 72, clBlue, &TFormColorLevel::LabelC1Click},
                 {&LabelC2, "LabelC2", 110, 0x07CDF8, &TFormColorLevel::LabelC2Click},
                 {&LabelC3, "LabelC3", 148, 0x40FF00, &TFormColorLevel::LabelC3Click}};
  for (const auto& s : studio) {
    *s.Field = Swatch(FlatGroupBox3, s.Name, s.Left, s.Shown);
    connect(*s.Field, &TColorSwatch::Clicked, this, s.Click);
  }

  QorvShadowButton1 = MakeFaceButton(this, "QorvShadowButton1", "Default", 30, 120);
  QorvShadowButton2 = MakeFaceButton(this, "QorvShadowButton2", "OK", 123, 120);
  QorvShadowButton3 = MakeFaceButton(this, "QorvShadowButton3", "Cancel", 216, 120);
  connect(QorvShadowButton1, &TQorvShadowButton::onClick, this,
          &TFormColorLevel::QorvShadowButton1Click);
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this,
          &TFormColorLevel::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this,
          &TFormColorLevel::QorvShadowButton3Click);
}

// Each colour-filter handler passes its own slot of kFilterModes, the same index its swatch has in
// Row(PanelColorfilter).
void TFormColorLevel::Label1Click() {
  SetColorFilter(kFilterModes[0]);
}
void TFormColorLevel::Label2Click() {
  SetColorFilter(kFilterModes[1]);
}
void TFormColorLevel::Lebel3Click() {
  SetColorFilter(kFilterModes[2]);
}
void TFormColorLevel::Label4Click() {
  SetColorFilter(kFilterModes[3]);
}
void TFormColorLevel::Label5Click() {
  SetColorFilter(kFilterModes[4]);
}
void TFormColorLevel::Label6Click() {
  SetColorFilter(kFilterModes[5]);
}
// The duotone and studio handlers pass their swatch number, counted from 1.
void TFormColorLevel::Labelb1Click() {
  SetDuotone(1);
}
void TFormColorLevel::Labelb2Click() {
  SetDuotone(2);
}
void TFormColorLevel::Labelb3Click() {
  SetDuotone(3);
}
void TFormColorLevel::Labelb4Click() {
  SetDuotone(4);
}
void TFormColorLevel::LabelC1Click() {
  SetStudio(1);
}
void TFormColorLevel::LabelC2Click() {
  SetStudio(2);
}
void TFormColorLevel::LabelC3Click() {
  SetStudio(3);
}

void TFormColorLevel::Open(TEffect Mode) {
  if (!ImageLoaded) return;
  if (!FormColorLevel) FormColorLevel = new TFormColorLevel();
  TFormColorLevel* f = FormColorLevel;
  f->Opening([&] {
    // EffectCode must be set before Record(), which reads it. Any mode other than Duotone or
    // DreamStudio gets the colour-filter record, and the next line writes that record's effect
    // back, so the rest of the window sees only the three modes.
    EffectCode = Mode;
    const TEffectRecord& e = f->Record();  // any other effect opens the colour filter
    EffectCode = e.Effect;
    EffectParam = e.Defaults.Param;
    // Param2 is taken only for duotone, matching Settings, which overlays it only in that mode.
    if (EffectCode == TEffect::Duotone) EffectParam2 = e.Defaults.Param2;
    DefaultLevel = e.DefaultLevel;
    // The slider blends with this copy: the gray picture for the duotone.
    BackupBmp.Assign(ViewBmp);
    MakeBlendPartner(e, BackupBmp);
    f->setWindowTitle(e.Caption);
    f->PanelHideShow(EffectCode == TEffect::Duotone       ? f->PanelDuotone
                     : EffectCode == TEffect::DreamStudio ? f->PanelStudio
                                                          : f->PanelColorfilter);
    // These are the same swatches the Default button chooses: duotone 2, studio 1 and
    // colour-filter slot 3 (Lebel3).
    f->Mark(EffectCode == TEffect::Duotone       ? f->Labelb2
            : EffectCode == TEffect::DreamStudio ? f->LabelC1
                                                 : f->Lebel3);
    // A false result from Recompute is handed back to Opening.
    return f->Recompute(DefaultLevel);
  });
}

void TFormColorLevel::FormShow() {
  TToolForm::FormShow();
  // TrackBar1 was created 20 by 260; here, after the base show, it is given its 260 by 20 shape.
  TrackBar1->resize(260, 20);
}

void TFormColorLevel::PanelHideShow(TFlatPanel* Panel) {
  // Every row is hidden first, Panel included, so exactly one row is visible whichever was shown
  // before.
  for (TFlatPanel* p : {PanelColorfilter, PanelDuotone, PanelStudio}) p->hide();
  Panel->move(30, 65);
  Panel->show();
}

std::vector<TColorSwatch*> TFormColorLevel::Row(TFlatPanel* Panel) const {
  if (Panel == PanelDuotone) return {Labelb1, Labelb2, Labelb3, Labelb4};
  if (Panel == PanelStudio) return {LabelC1, LabelC2, LabelC3};
  // Any other panel gets the colour-filter row, in the same order as kFilterModes.
  return {Label1, Label2, Lebel3, Label4, Label5, Label6};
}

void TFormColorLevel::Mark(TColorSwatch* Swatch) {
  // Every row is passed the same swatch, whichever row holds it, and a null swatch is passed the
  // same way.
  for (TFlatPanel* p : {PanelColorfilter, PanelDuotone, PanelStudio})
    TColorSwatch::SelectInRow(Row(p), Swatch);
}

const TEffectRecord& TFormColorLevel::Record() const {
  // Duotone and DreamStudio have their own records; every other code maps to ColorFilter, as in
  // Open.
  switch (EffectCode) {
    case TEffect::Duotone:
    case TEffect::DreamStudio:
      return EffectRecord(EffectCode);
    default:
      return EffectRecord(TEffect::ColorFilter);
  }
}

TEffectSettings TFormColorLevel::Settings() const {
  // Starts from the record's defaults, so fields that no swatch sets keep them; only Param, and
  // Param2 for duotone, come from the chosen swatch.
  TEffectSettings s = Record().Defaults;
  s.Param = EffectParam;
  if (EffectCode == TEffect::Duotone) s.Param2 = EffectParam2;
  return s;
}

bool TFormColorLevel::Recompute(int Level) {
  const TEffectRecord& e = Record();
  // On a false result Recompute returns before the slider or the preview is touched.
  if (!PreviewOnCopy(BackupBmp, EffectBmp, [&](TBitmap& b) { return e.Operation(b, Settings()); }))
    return false;
  // Level is set on the slider and also handed to PreviewAt directly, so the preview does not
  // depend on the slider's change handler.
  TrackBar1->SetValue(Level);
  PreviewAt(e, ViewBmp, EffectBmp, BackupBmp, Level);
  ShowPreview(ViewBmp);
  return true;
}

void TFormColorLevel::SetColorFilter(int k) {
  Guarded([&] {
    FormMain->BusyOn();
    EffectParam = k;
    // Re-read from the record, so a new filter starts the slider at the mode's level, not at the
    // last dragged strength.
    DefaultLevel = Record().DefaultLevel;
    Recompute(DefaultLevel);
    TColorSwatch* chosen = nullptr;
    // Search by value: k = 3 matches kFilterModes[2], so Lebel3 is marked; a k found in no slot
    // leaves chosen null.
    for (int i = 0; i < 6; ++i)
      if (kFilterModes[i] == k) chosen = Row(PanelColorfilter)[i];
    Mark(chosen);
    FormMain->BusyOff();
  });
}

void TFormColorLevel::SetDuotone(int k) {
  // k indexes kDuotone at k - 1, so values outside 1 to 4 return before anything changes.
  if (k < 1 || k > 4) return;
  Guarded([&] {
    FormMain->BusyOn();
    EffectParam = static_cast<int>(kDuotone[k - 1].Color);
    EffectParam2 = kDuotone[k - 1].Contrast;
    DefaultLevel = Record().DefaultLevel;
    Recompute(DefaultLevel);
    Mark(Row(PanelDuotone)[k - 1]);
    FormMain->BusyOff();
  });
}

void TFormColorLevel::SetStudio(int k) {
  Guarded([&] {
    FormMain->BusyOn();
    // Unlike the other two setters, DefaultLevel is not re-read here, so the level set by Open is
    // used; an out-of-range k still recomputes but marks nothing.
    EffectParam = k;
    Recompute(DefaultLevel);
    Mark(k >= 1 && k <= 3 ? Row(PanelStudio)[k - 1] : nullptr);
    FormMain->BusyOff();
  });
}

void TFormColorLevel::TrackBar1ChangedValue(TtovTracker* Sender, int Value) {
  (void)Sender;
  Guarded([&] {
    // Only the blend is redone: EffectBmp keeps the full-strength result, so dragging never reruns
    // the effect.
    PreviewAt(Record(), ViewBmp, EffectBmp, BackupBmp, Value);
    ShowPreview(ViewBmp);
  });
}

void TFormColorLevel::QorvShadowButton1Click() {
  // Each mode's default swatch goes through its usual setter, so the parameters, the level and the
  // mark are all reset together.
  switch (EffectCode) {
    case TEffect::Duotone:
      SetDuotone(2);
      break;
    case TEffect::DreamStudio:
      SetStudio(1);
      break;
    default:
      SetColorFilter(3);
      break;
  }
}

void TFormColorLevel::QorvShadowButton2Click() {
  // The record, the slider's current strength and the chosen swatch's settings are applied to
  // FullBmp.
  ApplyToFullBmp(Record(), TrackBar1->Value(), Settings());
}

void TFormColorLevel::QorvShadowButton3Click() {
  Close();
}
