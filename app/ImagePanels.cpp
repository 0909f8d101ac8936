/*
 * Paints the picture area's widgets: the grey panel reports left double clicks and resizes as
 * signals, the view paints its own copy of the picture, and the bar paints a silver-to-white
 * gradient with a border line.
 */
#include "app/ImagePanels.h"

#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

TImagePanel::TImagePanel(QWidget* parent) : QWidget(parent) {}

void TImagePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
}

void TImagePanel::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only the left button's double click is reported.
  if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

void TImagePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Emitted after the base class has handled the resize.
  emit Resized();
}

TImageView::TImageView(QWidget* parent) : QWidget(parent) {}

void TImageView::SetPicture(const TBitmap& bmp) {
  picture_.Assign(bmp);
  update();
}

void TImageView::Clear() {
  picture_.SetSize(0, 0);
  update();
}

void TImageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // An empty picture, as Clear leaves it, paints nothing.
  if (picture_.Empty()) return;
  // QImage wraps the bitmap's rows without copying them, as 3-byte BGR pixels at the bitmap's
  // stride; it lives only for this paint.
  const QImage image(picture_.ScanLine(0), picture_.Width(), picture_.Height(), picture_.Stride(),
                     QImage::Format_BGR888);
  // Same size draws unscaled; otherwise the picture is stretched over the widget, its aspect not
  // kept.
  if (picture_.Width() == width() && picture_.Height() == height())
    p.drawImage(0, 0, image);
  else
    p.drawImage(rect(), image);
}

TGradientBar::TGradientBar(QWidget* parent) : QWidget(parent) {}

void TGradientBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor(0xC0, 0xC0, 0xC0));
  g.setColorAt(1, Qt::white);
  p.fillRect(rect(), g);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawLine(0, height() - 1, width() - 1, height() - 1);
}
