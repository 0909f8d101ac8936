/*
 * Runs the free rotation window. FormShow builds a small preview source from the working picture
 * and keeps an unrotated copy in AltBackupBmp. Each change of angle, background or Adjust size
 * rotates that copy afresh into EffectBmp and shows it fitted in PanelRotate. The ready_ flag is
 * set only once the source exists and is cleared on close, and until then Preview does nothing. OK
 * checks the full-size result's size, then rotates FullBmp, logs the command and swaps the result
 * in through ApplyToFullBmp.
 */
#include "app/tools/UnitRotateFree.h"

#include <QLabel>
#include <algorithm>

#include "app/GeometryLog.h"
#include "app/ImagePanels.h"
#include "app/PictureSize.h"
#include "app/Unit1.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatColorComboBoxUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "imaging/PictureFit.h"
#include "imaging/UnitPhotoFunction.h"
#include "platform/SysUtils.h"

TFormRotatefree* FormRotatefree = nullptr;

namespace {

// The panel's side, and the length the preview source's longer side is scaled to.
constexpr int kPreviewSide = 220;  // PanelRotate
// Sets both the spin edit's range and the range Angle() accepts.
constexpr int kMaxAngle = 359;

}  // namespace

TFormRotatefree::TFormRotatefree() {
  setObjectName("FormRotatefree");
  setWindowTitle("Rotate free");
  setFixedSize(259, 349);
  PreviewsOnOpening = false;  // it previews in its own picture

  Label1 = MakeToolLabel(this, "Label1", "Angle:", 20, 8);
  SpinEditInteger1 = new TFlatSpinEditInteger(this);
  SpinEditInteger1->setObjectName("SpinEditInteger1");
  SpinEditInteger1->setGeometry(20, 24, 81, 20);
  SpinEditInteger1->SetMinValue(-kMaxAngle);
  SpinEditInteger1->SetMaxValue(kMaxAngle);
  SpinEditInteger1->SetValue(0);
  Label2 = MakeToolLabel(this, "Label2", "Background:", 144, 8);
  ColorComboBox1 = new TFlatColorComboBox(this);
  ColorComboBox1->setObjectName("ColorComboBox1");
  ColorComboBox1->setGeometry(144, 24, 97, 19);
  ColorComboBox1->SetValue(clWhite);
  PanelRotate = new TFlatPanel(this);
  PanelRotate->setObjectName("PanelRotate");
  PanelRotate->setGeometry(20, 56, kPreviewSide, kPreviewSide);
  PanelRotate->SetColor(clMedGray);
  imgRotate = new TImageView(PanelRotate);
  imgRotate->setObjectName("imgRotate");
  CheckBoxAdjustSize = new TFlatCheckBox(this);
  CheckBoxAdjustSize->setObjectName("CheckBoxAdjustSize");
  CheckBoxAdjustSize->setGeometry(20, 280, 120, 17);
  CheckBoxAdjustSize->SetCaption("Adjust size");
  QorvShadowButton2 = MakeFaceButton(this, "QorvShadowButton2", "OK", 75, 304);
  QorvShadowButton3 = MakeFaceButton(this, "QorvShadowButton3", "Cancel", 168, 304);

  connect(SpinEditInteger1, &TFlatSpinEditInteger::onChange, this,
          &TFormRotatefree::SpinEditInteger1Change);
  connect(ColorComboBox1, &TFlatColorComboBox::onChange, this,
          &TFormRotatefree::ColorComboBox1Change);
  connect(CheckBoxAdjustSize, &TFlatCheckBox::onClick, this,
          &TFormRotatefree::CheckBoxAdjustSizeClick);
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this,
          &TFormRotatefree::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this,
          &TFormRotatefree::QorvShadowButton3Click);
}

void TFormRotatefree::Open() {
  if (!ImageLoaded) return;
  // The window is created on first use and reused by every later opening.
  if (!FormRotatefree) FormRotatefree = new TFormRotatefree();
  TFormRotatefree* f = FormRotatefree;
  f->Opening([f] {
    f->SpinEditInteger1->SetValue(0);
    return true;
  });
}

