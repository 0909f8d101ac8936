#include "controls/XPMenu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "controls/FlatUtilitys.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatEditUnit.h"
#include "controls/TFlatMemoUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "platform/qt/QtFontRaster.h"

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

using FlatUtilitys::DrawLine;
using FlatUtilitys::ToQColor;

void SetPixel(QPainter& canvas, int x, int y, TColor color) {
  FlatUtilitys::FillRect(canvas, Rect(x, y, x + 1, y + 1), color);
}

// A horizontal run of n pixels from (x, y).
void HLine(QPainter& canvas, int x, int y, int n, TColor color) {
  FlatUtilitys::FillRect(canvas, Rect(x, y, x + n, y + 1), color);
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
    DrawLine(Canvas, {X, Y + dir * k}, {X - 4, Y + dir * (4 + k)}, c);
    DrawLine(Canvas, {X, Y + dir * k}, {X + 4, Y + dir * (4 + k)}, c);
  }
  SetPixel(Canvas, X, Y + dir * 3, c);
}

void DrawTick(QPainter& Canvas, int X, int Y, TColor Color) {
  const TColor c = ColorToRGB(Color);
  for (int k = 0; k < 3; ++k) {
    DrawLine(Canvas, {X + 2, Y - 5 - k}, {X + 4, Y - 3 - k}, c);
    DrawLine(Canvas, {X + 4, Y - 3 - k}, {X + 9, Y - 8 - k}, c);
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
  const QFontMetrics fm(Font);
  const bool separator = Item.Caption == QLatin1String("-");
  QString text = separator ? QString() : Item.Caption;
  // The gap of three wide letters keeps the shortcut clear of the caption.
  if (!Item.ShortCut.trimmed().isEmpty())
    text = Item.Caption + QStringLiteral("WWW") + Item.ShortCut;
  int w = fm.horizontalAdvance(text) + 5;
  // The accelerator's "&" is not drawn.
  if (text.contains(QLatin1Char('&'))) w -= fm.horizontalAdvance(QLatin1Char('&'));
  int glyphWidth = Item.GlyphWidth;
  if (!Item.TopLevel) {
    glyphWidth = std::max(glyphWidth, IconWidth);  // every item reserves the icon column
    if (Item.HasSubItems) w += 6;                  // room for the sub-menu arrow
  }
  w += glyphWidth;
  int h = 4;
  if (!separator) {
    const int th = fm.height();
    h = std::max(th + static_cast<int>(std::lrint(0.75 * th)), Item.GlyphHeight + 6);
  }
  return QSize(std::max(w, 0), h);
}

int GradientStep(int Column, int IconWidth) {
  constexpr int kMax = 96;
  const int band = std::max(IconWidth + 5, 1);  // the columns that lighten fast
  const int column = std::max(Column, 0);
  if (column < band) return std::min(1 + 3 * column, kMax);
  const int atBandEnd = std::min(1 + 3 * (band - 1), kMax);
  return static_cast<int>(std::min<int64_t>(int64_t(atBandEnd) + (column - band + 1), kMax));
}

namespace {

// Glyphs of menu items are taken at the small icon size.
constexpr int kGlyphSize = 16;

// Fills columns [x0, x1) of rows [y0, y1) with the menu gradient, column 0 at origin.
void GradientColumns(QPainter& p, int origin, int x0, int x1, int y0, int y1, TColor iconColumn,
                     int iconWidth) {
  if (x1 <= x0 || y1 <= y0) return;
  for (int x = x0; x < x1; ++x) {
    const int step = GradientStep(x - origin, iconWidth);
    const QColor color = ToQColor(LightenColor(iconColumn, step));
    if (step >= 96) {  // the gradient has reached its end: the rest in one piece
      p.fillRect(x, y0, x1 - x, y1 - y0, color);
      return;
    }
    p.fillRect(x, y0, 1, y1 - y0, color);
  }
}

// The background of a menu item or of the menu around its items: the gradient, or the face
// colour with the icon column; the icon column starts at origin.
void PaintMenuBackground(QPainter& p, const QRect& r, int origin, const TXPMenu& xp,
                         const TXPColors& c) {
  if (c.DeepDisplay && xp.Gradient()) {
    GradientColumns(p, origin, r.left(), r.right() + 1, r.top(), r.bottom() + 1, c.IconColumn,
                    xp.IconWidth());
    return;
  }
  p.fillRect(r, ToQColor(c.Face));
  p.fillRect(QRect(origin, r.top(), xp.IconWidth(), r.height()).intersected(r),
             ToQColor(c.IconColumn));
}

// A rectangle filled with fill and outlined in border, both inside r.
void FramedRect(QPainter& p, const QRect& r, TColor fill, TColor border) {
  if (r.width() <= 0 || r.height() <= 0) return;
  p.fillRect(r, ToQColor(border));
  if (r.width() > 2 && r.height() > 2) p.fillRect(r.adjusted(1, 1, -1, -1), ToQColor(fill));
}

// The menu or menu bar a menu opens from, else its parent widget.
const QWidget* MenuOpener(const QMenu* menu) {
  for (QObject* o : menu->menuAction()->associatedObjects())
    if (o != menu && (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o)))
      return static_cast<QWidget*>(o);
  return menu->parentWidget();
}

// The menu bar or widget a chain of menus opens from; null when the first menu opens from none.
const QWidget* MenuRoot(const QWidget* widget) {
  const QWidget* w = widget;
  for (int depth = 0; w && depth < 64; ++depth) {
    const auto* menu = qobject_cast<const QMenu*>(w);
    if (!menu) return w;
    w = MenuOpener(menu);
  }
  return nullptr;
}

// The colour the standard style fills menus with.
QColor FusionMenuBackground(const QStyle* fusion, const QStyleOption& option) {
  QImage probe(8, 8, QImage::Format_RGB32);
  probe.fill(Qt::black);
  QStyleOption o = option;
  o.rect = probe.rect();
  {
    QPainter p(&probe);
    fusion->drawPrimitive(QStyle::PE_PanelMenu, &o, &p, nullptr);
  }
  return QColor(probe.pixel(4, 4));
}

bool AnyExemptAction(const QWidget* widget) {
  for (const QAction* a : widget->actions())
    if (XPTag(a) == XPExemptTag) return true;
  return false;
}

// Whether the item an option paints belongs to an action with "Tag" 999. While painting, the
// item is found by its place; while measuring (places not known yet) by its caption.
bool ExemptItem(const QWidget* widget, const QStyleOptionMenuItem& o, bool measuring) {
  if (!widget || !AnyExemptAction(widget)) return false;
  if (!measuring) {
    const QAction* a = nullptr;
    if (auto* menu = qobject_cast<const QMenu*>(widget))
      a = menu->actionAt(o.rect.center());
    else if (auto* bar = qobject_cast<const QMenuBar*>(widget))
      a = bar->actionAt(o.rect.center());
    return a && XPTag(a) == XPExemptTag;
  }
  const bool separator = o.menuItemType == QStyleOptionMenuItem::Separator;
  const QString caption = o.text.section(QLatin1Char('\t'), 0, 0);
  for (const QAction* a : widget->actions()) {
    if (!a->isVisible() || a->isSeparator() != separator) continue;
    if (!separator && a->text().section(QLatin1Char('\t'), 0, 0) != caption) continue;
    return XPTag(a) == XPExemptTag;
  }
  return false;
}

// The widest shortcut of a menu as the menu itself measures it: the menu adds this to the widest
// item, so the items' own measure leaves it out.
int MenuShortcutColumn(const QMenu* menu, bool shortcutsShown) {
  const QFontMetrics fm = menu->fontMetrics();
  int widest = 0;
  for (const QAction* a : menu->actions()) {
    if (!a->isVisible() || a->isSeparator()) continue;
    const QString text = a->text();
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab != -1)
      widest = std::max(widest, fm.horizontalAdvance(text.mid(tab + 1)));
    else if (shortcutsShown || a->isShortcutVisibleInContextMenu())
      if (!a->shortcut().isEmpty())
        widest = std::max(widest,
                          fm.horizontalAdvance(a->shortcut().toString(QKeySequence::NativeText)));
  }
  return widest;
}

