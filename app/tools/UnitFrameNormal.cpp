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
  static constexpr void (TFormFrameNormal::*clicks[])() = {
      &TFormFrameNormal::Img1Click,  &TFormFrameNormal::Img2Click,  &TFormFrameNormal::Img3Click,
      &TFormFrameNormal::Img4Click,  &TFormFrameNormal::Img5Click,  &TFormFrameNormal::Img6Click,
      &TFormFrameNormal::Img7Click,  &TFormFrameNormal::Img8Click,  &TFormFrameNormal::Img9Click,
      &TFormFrameNormal::Img10Click, &TFormFrameNormal::Img11Click, &TFormFrameNormal::Img12Click};
  for (int k = 0; k < 12; ++k) connect(Img[k], &TImage::onClick, this, clicks[k]);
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
    PreviewOnCopy(BackupBmp, FullBmp, [&](TBitmap& b) {
      UnitSpecialEffect::DrawFrame(b, pieces);
      return true;
    });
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

void TFormFrameNormal::Img1Click() {
  ImgClick("1");
}
void TFormFrameNormal::Img2Click() {
  ImgClick("2");
}
void TFormFrameNormal::Img3Click() {
  ImgClick("3");
}
void TFormFrameNormal::Img4Click() {
  ImgClick("4");
}
void TFormFrameNormal::Img5Click() {
  ImgClick("5");
}
void TFormFrameNormal::Img6Click() {
  ImgClick("6");
}
void TFormFrameNormal::Img7Click() {
  ImgClick("7");
}
void TFormFrameNormal::Img8Click() {
  ImgClick("8");
}
void TFormFrameNormal::Img9Click() {
  ImgClick("9");
}
void TFormFrameNormal::Img10Click() {
  ImgClick("10");
}
void TFormFrameNormal::Img11Click() {
  ImgClick("11");
}
void TFormFrameNormal::Img12Click() {
  ImgClick("12");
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
