/*
 * Implements the behaviour shared by the flat check controls, and the flat check box on top of it.
 * Mouse, focus and enable events keep the flags mouseDown_, focused_ and mouseInControl_, and each
 * change repaints. paintEvent draws the background (the parent's image when Transparent, otherwise
 * Color), then the subclass's DrawBox, then the caption. A left press followed by a release,
 * Space, or the caption's accelerator (a Shortcut event matched against shortcutId_) each reach
 * the subclass through MouseUp, keyPressEvent or Accelerator. TFlatCheckBox turns each of them
 * into SetChecked(!checked_), which emits onClick only when the value really changes.
 */
#include "controls/TFlatCheckBoxUnit.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <algorithm>

#include "controls/FlatUtilitys.h"

using namespace FlatUtilitys;

TFlatCheckControl::TFlatCheckControl(QWidget* parent) : TFlatColorControl(parent, clWhite) {
  resize(121, 17);
}

TFlatCheckControl::~TFlatCheckControl() = default;

void TFlatCheckControl::SetTransparent(bool Value) {
  transparent_ = Value;
  update();
}

void TFlatCheckControl::SetCaption(const QString& Value) {
  caption_ = Value;
  // shortcutId_ is handed over with the new caption; event() matches incoming Shortcut events
  // against this id.
  GrabAccelerator(this, caption_, shortcutId_);
  update();
}

void TFlatCheckControl::SetColorMark(TColor Value) {
  SetStateColor(colorMark_, Value);
}

void TFlatCheckControl::SetUseAdvColors(bool Value) {
  if (Value != UseAdvColors()) TFlatColorControl::SetUseAdvColors(Value);
}

void TFlatCheckControl::SetLayoutRight(bool Value) {
  layoutRight_ = Value;
  update();
}

TRect TFlatCheckControl::BoxRect() const {
  const int size = BoxSize();
  // Example with width 121 and the check box's size of 11: right layout gives Rect(109, 3, 120,
  // 14) and left layout gives Rect(1, 3, 12, 14).
  return layoutRight_ ? Rect(width() - 1 - size, 3, width() - 1, 3 + size)
                      : Rect(1, 3, 1 + size, 3 + size);
}

void TFlatCheckControl::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  MouseEnter();
}

void TFlatCheckControl::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  MouseLeave();
}

void TFlatCheckControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) return QWidget::mousePressEvent(event);
  // The pointer is over the control when it is pressed, whether or not an enter came first.
  MouseEnter();
  setFocus(Qt::MouseFocusReason);
  // MouseHeld returns this flag, which is how the control stays hot while the button is held.
  mouseDown_ = true;
  update();
}

void TFlatCheckControl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) return QWidget::mouseReleaseEvent(event);
  // A release that had no press on this control is dropped, so MouseUp only ever ends a complete
  // click.
  if (!mouseDown_) return;
  mouseDown_ = false;
  MouseUp(event->position().toPoint());
  update();
}

void TFlatCheckControl::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (!isEnabled()) return;
  focused_ = true;
  update();
}

void TFlatCheckControl::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (!isEnabled()) return;
  // Losing the focus also clears the hot flag, so the box falls back to Color until the pointer
  // enters again.
  mouseInControl_ = false;
  focused_ = false;
  update();
}

void TFlatCheckControl::changeEvent(QEvent* event) {
  TFlatColorControl::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    // A release that arrives while disabled is passed straight to QWidget and never clears
    // mouseDown_, so both flags are reset here to keep stale state from outliving the re-enable.
    if (!isEnabled()) {
      mouseInControl_ = false;
      mouseDown_ = false;
    }
    update();
  }
}

void TFlatCheckControl::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A transparent control copies the parent's image under it, so a move or a resize changes what
  // it must show.
  if (transparent_) update();
}

void TFlatCheckControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (transparent_) update();
}

bool TFlatCheckControl::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut &&
      static_cast<QShortcutEvent*>(event)->shortcutId() == shortcutId_) {
    if (isEnabled() && isVisible()) Accelerator();
    // The matching shortcut is consumed even while disabled or hidden, so it goes no further;
    // Accelerator only runs when the control is enabled and visible.
    return true;
  }
  return QWidget::event(event);
}

void TFlatCheckControl::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  if (transparent_)
    DrawParentImage(this, canvas);
  else
    FillRect(canvas, Rect(0, 0, width(), height()), Color());
  DrawBox(canvas);
  DrawCaption(canvas);
}

void TFlatCheckControl::DrawCaption(QPainter& canvas) {
  // The caption keeps 16 pixels free on the box's side. For example, a 121 x 17 control with left
  // layout gets Rect(16, 1, 120, 16).
  const TRect r = layoutRight_ ? Rect(1, 1, width() - 16, height() - 1)
                               : Rect(16, 1, width() - 1, height() - 1);
  if (r.IsEmpty()) return;
  const int flags = Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::AlignTop |
                    (layoutRight_ ? Qt::AlignRight : Qt::AlignLeft);
  FlatUtilitys::DrawCaption(canvas, this, ToQRect(r), flags, caption_);
}

TFlatCheckBox::TFlatCheckBox(QWidget* parent) : TFlatCheckControl(parent) {
  setFocusPolicy(Qt::StrongFocus);
}

TFlatCheckBox::~TFlatCheckBox() = default;

void TFlatCheckBox::SetChecked(bool Value) {
  // Setting the current value again emits no onClick and does not repaint.
  if (Value == checked_) return;
  checked_ = Value;
  Click();
  update();
}

void TFlatCheckBox::MouseUp(QPoint) {
  // Still hot after a release outside: the control does not leave while the button is held.
  if (mouseInControl_) SetChecked(!checked_);
}

void TFlatCheckBox::keyPressEvent(QKeyEvent* event) {
  // Auto-repeat is ignored, so holding Space toggles only once.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && focused_) {
    SetChecked(!checked_);
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFlatCheckBox::Accelerator() {
  setFocus(Qt::ShortcutFocusReason);
  SetChecked(!checked_);
}

void TFlatCheckBox::DrawBox(QPainter& canvas) {
  const TRect r = BoxRect();
  const bool hot = focused_ || mouseInControl_;
  // A pressed hot box uses ColorDown, a focused or hot box uses ColorFocused, and anything else
  // uses Color.
  const TColor fill = hot && mouseDown_ ? ColorDown() : hot ? ColorFocused() : Color();
  FillRect(canvas, r, fill);
  if (checked_) {
    const TColor c = isEnabled() ? ColorCheck() : clBtnShadow;
    const int L = r.Left, T = r.Top;
    // The tick is drawn as two strokes, each three one-pixel lines thick: a short one down and to
    // the right from the left side, and a long one down and to the left from the top right.
    DrawLine(canvas, Point(L + 2, T + 4), Point(L + 6, T + 8), c);
    DrawLine(canvas, Point(L + 2, T + 5), Point(L + 5, T + 8), c);
    DrawLine(canvas, Point(L + 2, T + 6), Point(L + 5, T + 9), c);
    DrawLine(canvas, Point(L + 8, T + 2), Point(L + 4, T + 6), c);
    DrawLine(canvas, Point(L + 8, T + 3), Point(L + 4, T + 7), c);
    DrawLine(canvas, Point(L + 8, T + 4), Point(L + 5, T + 7), c);
  }
  // The border goes on last so that the fill cannot cover it.
  FrameRect(canvas, r, ColorBorder());
}
