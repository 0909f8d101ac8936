/*
 * Builds the transparent frame window and sends every control's change down one preview path.
 * FrameChange redraws ViewBmp from the untouched display snapshot BackupBmp, using FrameOperation
 * with the controls' current values, and shows the result. DialogFlag gates that path, so controls
 * set by code during opening or Default draw no preview. The opener sets the opening values, takes
 * the snapshot and draws the first preview. OK reads the same four values and frames FullBmp
 * inside ApplyToFullBmp.
 */
#include "app/tools/UnitFrameTranparent.h"

#include <QLabel>
#include <algorithm>

#include "app/Unit1.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatColorComboBoxUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "controls/tovTracker.h"
#include "imaging/UnitSpecialEffect.h"

TFormFrameTranparent* FormFrameTranparent = nullptr;

namespace {

// The label is parented to the window, which owns it; only its position is set, not its size.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int x, int y) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  l->move(x, y);
  return l;
}

}  // namespace

TFormFrameTranparent::TFormFrameTranparent() {
  setObjectName("FormFrameTranparent");
  setWindowTitle("Tranparent Frame");
  setFixedSize(320, 193);
  MakeLabel(this, "Label1", "Width %", 30, 8);
  EditWidth = new TFlatSpinEditInteger(this);
  EditWidth->setObjectName("EditWidth");
  EditWidth->setGeometry(30, 24, 81, 20);
  EditWidth->SetMinValue(0);
  EditWidth->SetMaxValue(100);
  MakeLabel(this, "Label2", "Color", 136, 8);
  ComboboxColor = new TFlatColorComboBox(this);
  ComboboxColor->setObjectName("ComboboxColor");
  ComboboxColor->setGeometry(136, 24, 81, 20);
  ComboboxColor->SetShowNames(true);
  ComboboxColor->SetValue(clWhite);
  CheckBox1 = new TFlatCheckBox(this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setGeometry(224, 26, 90, 17);
  CheckBox1->SetCaption("Round corner");
  // Checked and white are only the state before the first opening: SetOpeningValues clears the
  // check and resets the colour on every Open.
  CheckBox1->SetChecked(true);
  MakeLabel(this, "Label3", "Transparency", 30, 64);
  TrackBar1 = MakeToolSlider(this, "TrackBar1", 30, 82, 20, 260, 0, 100, 100);
  QorvShadowButton1 = MakeFaceButton(this, "QorvShadowButton1", "Default", 30, 128);
  QorvShadowButton2 = MakeFaceButton(this, "QorvShadowButton2", "OK", 123, 128);
  QorvShadowButton3 = MakeFaceButton(this, "QorvShadowButton3", "Cancel", 216, 128);

  // Each of these handlers ends in FrameChange, which returns at once while DialogFlag is false.
  connect(EditWidth, &TCustomFlatEdit::onChange, this, &TFormFrameTranparent::EditWidthChange);
  connect(EditWidth, &TCustomFlatEdit::onKeyPress, this, &TFormFrameTranparent::EditWidthKeyPress);
  connect(ComboboxColor, &TFlatComboBox::onChange, this,
          &TFormFrameTranparent::ComboboxColorChange);
  connect(TrackBar1, &TtovTracker::onChangedValue, this,
          &TFormFrameTranparent::TrackBar1ChangedValue);
  connect(CheckBox1, &TFlatCheckBox::onClick, this, &TFormFrameTranparent::CheckBox1Click);
  connect(QorvShadowButton1, &TQorvShadowButton::onClick, this,
          &TFormFrameTranparent::QorvShadowButton1Click);
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this,
          &TFormFrameTranparent::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this,
          &TFormFrameTranparent::QorvShadowButton3Click);
}

void TFormFrameTranparent::FrameOperation(TBitmap& Bmp, TColor Color, int Percent, int Transparency,
                                          bool Round) {
  // No width, no frame (the engine's margin 0 would still tint the last row and column).
  if (Percent <= 0) return;
  // The transparency goes to the engine as it stands: it is the picture's weight out of 255.
  const uint8_t alpha = static_cast<uint8_t>(std::clamp(Transparency, 0, 100));
  // The alpha reaching the engine is at most 100 of 255: a Transparency of 70 passes as 70, and
  // 150 would be clamped to 100. Both engine calls take the same width percent and alpha; Round
  // only picks the round-corner variant.
  if (Round)
    UnitSpecialEffect::RoundTransparentFramePercent(Bmp, Color, Percent, alpha);
  else
    UnitSpecialEffect::TransparentFramePercent(Bmp, Color, Percent, alpha);
}

