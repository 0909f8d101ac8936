/*
 * Draws the flat frame shared by the single-line edit and the memo, and implements the single-line
 * edit itself. TFlatEditColors holds the frame colours and paints the rings. TFlatEditFrame stores
 * each colour setter's value in colors_ and calls RedrawBorder, which puts the face colour into
 * the palette's Base role and repaints. Hover and focus events change what Highlighted() reports
 * and then redraw. TCustomFlatEdit draws the rings over QLineEdit's painting, passes typed
 * characters through AcceptTypedChar and onKeyPress, and keeps its height fitted to the font.
 */
#include "controls/TFlatEditUnit.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <algorithm>
#include <type_traits>

using namespace FlatUtilitys;

// Without UseAdvColors, ColorFocused and ColorBorder keep their stored values. With it, each is
// derived from ColorFlat using its own 0..100 amount.
void TFlatEditColors::CalcAdvancedColors() {
  if (!UseAdvColors) return;
  ColorFocused = CalcAdvancedColor(ColorFlat, ColorFocused, AdvColorFocused, false);
  ColorBorder = CalcAdvancedColor(ColorFlat, ColorBorder, AdvColorBorder, true);
}

void TFlatEditColors::ParentColorChanged(TColor parentColor) {
  // With UseAdvColors, ColorFlat follows the parent even when ParentColor is false, because the
  // derived colours need the current base.
  if (UseAdvColors) {
    ColorFlat = parentColor;
    CalcAdvancedColors();
  } else if (ParentColor) {
    ColorFlat = parentColor;
  }
}

// Example: 121 x 19 gives the border ring on (0,0,121,19) and face rings on (1,1,120,18) and
// (2,2,119,17), which fills exactly the outer 3 pixels.
void TFlatEditColors::PaintFrame(QPainter& canvas, int width, int height, bool highlighted) const {
  const TColor inner = highlighted ? ColorFocused : ColorFlat;
  TRect r = Rect(0, 0, width, height);
  FrameRect(canvas, r, ColorBorder);
  for (int i = 0; i < 2; ++i) {
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    FrameRect(canvas, r, inner);
  }
}

template <class Base>
void TFlatEditFrame<Base>::SetColorFocused(TColor Value) {
  colors_.ColorFocused = Value;
  RedrawBorder();
}

template <class Base>
void TFlatEditFrame<Base>::SetColorBorder(TColor Value) {
  colors_.ColorBorder = Value;
  RedrawBorder();
}

template <class Base>
void TFlatEditFrame<Base>::SetColorFlat(TColor Value) {
  colors_.ColorFlat = Value;
  // An explicit colour stops following the parent; otherwise the next parent palette change would
  // overwrite it.
  colors_.ParentColor = false;
  colors_.CalcAdvancedColors();
  RedrawBorder();
}

template <class Base>
void TFlatEditFrame<Base>::SetParentColor(bool Value) {
  colors_.ParentColor = Value;
  if (Value) colors_.ColorFlat = ParentColorOf(this, colors_.ColorFlat);
  colors_.CalcAdvancedColors();
  RedrawBorder();
}

template <class Base>
void TFlatEditFrame<Base>::SetAdvColorFocused(int Value) {
  // Out-of-range amounts are clamped, e.g. 150 becomes 100 and -5 becomes 0.
  colors_.AdvColorFocused = std::clamp(Value, 0, 100);
  colors_.CalcAdvancedColors();
  RedrawBorder();
}

template <class Base>
void TFlatEditFrame<Base>::SetAdvColorBorder(int Value) {
  colors_.AdvColorBorder = std::clamp(Value, 0, 100);
  colors_.CalcAdvancedColors();
  RedrawBorder();
}

template <class Base>
void TFlatEditFrame<Base>::SetUseAdvColors(bool Value) {
  colors_.UseAdvColors = Value;
  // Both flags switch together so the derived colours start from the parent's current colour.
  colors_.ParentColor = Value;
  if (Value) colors_.ColorFlat = ParentColorOf(this, colors_.ColorFlat);
  colors_.CalcAdvancedColors();
  RedrawBorder();
}

template <class Base>
bool TFlatEditFrame<Base>::Highlighted() const {
  if (this->hasFocus()) return true;
  if (!mouseInControl_) return false;
  // Another control of this kind holding the focus keeps the highlight to itself.
  const QWidget* focused = QApplication::focusWidget();
  // metaObject identifies the most-derived class, so a focused TFlatEdit suppresses the hover of
  // another TFlatEdit but not of a TFlatMemo.
  return !(focused && focused->metaObject() == this->metaObject());
}

