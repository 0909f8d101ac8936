/*
 * Paints a container filled with its colour, or with the parent's image when transparent, inside a
 * one-pixel frame in the highlight and shadow colours. An optional caption is centred vertically
 * and aligned horizontally by Alignment. A left-button release inside the panel emits onClick, and
 * a left double click emits onDblClick.
 */
#include "controls/TFlatPanelUnit.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace FlatUtilitys;

TFlatPanel::TFlatPanel(QWidget* parent) : TFlatContainer(parent, clBtnFace) {
  resize(185, 41);
  // With this attribute off, Qt does not assume that the panel paints every one of its pixels
  // opaquely.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TFlatPanel::SetCaption(const QString& Value) {
  caption_ = Value;
  update();
}

void TFlatPanel::SetColorHighLight(TColor Value) {
  colorHighLight_ = Value;
  update();
}

void TFlatPanel::SetColorShadow(TColor Value) {
  colorShadow_ = Value;
  update();
}

void TFlatPanel::SetAlignment(TAlignment Value) {
  alignment_ = Value;
  update();
}

void TFlatPanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange ||
      event->type() == QEvent::FontChange)
    update();
  QWidget::changeEvent(event);
}

void TFlatPanel::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the panel, such as after dragging away, emits no click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit onClick();
  QWidget::mouseReleaseEvent(event);
}

void TFlatPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit onDblClick();
  QWidget::mouseDoubleClickEvent(event);
}

void TFlatPanel::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  const TRect client = Rect(0, 0, width(), height());
  if (Transparent())
    DrawParentImage(this, canvas);
  else
    FillRect(canvas, client, Color());
  Frame3D(canvas, client, colorHighLight_, colorShadow_, 1);
  if (caption_.isEmpty()) return;
  int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
  switch (alignment_) {
    case taLeftJustify:
      flags |= Qt::AlignLeft;
      break;
    case taRightJustify:
      flags |= Qt::AlignRight;
      break;
    case taCenter:
      flags |= Qt::AlignHCenter;
      break;
  }
  // The caption is aligned within the whole widget rectangle, frame included.
  DrawCaption(canvas, this, rect(), flags, caption_);
}
