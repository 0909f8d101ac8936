/*
 * Draws a container filled with its colour, or with the parent's image when transparent, and a
 * one-pixel frame whose top line leaves a gap for the caption. SetCaption registers the caption's
 * accelerator under shortcutId_, and event() turns the matching shortcut into focus. With
 * UseAdvColors, the border colour is recomputed from Color on each palette change while
 * ParentColor is set.
 */
#include "controls/TFlatGroupBoxUnit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QShortcutEvent>
#include <algorithm>

using namespace FlatUtilitys;

TFlatGroupBox::TFlatGroupBox(QWidget* parent) : TFlatContainer(parent, clWindow) {
  resize(185, 105);
}

void TFlatGroupBox::SetCaption(const QString& Value) {
  caption_ = Value;
  // shortcutId_ is passed so that event() can recognise the accelerator registered for this
  // caption.
  GrabAccelerator(this, caption_, shortcutId_);
  update();
}

void TFlatGroupBox::SetColorBorder(TColor Value) {
  colorBorder_ = Value;
  update();
}

void TFlatGroupBox::SetBorder(TGroupBoxBorder Value) {
  border_ = Value;
  update();
}

void TFlatGroupBox::SetAdvColorBorder(int Value) {
  advColorBorder_ = std::clamp(Value, 0, 100);
  CalcAdvancedColors();
  update();
}

void TFlatGroupBox::SetUseAdvColors(bool Value) {
  useAdvColors_ = Value;
  SetParentColor(Value);
}

void TFlatGroupBox::CalcAdvancedColors() {
  if (useAdvColors_) colorBorder_ = CalcAdvancedColor(Color(), colorBorder_, advColorBorder_, true);
}

void TFlatGroupBox::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::PaletteChange:
      if (useAdvColors_ && ParentColor()) CalcAdvancedColors();
      update();
      break;
    case QEvent::EnabledChange:
    case QEvent::FontChange:
      update();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

void TFlatGroupBox::moveEvent(QMoveEvent* event) {
  // What shows through depends on where the box stands.
  if (Transparent()) update();
  QWidget::moveEvent(event);
}

void TFlatGroupBox::resizeEvent(QResizeEvent* event) {
  if (Transparent()) update();
  QWidget::resizeEvent(event);
}

bool TFlatGroupBox::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut &&
      static_cast<QShortcutEvent*>(event)->shortcutId() == shortcutId_) {
    // The matching shortcut is always consumed, but focus moves only when the box is enabled and
    // visible.
    if (isEnabled() && isVisible()) setFocus(Qt::ShortcutFocusReason);
    return true;
  }
  return QWidget::event(event);
}

void TFlatGroupBox::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  const QFontMetrics fm(font());
  const QString shown = DisplayCaption(caption_);
  const int H = fm.height();
  const int W = shown.isEmpty() ? 0 : fm.horizontalAdvance(shown);
  const int L = 0, T = 0, R = width(), B = height();
  // M is the caption's vertical middle, where the top line runs; e.g. H = 13 gives M = 6.
  const int M = T + H / 2;
  const QRect captionRect(L + 10, T, std::max(0, R - 10 - (L + 10)), H);

  if (Transparent())
    DrawParentImage(this, canvas);
  else
    FillRect(canvas, Rect(L, T, R, B), Color());

  if (border_ == brFull) {
    // Example: a caption 40 pixels wide leaves the top line open from x = 5 to x = 52, around the
    // caption drawn from x = 10.
    Polyline(canvas, {{L + 5, M}, {L, M}, {L, B - 1}, {R - 1, B - 1}, {R - 1, M}, {L + 12 + W, M}},
             colorBorder_);
  } else {
    DrawLine(canvas, {L + 5, M}, {L, M}, colorBorder_);
    DrawLine(canvas, {R - 1, M}, {L + 12 + W, M}, colorBorder_);
  }

  if (caption_.isEmpty()) return;
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
  DrawCaption(canvas, this, captionRect, flags, caption_);
}
