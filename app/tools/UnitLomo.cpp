/*
 * Runs the lomo vignette window in two modes chosen by the opener. Lomo has Size and Transparency
 * sliders; LomoPlus adds a row of colour swatches and a Custom link. EffectCode holds the mode.
 * Record and Settings build the effect record and its settings from the mode, the sliders,
 * EffectParam (the chosen colour) and EffectBmp (the vignette mask fitted to the display copy).
 * Every preview rebuilds ViewBmp from the AltBackupBmp snapshot with the record's operation, and
 * OK applies the same record and settings to the full picture.
 */
#include "app/tools/UnitLomo.h"

#include <QEvent>
#include <QMouseEvent>
#include <iterator>
#include <string>

#include "app/Unit1.h"
#include "controls/ColorSwatch.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatGroupBoxUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/tovTracker.h"
#include "imaging/UnitPhotoFunction.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

TFormLomo* FormLomo = nullptr;

namespace {

// The swatch colours in row order, with left edges 30 pixels apart: Lb1 at 24 through Lb6 at 174.
constexpr TColor kSwatches[6] = {clYellow, clRed, 0xFF0080, clLime, clAqua, clWhite};
constexpr int kSwatchLeft[6] = {24, 54, 84, 114, 144, 174};

// The client heights of the two modes: the window's outer heights 228 and 258 less its title bar;
// lomo has no colour row, so its buttons move up beneath the sliders.
constexpr int kLomoHeight = 198, kLomoPlusHeight = 228;
// Both pairs differ by 30, so the buttons keep the same distance from the bottom edge in either
// mode: 198 − 138 = 228 − 168 = 60.
constexpr int kLomoButtons = 138, kLomoPlusButtons = 168;

// The text is read as UTF-8, and adjustSize sizes the label to it.
QLabel* Caption(QWidget* Parent, const char* Name, const char* Text, int Left, int Top) {
  auto* l = new QLabel(QString::fromUtf8(Text), Parent);
  l->setObjectName(Name);
  l->move(Left, Top);
  l->adjustSize();
  return l;
}

}  // namespace

TFormLomo::TFormLomo() {
  setObjectName("FormLomo");
  setWindowTitle("FormLomo");
  // The window is built at the LomoPlus height with the colour row; Open resizes it and moves the
  // buttons to suit the mode it opens.
  setFixedSize(316, kLomoPlusHeight);
  TrackBar1 = MakeToolSlider(this, "TrackBar1", 30, 27, 20, 260, 0, 100, 100);
  Trackbar2 = MakeToolSlider(this, "Trackbar2", 30, 82, 20, 260, 0, 100, 100);
  connect(TrackBar1, &TtovTracker::onChangedValue, this, &TFormLomo::TrackBar1ChangedValue);
  connect(Trackbar2, &TtovTracker::onChangedValue, this, &TFormLomo::Trackbar2ChangedValue);
  Label1 = Caption(this, "Label1", "Size", 30, 8);
  Label2 = Caption(this, "Label2", "Transperancy", 30, 64);

  PanelColor = new TFlatPanel(this);
  PanelColor->setObjectName("PanelColor");
  PanelColor->setGeometry(30, 110, 260, 41);
  FlatGroupBox1 = new TFlatGroupBox(PanelColor);
  FlatGroupBox1->setObjectName("FlatGroupBox1");
  FlatGroupBox1->SetCaption("Color ");
  FlatGroupBox1->setGeometry(0, 0, 260, 41);
  static constexpr void (TFormLomo::*clicks[])() = {&TFormLomo::Lb1Click, &TFormLomo::Lb2Click,
                                                    &TFormLomo::Lb3Click, &TFormLomo::Lb4Click,
                                                    &TFormLomo::Lb5Click, &TFormLomo::Lb6Click};
  // k runs 1..6 to match the names Lb1..Lb6, so both arrays are indexed with k - 1.
  for (int k = 1; k <= 6; ++k) {
    TColorSwatch* s = new TColorSwatch(FlatGroupBox1);
    s->setObjectName(QString::fromStdString("Lb" + std::to_string(k)));
    s->setGeometry(kSwatchLeft[k - 1], 14, 20, 20);
    s->SetColor(kSwatches[k - 1]);
    connect(s, &TColorSwatch::Clicked, this, clicks[k - 1]);
    Lb[k - 1] = s;
  }
  Custom = Caption(FlatGroupBox1, "Custom", "Custom", 200, 16);
  // Its font may still change when the window is restyled: room for the word whatever it is.
  Custom->resize(56, Custom->height());
  Custom->setCursor(Qt::PointingHandCursor);
  // The window filters the label's events: hovering colours it, and a left-button release over it
  // opens the colour dialog (see eventFilter).
  Custom->installEventFilter(this);
  // Lb7 is never shown. It holds the custom colour, so the next Custom dialog starts from the last
  // colour picked, and ChooseColor can treat it like a preset swatch.
  Lb7 = new TColorSwatch(FlatGroupBox1);
  Lb7->setObjectName("Lb7");
  Lb7->hide();

  BtnDefault = MakeFaceButton(this, "BtnDefault", "Default", 30, kLomoPlusButtons);
  BtnOk = MakeFaceButton(this, "BtnOk", "OK", 123, kLomoPlusButtons);
  BtnCancel = MakeFaceButton(this, "BtnCancel", "Cancel", 216, kLomoPlusButtons);
  connect(BtnDefault, &TQorvShadowButton::onClick, this, &TFormLomo::BtnDefaultClick);
  connect(BtnOk, &TQorvShadowButton::onClick, this, &TFormLomo::BtnOkClick);
  connect(BtnCancel, &TQorvShadowButton::onClick, this, &TFormLomo::BtnCancelClick);
}