// The controls are read at call time, so a preview always uses the values they hold now, including
// a width that EditWidthChange has just clamped.
void TFormFrameTranparent::ApplyFrame(TBitmap& Bmp) const {
  FrameOperation(Bmp, ComboboxColor->Value(), EditWidth->Value(), TrackBar1->Value(),
                 CheckBox1->Checked());
}

// Callers turn DialogFlag off around this (Open and Default), because each SetValue may raise a
// change event that would otherwise preview four times.
void TFormFrameTranparent::SetOpeningValues() {
  EditWidth->SetValue(10);
  ComboboxColor->SetValue(clWhite);
  CheckBox1->SetChecked(false);
  TrackBar1->SetValue(70);
}

void TFormFrameTranparent::FrameChange() {
  // Off while the opener or Default sets the controls, and after FormClose: no preview then.
  if (!DialogFlag) return;
  Guarded([&] {
    FormMain->BusyOn();
    // Every preview starts from the unchanged display copy, on a copy of its own.
    PreviewOnCopy(BackupBmp, ViewBmp, [&](TBitmap& b) {
      ApplyFrame(b);
      return true;
    });
    ShowPreview(ViewBmp);
    FormMain->BusyOff();
  });
}

void TFormFrameTranparent::EditWidthChange() {
  // A cleared field is not read as a value; the last preview stays until a digit is typed.
  if (EditWidth->text().isEmpty()) return;
  const int v = EditWidth->Value();
  // Typed digits can go past 100, such as 250, which is written back as 100. If writing it back
  // raises the change event again, that call finds the value in range.
  if (v < 0 || v > 100) EditWidth->SetValue(std::clamp(v, 0, 100));
  FrameChange();
}

void TFormFrameTranparent::EditWidthKeyPress(QChar& Key) {
  // Only backspace (8), Enter (13) and the digits pass. Any other key is replaced by a null QChar,
  // so a minus sign or a letter never reaches the field.
  if (Key == QChar(8) || Key == QChar(13) || (Key >= QChar('0') && Key <= QChar('9'))) return;
  Key = QChar();
}

void TFormFrameTranparent::ComboboxColorChange() {
  FrameChange();
}

void TFormFrameTranparent::TrackBar1ChangedValue(TtovTracker*, int) {
  FrameChange();
}

void TFormFrameTranparent::CheckBox1Click() {
  FrameChange();
}

void TFormFrameTranparent::Open() {
  if (!ImageLoaded) return;
  if (!FormFrameTranparent) FormFrameTranparent = new TFormFrameTranparent;
  TFormFrameTranparent* f = FormFrameTranparent;
  DialogFlag = false;  // previews off while the controls are set
  f->Opening([f] {
    DialogApplied = false;
    f->SetOpeningValues();
    // The snapshot is taken after the values are set and before any preview, so it is the unframed
    // display copy that every later FrameChange starts from.
    BackupBmp.Assign(ViewBmp);
    return PreviewOnCopy(BackupBmp, ViewBmp, [f](TBitmap& b) {
      f->ApplyFrame(b);
      return true;
    });
  });
  // Previews come on only after Opening returns, so the SetValue calls inside it drew nothing.
  DialogFlag = true;
}

void TFormFrameTranparent::FormShow() {
  TToolForm::FormShow();
  // The slider is set back to the 260 by 20 it was created with each time the window is shown.
  TrackBar1->resize(260, 20);
}

void TFormFrameTranparent::FormClose() {
  TToolForm::FormClose();
  // Previews stop with the window, so a control changed while it is hidden does not redraw the
  // display.
  DialogFlag = false;
}

void TFormFrameTranparent::QorvShadowButton1Click() {
  // The controls' change events stay quiet while they are reset; one preview follows.
  const bool previews = DialogFlag;
  DialogFlag = false;
  SetOpeningValues();
  // DialogFlag goes back to what it was, not to true: a Default pressed while previews are off
  // still draws none, because FrameChange returns at once.
  DialogFlag = previews;
  FrameChange();
}

// The values are taken before ApplyToFullBmp, and the frame is drawn on a copy that is swapped in
// only after FrameOperation returns. A throw therefore leaves FullBmp unchanged.
void TFormFrameTranparent::QorvShadowButton2Click() {
  const TColor color = ComboboxColor->Value();
  const int percent = EditWidth->Value(), transparency = TrackBar1->Value();
  const bool round = CheckBox1->Checked();
  ApplyToFullBmp([&] {
    TBitmap result(FullBmp);
    FrameOperation(result, color, percent, transparency, round);
    FullBmp.Swap(result);
  });
}

void TFormFrameTranparent::QorvShadowButton3Click() {
  Close();
}
