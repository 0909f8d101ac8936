// Control restyling of the flat look: which controls it reaches, and the event filter that
// paints their flat frames, buttons and captions over them.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

#include "controls/FlatUtilitys.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatEditUnit.h"
#include "controls/TFlatMemoUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/XPMenu.h"

// ---- The style's side: every control it may restyle is polished with its restyler ----

void TXPMenuManager::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // Every control the look may reach gets its restyler; whether it paints is decided at each
  // paint, so a change of the settings, the tags or the active component needs no new polish.
  if (XPControlKind(widget) >= 0) TControlSubClass::Attach(widget);
}

void TXPMenuManager::unpolish(QWidget* widget) {
  TControlSubClass::Detach(widget);
  QProxyStyle::unpolish(widget);
}

// ---- Control restyling ----

namespace {

using FlatUtilitys::FillRect;
using FlatUtilitys::FrameRect;

TColor ColorOf(const QColor& c) {
  return RGB(c.red(), c.green(), c.blue());
}

TColor BrushColorOf(const QWidget* w, QPalette::ColorRole role) {
  return ColorOf(w->palette().color(role));
}

// The colour a widget's background shows (its "brush").
TColor BrushColor(const QWidget* w) {
  return ColorOf(w->palette().color(w->backgroundRole()));
}

// The parent's background, the colour round a control; the control's own without a parent.
TColor ParentBrushColor(const QWidget* control) {
  const QWidget* parent = control->parentWidget();
  return BrushColor(parent ? parent : control);
}

// Whether the widget is the viewport of a scroll area (an item view's, a text box's ...).
const QAbstractScrollArea* ViewportOwner(const QWidget* w) {
  const auto* area = qobject_cast<const QAbstractScrollArea*>(w ? w->parentWidget() : nullptr);
  return area && area->viewport() == w ? area : nullptr;
}

// A plain widget that only holds and lays out others: no painting or behaviour of its own.
bool PlainHolder(const QWidget* w) {
  const QMetaObject* m = w->metaObject();
  return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject ||
         qobject_cast<const QSplitter*>(w) != nullptr;
}

// Whether a text box or list draws a border of its own (a frame), as opposed to none.
bool HasBorder(const QWidget* control) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->hasFrame();
  if (dynamic_cast<const TFlatMemo*>(control)) return false;  // its flat frame is its own
  if (const auto* frame = qobject_cast<const QFrame*>(control))
    return frame->frameShape() != QFrame::NoFrame;
  return true;
}

}  // namespace

int XPControlKind(const QWidget* Control) {
  if (!Control) return -1;
  if (qobject_cast<const QComboBox*>(Control)) return xcCombo;
  if (qobject_cast<const QPlainTextEdit*>(Control) || qobject_cast<const QTextEdit*>(Control))
    return xcMemo;
  if (qobject_cast<const QLineEdit*>(Control))
    return qobject_cast<const TCustomFlatEdit*>(Control) ? -1 : xcEdit;
  // A group box with a check box in its caption keeps its own painting, which draws the box.
  if (const auto* box = qobject_cast<const QGroupBox*>(Control))
    return box->isCheckable() ? -1 : xcGroupBox;
  if (qobject_cast<const QTreeView*>(Control)) return xcTreeView;
  if (const auto* list = qobject_cast<const QListView*>(Control))
    return list->viewMode() == QListView::IconMode ? xcListView : xcListBox;
  if (qobject_cast<const QTableView*>(Control)) return xcListView;
  return -1;
}

int XPContainerKind(const QWidget* Parent) {
  if (!Parent) return -1;
  if (Parent->isWindow()) return xccForm;
  if (qobject_cast<const QGroupBox*>(Parent)) return xccGroupBox;
  if (qobject_cast<const TFlatPanel*>(Parent)) return xccPanel;
  if (qobject_cast<const QScrollArea*>(Parent)) return xccScrollBox;
  if (qobject_cast<const QTabWidget*>(Parent) || qobject_cast<const QStackedWidget*>(Parent))
    return xccTabSheet;
  const QWidget* above = Parent->parentWidget();
  // A scroll area's viewport holds only its contents; an item view's holds its cell editors,
  // which are parts of the view rather than controls of the window.
  if (const QAbstractScrollArea* area = ViewportOwner(Parent))
    return qobject_cast<const QScrollArea*>(area) ? xccScrollBox : -1;
  if (above) {
    if (const QAbstractScrollArea* area = ViewportOwner(above))
      if (qobject_cast<const QScrollArea*>(area)) return xccScrollBox;
    if (qobject_cast<const QStackedWidget*>(above)) return xccTabSheet;
    if (const auto* main = qobject_cast<const QMainWindow*>(above))
      if (main->centralWidget() == Parent) return xccForm;
  }
  if (PlainHolder(Parent)) return xccPanel;
  return -1;
}

