#include "controls/XPMenu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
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
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>
#include <algorithm>

#include "controls/FlatUtilitys.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatEditUnit.h"
#include "controls/TFlatMemoUnit.h"
#include "controls/TFlatPanelUnit.h"

TXPMenuManager* XPMenuManager = nullptr;

namespace {

// n / d rounded half to even, for n >= 0 and d > 0.
int RoundDiv(int n, int d) {
  int q = n / d;
  const int r2 = 2 * (n % d);
  if (r2 > d || (r2 == d && (q & 1))) ++q;
  return q;
}

int ClampChannel(int c) {
  return std::clamp(c, 0, 255);
}

void SetPixel(QPainter& canvas, int x, int y, TColor color) {
  canvas.fillRect(x, y, 1, 1, QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
}

// A horizontal run of n pixels from (x, y).
void HLine(QPainter& canvas, int x, int y, int n, TColor color) {
  if (n > 0)
    canvas.fillRect(x, y, n, 1, QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
}

// A line from (x0, y0) to (x1, y1) without its last point, one pixel wide, on whole pixels.
void LineNoLast(QPainter& canvas, int x0, int y0, int x1, int y1, TColor color) {
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int steps = std::max(dx, dy);
  for (int i = 0; i < steps; ++i) {
    const int x = x0 + RoundDiv(i * dx, steps) * (x1 >= x0 ? 1 : -1);
    const int y = y0 + RoundDiv(i * dy, steps) * (y1 >= y0 ? 1 : -1);
    SetPixel(canvas, x, y, color);
  }
}

QRgb WithRgb(QRgb pixel, TColor c) {
  return qRgba(GetRValue(c), GetGValue(c), GetBValue(c), qAlpha(pixel));
}

TColor FromRgb(QRgb p) {
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

// Runs f over every pixel, computing it once per run of equal pixels.
template <typename F>
void MapPixels(QImage& bitmap, F f) {
  if (bitmap.isNull()) return;
  if (bitmap.format() != QImage::Format_ARGB32 && bitmap.format() != QImage::Format_RGB32)
    bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
  bool have = false;
  QRgb lastIn = 0, lastOut = 0;
  for (int y = 0; y < bitmap.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < bitmap.width(); ++x) {
      if (!have || row[x] != lastIn) {
        lastIn = row[x];
        lastOut = WithRgb(lastIn, f(FromRgb(lastIn)));
        have = true;
      }
      row[x] = lastOut;
    }
  }
}

}  // namespace

// ---- Colour functions ----

TColor LightenColor(TColor Color, int Percent) {
  const TColor c = ColorToRGB(Color);
  const int p = std::clamp(Percent, 0, 100);
  auto lighten = [p](int v) { return ClampChannel(v + RoundDiv((255 - v) * p, 100)); };
  return RGB(lighten(GetRValue(c)), lighten(GetGValue(c)), lighten(GetBValue(c)));
}

TColor DarkenColor(TColor Color, int Amount) {
  const TColor c = ColorToRGB(Color);
  return RGB(ClampChannel(GetRValue(c) - Amount), ClampChannel(GetGValue(c) - Amount + 2),
             ClampChannel(GetBValue(c) - Amount));
}

TColor GrayColor(TColor Color, int Level) {
  const TColor c = ColorToRGB(Color);
  const int g = std::clamp((GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3 + Level, 0, 240);
  return RGB(g, g, g);
}

TColor MergeColors(std::initializer_list<TColor> Colors) {
  if (Colors.size() == 0) return clBlack;
  int r = 0, g = 0, b = 0;
  for (TColor color : Colors) {
    const TColor c = ColorToRGB(color);
    r += GetRValue(c);
    g += GetGValue(c);
    b += GetBValue(c);
  }
  const int n = static_cast<int>(Colors.size());
  return RGB(r / n, g / n, b / n);
}

void GrayBitmap(QImage& Bitmap, int Level) {
  MapPixels(Bitmap, [Level](TColor c) { return GrayColor(c, Level); });
}

void DimBitmap(QImage& Bitmap, int Percent) {
  const int p = std::min(Percent, 100);
  MapPixels(Bitmap, [p](TColor c) { return LightenColor(c, p); });
}

void DrawBitmapShadow(const QImage& Bitmap, QPainter& Canvas, int X, int Y, TColor Color) {
  if (Bitmap.isNull()) return;
  const QImage img = Bitmap.convertToFormat(QImage::Format_ARGB32);
  const QRgb background = img.pixel(0, img.height() - 1);
  const TColor c = ColorToRGB(Color);
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (row[x] != background && qAlpha(row[x]) >= 128) SetPixel(Canvas, X + x, Y + y, c);
  }
}

void DrawArrow(QPainter& Canvas, int X, int Y, TColor Color) {
  const TColor c = ColorToRGB(Color);
  HLine(Canvas, X, Y, 5, c);
  HLine(Canvas, X + 1, Y + 1, 3, c);
  HLine(Canvas, X + 2, Y + 2, 1, c);
}

void DrawArrows(QPainter& Canvas, int X, int Y, int Direction, TColor Color) {
  if (Direction != 0 && Direction != 1) return;
  const TColor c = ColorToRGB(Color);
  const int dir = Direction == 0 ? 1 : -1;  // rows grow away from the point
  // Seven short diagonals: the arms of the head, thickened downwards (away from the point).
  for (int k = 0; k < 3; ++k) {
    LineNoLast(Canvas, X, Y + dir * k, X - 4, Y + dir * (4 + k), c);
    LineNoLast(Canvas, X, Y + dir * k, X + 4, Y + dir * (4 + k), c);
  }
  SetPixel(Canvas, X, Y + dir * 3, c);
}

void DrawTick(QPainter& Canvas, int X, int Y, TColor Color) {
  const TColor c = ColorToRGB(Color);
  for (int k = 0; k < 3; ++k) {
    LineNoLast(Canvas, X + 2, Y - 5 - k, X + 4, Y - 3 - k, c);
    LineNoLast(Canvas, X + 4, Y - 3 - k, X + 9, Y - 8 - k, c);
    SetPixel(Canvas, X + 9, Y - 8 - k, c);
  }
}

int XPTag(const QObject* object) {
  if (!object) return 0;
  bool ok = false;
  const int tag = object->property(XPTagProperty).toInt(&ok);
  return ok ? tag : 0;
}

// ---- Menu measuring ----

QSize MeasureMenuItem(const TMenuItemInfo& Item, const QFont& Font, int IconWidth) {
  // Filled in with the menu painting.
  return QSize(0, 0);
}

// ---- TXPMenu ----

TXPMenu::TXPMenu(QWidget* Owner) : QObject(Owner), owner_(Owner) {
  // The desktop's menu font until the window sets its own.
  font_.Name = QApplication::font("QMenu").family().toStdString();
  font_.Height = -12;
  font_.Color = clMenuText;
  selectFontColor_ = font_.Color;
  InitColors();
  CreateXPMenuManager();
  XPMenuManager->AddXPMenu(this);
}

TXPMenu::~TXPMenu() {
  if (!XPMenuManager) return;
  XPMenuManager->RemoveXPMenu(this);
  // The last component takes the look with it: the plain style comes back (and the application
  // frees the manager with the style it replaces).
  if (XPMenuManager->Empty() && QCoreApplication::instance())
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

void TXPMenu::SetFont(const TFont& Value) {
  font_ = Value;
  colorsChanged_ = true;
  Restyle();
}

void TXPMenu::SetMenuBarColor(TColor Value) {
  SetColorField(menuBarColor_, Value);
  Restyle();
}

void TXPMenu::SetUseSystemColors(bool Value) {
  useSystemColors_ = Value;
  colorsChanged_ = true;
  Restyle();
}

void TXPMenu::SetXPContainers(TXPContainers Value) {
  if (Value == xpContainers_) return;
  xpContainers_ = Value;
  if (active_) Restyle();
}

void TXPMenu::SetXPControls(TXPControls Value) {
  if (Value == xpControls_) return;
  xpControls_ = Value;
  if (active_) Restyle();
}

void TXPMenu::SetActive(bool Value) {
  if (Value == active_) return;
  active_ = Value;
  if (XPMenuManager) XPMenuManager->ReassignSubclasses(nullptr);
  Restyle();
}

void TXPMenu::SetDisableSubclassing(bool Value) {
  if (Value == disableSubclassing_) return;
  disableSubclassing_ = Value;
  if (XPMenuManager) XPMenuManager->ReassignSubclasses(Value ? this : nullptr);
  Restyle();
}

void TXPMenu::SetColorField(TColor& Field, TColor Value) {
  Field = Value;
  colorsChanged_ = true;
}

const TXPColors& TXPMenu::Colors() {
  if (colorsChanged_) InitColors();
  return colors_;
}

void TXPMenu::InitColors() {
  colorsChanged_ = false;
  TXPColors& c = colors_;
  // Every display here has at least 16 bits per pixel.
  c.DeepDisplay = true;
  c.Face = ColorToRGB(color_);
  c.IconColumn = ColorToRGB(iconBackColor_);
  if (c.DeepDisplay) {
    if (useDimColor_) {
      c.Selection = LightenColor(selectColor_, 68);
      c.CheckedArea = LightenColor(selectColor_, 80);
      c.CheckedAreaSelected = LightenColor(selectColor_, 50);
    } else {
      c.Selection = c.CheckedArea = c.CheckedAreaSelected = ColorToRGB(selectColor_);
    }
    c.MenuBorder = DarkenColor(clBtnFace, 90);
    c.MenuShadow = DarkenColor(clBtnFace, 76);
  } else {
    c.Selection = ColorToRGB(selectColor_);
    c.CheckedArea = clWhite;
    c.CheckedAreaSelected = clSilver;
    c.MenuBorder = c.MenuShadow = ColorToRGB(clBtnShadow);
  }
  c.SelectionBorder = ColorToRGB(selectBorderColor_);
  c.SelectionFont = ColorToRGB(selectFontColor_);
  c.MenuBar = ColorToRGB(menuBarColor_);
  c.Disabled = ColorToRGB(disabledColor_);
  c.Checked = ColorToRGB(checkedColor_);
  c.Separator = ColorToRGB(separatorColor_);
  if (useSystemColors_) {
    c.SelectionFont = ColorToRGB(font_.Color);
    if (c.DeepDisplay) {
      c.Face = LightenColor(clBtnFace, 86);
      c.IconColumn = LightenColor(clBtnFace, 16);
      c.Selection = LightenColor(clHighlight, 68);
      c.SelectionBorder = ColorToRGB(clHighlight);
      c.MenuBar = ColorToRGB(clBtnFace);
      c.Disabled = LightenColor(clBtnShadow, 10);
      c.Separator = LightenColor(clBtnShadow, 25);
      c.Checked = ColorToRGB(clHighlight);
      c.CheckedArea = LightenColor(clHighlight, 80);
      c.CheckedAreaSelected = LightenColor(clHighlight, 50);
    } else {
      c.Face = clWhite;
      c.IconColumn = ColorToRGB(clBtnFace);
      c.Selection = clWhite;
      c.SelectionBorder = ColorToRGB(clHighlight);
      c.MenuBar = ColorToRGB(clBtnFace);
      c.Disabled = ColorToRGB(clBtnShadow);
      c.Checked = ColorToRGB(clHighlight);
      c.Separator = ColorToRGB(clBtnShadow);
      c.CheckedArea = c.CheckedAreaSelected = clWhite;
    }
  }
}

QFont TXPMenu::MenuFont() const {
  // Filled in with the menu painting (font substitutes).
  QFont f(QString::fromStdString(font_.Name));
  f.setPixelSize(std::max(1, std::abs(font_.Height)));
  return f;
}

void TXPMenu::Restyle() {
  if (XPMenuManager) XPMenuManager->RepaintAll();
}

// ---- TXPMenuManager ----

TXPMenuManager::TXPMenuManager() : QProxyStyle(QStyleFactory::create("Fusion")) {}

TXPMenuManager::~TXPMenuManager() {
  if (XPMenuManager == this) XPMenuManager = nullptr;
}

void CreateXPMenuManager() {
  if (XPMenuManager) return;
  XPMenuManager = new TXPMenuManager;
  // The application owns its style from here on.
  QApplication::setStyle(XPMenuManager);
}

void TXPMenuManager::AddXPMenu(TXPMenu* X) {
  xpMenus_.emplace_back(X);
  if (!current_ && X->Active() && !X->DisableSubclassing()) current_ = X;
}

void TXPMenuManager::RemoveXPMenu(TXPMenu* X) {
  if (current_ == X) ReassignSubclasses(X);
  std::erase_if(xpMenus_, [X](const QPointer<TXPMenu>& p) { return !p || p == X; });
  if (current_ == X) current_ = nullptr;
  RepaintAll();
}

TXPMenu* TXPMenuManager::FindActiveXPMenu(TXPMenu* Old) const {
  for (const QPointer<TXPMenu>& p : xpMenus_)
    if (p && p != Old && p->Active() && !p->DisableSubclassing()) return p;
  return nullptr;
}

void TXPMenuManager::ReassignSubclasses(TXPMenu* Old) {
  // The current component keeps the look while it is still fit for it.
  if (current_ && current_ != Old && current_->Active() && !current_->DisableSubclassing()) return;
  current_ = FindActiveXPMenu(Old);
}

TXPMenu* TXPMenuManager::XPMenuFor(const QWidget* widget) const {
  if (widget) {
    if (XPTag(widget) == XPExemptTag) return nullptr;
    if (const QWidget* window = widget->window()) {
      if (auto* own = window->findChild<TXPMenu*>(QString(), Qt::FindDirectChildrenOnly))
        return own->Active() && !own->DisableSubclassing() ? own : nullptr;
    }
  }
  return current_;
}

void TXPMenuManager::RepaintAll() {
  for (QWidget* w : QApplication::allWidgets()) w->update();
}

void TXPMenuManager::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
}

QSize TXPMenuManager::sizeFromContents(ContentsType type, const QStyleOption* option,
                                       const QSize& size, const QWidget* widget) const {
  return QProxyStyle::sizeFromContents(type, option, size, widget);
}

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
  if (qobject_cast<const QGroupBox*>(Control)) return xcGroupBox;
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

TControlSubClass::~TControlSubClass() {
  // The control is the parent: while it is being destroyed it no longer needs the filter taken
  // off, and it drops filters that are gone by itself.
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
