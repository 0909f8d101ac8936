/*
 * Shows one of three bitmaps and picks it from two flags: inside_ (the pointer is over the widget)
 * and pressed_ (the left button is held). Enter, leave, press and release update these flags,
 * redraw through Show and emit a signal for each transition. While the button is held, pointer
 * moves stand in for enter and leave. With Supported off, each handler only calls the base class.
 */
#include "controls/ImgBtn.h"

#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

TImgBtn::TImgBtn(QWidget* parent) : QWidget(parent) {
  resize(105, 105);
}

TImgBtn::~TImgBtn() = default;

void TImgBtn::SetPic(const TBitmap& value) {
  pic_.Assign(value);
  Show(TShown::Pic);
}

void TImgBtn::SetPicDown(const TBitmap& value) {
  picDown_.Assign(value);
  update();
}

void TImgBtn::SetPicUp(const TBitmap& value) {
  picUp_.Assign(value);
  update();
}

void TImgBtn::Show(TShown which) {
  shown_ = which;
  update();
}

void TImgBtn::MouseEnter() {
  inside_ = true;
  Show(pressed_ ? TShown::PicDown : TShown::PicUp);
  emit OnMouseEnter(this);
}

void TImgBtn::MouseLeave() {
  inside_ = false;
  Show(TShown::Pic);
  emit OnMouseLeave(this);
}

void TImgBtn::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  // The inside_ test keeps a move-detected entry from being reported twice.
  if (supported_ && !inside_) MouseEnter();
}

void TImgBtn::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (supported_ && inside_) MouseLeave();
}

void TImgBtn::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (!supported_ || event->button() != Qt::LeftButton) return;
  pressed_ = true;
  // A press is drawn as PicDown only while the pointer counts as inside.
  if (inside_) Show(TShown::PicDown);
  const QPoint pt = event->position().toPoint();
  emit OnMouseDown(this, pt.x(), pt.y());
}

void TImgBtn::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  // While the button is held the pointer stays grabbed and no enter or leave arrives: tell them
  // from the moves.
  if (!supported_ || !pressed_) return;
  const bool inside = rect().contains(event->position().toPoint());
  if (inside && !inside_)
    MouseEnter();
  else if (!inside && inside_)
    MouseLeave();
}

void TImgBtn::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (!supported_ || event->button() != Qt::LeftButton) return;
  pressed_ = false;
  // A release outside keeps Pic, which MouseLeave already showed.
  if (inside_) Show(TShown::PicUp);
  const QPoint pt = event->position().toPoint();
  emit OnMouseUp(this, pt.x(), pt.y());
}

void TImgBtn::paintEvent(QPaintEvent*) {
  const TBitmap& b = shown_ == TShown::PicDown ? picDown_ : shown_ == TShown::PicUp ? picUp_ : pic_;
  // An empty bitmap leaves the widget unpainted.
  if (b.Empty()) return;
  QPainter p(this);
  p.drawImage(0, 0,
              QImage(b.ScanLine(0), b.Width(), b.Height(), b.Stride(), QImage::Format_BGR888));
}
