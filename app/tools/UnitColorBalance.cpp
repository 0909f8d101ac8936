/*
 * Previews a colour balance and applies it to the whole picture. The opener zeroes the three
 * sliders and copies the display picture ViewBmp into ScratchBmp. Each later slider move rebuilds
 * ViewBmp from ScratchBmp using all three current offsets, so moves never stack. Default zeroes
 * the sliders and shows ScratchBmp again, OK applies the three offsets to FullBmp, and closing
 * without applying zeroes the sliders before the base class closes.
 */
#include "app/tools/UnitColorBalance.h"

#include "app/Document.h"
#include "controls/ColorSwatch.h"
#include "controls/ShadowBtn2.h"
#include "controls/tovTracker.h"
#include "imaging/UnitPhotoFunction.h"

TFormColorBalance* FormColorBalance = nullptr;

namespace {

// A swatch that names a colour: nothing happens on a click.
TColorSwatch* MakeSwatch(QWidget* parent, const char* name, TColor color, int left, int top) {
  auto* s = new TColorSwatch(parent, color);
  s->setObjectName(name);
  s->setGeometry(left, top, 20, 20);
  s->SetClickable(false);
  return s;
}

}  // namespace

TFormColorBalance::TFormColorBalance() {
  setObjectName("FormColorBalance");
  setWindowTitle("Color balance");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setFixedSize(348, 193);
  PreviewsOnOpening = false;
  TrackBarGreen = MakeToolSlider(this, "TrackBarGreen", 44, 64, 260, 20, -100, 101, 0);
  TrackBarBlue = MakeToolSlider(this, "TrackBarBlue", 44, 104, 260, 20, -100, 101, 0);
  TrackBarRed = MakeToolSlider(this, "TrackBarRed", 44, 24, 260, 20, -100, 101, 0);
  // The swatches sit at x 16 left and x 312 right of the sliders, on the slider rows' tops 24, 64
  // and 104, which pairs each swatch pair with its slider.
  Label1 = MakeSwatch(this, "Label1", clAqua, 16, 24);
  Label2 = MakeSwatch(this, "Label2", clFuchsia, 16, 64);
  Label3 = MakeSwatch(this, "Label3", clYellow, 16, 104);
  Label4 = MakeSwatch(this, "Label4", clRed, 312, 24);
  Label5 = MakeSwatch(this, "Label5", clLime, 312, 64);
  Label6 = MakeSwatch(this, "Label6", clBlue, 312, 104);
  BtnDefault = MakeFaceButton(this, "BtnDefault", "Default", 46, 141);
  BtnOK = MakeFaceButton(this, "BtnOK", "OK", 139, 141);
  BtnCancel = MakeFaceButton(this, "BtnCancel", "Cancel", 232, 141);
  connect(TrackBarRed, &TtovTracker::onChangedValue, this,
          &TFormColorBalance::TrackBarRedChangedValue);
  connect(TrackBarGreen, &TtovTracker::onChangedValue, this,
          &TFormColorBalance::TrackBarGreenChangedValue);
  connect(TrackBarBlue, &TtovTracker::onChangedValue, this,
          &TFormColorBalance::TrackBarBlueChangedValue);
  connect(BtnDefault, &TQorvShadowButton::onClick, this, &TFormColorBalance::BtnDefaultClick);
  connect(BtnOK, &TQorvShadowButton::onClick, this, &TFormColorBalance::BtnOKClick);
  connect(BtnCancel, &TQorvShadowButton::onClick, this, &TFormColorBalance::BtnCancelClick);
}

// Shared by the opener, the Default button and a close without OK.
void TFormColorBalance::ResetSliders() {
  TrackBarRed->SetValue(0);
  TrackBarGreen->SetValue(0);
  TrackBarBlue->SetValue(0);
}

void TFormColorBalance::Open() {
  if (!ImageLoaded) return;
  if (!FormColorBalance) FormColorBalance = new TFormColorBalance();
  TFormColorBalance* f = FormColorBalance;
  f->Opening([f] {
    f->ResetSliders();
    // Taken after the reset, so the copy is the display before any preview; every later preview
    // and Default start from it.
    ScratchBmp.Assign(ViewBmp);
    return true;
  });
}

// The opener has taken ScratchBmp, the unchanged display copy every preview starts from.
void TFormColorBalance::FormShow() {
  TToolForm::FormShow();
  for (TtovTracker* t : {TrackBarRed, TrackBarGreen, TrackBarBlue}) t->resize(260, 20);
}

void TFormColorBalance::FormClose() {
  // Only an unapplied session has its sliders zeroed here; after OK they keep their values until
  // the next opening resets them.
  if (!DialogApplied) ResetSliders();
  // The display comes back from the untouched working picture; ScratchBmp shrinks.
  TToolForm::FormClose();
}

void TFormColorBalance::TrackbarChangeValue() {
  Guarded([&] {
    // Always built from ScratchBmp, never from ViewBmp: moving red from 0 to 20 and back to 0
    // gives exactly the unchanged copy rather than two stacked shifts, and the other two sliders'
    // current values go in as well.
    UnitPhotoFunction::ColorBalance(ScratchBmp, ViewBmp, TrackBarRed->Value(),
                                    TrackBarGreen->Value(), TrackBarBlue->Value());
    ShowPreview(ViewBmp);
  });
}

// All three handlers ignore which slider moved and its value; the preview reads every slider
// again.
void TFormColorBalance::TrackBarRedChangedValue(TtovTracker*, int) {
  TrackbarChangeValue();
}
void TFormColorBalance::TrackBarGreenChangedValue(TtovTracker*, int) {
  TrackbarChangeValue();
}
void TFormColorBalance::TrackBarBlueChangedValue(TtovTracker*, int) {
  TrackbarChangeValue();
}

void TFormColorBalance::BtnDefaultClick() {
  Guarded([&] {
    ResetSliders();
    // ScratchBmp is the unchanged display, so copying it back shows the picture without balance
    // and without recomputing.
    ViewBmp.Assign(ScratchBmp);
    ShowPreview(ViewBmp);
  });
}

void TFormColorBalance::BtnOKClick() {
  // The offsets are read before ApplyToFullBmp runs the lambda, so the picture gets the values
  // shown at the click.
  const int r = TrackBarRed->Value(), g = TrackBarGreen->Value(), b = TrackBarBlue->Value();
  ApplyToFullBmp([&] {
    // Balanced into a copy that replaces the picture when done.
    TBitmap balanced(FullBmp.Width(), FullBmp.Height());
    // FullBmp stays the source and is swapped only after ColorBalance returns, so an exception
    // leaves it as it was.
    UnitPhotoFunction::ColorBalance(FullBmp, balanced, r, g, b);
    FullBmp.Swap(balanced);
  });
}

void TFormColorBalance::BtnCancelClick() {
  Close();
}
