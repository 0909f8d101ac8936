#include "controls/TFlatMemoUnit.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

using namespace FlatUtilitys;

TFlatMemo::TFlatMemo(QWidget* parent) : QPlainTextEdit(parent) {
  // A plain 3-pixel frame makes the room of our rings: the viewport and the scroll bars are laid
  // out inside it, and the frame's own painting is replaced by ours.
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(3);
  setMidLineWidth(0);
  resize(185, 89);
  setTabChangesFocus(true);
  SetScrollBars(ssNone);
  if (parent) colors_.ParentColorChanged(ParentColorOf(this, colors_.ColorFlat));
  connect(this, &QPlainTextEdit::textChanged, this, [this] { emit onChange(); });
  RedrawBorder();
}

void TFlatMemo::SetColorFocused(TColor Value) {
  colors_.ColorFocused = Value;
  RedrawBorder();
}

void TFlatMemo::SetColorBorder(TColor Value) {
  colors_.ColorBorder = Value;
  RedrawBorder();
}

void TFlatMemo::SetColorFlat(TColor Value) {
  colors_.ColorFlat = Value;
  colors_.ParentColor = false;
  colors_.CalcAdvancedColors();
  RedrawBorder();
}

void TFlatMemo::SetParentColor(bool Value) {
  colors_.ParentColor = Value;
  if (Value) colors_.ColorFlat = ParentColorOf(this, colors_.ColorFlat);
  colors_.CalcAdvancedColors();
  RedrawBorder();
}

void TFlatMemo::SetAdvColorFocused(int Value) {
  colors_.AdvColorFocused = std::clamp(Value, 0, 100);
  colors_.CalcAdvancedColors();
  RedrawBorder();
}

void TFlatMemo::SetAdvColorBorder(int Value) {
  colors_.AdvColorBorder = std::clamp(Value, 0, 100);
  colors_.CalcAdvancedColors();
  RedrawBorder();
}

void TFlatMemo::SetUseAdvColors(bool Value) {
  colors_.UseAdvColors = Value;
  colors_.ParentColor = Value;
  if (Value) colors_.ColorFlat = ParentColorOf(this, colors_.ColorFlat);
  colors_.CalcAdvancedColors();
  RedrawBorder();
}

void TFlatMemo::SetScrollBars(TScrollStyle Value) {
  scrollBars_ = Value;
  const bool h = Value == ssHorizontal || Value == ssBoth;
  const bool v = Value == ssVertical || Value == ssBoth;
  setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  update();
}

void TFlatMemo::SetWordWrap(bool Value) {
  wordWrap_ = Value;
  setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TFlatMemo::SetWantTabs(bool Value) {
  wantTabs_ = Value;
  setTabChangesFocus(!Value);
}

void TFlatMemo::SetMaxLength(int Value) {
  maxLength_ = std::max(0, Value);
}

QStringList TFlatMemo::Lines() const {
  const QString text = toPlainText();
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void TFlatMemo::SetLines(const QStringList& Value) {
  setPlainText(Value.join(u'\n'));
}

bool TFlatMemo::Highlighted() const {
  if (hasFocus()) return true;
  if (!mouseInControl_) return false;
  const QWidget* focused = QApplication::focusWidget();
  return !(focused && focused->metaObject() == metaObject());
}

void TFlatMemo::RedrawBorder() {
  const QColor face = ToQColor(Highlighted() ? colors_.ColorFocused : colors_.ColorFlat);
  QPalette pal = palette();
  if (pal.color(QPalette::Base) != face) {
    pal.setColor(QPalette::Base, face);
    setPalette(pal);
  }
  update();
  viewport()->update();
}

void TFlatMemo::PaintNonClient() {
  QPainter canvas(this);
  const bool highlighted = Highlighted();
  colors_.PaintFrame(canvas, width(), height(), highlighted);
  if (scrollBars_ == ssBoth) {
    // The square between the two scroll bars takes the inner ring's colour.
    const int w = verticalScrollBar()->width();
    const int h = horizontalScrollBar()->height();
    FillRect(canvas, Rect(width() - 3 - w, height() - 3 - h, width() - 3, height() - 3),
             highlighted ? colors_.ColorFocused : colors_.ColorFlat);
  }
}

bool TFlatMemo::event(QEvent* event) {
  if (event->type() == QEvent::Paint) {
    PaintNonClient();
    return true;
  }
  return QPlainTextEdit::event(event);
}

void TFlatMemo::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !wantReturns_) {
    event->ignore();
    return;
  }
  const QString text = event->text();
  if (maxLength_ > 0 && !text.isEmpty() && text[0].isPrint() && !textCursor().hasSelection() &&
      toPlainText().size() >= maxLength_)
    return;
  QPlainTextEdit::keyPressEvent(event);
}

void TFlatMemo::enterEvent(QEnterEvent* event) {
  // A disabled control takes no mouse input, the hover included (Qt still reports the entry).
  if (isEnabled() && QApplication::activeWindow()) {
    mouseInControl_ = true;
    RedrawBorder();
  }
  QPlainTextEdit::enterEvent(event);
}

void TFlatMemo::leaveEvent(QEvent* event) {
  mouseInControl_ = false;
  RedrawBorder();
  QPlainTextEdit::leaveEvent(event);
}

void TFlatMemo::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  RedrawBorder();
}

void TFlatMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  RedrawBorder();
}

void TFlatMemo::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
    const TColor parentColor = ParentColorOf(this, colors_.ColorFlat);
    if ((colors_.ParentColor || colors_.UseAdvColors) && parentColor != colors_.ColorFlat) {
      colors_.ParentColorChanged(parentColor);
      RedrawBorder();
    }
  } else if (event->type() == QEvent::EnabledChange) {
    update();
  }
}
