// The flat look's component (TXPMenu), the application style that carries it (TXPMenuManager)
// and the colour functions; menu painting is in XPMenuItems.cpp, control restyling in
// XPMenuControls.cpp.
#include "controls/XPMenu.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <algorithm>

#include "controls/FlatUtilitys.h"
#include "controls/XPMenuPrivate.h"
#include "platform/qt/QtFontRaster.h"

// Null until CreateXPMenuManager runs, and null again once the manager is destroyed, so every user
// checks it before calling through it.
TXPMenuManager* XPMenuManager = nullptr;

namespace {

// n / d rounded half to even, for n >= 0 and d > 0.
int RoundDiv(int n, int d) {
  // Example: RoundDiv(7, 2) gives q = 3 and r2 = 2 == d with q odd, so 4; RoundDiv(5, 2) stays 2;
  // RoundDiv(7, 3) has r2 = 2 < 3, so 2.
  int q = n / d;
  const int r2 = 2 * (n % d);
  if (r2 > d || (r2 == d && (q & 1))) ++q;
  return q;
}

int ClampChannel(int c) {
  return std::clamp(c, 0, 255);
}

using FlatUtilitys::DrawLine;
using XPMenuPixels::FromRgb;
using XPMenuPixels::HLine;
using XPMenuPixels::SetPixel;

// The colour's channels replace the pixel's, but the pixel's own alpha is kept.
QRgb WithRgb(QRgb pixel, TColor c) {
  return qRgba(GetRValue(c), GetGValue(c), GetBValue(c), qAlpha(pixel));
}

// Runs f over every pixel, computing it once per run of equal pixels.
template <typename F>
void MapPixels(QImage& bitmap, F f) {
  if (bitmap.isNull()) return;
  // Other formats become ARGB32 so that each scan line can be read as QRgb values; the caller's
  // image is replaced by the converted copy.
  if (bitmap.format() != QImage::Format_ARGB32 && bitmap.format() != QImage::Format_RGB32)
    bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
  // Needed because lastIn starts at 0, which is also a real pixel (transparent black); without the
  // flag such a first pixel would be left unmapped.
  bool have = false;
  QRgb lastIn = 0, lastOut = 0;
  for (int y = 0; y < bitmap.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < bitmap.width(); ++x) {
      // The comparison includes alpha, so pixels differing only in alpha are mapped separately.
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
  // Example: v = 100 and p = 50 give 155 * 50 = 7750, and RoundDiv(7750, 100) = 78 (half rounds to
  // the even value), so the channel becomes 178.
  auto lighten = [p](int v) { return ClampChannel(v + RoundDiv((255 - v) * p, 100)); };
  return RGB(lighten(GetRValue(c)), lighten(GetGValue(c)), lighten(GetBValue(c)));
}

TColor DarkenColor(TColor Color, int Amount) {
  const TColor c = ColorToRGB(Color);
  // Example: RGB(200, 200, 200) with Amount 90 becomes (110, 112, 110).
  return RGB(ClampChannel(GetRValue(c) - Amount), ClampChannel(GetGValue(c) - Amount + 2),
             ClampChannel(GetBValue(c) - Amount));
}

TColor GrayColor(TColor Color, int Level) {
  const TColor c = ColorToRGB(Color);
  // The mean is truncated before Level is added: (10, 20, 31) averages 61 / 3 = 20, and with Level
  // 10 gives grey 30.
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
  // Truncating division: pure red and pure blue merge to (127, 0, 127).
  return RGB(r / n, g / n, b / n);
}

void GrayBitmap(QImage& Bitmap, int Level) {
  MapPixels(Bitmap, [Level](TColor c) { return GrayColor(c, Level); });
}

void DimBitmap(QImage& Bitmap, int Percent) {
  // A negative Percent is clamped to 0 later by LightenColor, which leaves the bitmap's colours
  // unchanged.
  const int p = std::min(Percent, 100);
  MapPixels(Bitmap, [p](TColor c) { return LightenColor(c, p); });
}

void DrawBitmapShadow(const QImage& Bitmap, QPainter& Canvas, int X, int Y, TColor Color) {
  if (Bitmap.isNull()) return;
  const QImage img = Bitmap.convertToFormat(QImage::Format_ARGB32);
  // The bottom-left pixel is taken as the background; pixels equal to it in all four channels, and
  // pixels under half opacity, leave the canvas untouched.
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
  // Rows of 5, 3 and 1 pixels, each starting one further right, so the point sits at (X + 2, Y +
  // 2).
  HLine(Canvas, X, Y, 5, c);
  HLine(Canvas, X + 1, Y + 1, 3, c);
  HLine(Canvas, X + 2, Y + 2, 1, c);
}

void DrawArrows(QPainter& Canvas, int X, int Y, int Direction, TColor Color) {
  if (Direction != 0 && Direction != 1) return;
  const TColor c = ColorToRGB(Color);
  // Direction 0 makes the arms run down from the point (an upward arrow); 1 mirrors them upward.
  const int dir = Direction == 0 ? 1 : -1;  // rows grow away from the point
  // Seven short diagonals: the arms of the head, thickened downwards (away from the point).
  for (int k = 0; k < 3; ++k) {
    // Each k shifts both arms one row further away from the point, giving strokes three pixels
    // thick.
    DrawLine(Canvas, {X, Y + dir * k}, {X - 4, Y + dir * (4 + k)}, c);
    DrawLine(Canvas, {X, Y + dir * k}, {X + 4, Y + dir * (4 + k)}, c);
  }
  // One extra pixel on the centre column, one row past where the last pair of arms starts.
  SetPixel(Canvas, X, Y + dir * 3, c);
}

void DrawTick(QPainter& Canvas, int X, int Y, TColor Color) {
  const TColor c = ColorToRGB(Color);
  for (int k = 0; k < 3; ++k) {
    // The short stroke runs down-right to (X + 4, Y - 3 - k), then the long one rises to (X + 9, Y
    // - 8 - k), whose end pixel is set explicitly as well.
    DrawLine(Canvas, {X + 2, Y - 5 - k}, {X + 4, Y - 3 - k}, c);
    DrawLine(Canvas, {X + 4, Y - 3 - k}, {X + 9, Y - 8 - k}, c);
    SetPixel(Canvas, X + 9, Y - 8 - k, c);
  }
}

int XPTag(const QObject* object) {
  if (!object) return 0;
  bool ok = false;
  // A missing or non-numeric property fails toInt and counts as 0, that is, untagged.
  const int tag = object->property(XPTagProperty).toInt(&ok);
  return ok ? tag : 0;
}
// ---- TXPMenu ----

TXPMenu::TXPMenu(QWidget* Owner) : QObject(Owner), owner_(Owner) {
  // The desktop's menu font until the window sets its own.
  font_.Name = QApplication::font("QMenu").family().toStdString();
  // Negative, so MenuFont reads it as a 12-pixel em size.
  font_.Height = -12;
  font_.Color = clMenuText;
  selectFontColor_ = font_.Color;
  InitColors();
  // The manager must exist before the component registers with it.
  CreateXPMenuManager();
  XPMenuManager->AddXPMenu(this);
}

TXPMenu::~TXPMenu() {
  // The application may already have freed the manager together with its style.
  if (!XPMenuManager) return;
  XPMenuManager->RemoveXPMenu(this);
  // The last component takes the look with it: the plain style comes back (and the application
  // frees the manager with the style it replaces).
  if (XPMenuManager->Empty() && QCoreApplication::instance())
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

void TXPMenu::SetFont(const TFont& Value) {
  font_ = Value;
  // With UseSystemColors, the selection's font colour comes from font_.Color, so the colours are
  // derived again.
  colorsChanged_ = true;
  ForgetMeasures();
  Restyle();
}

void TXPMenu::SetIconWidth(int Value) {
  iconWidth_ = Value;
  ForgetMeasures();
}

void TXPMenu::ForgetMeasures() {
  // The font and every measure depend on font_, so all three caches go together.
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
  // -1 marks the height as not yet measured; ForgetMeasures sets it back.
  if (menuFontHeight_ < 0) menuFontHeight_ = QFontMetrics(MenuFont()).height();
  return menuFontHeight_;
}

void TXPMenu::SetMenuBarColor(TColor Value) {
  // Unlike the other colour setters, this one also repaints at once.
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
  // An inactive component's sets restyle nothing, so a repaint would change nothing.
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
  // With no Old, the current component keeps the look if it is still fit; otherwise the first fit
  // one, possibly this one, takes it.
  if (XPMenuManager) XPMenuManager->ReassignSubclasses(nullptr);
  Restyle();
}

void TXPMenu::SetDisableSubclassing(bool Value) {
  if (Value == disableSubclassing_) return;
  disableSubclassing_ = Value;
  // Turning restyling off passes this component as Old, so it cannot be chosen again; turning it
  // on only lets it take the look when the current one is unfit or missing.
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
  // Cleared first, so a setter called during the derivation marks the colours stale again.
  colorsChanged_ = false;
  TXPColors& c = colors_;
  // Every display here has at least 16 bits per pixel.
  c.DeepDisplay = true;
  c.Face = ColorToRGB(color_);
  c.IconColumn = ColorToRGB(iconBackColor_);
  if (c.DeepDisplay) {
    if (useDimColor_) {
      // Example: a select colour of (0, 0, 255) lightened by 68% gives (173, 173, 255).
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
  // System colours override the component's own colour settings, including the UseDimColor choice.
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
  // The substitute may also supply a weight, which then takes precedence over the bold style.
  QFont f(SubstituteFontFamily(QString::fromStdString(font_.Name), &weight));
  // Negative heights are the em size in pixels, positive ones the cell height.
  const int height = font_.Height == 0 ? -12 : font_.Height;
  // A height of 0 counts as -12, and the size is kept within 1 to 4096 pixels.
  const int pixels = std::clamp(std::abs(height), 1, 1 << 12);
  f.setPixelSize(pixels);
  if (height > 0) {
    const int cell = QFontMetrics(f).height();
    // Example: Height 16 measuring a 19-pixel cell at 16 pixels is set to 16 * 16 / 19 = 13
    // pixels.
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
  // Only clears the global when it still points at this manager.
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
  // Only the first fit component becomes current; later ones leave it in place.
  if (!current_ && X->Active() && !X->DisableSubclassing()) current_ = X;
}

void TXPMenuManager::RemoveXPMenu(TXPMenu* X) {
  // Hands the look to another fit component before X leaves the list.
  if (current_ == X) ReassignSubclasses(X);
  // Also drops entries for components already destroyed, whose QPointers are null.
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
      // A component directly under the widget's window wins over the current one; if it is
      // inactive or disabled, the widget gets no look rather than falling back to the current
      // component.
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
      // Sent synchronously, so menus and bars re-measure their items before the queued repaint
      // that update() asks for.
      QCoreApplication::sendEvent(w, &changed);
    }
    w->update();
  }
}
