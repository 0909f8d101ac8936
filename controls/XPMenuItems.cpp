// Menu measuring and painting of the flat look: the size of an item, the items of menu bars
// and menus, the menus' background, and the style's menu metrics.
#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

#include "controls/FlatUtilitys.h"
#include "controls/XPMenu.h"
#include "controls/XPMenuPrivate.h"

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

using FlatUtilitys::ToQColor;
using XPMenuPixels::FromRgb;
using XPMenuPixels::HLine;
using XPMenuPixels::SetPixel;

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

// ---- The style's menus ----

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
