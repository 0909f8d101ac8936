/*
 * Drives a flat toolbar button through the states Up, Pressed, Exclusive and Disabled. Mouse
 * press, move and release events change state_ and down_, and SetDown and UpdateExclusive keep at
 * most one button down among the direct siblings that share a non-zero GroupIndex. paintEvent
 * turns state_ and the hover flag into a face colour, a 3D frame and either one glyph cell or the
 * caption. Click passes ModalResult to an enclosing QDialog and then emits onClick; the caption's
 * accelerator arrives as a shortcut event.
 */
#include "controls/TFlatSpeedButtonUnit.h"

#include <QCursor>
#include <QDialog>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <algorithm>

using namespace FlatUtilitys;

TFlatSpeedButton::TFlatSpeedButton(QWidget* parent) : TFlatColorControl(parent, 0xE1EAEB) {
  resize(25, 25);
  setMouseTracking(false);
}

TFlatSpeedButton::~TFlatSpeedButton() = default;

void TFlatSpeedButton::SetTransparentMode(TTransparentMode Value) {
  transparentMode_ = Value;
  update();
}

void TFlatSpeedButton::SetColorHighLight(TColor Value) {
  SetStateColor(colorHighLight_, Value);
}

void TFlatSpeedButton::SetColorShadow(TColor Value) {
  SetStateColor(colorShadow_, Value);
}

void TFlatSpeedButton::SetGroupIndex(int Value) {
  groupIndex_ = Value;
  UpdateExclusive();
}

void TFlatSpeedButton::SetAllowAllUp(bool Value) {
  allowAllUp_ = Value;
  UpdateExclusive();
}

void TFlatSpeedButton::SetDown(bool Value) {
  // A button outside a group can never stay down, so SetDown(true) with GroupIndex 0 changes
  // nothing.
  if (groupIndex_ == 0) Value = false;
  if (Value == down_) return;
  // A down button refuses to go up here unless AllowAllUp is set; otherwise only ButtonPressed
  // raises it, when a sibling goes down.
  if (down_ && !allowAllUp_) return;
  down_ = Value;
  if (Value) {
    // Only a change from Up repaints here; mouseReleaseEvent repaints again after SetDown when the
    // button ends down.
    if (state_ == TButtonState::Up) update();
    state_ = TButtonState::Exclusive;
  } else {
    state_ = TButtonState::Up;
    update();
  }
  // The group is told only after down_ is set, because ButtonPressed reads sender->down_ to decide
  // whether to raise a sibling.
  if (Value) UpdateExclusive();
}

void TFlatSpeedButton::UpdateExclusive() {
  // Only direct children of the same parent can share a group. The loop also reaches this button,
  // which ButtonPressed skips.
  if (groupIndex_ == 0 || !parentWidget()) return;
  const auto siblings =
      parentWidget()->findChildren<TFlatSpeedButton*>(QString(), Qt::FindDirectChildrenOnly);
  for (TFlatSpeedButton* b : siblings) b->ButtonPressed(groupIndex_, this);
}

void TFlatSpeedButton::ButtonPressed(int group, TFlatSpeedButton* sender) {
  if (group != groupIndex_ || sender == this) return;
  // A sibling is raised only when the sender is down; a call from SetAllowAllUp with the sender up
  // just copies the flag.
  if (sender->down_ && down_) {
    down_ = false;
    state_ = TButtonState::Up;
    update();
  }
  // Every member takes the sender's AllowAllUp, so the value set last holds for the whole group.
  allowAllUp_ = sender->allowAllUp_;
}

void TFlatSpeedButton::SetCaption(const QString& Value) {
  caption_ = Value;
  GrabAccelerator(this, caption_, shortcutId_);
  update();
}