TMenuItemInfo ItemInfo(const QStyleOptionMenuItem& o, bool topLevel) {
  TMenuItemInfo info;
  if (o.menuItemType == QStyleOptionMenuItem::Separator) {
    info.Caption = QStringLiteral("-");
  } else {
    const int tab = o.text.indexOf(QLatin1Char('\t'));
    info.Caption = tab < 0 ? o.text : o.text.left(tab);
    if (tab >= 0) info.ShortCut = o.text.mid(tab + 1);
  }
  if (!o.icon.isNull()) {
    const QSize g = o.icon.actualSize(QSize(kGlyphSize, kGlyphSize));
    info.GlyphWidth = g.width();
    info.GlyphHeight = g.height();
  }
  info.TopLevel = topLevel;
  info.HasSubItems = o.menuItemType == QStyleOptionMenuItem::SubMenu;
  return info;
}

QImage GlyphOf(const QStyleOptionMenuItem& o) {
  if (o.icon.isNull()) return QImage();
  QImage g = o.icon.pixmap(QSize(kGlyphSize, kGlyphSize)).toImage();
  g.setDevicePixelRatio(1);
  return g.convertToFormat(QImage::Format_ARGB32);
}

// Paints an element into an off-screen picture of rect's size and copies it in one block, so an
// item never shows half-painted. An error while painting drops the picture: the item keeps what
// it showed and the menu goes on.
template <typename Paint>
void PaintOffscreen(QPainter* painter, const QRect& rect, Paint paint) {
  if (rect.isEmpty()) return;
  // At the device's resolution, so text stays sharp on a high-density screen.
  const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  QImage picture(rect.size() * dpr, QImage::Format_RGB32);
  picture.setDevicePixelRatio(dpr);
  try {
    QPainter p(&picture);
    paint(p, picture);
  } catch (...) {
    return;
  }
  painter->drawImage(rect.topLeft(), picture);
}

