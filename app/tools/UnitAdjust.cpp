#include "app/tools/UnitAdjust.h"

#include "app/Document.h"
#include "controls/ShadowBtn2.h"
#include "controls/tovTracker.h"
#include "imaging/UnitPhotoFunction.h"

TFormAdjust* FormAdjust = nullptr;

namespace {

namespace PF = UnitPhotoFunction;

// Dst at Src's size, for the operations that write every pixel from Src.
void SizeLike(TBitmap& Dst, const TBitmap& Src) {
  if (Dst.Width() != Src.Width() || Dst.Height() != Src.Height())
    Dst.SetSize(Src.Width(), Src.Height());
}

void Hue(TBitmap& Dst, const TBitmap& Src, int v) {
  SizeLike(Dst, Src);
  // The shift is kept non-negative for the engine's remainder.
  PF::HueShift(Dst, Src, v + 360);
}
void Saturation(TBitmap& Dst, const TBitmap& Src, int v) {
  SizeLike(Dst, Src);
  PF::Saturation(Dst, Src, v * 2);
}
// Darkness with a negative amount lightens and Lightness with a negative amount darkens: so the
// "Lightness" slider lightens as it rises and the "Darkness" slider darkens.
void Lighter(TBitmap& Dst, const TBitmap& Src, int v) {
  if (&Dst != &Src) Dst.Assign(Src);
  PF::Darkness(Dst, -2 * v);
}
void Darker(TBitmap& Dst, const TBitmap& Src, int v) {
  if (&Dst != &Src) Dst.Assign(Src);
  PF::Lightness(Dst, -2 * v);
}
void Brighter(TBitmap& Dst, const TBitmap& Src, int v) {
  if (&Dst != &Src) Dst.Assign(Src);
  PF::Brightness(Dst, static_cast<int8_t>(v));
}
void MoreContrast(TBitmap& Dst, const TBitmap& Src, int v) {
  if (&Dst != &Src) Dst.Assign(Src);
  PF::Contrast(Dst, v * 2);
}

const TAdjustModeRecord kModes[] = {
    {"Hue / Saturation", "Hue", "Saturation", -180, 180, -100, 100, Hue, Saturation},
    {"Lightness/Darkness", "Lightness", "Darkness", 0, 100, 0, 100, Lighter, Darker},
    {"Brightness/Contrast", "Brightness", "Contrast", -100, 100, -100, 100, Brighter, MoreContrast},
};

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top) {
  auto* l = new QLabel(QString::fromUtf8(caption), parent);
  l->setObjectName(name);
  l->move(left, top);
  l->resize(200, 14);
  return l;
}

}  // namespace

const TAdjustModeRecord& AdjustModeRecord(TAdjustMode Mode) {
  return kModes[static_cast<int>(Mode)];
}

void ApplyAdjustment(TBitmap& Bmp, TAdjustMode Mode, int Value1, int Value2, bool Slider1Last) {
  const TAdjustModeRecord& m = AdjustModeRecord(Mode);
  TBitmap result;
  if (Slider1Last) {
    m.Slider2(result, Bmp, Value2);
    m.Slider1(result, result, Value1);
  } else {
    m.Slider1(result, Bmp, Value1);
    m.Slider2(result, result, Value2);
  }
  Bmp.Swap(result);
}

TFormAdjust::TFormAdjust() {
  setObjectName("FormAdjust");
  setWindowTitle("FormAdjust");
  setFixedSize(312, 175);
  PreviewsOnOpening = false;
  TrackBar2 = MakeToolSlider(this, "TrackBar2", 30, 80, 260, 20, -100, 101, 0);
  TrackBar1 = MakeToolSlider(this, "TrackBar1", 30, 30, 260, 20, -100, 101, 0);
  Label1 = MakeLabel(this, "Label1", "Brightness", 30, 14);
  Label2 = MakeLabel(this, "Label2", "Contrast", 30, 64);
  BtnDefault = MakeFaceButton(this, "BtnDefault", "Default", 30, 125);
  BtnOK = MakeFaceButton(this, "BtnOK", "OK", 123, 125);
  BtnCancel = MakeFaceButton(this, "BtnCancel", "Cancel", 216, 125);
  connect(TrackBar1, &TtovTracker::onChangedValue, this, &TFormAdjust::TrackBar1ChangedValue);
  connect(TrackBar2, &TtovTracker::onChangedValue, this, &TFormAdjust::TrackBar2ChangedValue);
  connect(BtnDefault, &TQorvShadowButton::onClick, this, &TFormAdjust::BtnDefaultClick);
  connect(BtnOK, &TQorvShadowButton::onClick, this, &TFormAdjust::BtnOKClick);
  connect(BtnCancel, &TQorvShadowButton::onClick, this, &TFormAdjust::BtnCancelClick);
}