void TFlatSpeedButton::SetGlyph(const TBitmap& Value) {
  glyph_.Assign(Value);
  // A 64 x 16 glyph gives 4 cells and an 80 x 16 glyph gives 1, because 5 exceeds 4. A 40 x 16
  // glyph keeps the previous NumGlyphs.
  if (!glyph_.Empty() && glyph_.Width() % glyph_.Height() == 0) {
    const int n = glyph_.Width() / glyph_.Height();
    numGlyphs_ = n > 4 ? 1 : n;
  }
  update();
}

void TFlatSpeedButton::SetLayout(TButtonLayout Value) {
  layout_ = Value;
  update();
}

void TFlatSpeedButton::SetMargin(int Value) {
  if (Value < -1) return;
  margin_ = Value;
  update();
}

void TFlatSpeedButton::SetNumGlyphs(int Value) {
  if (Value < 1 || Value > 4) return;
  numGlyphs_ = Value;
  update();
}

void TFlatSpeedButton::SetSpacing(int Value) {
  spacing_ = Value;
  update();
}

void TFlatSpeedButton::Click() {
  // The dialog is ended with ModalResult before onClick runs; if the top window is not a QDialog,
  // only the signal is emitted.
  if (modalResult_ != 0 && parentWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(modalResult_);
  }
  emit onClick();
}

bool TFlatSpeedButton::InsideForRelease(int x, int y) const {
  return x >= 0 && x < width() && y >= 0 && y <= height();
}

void TFlatSpeedButton::enterEvent(QEnterEvent* event) {
  MouseEnter();
  emit onMouseEnter();
  QWidget::enterEvent(event);
}

void TFlatSpeedButton::leaveEvent(QEvent* event) {
  MouseLeave();
  emit onMouseLeave();
  QWidget::leaveEvent(event);
}

void TFlatSpeedButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && isEnabled()) {
    // A down button keeps Exclusive while it is held; only a button that is up shows Pressed.
    if (!down_) {
      state_ = TButtonState::Pressed;
      update();
    }
    dragging_ = true;
  }
  QWidget::mousePressEvent(event);
}

void TFlatSpeedButton::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    const QPoint p = event->position().toPoint();
    TButtonState next;
    // During a drag, an up button looks pressed only while the pointer is inside, so sliding off
    // shows it released.
    if (down_)
      next = TButtonState::Exclusive;
    else
      next = InsideForRelease(p.x(), p.y()) ? TButtonState::Pressed : TButtonState::Up;
    if (next != state_) {
      state_ = next;
      update();
    }
  }
  QWidget::mouseMoveEvent(event);
}

void TFlatSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (dragging_ && event->button() == Qt::LeftButton) {
    dragging_ = false;
    const bool counts = InsideForRelease(p.x(), p.y());
    const bool clicks = counts && ClickOnRelease();
    // A plain button goes back to Up and drops the hover flag; the check below lights it again if
    // the pointer is still over it.
    if (groupIndex_ == 0) {
      state_ = TButtonState::Up;
      mouseInControl_ = false;
      update();
    } else if (counts) {
      SetDown(!down_);
      if (down_) update();
    } else if (down_) {
      state_ = TButtonState::Exclusive;
      update();
    }
    // The button clicks only when released inside and ClickOnRelease allows it.
    if (clicks)
      Click();
    else
      MouseLeave();
    // Lit again only where the pointer is now: the click may have run a dialog while the pointer
    // moved away, and no leave event follows for that.
    if (isVisible() && rect().contains(mapFromGlobal(QCursor::pos())))
      MouseEnter();
    else
      MouseLeave();
  }
  QWidget::mouseReleaseEvent(event);
}

void TFlatSpeedButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // onDblClick is emitted only for a button that is already down; the second press is still
  // handled as a press, so the release that follows pairs with it.
  if (down_) emit onDblClick();
  mousePressEvent(event);
}

void TFlatSpeedButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // Disabling ends any drag and drops the hover flag. Re-enabling while under the mouse lights
    // the button again.
    if (!isEnabled()) {
      state_ = TButtonState::Disabled;
      dragging_ = false;
      mouseInControl_ = false;
    } else if (underMouse()) {
      MouseEnter();
    }
    update();
  }
  TFlatColorControl::changeEvent(event);
}