// A checked or radio item's mark in the glyph rectangle r.
void DrawCheckedItem(QPainter& p, const QRect& r, bool radio, bool selected, bool hasGlyph,
                     bool enabled, const TXPColors& c) {
  const TColor brush = selected ? c.CheckedAreaSelected : c.CheckedArea;
  const QRect box = r.adjusted(0, 0, -1, -1);  // outlines cover r's last row and column
  p.setBrush(ToQColor(brush));
  if (radio) {
    const TColor pen = enabled ? c.SelectionBorder : c.Disabled;
    p.setPen(ToQColor(pen));
    if (hasGlyph) {
      p.drawRoundedRect(box, 3, 3);  // corner 6 across
    } else {
      p.drawEllipse(box);
      p.setBrush(ToQColor(pen));
      p.drawEllipse(box.adjusted(2, 2, -2, -2));
    }
    return;
  }
  if (hasGlyph) {
    p.setPen(ToQColor(enabled ? c.SelectionBorder : c.Disabled));
    p.drawRect(box);
    return;
  }
  p.setPen(ToQColor(enabled ? c.Checked : c.Disabled));
  p.drawRect(box);
  // The tick fills the square's inside, its lowest row one above the bottom edge.
  DrawTick(p, r.left() - 1, r.top() + 11, enabled ? clBlack : c.Disabled);
}

// A glyph in its column: lighter when at rest, grey when disabled, lifted over a shadow when
// selected.
void DrawIcon(QPainter& p, const QImage& glyph, const QRect& iconRect, bool selected, bool enabled,
              bool checked, bool topLevel, const TXPMenu& xp, const TXPColors& c) {
  const int gw = glyph.width();
  const int iw = xp.IconWidth();
  int x = gw < iw ? iconRect.left() + (iw - gw) / 2 - 1 : iconRect.left() + 2;
  int y = iconRect.top() + 3;
  if (topLevel) x = iconRect.left() + 1;
  const bool lifted = selected && enabled && !checked;
  if (selected && enabled) {
    if (topLevel) {
      x -= 1;
      y -= 2;
    } else if (!checked) {
      x -= 1;
      y -= 1;
    }
  }
  QImage g = glyph;
  if (!enabled) {
    GrayBitmap(g, xp.GrayLevel());
    DimBitmap(g, 40);
  } else if (!selected && !checked && c.DeepDisplay) {
    DimBitmap(g, xp.DimLevel());
  }
  if (lifted) DrawBitmapShadow(glyph, p, x + 2, y + 2, DarkenColor(c.Selection, 50));
  p.drawImage(x, y, g);
}