void TFormLomo::Open(TEffect Mode) {
  if (!ImageLoaded) return;
  if (!FormLomo) FormLomo = new TFormLomo();
  TFormLomo* f = FormLomo;
  f->Opening([&] {
    const bool plus = Mode == TEffect::LomoPlus;
    // Any mode other than LomoPlus opens plain Lomo.
    EffectCode = plus ? TEffect::LomoPlus : TEffect::Lomo;
    const TEffectRecord& e = f->Record();
    // AltBackupBmp, not BackupBmp, is this window's source for every preview.
    AltBackupBmp.Assign(ViewBmp);
    // Only LomoPlus resets the colour to the record's default. Plain Lomo leaves EffectParam
    // alone, because Settings does not use it in that mode.
    if (plus) EffectParam = e.Defaults.Param;
    f->setWindowTitle(e.Caption);
    // The mask as loaded, fitted to the display copy as the vignette at "Size" 100 fits it.
    TBitmap mask;
    FormMain->SSLtoBMP(AppFolder() + e.Defaults.Resource, mask);
    EffectBmp.SetSize(ViewBmp.Width(), ViewBmp.Height());
    UnitPhotoFunction::ResizeBitmap(EffectBmp, mask);
    f->TrackBar1->SetValue(100);
    f->Trackbar2->SetValue(100);
    const int height = plus ? kLomoPlusHeight : kLomoHeight;
    const int buttons = plus ? kLomoPlusButtons : kLomoButtons;
    f->setFixedSize(316, height);
    for (TQorvShadowButton* b : {f->BtnDefault, f->BtnOk, f->BtnCancel}) b->move(b->x(), buttons);
    f->PanelColor->setVisible(plus);
    // In LomoPlus the first swatch is marked as chosen; in Lomo none is.
    TColorSwatch::SelectInRow({std::begin(f->Lb), std::end(f->Lb)}, plus ? f->Lb[0] : nullptr);
    return PreviewOnCopy(AltBackupBmp, ViewBmp,
                         [&](TBitmap& b) { return e.Operation(b, f->Settings()); });
  });
}

void TFormLomo::FormShow() {
  TToolForm::FormShow();
  TrackBar1->resize(260, 20);
  Trackbar2->resize(260, 20);
}

void TFormLomo::FormClose() {
  TToolForm::FormClose();
  // The label is turned back to black, so it is not still red from a hover when the window next
  // opens.
  CustomMouseLeave();
}

bool TFormLomo::Plus() const {
  return EffectCode == TEffect::LomoPlus;
}

const TEffectRecord& TFormLomo::Record() const {
  return EffectRecord(Plus() ? TEffect::LomoPlus : TEffect::Lomo);
}