bool TFlatSpeedButton::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut) {
    auto* se = static_cast<QShortcutEvent*>(event);
    // Only this button's own accelerator is handled. It is consumed even while the button is
    // disabled, so no other handler receives it.
    if (se->shortcutId() == shortcutId_) {
      if (isEnabled()) Click();
      return true;
    }
  }
  return QWidget::event(event);
}

void TFlatSpeedButton::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  const TRect client = Rect(0, 0, width(), height());

  if (!isEnabled()) {
    state_ = TButtonState::Disabled;
    dragging_ = false;
  } else if (state_ == TButtonState::Disabled) {
    // Leaving Disabled restores Exclusive for a grouped button that is down, and Up otherwise.
    state_ = down_ && groupIndex_ != 0 ? TButtonState::Exclusive : TButtonState::Up;
  }
  const bool pressedLook = state_ == TButtonState::Pressed || state_ == TButtonState::Exclusive;
  // The pressed look shifts the glyph and caption one pixel right and down.
  const TPoint offset = pressedLook ? TPoint{1, 1} : TPoint{0, 0};
  CalcButtonLayout(font(), client, offset, caption_, layout_, margin_, spacing_, &glyph_,
                   numGlyphs_, glyphPos_, textBounds_);

  // tmNone always paints the face, tmNotFocused paints it only under the mouse, and tmAlways never
  // does, so the parent shows through.
  const bool paintFace =
      transparentMode_ == tmNone || (transparentMode_ == tmNotFocused && mouseInControl_);
  if (paintFace) {
    TColor face = Color();
    switch (state_) {
      case TButtonState::Up:
        face = mouseInControl_ ? ColorFocused() : Color();
        break;
      case TButtonState::Disabled:
        face = Color();
        break;
      case TButtonState::Pressed:
        face = ColorDown();
        break;
      case TButtonState::Exclusive:
        face = mouseInControl_ ? ColorFocused() : ColorDown();
        break;
    }
    FillRect(canvas, client, face);
  }

  // The shadow and highlight colours swap between the pressed look and a hovered Up button; any
  // other state gets a plain ColorBorder frame.
  if (pressedLook)
    Frame3D(canvas, client, colorShadow_, colorHighLight_, 1);
  else if (state_ == TButtonState::Up && mouseInControl_)
    Frame3D(canvas, client, colorHighLight_, colorShadow_, 1);
  else
    Frame3D(canvas, client, ColorBorder(), ColorBorder(), 1);

  if (glyph_.Empty()) {
    if (caption_.isEmpty()) return;
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    // The state is Disabled exactly while the button is (settled above): the caption embosses.
    DrawCaption(canvas, this, ToQRect(textBounds_), flags, caption_);
    return;
  }

  // The cell for the state: up, disabled, pressed, exclusive as far as the glyph has cells.
  static constexpr int kCell[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 2, 2}, {0, 1, 2, 3}};
  const int n = std::clamp(numGlyphs_, 1, 4);
  const int cellWidth = glyph_.Width() / n;
  if (cellWidth <= 0) return;
  // For example, a two-cell glyph in Pressed (column 2) maps to cell 0, and a three-cell glyph in
  // Exclusive maps to cell 2.
  const int index = kCell[n - 1][static_cast<int>(state_)];
  TBitmap cell(cellWidth, glyph_.Height());
  cell.Canvas().CopyRect(Rect(0, 0, cellWidth, glyph_.Height()), glyph_,
                         Rect(index * cellWidth, 0, (index + 1) * cellWidth, glyph_.Height()));
  // A single-cell glyph gets a generated disabled image; a glyph with two or more cells uses its
  // own cell 1.
  if (n == 1 && state_ == TButtonState::Disabled)
    cell = CreateDisabledBitmap(cell, clBlack, clBtnFace, clBtnHighlight, clBtnShadow, true);
  DrawBitmap(canvas, glyphPos_.X, glyphPos_.Y, cell, true);
}