void TFormRotatefree::FormShow() {
  TToolForm::FormShow();
  Guarded([&] {
    // The preview source: the working picture with its longer side as wide as the panel. A
    // sliver of a picture (10000 x 1) still gets a row.
    const int64_t W = FullBmp.Width(), H = FullBmp.Height();
    // Example: 1000 x 400 gives 220 x 400*220/1000 = 220 x 88, and 400 x 1000 gives 88 x 220. The
    // 64-bit products keep a large side times 220 from overflowing.
    const TSize size = W < H ? CheckedPictureSize(W * kPreviewSide / H, kPreviewSide)
                             : CheckedPictureSize(kPreviewSide, H * kPreviewSide / W);
    MakeDisplayCopy(FullBmp, size, EffectBmp);
    // Each preview rotates this unchanging copy, so rotations never pile up on an already rotated
    // and cut picture.
    AltBackupBmp.Assign(EffectBmp);
    ready_ = true;
    Preview();
  });
}

void TFormRotatefree::FormClose() {
  // Cleared so that setting changes while the window is closed, such as Open's angle reset, do not
  // rotate a stale source.
  ready_ = false;
  TToolForm::FormClose();
}

int TFormRotatefree::Angle() const {
  bool ok = false;
  // Reads the text rather than a value, so a half-typed field, no number or a too-large number all
  // give 0 instead of an error.
  const qlonglong v = SpinEditInteger1->text().toLongLong(&ok);
  return ok && v >= -kMaxAngle && v <= kMaxAngle ? static_cast<int>(v) : 0;
}

void TFormRotatefree::ImgRotateChange(const TBitmap& Bmp) {
  if (Bmp.Empty()) return;
  const int64_t w = Bmp.Width(), h = Bmp.Height();
  const int side = PanelRotate->width();
  // The longer side fills the panel and the other side is scaled, with a minimum of 1. Example:
  // 300 x 150 in 220 gives 220 x 110, placed at top (220 - 110) / 2 = 55.
  const int width = h > w ? static_cast<int>(std::max<int64_t>(w * side / h, 1)) : side;
  const int height = h > w ? side : static_cast<int>(std::max<int64_t>(h * side / w, 1));
  imgRotate->setGeometry((side - width) / 2, (PanelRotate->height() - height) / 2, width, height);
  imgRotate->SetPicture(Bmp);
  imgRotate->update();
}

void TFormRotatefree::CutBmp(TBitmap& Rotated, const TBitmap& Unrotated) const {
  CutToSize(Rotated, Unrotated.Width(), Unrotated.Height(), ColorComboBox1->Value());
}

void TFormRotatefree::Preview() {
  if (!ready_) return;
  Guarded([&] {
    if (SpinEditInteger1->text().isEmpty()) {
      SpinEditInteger1->setText("0");  // previews again through the change handler
      return;
    }
    // Rotates from the fixed source with the current angle, background and flag, so no result
    // depends on earlier previews.
    TBitmap turned = RotatePictureFree(AltBackupBmp, Angle(), ColorComboBox1->Value(),
                                       CheckBoxAdjustSize->Checked());
    EffectBmp.Swap(turned);
    ImgRotateChange(EffectBmp);
  });
}

void TFormRotatefree::SpinEditInteger1Change() {
  Preview();
}

void TFormRotatefree::ColorComboBox1Change() {
  Preview();
}

void TFormRotatefree::CheckBoxAdjustSizeClick() {
  Preview();
}

void TFormRotatefree::QorvShadowButton2Click() {
  if (!FormMain) return;
  // A turned picture that memory can't hold is refused before anything is allocated; the window
  // stays open, so "Adjust size" can be unchecked or another angle chosen.
  FormMain->Guard([&] {
    // The settings are read once, so the size check and the rotation use the same angle, colour
    // and flag.
    const int angle = Angle();
    const TColor background = ColorComboBox1->Value();
    const bool adjust = CheckBoxAdjustSize->Checked();
    const auto [w, h] = UnitPhotoFunction::RotateFreeSize(FullBmp.Width(), FullBmp.Height(), angle);
    // The size checked is the fully grown canvas even with Adjust size off. A refusal happens
    // before any rotation, so FullBmp and the log are left unchanged.
    CheckedPictureSize(w, h);
    ApplyToFullBmp(
        [&] {
          TBitmap turned = RotatePictureFree(FullBmp, angle, background, adjust);
          // Logs the same settings that were used, so the command can be replayed on the picture
          // as opened.
          GeometryLog.push_back(RotateLogText(angle, background, adjust));
          FullBmp.Swap(turned);
        },
        [] { FormMain->ShowSizeText(); });
  });
}

void TFormRotatefree::QorvShadowButton3Click() {
  Close();
}