struct TItemText {
  QString text;
  QString shortcut;
  QRect rect;  // the text's box, one text height high
  TColor color;
  bool bold = false;  // a default item
  int flags = 0;      // mnemonic
  int align = Qt::AlignLeft;
};

void DrawItemText(QPainter& p, const QImage& picture, const TItemText& t) {
  const int format = t.align | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs | t.flags;
  const QPoint corner = t.rect.topLeft() * picture.devicePixelRatio();
  if (t.bold && picture.valid(corner)) {
    // A default item looks bold: drawn first around its place in shades of the background.
    const TColor under = FromRgb(picture.pixel(corner));
    const struct {
      int dx, dy, amount;
    } around[] = {{1, 0, 30}, {0, 1, 30}, {-1, 0, 40}, {0, -1, 60}};
    for (const auto& a : around) {
      p.setPen(ToQColor(DarkenColor(under, a.amount)));
      p.drawText(t.rect.translated(a.dx, a.dy), format, t.text);
    }
  }
  p.setPen(ToQColor(t.color));
  p.drawText(t.rect, format, t.text);
  if (!t.shortcut.isEmpty()) {
    QRect r = t.rect;
    r.setRight(r.right() - 10);
    p.drawText(r, (format & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight,
               t.shortcut + QLatin1Char(' '));
  }
}

int MnemonicFlag(const QStyle* style, const QStyleOption* o, const QWidget* widget) {
  return style->styleHint(QStyle::SH_UnderlineShortcut, o, widget) ? Qt::TextShowMnemonic
                                                                   : Qt::TextHideMnemonic;
}

// An ordinary (pop-up or sub-menu) item in a picture of its own size.
void PaintMenuItem(QPainter& p, const QImage& picture, const QStyleOptionMenuItem& o, TXPMenu& xp,
                   const TXPColors& c, const QFont& font, int mnemonic) {
  const QSize size = picture.deviceIndependentSize().toSize();
  const int w = size.width(), h = size.height();
  const bool separator = o.menuItemType == QStyleOptionMenuItem::Separator;
  const bool enabled = o.state & QStyle::State_Enabled;
  const bool selected = o.state & QStyle::State_Selected;
  const int iw = xp.IconWidth();
  const QImage glyph = GlyphOf(o);
  const bool hasGlyph = !glyph.isNull();
  const int gw = hasGlyph ? glyph.width() : 0;

  // The glyph's rectangle: the icon column less a margin, widened by a wide glyph; without a
  // glyph a 10 x 10 square in the column's middle.
  const int column = std::max(iw, gw + 4);
  const QRect glyphRect = hasGlyph ? QRect(QPoint(1, 2), QPoint(column - 4, h - 3))
                                   : QRect((iw - 10) / 2, (h - 10) / 2, 10, 10);
  const int textLeft = std::max(iw, gw + 4);

  PaintMenuBackground(p, QRect(0, 0, w, h), 0, xp, c);
  if (selected && enabled && xp.DrawSelect())
    FramedRect(p, QRect(0, 1, xp.FlatMenu() ? w - 1 : w, h - 2), c.Selection, c.SelectionBorder);
  if (o.checkType != QStyleOptionMenuItem::NotCheckable && o.checked)
    DrawCheckedItem(p, glyphRect, o.checkType == QStyleOptionMenuItem::Exclusive, selected,
                    hasGlyph, enabled, c);
  if (hasGlyph) DrawIcon(p, glyph, glyphRect, selected, enabled, o.checked, false, xp, c);

  if (separator) {
    const int y = static_cast<int>(std::lrint(h / 2.0));
    HLine(p, textLeft + 7, y, w - textLeft - 7, c.Separator);
    return;
  }
  p.setFont(font);
  const QFontMetrics fm(font);
  const int th = fm.height();  // the height of "W"
  TItemText t;
  const int tab = o.text.indexOf(QLatin1Char('\t'));
  t.text = QLatin1Char(' ') + (tab < 0 ? o.text : o.text.left(tab));
  if (tab >= 0) t.shortcut = o.text.mid(tab + 1);
  t.rect = QRect(textLeft + 3, (h - th) / 2, w - textLeft - 3, th);
  t.color = !enabled ? c.Disabled : selected ? c.SelectionFont : ColorToRGB(xp.Font().Color);
  t.bold = enabled && o.menuItemType == QStyleOptionMenuItem::DefaultItem;
  t.flags = mnemonic;
  DrawItemText(p, picture, t);

  if (o.menuItemType == QStyleOptionMenuItem::SubMenu) {
    // The sub-menu arrow: a small solid triangle at the right end, in the text's colour.
    const int x = w - 12, y = h / 2;
    for (int i = 0; i < 4; ++i) p.fillRect(x + i, y - 3 + i, 1, 7 - 2 * i, ToQColor(t.color));
  }
}

// The open top-level item: the selection box, with a soft shadow to its right on the bar.
void DrawTopMenuItem(QPainter& p, int w, int h, TColor bar, const TXPColors& c) {
  const int boxRight = w - 7;  // the last 7 columns are the shadow's
  p.fillRect(0, 0, boxRight, h, ToQColor(c.Selection));
  const QColor border = ToQColor(c.SelectionBorder);
  p.fillRect(0, 0, 1, h, border);
  p.fillRect(0, 0, boxRight, 1, border);
  p.fillRect(boxRight - 1, 0, 1, h, border);
  if (c.DeepDisplay) {
    // Four columns fading away from the box, each starting with a lighter corner pixel.
    const int amounts[] = {100, 60, 30, 10};
    const int corners[] = {40, 30, 10};
    constexpr int top = 2;
    for (int i = 0; i < 4; ++i) {
      p.fillRect(boxRight + i, top + 1, 1, h - top - 1, ToQColor(DarkenColor(bar, amounts[i])));
      if (i < 3) SetPixel(p, boxRight + i, top, DarkenColor(bar, corners[i]));
    }
  } else {
    p.fillRect(boxRight, 2, 2, h - 2, ToQColor(DarkenColor(bar, 70)));
  }
}

// A top-level item of a menu bar in a picture of its own size.
void PaintMenuBarItem(QPainter& p, const QImage& picture, const QStyleOptionMenuItem& o,
                      TXPMenu& xp, const TXPColors& c, const QFont& font, int mnemonic) {
  const QSize size = picture.deviceIndependentSize().toSize();
  const int w = size.width(), h = size.height();
  const bool enabled = o.state & QStyle::State_Enabled;
  const bool selected = o.state & QStyle::State_Selected;
  const bool open = selected && (o.state & QStyle::State_Sunken);
  const TColor bar = xp.DrawMenuBar() ? ColorToRGB(xp.MenuBarColor()) : c.MenuBar;
  p.fillRect(0, 0, w, h, ToQColor(bar));
  if (open && xp.DrawSelect())
    DrawTopMenuItem(p, w, h, bar, c);
  else if (selected && enabled)  // under the mouse (or the keyboard): hot-tracked
    FramedRect(p, QRect(0, 0, w - 7, h), c.Selection, c.SelectionBorder);

  p.setFont(font);
  const QFontMetrics fm(font);
  const int th = fm.height();
  TItemText t;
  // The caption in the middle of the item's box (the item less the shadow's strip).
  t.text = o.text;
  t.rect = QRect(0, (h - th) / 2, w - 7, th);
  t.align = Qt::AlignHCenter;
  t.color = enabled ? ColorToRGB(xp.Font().Color) : c.Disabled;
  if (open && enabled) {
    t.color = c.SelectionFont;
    if (xp.UseSystemColors()) {
      // On a dark icon column the open item's text is drawn light.
      const TColor ic = c.IconColumn;
      const bool dark = (GetRValue(ic) + GetBValue(ic)) / 2 < 151 && GetGValue(ic) < 201;
      t.color = dark ? LightenColor(ic, 90) : ColorToRGB(xp.Font().Color);
    }
  }
  t.flags = mnemonic;
  DrawItemText(p, picture, t);
}

}  // namespace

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
  ForgetMeasures();
  Restyle();
}

