#include "app/tools/UnitLevel.h"

#include "app/Unit1.h"
#include "controls/ShadowBtn2.h"
#include "controls/tovTracker.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "imaging/tovFX.h"
#include "platform/SysUtils.h"

TFormLevel* FormLevel = nullptr;

namespace {

namespace SE = UnitSpecialEffect;
namespace PF = UnitPhotoFunction;

// The fourteen effects: caption, initial slider value, whether the slider is a strength blended
// over the unchanged picture, and the full-strength operation.
struct TLevelEffect {
  const char* Caption;
  int DefaultLevel;
  bool SliderBlends;
  void (*Operation)(TBitmap&);  // null: the effect is made in its own way
};

const char* const kColdGradient = "source/gradientcool.ssl";

const TLevelEffect kLevelEffects[15] = {
    {nullptr, 0, false, nullptr},
    {"Auto adjust", 60, true, SE::AutoAdjust},
    {"Negative reversal film", 100, true, SE::NegativeReversalFilm},
    {"Olive", 100, true, SE::Olive},
    {"Tanish color", 100, false, SE::TarnishColor},
    {"Revive color", 0, false, SE::ReviveColor},
    {"Cold gradient", 100, true, nullptr},
    {"Ghost green", 100, true, SE::GhostGreen},
    {"Soft light", 60, true, SE::SoftLight},
    {"Art blur", 100, true, SE::ArtBlur},
    {"Crystal", 100, true, SE::Crystal},
    {"Color pencil", 100, true, SE::ColorPencil},
    {"Poster", 100, true, SE::Poster},
    {"Add Noise", 50, false, nullptr},
    {"Layout", 2, false, nullptr},
};

// The saturation the slider gives tarnish (-200..0) and revive (0..200).
int SaturationAmount(int Code, int Value) {
  return Code == 4 ? (Value - 100) * 2 : Value * 2;
}

}  // namespace

TFormLevel::TFormLevel() {
  setObjectName("FormLevel");
  setWindowTitle("FormLevel");
  setFixedSize(310, 143);
  TrackBar1 = new TtovTracker(this);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setGeometry(30, 35, 20, 260);
  TrackBar1->SetOrientation(TttbOrientation::ttbHorizontal);
  TrackBar1->SetMinimum(0);
  TrackBar1->SetMaximum(100);
  TrackBar1->SetValue(100);
  TrackBar1->SetTumbWidth(26);
  TrackBar1->SetTumbHeight(20);
  TrackBar1->SetTrackHeight(6);
  TrackBar1->SetBackColor(clSilver);
  TrackBar1->SetTrackColor(clGray);
  TrackBar1->SetTumbColor(0xA0CFCF);
  TrackBar1->SetCaptionColor(clBlack);
  TrackBar1->SetShowCaption(true);
  TrackBar1->SetCaptionBold(false);
  TrackBar1->SetBackBorder(false);
  TrackBar1->SetTrackBorder(true);
  TrackBar1->SetTumbBorder(false);
  TrackBar1->SetBackBitmap(SliderBackPicture());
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

void TFormLevel::FormClose() {
  TToolForm::FormClose();
  // Layout narrows the range; the next effect starts from 0..100 again.
  TrackBar1->SetMaximum(100);
  TrackBar1->SetMinimum(0);
}

void TFormLevel::PreparePreview(int Code) {
  if (Code < 1 || Code > 14) return;
  const TLevelEffect& e = kLevelEffects[Code];
  SliderBlends = e.SliderBlends;
  DefaultLevel = e.DefaultLevel;
  setWindowTitle(e.Caption);
  switch (Code) {
    case 6:
      FormMain->SSLtoBMP(AppFolder() + kColdGradient, EffectBmp);
      SE::ColdGradient(ViewBmp, EffectBmp);
      break;
    case 11:
    case 12:
      // The strength mixes the effect with a gray copy, not with the coloured picture.
      PF::GrayScaleFast(BackupBmp);
      e.Operation(ViewBmp);
      break;
    case 13:
      // Noise is previewed at full size: its grain would vanish in a reduced copy.
      TrackBar1->SetValue(50);
      BackupBmp.Assign(FullBmp);
      EffectBmp.Assign(BackupBmp);
      tovFX::AddColorNoise(EffectBmp, 100);
      FormMain->ImgMainResize(EffectBmp);
      break;
    case 14:
      TrackBar1->SetMaximum(5);
      TrackBar1->SetMinimum(1);
      tovFX::Tile(BackupBmp, ViewBmp, 2);
      break;
    default:
      e.Operation(ViewBmp);
      break;
  }
  EffectBmp.Assign(ViewBmp);
  TrackBar1->SetValue(DefaultLevel);
}

void TFormLevel::ApplyEffect(TBitmap& Bmp, int Code, int Value) {
  if (Code < 1 || Code > 14) return;
  const TLevelEffect& e = kLevelEffects[Code];
  // The work is done on a copy: a failure half way leaves the picture whole.
  TBitmap result(Bmp);
  switch (Code) {
    case 4:
    case 5:
      e.Operation(result);
      PF::Saturation(result, result, SaturationAmount(Code, Value));
      break;
    case 6: {
      TBitmap gradient;
      FormMain->SSLtoBMP(AppFolder() + kColdGradient, gradient);
      SE::ColdGradient(result, gradient);
      StrengthBlend(result, Bmp, Value);
      break;
    }
    case 11:
    case 12:
      e.Operation(result);
      if (PF::StrengthToAlpha(Value) != 255) {
        TBitmap gray(Bmp);
        PF::GrayScaleFast(gray);
        StrengthBlend(result, gray, Value);
      }
      break;
    case 13:
      tovFX::AddColorNoise(result, Value * 2);
      break;
    case 14:
      tovFX::Tile(Bmp, result, Value);
      break;
    default:
      e.Operation(result);
      StrengthBlend(result, Bmp, Value);
      break;
  }
  Bmp.Swap(result);
}

void TFormLevel::TrackBar1ChangedValue(TtovTracker* Sender, int Value) {
  (void)Sender;
  Guarded([&] {
    switch (EffectCode) {
      case 4:
      case 5:
        PF::Saturation(ViewBmp, EffectBmp, SaturationAmount(EffectCode, Value));
        break;
      case 13:
        ViewBmp.Assign(BackupBmp);
        tovFX::AddColorNoise(ViewBmp, Value * 2);
        break;
      case 14:
        ViewBmp.Assign(BackupBmp);
        tovFX::Tile(BackupBmp, ViewBmp, Value);
        break;
      default:
        break;
    }
    if (SliderBlends) {
      ViewBmp.Assign(EffectBmp);
      StrengthBlend(ViewBmp, BackupBmp, Value);
    }
    ShowPreview(ViewBmp);
  });
}

void TFormLevel::BtnDefaultClick() {
  Guarded([&] {
    TrackBar1->SetValue(DefaultLevel);
    ViewBmp.Assign(EffectBmp);
    if (SliderBlends && DefaultLevel != 100) StrengthBlend(ViewBmp, BackupBmp, TrackBar1->Value());
    ShowPreview(ViewBmp);
  });
}

void TFormLevel::BtnOKClick() {
  const int code = EffectCode, value = TrackBar1->Value();
  ApplyToFullBmp([&] { ApplyEffect(FullBmp, code, value); });
}

void TFormLevel::BtnCancelClick() {
  Close();
}
