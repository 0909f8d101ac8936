#include "app/tools/UnitComparation.h"

#include <QKeyEvent>
#include <algorithm>

#include "app/ImagePanels.h"
#include "app/OriginalPicture.h"
#include "app/PictureSize.h"
#include "app/Unit1.h"
#include "imaging/PictureFit.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

TFormComparation* FormComparation = nullptr;

TFormComparation::TFormComparation() {
  setObjectName("FormComparation");
  setWindowTitle("Comparation");
  setFixedSize(862, 566);
  PreviewsOnOpening = false;  // it shows both pictures in its own halves
  PanelBig = new TImagePanel(this);
  PanelBig->setObjectName("PanelBig");
  panelMain = new TImageView(PanelBig);
  panelMain->setObjectName("panelMain");
  PanelBig2 = new TImagePanel(this);
  PanelBig2->setObjectName("PanelBig2");
  PanelMain2 = new TImageView(PanelBig2);
  PanelMain2->setObjectName("PanelMain2");
}

void TFormComparation::Fit(const TBitmap& Bmp, TImagePanel* Half, TImageView* Inner,
                           TBitmap& Display) {
  const int pw = Half->width(), ph = Half->height();
  const TSize fit = FitSize(Bmp.Width(), Bmp.Height(), std::max(pw - 2 * kMargin, 1),
                            std::max(ph - 2 * kMargin, 1));
  if (fit.cx <= 0 || fit.cy <= 0) throw Exception("There is no picture to show.");
  const TSize size = CheckedPictureSize(fit.cx, fit.cy);
  MakeDisplayCopy(Bmp, size, Display);
  Inner->setGeometry((pw - size.cx) / 2, (ph - size.cy) / 2, size.cx, size.cy);
  Inner->SetPicture(Display);
  ProcessMessages();
}

void TFormComparation::ImgMainResizeA(const TBitmap& Bmp) {
  Fit(Bmp, PanelBig, panelMain, EffectBmp);
}

void TFormComparation::ImgMainResizeB(const TBitmap& Bmp) {
  Fit(Bmp, PanelBig2, PanelMain2, BackupBmp);
}

void TFormComparation::Open() {
  if (!ImageLoaded) return;
  if (!FormComparation) FormComparation = new TFormComparation();
  TFormComparation* f = FormComparation;
  f->Opening([f] { return f->Prepare(); });
}

bool TFormComparation::LoadOriginal(TBitmap& Bmp) {
  return ::LoadOriginal(Bmp);
}

bool TFormComparation::Prepare() {
  if (FormMain) {
    const QWidget* area = FormMain->PanelBig();
    const int w = std::max(area->width(), 2), h = std::max(area->height(), 1);
    setFixedSize(w, h);
    move(FormMain->x() + 10, FormMain->y() + FormMain->FlatPanel1()->height() + 40);
  }
  if (!Fill()) {
    ShowError(
        "The picture as it was opened is not available, so there is nothing to compare with.");
    return false;
  }
  return true;
}

bool TFormComparation::Fill() {
  TBitmap original;
  if (!LoadOriginal(original)) return false;
  // Two halves of one width (an odd pixel stays grey between them), each picture fitted the same
  // way inside the same margin, so equal pictures show at equal sizes.
  const int half = width() / 2;
  PanelBig->setGeometry(0, 0, half, height());
  PanelBig2->setGeometry(width() - half, 0, half, height());
  try {
    ImgMainResizeB(FullBmp);
    ImgMainResizeA(original);
  } catch (...) {
    ShrinkWorkBitmaps();
    throw;
  }
  filled_ = size();
  return true;
}

void TFormComparation::resizeEvent(QResizeEvent* event) {
  TToolForm::resizeEvent(event);
  if (!isVisible() || size() == filled_ || !ImageLoaded) return;
  Guarded([&] { Fill(); });
}

void TFormComparation::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Close();
    return;
  }
  TToolForm::keyPressEvent(event);
}

void TFormComparation::FormShow() {
  // Placed by Prepare over the picture area, not beside it as the tool windows are; here, where
  // its frame is known, kept on the screen.
  KeepOnScreen(this);
  if (FormMain) FormMain->setEnabled(false);
}

void TFormComparation::FormClose() {
  // Nothing was previewed on the main window's display: only the copies go.
  ShrinkWorkBitmaps();
  panelMain->Clear();
  PanelMain2->Clear();
  panelMain->setGeometry(0, 0, 2, 2);
  PanelMain2->setGeometry(0, 0, 2, 2);
  filled_ = QSize();
  if (FormMain) FormMain->setEnabled(true);
}
