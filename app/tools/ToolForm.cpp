#include "app/tools/ToolForm.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <algorithm>
#include <new>
#include <vector>

#include "app/Unit1.h"
#include "imaging/UnitPhotoFunction.h"
#include "platform/Services.h"

namespace {

std::vector<TToolForm*>& AllToolForms() {
  static std::vector<TToolForm*> forms;
  return forms;
}

}  // namespace

TToolForm::TToolForm()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
  QFont f("Arial");
  f.setPixelSize(11);
  setFont(f);
  AllToolForms().push_back(this);
}

TToolForm::~TToolForm() {
  auto& forms = AllToolForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

void TToolForm::HideAll() {
  for (TToolForm* f : AllToolForms()) f->hide();
}

void TToolForm::Show() {
  show();
  raise();
  activateWindow();
}

void TToolForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  FormShow();
}

void TToolForm::Close() {
  closeHandled_ = false;
  close();
  if (!closeHandled_) RunCloseSteps();
}

void TToolForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  RunCloseSteps();
}

void TToolForm::RunCloseSteps() {
  if (closing_) return;
  closing_ = true;
  closeHandled_ = true;
  try {
    FormClose();
  } catch (...) {
    // Restoring the display can only fail for want of memory; the main window is usable again
    // all the same, and the picture shows at the next refit.
  }
  if (FormMain) FormMain->setEnabled(true);
  closing_ = false;
}

void TToolForm::FormShow() {
  if (FormMain) {
    // The right edge on the picture area's right edge, 50 pixels below the toolbar.
    move(FormMain->x() + FormMain->PanelBig()->width() - frameGeometry().width(),
         FormMain->y() + FormMain->FlatPanel1()->height() + 50);
    FormMain->setEnabled(false);
  }
  DialogApplied = false;
}

void TToolForm::FormClose() {
  if (FormMain) {
    if (!DialogApplied && ImageShown) FormMain->ImgMainResize(FullBmp);
    FormMain->setEnabled(true);
  }
  ShrinkWorkBitmaps();
}

void TToolForm::Abandon() {
  DialogApplied = false;
  Close();
}

void TToolForm::Guarded(const std::function<void()>& handler) {
  if (!FormMain) return;
  FormMain->Guard([&] {
    try {
      handler();
    } catch (...) {
      Abandon();
      throw;
    }
  });
}

void TToolForm::ApplyToFullBmp(const std::function<void()>& work) {
  Guarded([&] {
    FormMain->BusyOn();
    DialogApplied = true;
    setVisible(false);
    ProcessMessages();
    work();
    FormMain->ImgMainResize(FullBmp);
    FormMain->SetUndoRedo();
    ShrinkWorkBitmaps();
    Close();
    FormMain->BusyOff();
  });
}

void ShowPreview(const TBitmap& Bmp) {
  if (FormMain) FormMain->ShowView(Bmp);
  ProcessMessages();
}

void ShrinkWorkBitmaps() {
  for (TBitmap* b : {&BackupBmp, &EffectBmp, &AltBackupBmp, &ScratchBmp}) {
    try {
      b->SetSize(1, 1);
    } catch (const std::bad_alloc&) {
      b->SetSize(0, 0);
    }
  }
}

void StrengthBlend(TBitmap& Dst, const TBitmap& Src, int Strength) {
  const uint8_t alpha = UnitPhotoFunction::StrengthToAlpha(Strength);
  if (alpha != 255) UnitPhotoFunction::BlendBitmaps(Dst, Src, alpha);
}
