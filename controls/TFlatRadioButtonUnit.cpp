/*
 * Implements a round check control in which checking one button unchecks every sibling under the
 * same parent that has the same groupIndex_. SetChecked also moves the tab stop to the checked
 * button and calls Click() only when a button becomes checked. DrawBox paints the circle and a dot
 * built from single pixels.
 */
#include "controls/TFlatRadioButtonUnit.h"

#include <QPainter>

#include "controls/FlatUtilitys.h"

using namespace FlatUtilitys;

TFlatRadioButton::TFlatRadioButton(QWidget* parent) : TFlatCheckControl(parent) {
  // Only the checked button of a group is a tab stop.
  setFocusPolicy(Qt::ClickFocus);
}

TFlatRadioButton::~TFlatRadioButton() = default;

void TFlatRadioButton::SetChecked(bool Value) {
  if (Value != checked_) {
    // Unchecked buttons take focus only by click, so Tab reaches only the checked one.
    setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
    checked_ = Value;
    if (Value) {
      if (QWidget* parent = parentWidget())
        for (QObject* child : parent->children()) {
          auto* other = qobject_cast<TFlatRadioButton*>(child);
          // Only direct children of the parent are searched, and the recursion stops there because
          // SetChecked(false) never enters this loop.
          if (other && other != this && other->groupIndex_ == groupIndex_) other->SetChecked(false);
        }
      Click();
    }
  }
  update();
}

void TFlatRadioButton::MouseUp(QPoint p) {
  // The right and bottom edges count as inside.
  if (p.x() >= 0 && p.x() <= width() && p.y() >= 0 && p.y() <= height() && !checked_)
    SetChecked(true);
}

void TFlatRadioButton::focusInEvent(QFocusEvent* event) {
  TFlatCheckControl::focusInEvent(event);
  // Focus gained while mouseDown_ and mouseInControl_ are both set checks the button.
  if (isEnabled() && mouseDown_ && mouseInControl_) SetChecked(true);
}

void TFlatRadioButton::Accelerator() {
  // This only moves the focus; any check then depends on focusInEvent's conditions.
  setFocus(Qt::ShortcutFocusReason);
}

void TFlatRadioButton::DrawBox(QPainter& canvas) {
  const TRect r = BoxRect();
  TColor fill = Color();
  if (focused_)
    fill = ColorFocused();
  else if (mouseInControl_)
    fill = mouseDown_ ? ColorDown() : ColorFocused();
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, false);
  canvas.setPen(ToQColor(ColorBorder()));
  canvas.setBrush(ToQColor(fill));
  // Making the width and height one less keeps the one-pixel outline inside BoxRect.
  canvas.drawEllipse(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
  if (checked_) {
    // The 4 x 4 round dot, its corners left out.
    const TColor dot = isEnabled() ? ColorDot() : clBtnShadow;
    const int L = r.Left, T = r.Top;
    // The dot's rows are 2 pixels wide at T+3, 4 pixels wide at T+4 and T+5, and 2 pixels wide at
    // T+6.
    FillRect(canvas, Rect(L + 4, T + 3, L + 6, T + 4), dot);
    FillRect(canvas, Rect(L + 3, T + 4, L + 7, T + 6), dot);
    FillRect(canvas, Rect(L + 4, T + 6, L + 6, T + 7), dot);
  }
  canvas.restore();
}