bool XPRestyles(TXPMenu* X, const QWidget* Control) {
  if (!X || !X->Active() || !Control) return false;
  const int kind = XPControlKind(Control);
  if (kind < 0 || !(X->XPControls() & XPBit(kind))) return false;
  const QWidget* parent = Control->parentWidget();
  const int container = XPContainerKind(parent);
  if (container < 0 || !(X->XPContainers() & XPBit(container))) return false;
  if (XPTag(Control) == XPExemptTag || XPTag(parent) == XPExemptTag) return false;
  return Control->window()->windowType() != Qt::Popup;
}

TControlSubClass::TControlSubClass(QWidget* Control) : QObject(Control), control_(Control) {
  setObjectName("XPControlSubClass");
  Control->installEventFilter(this);
  focused_ = Control->hasFocus();
  mouseInControl_ = Control->isEnabled() && Control->underMouse();
}

TControlSubClass* TControlSubClass::Of(const QWidget* Control) {
  return Control ? Control->findChild<TControlSubClass*>(QString(), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

TControlSubClass* TControlSubClass::Attach(QWidget* Control) {
  if (TControlSubClass* existing = Of(Control)) return existing;
  return new TControlSubClass(Control);
}

void TControlSubClass::Detach(QWidget* Control) {
  if (TControlSubClass* existing = Of(Control)) {
    Control->removeEventFilter(existing);
    delete existing;
    Control->update();
  }
}

void TControlSubClass::Paint() {
  control_->update();
}

bool TControlSubClass::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != control_) return false;
  switch (Event->type()) {
    case QEvent::Paint: {
      TXPMenu* x = XPMenuManager ? XPMenuManager->XPMenuFor(control_) : nullptr;
      if (!XPRestyles(x, control_)) return false;  // the control as it paints itself
      // The control paints first; the flat look goes over it.
      static_cast<QObject*>(control_)->event(Event);
      ControlSubClass(*x);
      return true;
    }
    case QEvent::Enter:
      // A disabled control takes no notice of the mouse.
      if (control_->isEnabled()) {
        mouseInControl_ = true;
        Paint();
      }
      break;
    case QEvent::Leave:
      if (control_->isEnabled()) {
        mouseInControl_ = false;
        Paint();
      }
      break;
    case QEvent::FocusIn:
      // Taking the focus lights the control up as the mouse does; the mouse leaving then leaves
      // the focused look.
      focused_ = true;
      mouseInControl_ = true;
      Paint();
      break;
    case QEvent::FocusOut:
      focused_ = false;
      mouseInControl_ = false;
      Paint();
      break;
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        lButtonDown_ = true;
        Paint();
      }
      break;
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        lButtonDown_ = false;
        Paint();
      }
      break;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(Event);
      if (key->key() == Qt::Key_Space) {
        spaceDown_ = true;
        // Holding the bar repeats the key: one repaint per press.
        if (!key->isAutoRepeat()) Paint();
      }
      break;
    }
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(Event);
      if (key->key() == Qt::Key_Space && !key->isAutoRepeat()) {
        spaceDown_ = false;
        Paint();
      }
      break;
    }
    case QEvent::Hide:
      // A control that leaves the screen (its window closed under the mouse) is met cold when it
      // comes back.
      mouseInControl_ = lButtonDown_ = spaceDown_ = false;
      break;
    case QEvent::EnabledChange:
      if (!control_->isEnabled()) mouseInControl_ = false;
      Paint();
      break;
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
      Paint();
      break;
    default:
      break;
  }
  return false;
}

void TControlSubClass::ControlSubClass(TXPMenu& X) {
  // The focus as it stands now: a combo box's own text field holding it counts as the combo's.
  const QWidget* focus = QApplication::focusWidget();
  focused_ = focus && (focus == control_ || control_->isAncestorOf(focus));
  const TXPColors& colors = X.Colors();
  QPainter canvas(control_);
  switch (XPControlKind(control_)) {
    case xcCombo:
      PaintCombo(canvas, colors);
      break;
    case xcEdit:
    case xcMemo:
      PaintEdit(canvas, colors);
      break;
    case xcGroupBox:
      PaintGroupBox(canvas, colors);
      break;
    case xcListBox:
    case xcTreeView:
    case xcListView:
      PaintListControl(canvas, colors);
      break;
    default:
      break;
  }
}