void TXPMenu::SetIconWidth(int Value) {
  iconWidth_ = Value;
  ForgetMeasures();
}

void TXPMenu::ForgetMeasures() {
  menuFont_.reset();
  menuFontHeight_ = -1;
  measured_.clear();
}

QSize TXPMenu::MeasureItem(const TMenuItemInfo& Item) const {
  // Everything the measure depends on besides the font and the icon column, which drop the cache.
  const QString key = Item.Caption + QChar(0) + Item.ShortCut + QChar(0) +
                      QString::number(Item.GlyphWidth) + QChar(',') +
                      QString::number(Item.GlyphHeight) + QChar(Item.TopLevel ? 'T' : 't') +
                      QChar(Item.HasSubItems ? 'S' : 's');
  auto it = measured_.constFind(key);
  if (it != measured_.constEnd()) return *it;
  // Menus are few and their items fixed; the bound only guards against endless distinct captions.
  if (measured_.size() > 4096) measured_.clear();
  const QSize size = MeasureMenuItem(Item, MenuFont(), iconWidth_);
  measured_.insert(key, size);
  return size;
}

int TXPMenu::MenuFontHeight() const {
  if (menuFontHeight_ < 0) menuFontHeight_ = QFontMetrics(MenuFont()).height();
  return menuFontHeight_;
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

const QFont& TXPMenu::MenuFont() const {
  if (menuFont_) return *menuFont_;
  // The name through the program's font substitutes ("宋体" has no file here); drawn smoothed, as
  // the desktop draws menus.
  int weight = 0;
  QFont f(SubstituteFontFamily(QString::fromStdString(font_.Name), &weight));
  // Negative heights are the em size in pixels, positive ones the cell height.
  const int height = font_.Height == 0 ? -12 : font_.Height;
  const int pixels = std::clamp(std::abs(height), 1, 1 << 12);
  f.setPixelSize(pixels);
  if (height > 0) {
    const int cell = QFontMetrics(f).height();
    if (cell > 0 && cell != pixels) f.setPixelSize(std::max(1, pixels * pixels / cell));
  }
  f.setWeight(weight                   ? QFont::Weight(weight)
              : (font_.Style & fsBold) ? QFont::Bold
                                       : QFont::Normal);
  f.setItalic(font_.Style & fsItalic);
  f.setUnderline(font_.Style & fsUnderline);
  f.setStrikeOut(font_.Style & fsStrikeOut);
  menuFont_ = f;
  return *menuFont_;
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
  for (QWidget* w : QApplication::allWidgets()) {
    // Menus and menu bars measure their items once; a changed look has them measured again.
    if (qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w)) {
      QEvent changed(QEvent::StyleChange);
      QCoreApplication::sendEvent(w, &changed);
    }
    w->update();
  }
}

