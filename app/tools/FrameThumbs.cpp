/*
 * A clickable picture control that keeps its own bitmap and draws it stretched, and the builder of
 * the panel holding twelve of them.
 */
#include "app/tools/FrameThumbs.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "app/PictureFiles.h"
#include "controls/TFlatPanelUnit.h"

TImage::TImage(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
}

void TImage::SetPicture(const TBitmap& Bmp) {
  picture_.Assign(Bmp);
  update();
}

void TImage::LoadFromFile(const std::string& FileName) {
  TBitmap b;
  FileToBmp(FileName, b);
  // Loaded into a temporary first, so a read that throws leaves the shown picture as it was.
  picture_.Swap(b);
  update();
}

void TImage::Drop() {
  picture_.SetSize(1, 1);
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  if (picture_.Empty()) return;
  QPainter p(this);
  // The QImage wraps the bitmap's rows in place, in BGR order with its stride, and is drawn scaled
  // to the whole control.
  const QImage image(picture_.ScanLine(0), picture_.Width(), picture_.Height(), picture_.Stride(),
                     QImage::Format_BGR888);
  p.drawImage(rect(), image);
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
  // Only a release inside the control counts, so dragging off cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit onClick();
}

TFlatPanel* MakeThumbPanel(QWidget* Parent, std::array<TImage*, 12>& Img) {
  auto* panel = new TFlatPanel(Parent);
  panel->setObjectName("FlatPanel1");
  panel->setGeometry(0, 0, 433, 329);
  const int xs[4] = {2, 112, 220, 328}, ys[3] = {2, 112, 224};
  for (int k = 0; k < 12; ++k) {
    Img[k] = new TImage(panel);
    Img[k]->setObjectName(QString("Img%1").arg(k + 1));
    // Column k % 4, row k / 4: k 5 (Img6) lands at 112, 112.
    Img[k]->setGeometry(xs[k % 4], ys[k / 4], 100, 100);
  }
  return panel;
}