void TControlSubClass::PaintCombo(QPainter& Canvas, const TXPColors& C) {
  auto* combo = static_cast<QComboBox*>(control_);
  auto* flat = qobject_cast<TFlatComboBox*>(combo);
  const int W = combo->width(), H = combo->height();
  const TColor parent = ParentBrushColor(combo);
  const TColor color =
      flat ? ColorToRGB(flat->Color())
           : BrushColorOf(combo, combo->isEditable() ? QPalette::Base : QPalette::Button);
  const bool hot = mouseInControl_;
  const bool dropped = flat ? flat->DroppedDown() : combo->view() && combo->view()->isVisible();
  TColor arrow = combo->isEnabled() ? clBlack : clWhite;
  TColor border, button;
  if (hot) {
    border = C.SelectionBorder;
    button = C.Selection;
  } else {
    border = color;
    button = XPTag(combo) == 1000 ? LightenColor(parent, 16) : ColorToRGB(clBtnFace);
  }
  if (focused_ && !hot) {
    border = LightenColor(C.SelectionBorder, 60);
    button = C.CheckedArea;
  }
  if (dropped) {
    border = C.SelectionBorder;
    button = C.CheckedAreaSelected;
    arrow = clWhite;
  }
  // Open, the list holds the focus on the combo box's behalf.
  const bool lit = hot || focused_ || dropped;
  // The client rectangle and the row inside its top edge in the parent's colour; inside them the
  // frame, framed in the control's colour and then, one row taller, in the border colour. Lit, the
  // frame grows by a pixel and takes the outer ring.
  FrameRect(Canvas, Rect(0, 0, W, H), parent);
  FillRect(Canvas, Rect(1, 1, W - 1, 2), parent);
  const int g = lit ? 1 : 0;
  const TRect inner = Rect(1 - g, 2 - g, W - 1 + g, H - 1 + g);
  FrameRect(Canvas, inner, color);
  const TRect frame = Rect(inner.Left, inner.Top - 1, inner.Right, inner.Bottom);
  FrameRect(Canvas, frame, border);
  if (flat && flat->Style() == csSimple) return;
  // The button strip, a scroll bar wide and a pixel more (two lit), inside the frame; a strip of
  // the control's colour beside it, the separating line, and the arrow.
  const int extent = combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
  const int bw = extent + 1 + g;
  const TRect strip = Rect(frame.Right - bw, frame.Top + 1, frame.Right - 1, frame.Bottom - 1);
  FillRect(Canvas, Rect(strip.Left - 5, strip.Top, strip.Left, strip.Bottom), color);
  FillRect(Canvas, strip, button);
  FillRect(Canvas, Rect(strip.Left, strip.Top, strip.Left + 1, strip.Bottom), border);
  // Ten pixels from the right edge; ten below the top on the combo boxes' usual 21 and 22 pixel
  // heights, and kept in the middle on taller ones.
  DrawArrow(Canvas, W - 10, (H - 3) / 2 + 1, arrow);
}

void TControlSubClass::PaintEdit(QPainter& Canvas, const TXPColors& C) {
  const TColor parent = ParentBrushColor(control_);
  const TColor color = BrushColorOf(control_, QPalette::Base);
  const bool hot = mouseInControl_;
  TColor frame = hot || focused_ ? LightenColor(C.SelectionBorder, 60) : DarkenColor(parent, 60);
  if (!HasBorder(control_))
    frame = hot && !focused_ ? LightenColor(MergeColors({color, parent}), 40) : color;
  // Round the client area: a text box's viewport where it has one, else the whole control.
  QRect client = control_->rect();
  if (const auto* area = qobject_cast<const QAbstractScrollArea*>(control_))
    client = area->viewport()->geometry().adjusted(-1, -1, 1, 1) & control_->rect();
  FrameRect(Canvas, Rect(client.left(), client.top(), client.right() + 1, client.bottom() + 1),
            frame);
}

void TControlSubClass::PaintGroupBox(QPainter& Canvas, const TXPColors&) {
  auto* box = static_cast<QGroupBox*>(control_);
  const TColor color = BrushColor(box);
  const QFontMetrics fm(box->font());
  const QString caption = box->title();
  const int H = fm.height();
  const int W = caption.isEmpty() ? 0 : fm.size(Qt::TextShowMnemonic, caption).width();
  // The standard frame and caption go under the control's colour; then a one-pixel frame from
  // half the caption's height down, light above and left, dark below and right.
  FillRect(Canvas, Rect(0, 0, box->width(), box->height()), color);
  const TColor top = LightenColor(color, 60), bottom = DarkenColor(color, 60);
  FlatUtilitys::Frame3D(Canvas, Rect(0, H / 2, box->width(), box->height()), top, bottom, 1);
  if (W == 0) return;
  // The caption breaks the top line 9 pixels from the left, on the control's colour.
  const QRect text(9, 0, W, H);
  FillRect(Canvas, Rect(text.left(), text.top(), text.right() + 1, text.bottom() + 1), color);
  Canvas.setFont(box->font());
  Canvas.setPen(box->palette().color(box->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                     QPalette::WindowText));
  Canvas.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine,
                  caption);
}

void TControlSubClass::PaintListControl(QPainter& Canvas, const TXPColors& C) {
  const TColor parent = ParentBrushColor(control_);
  const bool single = HasBorder(control_);
  TColor frame;
  if (mouseInControl_ || focused_)
    frame = LightenColor(C.SelectionBorder, single ? 60 : 80);
  else
    frame = single ? DarkenColor(parent, 60) : parent;
  FrameRect(Canvas, Rect(0, 0, control_->width(), control_->height()), frame);
}