TXPMenu* TXPMenuManager::XPMenuForMenu(const QWidget* widget) const {
  if (!widget) return nullptr;
  const QWidget* root = MenuRoot(widget);
  const QMenuBar* bar = qobject_cast<const QMenuBar*>(root);
  const QWidget* owner = root ? root->window() : nullptr;
  if (bar && XPTag(bar) == XPExemptTag) return nullptr;
  TXPMenu* xp = current_;
  if (owner)
    if (auto* own = owner->findChild<TXPMenu*>(QString(), Qt::FindDirectChildrenOnly)) xp = own;
  if (!xp || !xp->Active()) return nullptr;
  return (xp->XPControls() & XPBit(bar ? xcMainMenu : xcPopupMenu)) ? xp : nullptr;
}

void TXPMenuManager::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
  const auto* o = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  TXPMenu* xp = nullptr;
  switch (element) {
    case CE_MenuItem:
    case CE_MenuBarItem:
    case CE_MenuEmptyArea:
    case CE_MenuBarEmptyArea:
      xp = o ? XPMenuForMenu(widget) : nullptr;
      break;
    default:
      break;
  }
  if (!xp) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  const TXPColors& c = xp->Colors();
  const int mnemonic = MnemonicFlag(this, option, widget);
  switch (element) {
    case CE_MenuItem:
      if (o->menuItemType == QStyleOptionMenuItem::Scroller ||
          o->menuItemType == QStyleOptionMenuItem::TearOff ||
          o->menuItemType == QStyleOptionMenuItem::EmptyArea)
        break;
      if (ExemptItem(widget, *o, false)) {
        // The standard item on the standard menu background.
        painter->fillRect(o->rect, FusionMenuBackground(baseStyle(), *option));
        break;
      }
      PaintOffscreen(painter, o->rect, [&](QPainter& p, const QImage& picture) {
        PaintMenuItem(p, picture, *o, *xp, c, xp->MenuFont(), mnemonic);
      });
      return;
    case CE_MenuBarItem:
      if (ExemptItem(widget, *o, false)) break;
      PaintOffscreen(painter, o->rect, [&](QPainter& p, const QImage& picture) {
        PaintMenuBarItem(p, picture, *o, *xp, c, xp->MenuFont(), mnemonic);
      });
      return;
    case CE_MenuEmptyArea: {
      const int fw = pixelMetric(PM_MenuPanelWidth, option, widget);
      PaintMenuBackground(*painter, o->rect.adjusted(fw, fw, -fw, -fw), o->rect.left() + fw, *xp,
                          c);
      return;
    }
    case CE_MenuBarEmptyArea:
      painter->fillRect(o->rect,
                        ToQColor(xp->DrawMenuBar() ? ColorToRGB(xp->MenuBarColor()) : c.MenuBar));
      return;
    default:
      break;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

QSize TXPMenuManager::sizeFromContents(ContentsType type, const QStyleOption* option,
                                       const QSize& size, const QWidget* widget) const {
  const auto* o = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (o && (type == CT_MenuItem || type == CT_MenuBarItem) && !ExemptItem(widget, *o, true)) {
    if (TXPMenu* xp = XPMenuForMenu(widget)) {
      if (type == CT_MenuItem) {
        if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
          const QSize s = xp->MeasureItem(ItemInfo(*o, false));
          // The menu adds its widest shortcut to its widest item: left out here, so the items
          // come out exactly as wide as they measure, with the allowance.
          const bool fromBar = qobject_cast<const QMenuBar*>(MenuRoot(menu)) != nullptr;
          return QSize(
              std::max(1, s.width() + MenuItemAllowance - MenuShortcutColumn(menu, fromBar)),
              s.height());
        }
      } else if (qobject_cast<const QMenuBar*>(widget)) {
        const QSize s = xp->MeasureItem(ItemInfo(*o, true));
        // The bar keeps its standard height, as the desktop's bars do.
        const QSize standard = QProxyStyle::sizeFromContents(type, option, size, widget);
        return QSize(s.width() + MenuItemAllowance,
                     std::max(standard.height(), xp->MenuFontHeight() + 4));
      }
    }
  }
  return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void TXPMenuManager::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
  if ((element == PE_PanelMenu || element == PE_FrameMenu) && qobject_cast<const QMenu*>(widget)) {
    if (TXPMenu* xp = XPMenuForMenu(widget)) {
      // The standard frame; inside it the items' background, so the space around the items
      // continues them.
      QProxyStyle::drawPrimitive(PE_PanelMenu, option, painter, widget);
      if (element == PE_PanelMenu) {
        const int fw = pixelMetric(PM_MenuPanelWidth, option, widget);
        PaintMenuBackground(*painter, option->rect.adjusted(fw, fw, -fw, -fw),
                            option->rect.left() + fw, *xp, xp->Colors());
      }
      return;
    }
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int TXPMenuManager::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                const QWidget* widget) const {
  switch (metric) {
    case PM_MenuPanelWidth:
      // A one-pixel standard frame with the items right inside it.
      if (qobject_cast<const QMenu*>(widget) && XPMenuForMenu(widget)) return 1;
      break;
    case PM_MenuBarItemSpacing:
    case PM_MenuBarHMargin:
    case PM_MenuBarVMargin:
    case PM_MenuBarPanelWidth:
      // The bar's items side by side from its left edge.
      if (qobject_cast<const QMenuBar*>(widget) && XPMenuForMenu(widget)) return 0;
      break;
    default:
      break;
  }
  return QProxyStyle::pixelMetric(metric, option, widget);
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
