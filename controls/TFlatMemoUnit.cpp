/*
 * Builds the flat multi-line box on a plain-text edit. A 3-pixel plain frame reserves room for the
 * shared rings, and the viewport and scroll bars sit inside that frame. event() takes every paint
 * of the outer widget and draws the rings itself. Key presses are checked against WantReturns and
 * MaxLength before the editor sees them. Lines and SetLines convert the text to and from
 * newline-separated lines.
 */
#include "controls/TFlatMemoUnit.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

using namespace FlatUtilitys;

TFlatMemo::TFlatMemo(QWidget* parent) : TFlatEditFrame(parent) {
  // A plain 3-pixel frame makes the room of our rings: the viewport and the scroll bars are laid
  // out inside it, and the frame's own painting is replaced by ours.
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(3);
  setMidLineWidth(0);
  resize(185, 89);
  // Tab moves the focus by default, matching the default WantTabs of false.
  setTabChangesFocus(true);
  // ssNone keeps both scroll bars always off.
  SetScrollBars(ssNone);
  if (parent) colors_.ParentColorChanged(ParentColorOf(this, colors_.ColorFlat));
  connect(this, &QPlainTextEdit::textChanged, this, [this] { emit onChange(); });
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
  // Negative values become 0, which means no limit.
  maxLength_ = std::max(0, Value);
}

QStringList TFlatMemo::Lines() const {
  const QString text = toPlainText();
  // Empty text gives no lines rather than one empty line; "a\nb" gives two lines.
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void TFlatMemo::SetLines(const QStringList& Value) {
  setPlainText(Value.join(u'\n'));
}

void TFlatMemo::PaintNonClient() {
  QPainter canvas(this);
  const bool highlighted = Highlighted();
  colors_.PaintFrame(canvas, width(), height(), highlighted);
  if (scrollBars_ == ssBoth) {
    // The square between the two scroll bars takes the inner ring's colour.
    const int w = verticalScrollBar()->width();
    const int h = horizontalScrollBar()->height();
    // Example: 185 x 89 with 16-pixel scroll bars fills (166, 70, 182, 86), inside the 3-pixel
    // rings.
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
    // Once ignored, the key propagates to the parent widgets.
    event->ignore();
    return;
  }
  const QString text = event->text();
  // At the limit a printable key is refused unless there is a selection, which typing would
  // replace; e.g. MaxLength 5 with 5 characters drops a typed 'x'.
  if (maxLength_ > 0 && !text.isEmpty() && text[0].isPrint() && !textCursor().hasSelection() &&
      toPlainText().size() >= maxLength_)
    return;
  QPlainTextEdit::keyPressEvent(event);
}

void TFlatMemo::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
    FollowParentColor();
  else if (event->type() == QEvent::EnabledChange) {
    update();
  }
}