// Starts from the record's defaults and overrides only what the window controls: Size from the
// first slider, Strength from the second, the colour in LomoPlus, and Picture pointing at the
// fitted mask in EffectBmp. That mask must stay alive and unchanged while the operation runs.
TEffectSettings TFormLomo::Settings() const {
  TEffectSettings s = Record().Defaults;
  if (Plus()) s.Param = EffectParam;
  s.Size = TrackBar1->Value();
  s.Strength = Trackbar2->Value();
  s.Picture = &EffectBmp;
  return s;
}

void TFormLomo::Preview() {
  // A false result from the operation skips ShowPreview.
  if (!PreviewOnCopy(AltBackupBmp, ViewBmp,
                     [&](TBitmap& b) { return Record().Operation(b, Settings()); }))
    return;
  ShowPreview(ViewBmp);
}

void TFormLomo::TrackBar1ChangedValue(TtovTracker* Sender, int Value) {
  (void)Sender;
  (void)Value;
  Guarded([&] {
    FormMain->BusyOn();
    Preview();
    FormMain->BusyOff();
  });
}

void TFormLomo::Trackbar2ChangedValue(TtovTracker* Sender, int Value) {
  // The transparency slider shares the size slider's handler; neither uses the value it is passed,
  // because Preview reads both sliders itself.
  TrackBar1ChangedValue(Sender, Value);
}

void TFormLomo::Lb1Click() {
  ChooseColor(Lb[0]);
}
void TFormLomo::Lb2Click() {
  ChooseColor(Lb[1]);
}
void TFormLomo::Lb3Click() {
  ChooseColor(Lb[2]);
}
void TFormLomo::Lb4Click() {
  ChooseColor(Lb[3]);
}
void TFormLomo::Lb5Click() {
  ChooseColor(Lb[4]);
}
void TFormLomo::Lb6Click() {
  ChooseColor(Lb[5]);
}

void TFormLomo::ChooseColor(TColorSwatch* Swatch) {
  Guarded([&] {
    FormMain->BusyOn();
    // Both sliders go back to 100 before the preview, so a new colour always starts at full size
    // and strength.
    EffectParam = static_cast<int>(Swatch->Color());
    TrackBar1->SetValue(100);
    Trackbar2->SetValue(100);
    Preview();
    // The selection mark moves only after the preview has gone through; a throw in Preview leaves
    // the old swatch marked.
    TColorSwatch::SelectInRow({std::begin(Lb), std::end(Lb)}, Swatch);
    FormMain->BusyOff();
  });
}

void TFormLomo::CustomClick() {
  TColor c = Lb7->Color();
  // A cancelled dialog changes nothing, not even Lb7's colour.
  if (!Services().ChooseColor(c)) return;
  Lb7->SetColor(c);
  ChooseColor(Lb7);
}

void TFormLomo::CustomMouseEnter() {
  Custom->setStyleSheet("color: #FF0000;");
}

void TFormLomo::CustomMouseLeave() {
  Custom->setStyleSheet("color: #000000;");
}

bool TFormLomo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Custom) {
    switch (event->type()) {
      case QEvent::Enter:
        CustomMouseEnter();
        break;
      case QEvent::Leave:
        CustomMouseLeave();
        break;
      case QEvent::MouseButtonRelease:
        // A click counts only when the left button is released inside the label, so pressing on it
        // and dragging off does nothing.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            Custom->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
          CustomClick();
        // Every release on the label is consumed, click or not; all other events go on to
        // TToolForm.
        return true;
      default:
        break;
    }
  }
  return TToolForm::eventFilter(watched, event);
}

void TFormLomo::BtnDefaultClick() {
  Guarded([&] {
    FormMain->BusyOn();
    // Default restores the record's colour only in LomoPlus, and resets the sliders and swatch
    // marks as Open does.
    if (Plus()) EffectParam = Record().Defaults.Param;
    TrackBar1->SetValue(100);
    Trackbar2->SetValue(100);
    Preview();
    TColorSwatch::SelectInRow({std::begin(Lb), std::end(Lb)}, Plus() ? Lb[0] : nullptr);
    FormMain->BusyOff();
  });
}

void TFormLomo::BtnOkClick() {
  // OK passes the same record and Settings as the preview, so Picture still points at the mask
  // fitted to the display copy.
  ApplyToFullBmp(Record(), 100, Settings());
}

void TFormLomo::BtnCancelClick() {
  Close();
}
