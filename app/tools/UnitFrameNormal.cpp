#include "app/tools/UnitFrameNormal.h"

#include "app/Unit1.h"
#include "app/tools/FrameThumbs.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatPanelUnit.h"
#include "imaging/UnitSpecialEffect.h"
#include "platform/SysUtils.h"

TFormFrameNormal* FormFrameNormal = nullptr;

TFormFrameNormal::TFormFrameNormal() {
  setObjectName("FormFrameNormal");
  setWindowTitle("Normal Frame");
  setFixedSize(434, 385);
  FlatPanel1 = MakeThumbPanel(this, Img);
  QorvShadowButton2 = MakeFaceButton(this, "QorvShadowButton2", "OK", 235, 344);
  QorvShadowButton3 = MakeFaceButton(this, "QorvShadowButton3", "Cancel", 328, 344);
  for (int k = 0; k < 12; ++k) {
    const std::string n = std::to_string(k + 1);
    connect(Img[k], &TImage::onClick, this, [this, n] { ImgClick(n); });
  }
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this,
          &TFormFrameNormal::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this,
          &TFormFrameNormal::QorvShadowButton3Click);
}

TFramePieces TFormFrameNormal::LoadFrame(const std::string& N) {
  return LoadFramePackage(FindResourceFile(AppFolder(), "source/frame/f" + N + ".ssl"));
}

void TFormFrameNormal::LoadThumbnails() {
  for (int k = 0; k < 12; ++k) {
    // Each image shows the thumbnail of its own frame.
    const std::string name = "source/frame/bsmall" + std::to_string(k + 1) + ".jpg";
    const std::string path = FindResourceFile(AppFolder(), name);
    if (FileExists(path))
      Img[k]->LoadFromFile(path);
    else
      Img[k]->Drop();
  }
}

void TFormFrameNormal::BeginFraming() {
  BackupBmp.Assign(FullBmp);
  framing_ = true;
  chosen_.clear();
}

bool TFormFrameNormal::ImgClick(const std::string& N) {
  bool drawn = false;
  Guarded([&] {
    FormMain->BusyOn();
    // The bundle is read and checked whole before the picture is touched: a damaged one leaves
    // the picture as it is.
    const TFramePieces pieces = LoadFrame(N);
    TBitmap framed(BackupBmp);
    UnitSpecialEffect::DrawFrame(framed, pieces);
    FullBmp.Swap(framed);
    chosen_ = N;
    FormMain->ImgMainResize(FullBmp);
    FormMain->BusyOff();
    drawn = true;
  });
  return drawn;
}

void TFormFrameNormal::Open() {
  if (!ImageLoaded) return;
  if (!FormFrameNormal) FormFrameNormal = new TFormFrameNormal;
  TFormFrameNormal* f = FormFrameNormal;
  f->Opening([f] {
    // A failed first frame closes the window unopened: the unframed picture must go back.
    DialogApplied = false;
    f->BeginFraming();
    f->LoadThumbnails();
    return f->ImgClick("1");  // false: reported, and the picture is as it was
  });
}

void TFormFrameNormal::FormShow() {
  TToolForm::FormShow();
}

void TFormFrameNormal::FormClose() {
  // The preview is the working picture itself: unless OK kept it, the unframed picture goes
  // back before the display is rebuilt from it and the work copies are given back.
  if (framing_ && !DialogApplied) FullBmp.Swap(BackupBmp);
  framing_ = false;
  TToolForm::FormClose();
  for (TImage* i : Img) i->Drop();
}

void TFormFrameNormal::QorvShadowButton2Click() {
  // The chosen frame is already drawn on the working picture; OK keeps it as one undo step.
  ApplyToFullBmp([] {});
}

void TFormFrameNormal::QorvShadowButton3Click() {
  Close();
}