void TFormAdjust::SetMode(TAdjustMode Mode) {
  mode_ = Mode;
  const TAdjustModeRecord& m = AdjustModeRecord(Mode);
  setWindowTitle(m.Caption);
  Label1->setText(m.Label1);
  Label2->setText(m.Label2);
  TrackBar1->SetMinimum(m.Minimum1);
  TrackBar1->SetMaximum(m.Maximum1);
  TrackBar1->SetValue(0);
  TrackBar2->SetMinimum(m.Minimum2);
  TrackBar2->SetMaximum(m.Maximum2);
  TrackBar2->SetValue(0);
}

void TFormAdjust::Open(TAdjustMode Mode) {
  if (!ImageLoaded) return;
  if (!FormAdjust) FormAdjust = new TFormAdjust();
  TFormAdjust* f = FormAdjust;
  f->Opening([f, Mode] {
    f->SetMode(Mode);
    // The unchanged display copy every preview starts from, taken here where a failure is told.
    BackupBmp.Assign(ViewBmp);
    return true;
  });
}

// The opener has taken BackupBmp, the unchanged display copy: a copy made here could fail inside
// the show event, where no one could tell the user.
void TFormAdjust::FormShow() {
  TToolForm::FormShow();
  TrackBar1->resize(260, 20);
  TrackBar2->resize(260, 20);
  DialogFlag = true;
  DialogFlag2 = true;
}

void TFormAdjust::FormClose() {
  if (!DialogApplied) {
    TrackBar1->SetValue(0);
    TrackBar2->SetValue(0);
  }
  DialogFlag = true;
  DialogFlag2 = true;
  // The display comes back from the untouched working picture.
  TToolForm::FormClose();
}

// EffectBmp holds the picture with the other slider's operation (the stored result); DialogFlag
// marks it stale for slider 1, DialogFlag2 for slider 2.
void TFormAdjust::TrackBar1ChangedValue(TtovTracker*, int Value) {
  Guarded([&] {
    const TAdjustModeRecord& m = AdjustModeRecord(mode_);
    if (DialogFlag) {
      m.Slider2(EffectBmp, BackupBmp, TrackBar2->Value());
      DialogFlag = false;
      DialogFlag2 = true;
    }
    m.Slider1(ViewBmp, EffectBmp, Value);
    ShowPreview(ViewBmp);
  });
}

void TFormAdjust::TrackBar2ChangedValue(TtovTracker*, int Value) {
  Guarded([&] {
    const TAdjustModeRecord& m = AdjustModeRecord(mode_);
    if (DialogFlag2) {
      m.Slider1(EffectBmp, BackupBmp, TrackBar1->Value());
      DialogFlag2 = false;
      DialogFlag = true;
    }
    m.Slider2(ViewBmp, EffectBmp, Value);
    ShowPreview(ViewBmp);
  });
}

void TFormAdjust::Default() {
  TrackBar1->SetValue(0);
  TrackBar2->SetValue(0);
  ViewBmp.Assign(BackupBmp);
  ShowPreview(ViewBmp);
  DialogFlag = true;
  DialogFlag2 = true;
}

void TFormAdjust::BtnDefaultClick() {
  Guarded([&] { Default(); });
}

void TFormAdjust::BtnOKClick() {
  const TAdjustMode mode = mode_;
  const int v1 = TrackBar1->Value(), v2 = TrackBar2->Value();
  // Slider 1 moved last, or no slider moved: slider 2's operation first.
  const bool slider1Last = DialogFlag2;
  ApplyToFullBmp([&] { ApplyAdjustment(FullBmp, mode, v1, v2, slider1Last); });
}

void TFormAdjust::BtnCancelClick() {
  Close();
}