template <class Base>
void TFlatEditFrame<Base>::RedrawBorder() {
  QPalette pal = this->palette();
  const QColor face = ToQColor(Highlighted() ? colors_.ColorFocused : colors_.ColorFlat);
  // Only the text background: the window colour stays inherited, so a change of the parent's
  // colour still reaches this control.
  if (pal.color(QPalette::Base) != face) {
    // Skipping an equal colour avoids a palette change that would come back through changeEvent on
    // every redraw.
    pal.setColor(QPalette::Base, face);
    this->setPalette(pal);
  }
  this->update();
  // A plain-text edit paints its text in the viewport, a separate widget, so the viewport needs
  // its own update.
  if constexpr (std::is_base_of_v<QAbstractScrollArea, Base>) this->viewport()->update();
}

template <class Base>
void TFlatEditFrame<Base>::FollowParentColor() {
  // Our own palette change (the face colour) comes back as a palette change too: only a
  // different parent colour counts.
  const TColor parentColor = ParentColorOf(this, colors_.ColorFlat);
  if ((colors_.ParentColor || colors_.UseAdvColors) && parentColor != colors_.ColorFlat) {
    colors_.ParentColorChanged(parentColor);
    RedrawBorder();
  }
}

template <class Base>
void TFlatEditFrame<Base>::enterEvent(QEnterEvent* event) {
  // A disabled control takes no mouse input, the hover included (Qt still reports the entry).
  if (this->isEnabled() && QApplication::activeWindow()) {
    mouseInControl_ = true;
    RedrawBorder();
  }
  Base::enterEvent(event);
}

template <class Base>
void TFlatEditFrame<Base>::leaveEvent(QEvent* event) {
  // Leaving always clears the hover, even when the entry was not counted.
  mouseInControl_ = false;
  RedrawBorder();
  Base::leaveEvent(event);
}

template <class Base>
void TFlatEditFrame<Base>::focusInEvent(QFocusEvent* event) {
  // Qt has already updated hasFocus() when this event arrives, so Highlighted() sees the new state
  // after the base handler.
  Base::focusInEvent(event);
  RedrawBorder();
}

template <class Base>
void TFlatEditFrame<Base>::focusOutEvent(QFocusEvent* event) {
  Base::focusOutEvent(event);
  RedrawBorder();
}

// The member definitions exist only in this file, so these two explicit instantiations are the
// only Base types that link.
template class TFlatEditFrame<QLineEdit>;
template class TFlatEditFrame<QPlainTextEdit>;

TCustomFlatEdit::TCustomFlatEdit(QWidget* parent) : TFlatEditFrame(parent) {
  // QLineEdit's own frame is dropped, and 3-pixel margins keep the text off the rings that
  // paintEvent draws.
  setFrame(false);
  setContentsMargins(3, 3, 3, 3);
  resize(121, 19);
  // Without a parent there is no colour to take, so the default ColorFlat stays until a
  // ParentChange.
  if (parent) colors_.ParentColorChanged(ParentColorOf(this, colors_.ColorFlat));
  connect(this, &QLineEdit::textChanged, this, [this] { emit onChange(); });
  RedrawBorder();
}

void TCustomFlatEdit::paintEvent(QPaintEvent* event) {
  // The rings are painted after the base paint so they lie over the line edit's background.
  QLineEdit::paintEvent(event);
  QPainter canvas(this);
  colors_.PaintFrame(canvas, width(), height(), Highlighted());
}

bool TCustomFlatEdit::AcceptTypedChar(QChar) {
  return true;
}

void TCustomFlatEdit::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  // The Delete key arrives with the DEL character (X11, Wayland): it edits, it is not typed.
  const bool typed = text.size() == 1 && text[0] != QChar(0x7f) &&
                     !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (typed) {
    QChar key = text[0];
    if (!AcceptTypedChar(key)) return;
    emit onKeyPress(key);
    if (key.isNull()) return;
    // A handler may replace the character: turning 'a' into 'A' sends a copy of the event carrying
    // 'A', and setting it to null drops the key.
    if (key != text[0]) {
      QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(key));
      QLineEdit::keyPressEvent(&changed);
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TCustomFlatEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  switch (event->type()) {
    case QEvent::ParentChange:
    // In both cases the parent colour is read again, but only while ColorFlat follows it.
    case QEvent::ParentAboutToChange:
      if (colors_.ParentColor || colors_.UseAdvColors) {
        colors_.ParentColorChanged(ParentColorOf(this, colors_.ColorFlat));
        RedrawBorder();
      }
      break;
    case QEvent::PaletteChange:
      FollowParentColor();
      break;
    case QEvent::FontChange:
      // A new font changes the cell height, so the height is fitted again.
      AdjustHeight();
      break;
    case QEvent::EnabledChange:
      update();
      break;
    default:
      break;
  }
}

void TCustomFlatEdit::showEvent(QShowEvent* event) {
  AdjustHeight();
  QLineEdit::showEvent(event);
}

void TCustomFlatEdit::AdjustHeight() {
  // Example: a font 13 pixels high gives 19, the constructor's default height, which is the text
  // plus two 3-pixel frames.
  const int h = QFontMetrics(font()).height() + 6;
  if (height() != h) resize(width(), h);
}
