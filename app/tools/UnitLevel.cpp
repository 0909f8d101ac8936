/*
 * Runs the one-slider window for every effect whose record names the Level window. The opener
 * stores the effect in EffectCode and snapshots ViewBmp into BackupBmp; PreparePreview then sets
 * the caption, the slider range and DefaultLevel from the record. EffectBmp holds the preview at
 * full strength. Each slider move rebuilds ViewBmp from EffectBmp and BackupBmp through PreviewAt,
 * and Default goes back to EffectBmp directly. OK applies the effect at the slider's value to
 * FullBmp, and closing restores the 0..100 range.
 */
#include "app/tools/UnitLevel.h"

#include "app/Unit1.h"
#include "controls/ShadowBtn2.h"
#include "controls/tovTracker.h"
#include "imaging/UnitPhotoFunction.h"

TFormLevel* FormLevel = nullptr;

namespace {

// The record of an effect the level window serves, or null.
const TEffectRecord* LevelRecord(TEffect Effect) {
  // A negative code, or one at or past Count, gives null instead of indexing the records; so does
  // an effect served by another window.
  if (static_cast<int>(Effect) < 0 || Effect >= TEffect::Count) return nullptr;
  const TEffectRecord& e = EffectRecord(Effect);
  return e.Window == TEffectWindow::Level ? &e : nullptr;
}

}  // namespace

TFormLevel::TFormLevel() {
  setObjectName("FormLevel");
  setWindowTitle("FormLevel");
  setFixedSize(310, 143);
  TrackBar1 = MakeToolSlider(this, "TrackBar1", 30, 35, 20, 260, 0, 100, 100);
  connect(TrackBar1, &TtovTracker::onChangedValue, this, &TFormLevel::TrackBar1ChangedValue);
  BtnOK = MakeFaceButton(this, "BtnOK", "OK", 123, 77);
  BtnCancel = MakeFaceButton(this, "BtnCancel", "Cancel", 216, 77);
  BtnDefault = MakeFaceButton(this, "BtnDefault", "Default", 30, 77);
  connect(BtnOK, &TQorvShadowButton::onClick, this, &TFormLevel::BtnOKClick);
  connect(BtnCancel, &TQorvShadowButton::onClick, this, &TFormLevel::BtnCancelClick);
  connect(BtnDefault, &TQorvShadowButton::onClick, this, &TFormLevel::BtnDefaultClick);
}

void TFormLevel::FormShow() {
  TToolForm::FormShow();
  TrackBar1->resize(260, 20);
}

void TFormLevel::Open(TEffect Effect) {
  if (!ImageLoaded) return;
  if (!FormLevel) FormLevel = new TFormLevel();
  TFormLevel* f = FormLevel;
  f->Opening([f, Effect] {
    EffectCode = Effect;
    // If preparing throws, the range PreparePreview may already have narrowed is widened back to
    // 0..100 before the error goes on to Opening.
    try {
      BackupBmp.Assign(ViewBmp);
      f->PreparePreview(Effect);
    } catch (...) {
      f->FullRange();
      throw;
    }
    return true;
  });
}

void TFormLevel::FullRange() {
  TrackBar1->SetMaximum(100);
  TrackBar1->SetMinimum(0);
}

void TFormLevel::FormClose() {
  TToolForm::FormClose();
  // The next effect starts from 0..100 again.
  FullRange();
}

void TFormLevel::PreparePreview(TEffect Effect) {
  const TEffectRecord* e = LevelRecord(Effect);
  if (!e) return;
  DefaultLevel = e->DefaultLevel;
  setWindowTitle(e->Caption);
  TrackBar1->SetMaximum(e->Maximum);
  TrackBar1->SetMinimum(e->Minimum);
  if (e->FullSizePreview) {
    // Previewed at full size: the grain would vanish in a reduced copy. The unchanged full
    // picture is the source of every slider preview.
    TrackBar1->SetValue(DefaultLevel);
    // In this branch BackupBmp is replaced by the full picture, so the snapshot the opener took
    // from ViewBmp is not the source here.
    BackupBmp.Assign(FullBmp);
    EffectBmp.Assign(BackupBmp);
    e->Operation(EffectBmp, e->Defaults);
    FormMain->ImgMainResize(EffectBmp);
  } else {
    // For some effects the strength mixes with a gray copy, not with the coloured picture.
    MakeBlendPartner(*e, BackupBmp);
    e->Operation(ViewBmp, e->Defaults);
  }
  EffectBmp.Assign(ViewBmp);
  TrackBar1->SetValue(DefaultLevel);
  // At a default of 100 the full-strength image already is the preview. Any other strength is
  // blended at once, so a default of 60 shows the 60 mix before the slider moves. This applies
  // only to Strength sliders.
  if (e->Slider == TSliderKind::Strength && DefaultLevel != 100)
    PreviewAt(*e, ViewBmp, EffectBmp, BackupBmp, DefaultLevel);
}

void TFormLevel::ApplyEffect(TBitmap& Bmp, TEffect Effect, int Value) {
  if (const TEffectRecord* e = LevelRecord(Effect)) ApplyEffectAt(*e, Bmp, Value, e->Defaults);
}

void TFormLevel::TrackBar1ChangedValue(TtovTracker* Sender, int Value) {
  (void)Sender;
  Guarded([&] {
    // EffectCode is read again on each move; an effect outside this window still gets ShowPreview,
    // but nothing is recomputed.
    if (const TEffectRecord* e = LevelRecord(EffectCode))
      PreviewAt(*e, ViewBmp, EffectBmp, BackupBmp, Value);
    ShowPreview(ViewBmp);
  });
}

void TFormLevel::BtnDefaultClick() {
  Guarded([&] {
    TrackBar1->SetValue(DefaultLevel);
    // Default copies back the stored full-strength preview instead of recomputing the effect. For
    // a Strength slider whose default is not 100, it then blends with BackupBmp at that default.
    ViewBmp.Assign(EffectBmp);
    const TEffectRecord* e = LevelRecord(EffectCode);
    if (e && e->Slider == TSliderKind::Strength && DefaultLevel != 100)
      UnitPhotoFunction::StrengthBlend(ViewBmp, BackupBmp, TrackBar1->Value());
    ShowPreview(ViewBmp);
  });
}

void TFormLevel::BtnOKClick() {
  // Effect and value are read before ApplyToFullBmp, so the result uses what was set when OK was
  // pressed.
  const TEffect effect = EffectCode;
  const int value = TrackBar1->Value();
  ApplyToFullBmp([&] { ApplyEffect(FullBmp, effect, value); });
}

void TFormLevel::BtnCancelClick() {
  Close();
}
