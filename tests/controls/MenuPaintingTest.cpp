// What the flat look paints in menus and menu bars, read back from the pixels of menus opened on
// screen: the gradient, the selection, separators, disabled text, glyphs and marks, the open and
// the hot top-level item; which menus it reaches (windows made later, windows with a component
// of their own) and which it leaves to the standard style ("Tag" 999, the component inactive, a
// kind of menu left out).
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QIconEngine>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <memory>
#include <stdexcept>

#include "controls/XPMenu.h"
#include "tests/QtTestSupport.h"

namespace {

TColor At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

// The gradient's colour in column col of an item (col 0 at the item's left).
TColor Gradient(const TXPColors& c, int col) {
  return LightenColor(c.IconColumn, GradientStep(col, 24));
}

// The main window's settings.
void MainSettings(TXPMenu& xp) {
  TFont f;
  f.Name = "\u5b8b\u4f53";
  f.Height = -12;
  f.Color = clMenuText;
  xp.SetFont(f);
  xp.SetGradient(true);
  xp.SetAutoDetect(true);
  xp.SetXPControls(XPControlsAll & ~XPBit(xcButton) & ~XPBit(xcPanel));
  xp.SetActive(true);
}

// A window whose menu bar has an "Effects" menu with every kind of item; with a component of
// its own carrying the main window's settings unless told otherwise.
struct TApplicationFirst {
  TApplicationFirst() { EnsureApplication(); }
};

struct TMenuWindow : TApplicationFirst {
  QMainWindow window;
  TXPMenu* xp = nullptr;
  QMenu* effects = nullptr;
  QAction* plain = nullptr;
  QAction* shortcut = nullptr;
  QAction* separator = nullptr;
  QAction* disabled = nullptr;
  QMenu* sub = nullptr;

  explicit TMenuWindow(bool withLook = true, QStyle* style = nullptr) {
    if (withLook) {
      xp = new TXPMenu(&window);
      MainSettings(*xp);
    }
    if (style) window.menuBar()->setStyle(style);
    effects = window.menuBar()->addMenu("Effects");
    if (style) effects->setStyle(style);
    plain = effects->addAction("Olive");
    shortcut = effects->addAction("Open");
    shortcut->setShortcut(QKeySequence("Ctrl+O"));
    separator = effects->addSeparator();
    disabled = effects->addAction("Magic Recovery");
    disabled->setEnabled(false);
    sub = effects->addMenu("Color effects");
    sub->addAction("Negative");
    window.menuBar()->addMenu("Help");
    window.resize(400, 300);
    window.show();
    QApplication::processEvents();
  }
};

// The menu opened and drawn as it shows, with active (if any) the item under the mouse.
QImage Shot(QMenu* menu, QAction* active = nullptr, QPoint at = QPoint(100, 100)) {
  if (!menu->isVisible()) menu->popup(at);
  QApplication::processEvents();
  if (active) menu->setActiveAction(active);
  QApplication::processEvents();
  return menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Shot(QWidget* w) {
  QApplication::processEvents();
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The darkest pixel (by the channels' sum) of r.
TColor Darkest(const QImage& image, const QRect& r) {
  TColor darkest = clWhite;
  int least = 3 * 255 + 1;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const TColor c = At(image, x, y);
      const int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
      if (sum < least) least = sum, darkest = c;
    }
  return darkest;
}

// Whether the insides of two items agree pixel for pixel over their first w columns (their edge
// rows and columns left out: the standard style lets its menu frame run under the items).
bool SameInside(const QImage& a, QRect ra, const QImage& b, QRect rb, int w) {
  if (ra.height() != rb.height()) return false;
  for (int y = 1; y < ra.height() - 1; ++y)
    for (int x = 1; x < w; ++x)
      if (a.pixel(ra.left() + x, ra.top() + y) != b.pixel(rb.left() + x, rb.top() + y))
        return false;
  return true;
}

// A 16 x 16 glyph: a 14 x 14 square of color at its top left on a transparent ground.
QIcon SquareIcon(QColor color) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter(&pm).fillRect(0, 0, 14, 14, color);
  return QIcon(pm);
}

// A glyph whose picture cannot be made: every request for it fails.
class TFailingIconEngine : public QIconEngine {
 public:
  void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {
    throw std::runtime_error("no glyph");
  }
  QPixmap pixmap(const QSize&, QIcon::Mode, QIcon::State) override {
    throw std::runtime_error("no glyph");
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new TFailingIconEngine; }
};

std::unique_ptr<QStyle> Fusion() {
  return std::unique_ptr<QStyle>(QStyleFactory::create("Fusion"));
}

TEST(MenuPaintingTest, ItemsAreAsWideAsTheWidestMeasuresInsideAOnePixelFrame) {
  TMenuWindow w;
  Shot(w.effects);
  const QFont font = w.xp->MenuFont();
  struct Item {
    QAction* action;
    TMenuItemInfo info;
  } items[] = {
      {w.plain, {"Olive", "", 0, 0, false, false}},
      {w.shortcut, {"Open", "Ctrl+O", 0, 0, false, false}},
      {w.separator, {"-", "", 0, 0, false, false}},
      {w.disabled, {"Magic Recovery", "", 0, 0, false, false}},
      {w.sub->menuAction(), {"Color effects", "", 0, 0, false, true}},
  };
  int widest = 0;
  for (const Item& i : items) widest = std::max(widest, MeasureMenuItem(i.info, font, 24).width());
  int y = 1;
  for (const Item& i : items) {
    const QRect r = w.effects->actionGeometry(i.action);
    EXPECT_EQ(r.x(), 1) << i.info.Caption.toStdString();
    EXPECT_EQ(r.y(), y) << i.info.Caption.toStdString();
    EXPECT_EQ(r.width(), widest + MenuItemAllowance) << i.info.Caption.toStdString();
    EXPECT_EQ(r.height(), MeasureMenuItem(i.info, font, 24).height())
        << i.info.Caption.toStdString();
    y += r.height();
  }
  EXPECT_EQ(w.effects->width(), widest + MenuItemAllowance + 2);
  EXPECT_EQ(w.effects->height(), y + 1);
  // The widest item is the one with the shortcut: the menu's own room for shortcuts is not
  // added on top of it.
  EXPECT_EQ(widest, MeasureMenuItem(items[1].info, font, 24).width());
}

TEST(MenuPaintingTest, ItemsShowTheGradientTheSelectionTheSeparatorAndDisabledText) {
  TMenuWindow w;
  const TXPColors& c = w.xp->Colors();
  // The main window's derived colours.
  EXPECT_EQ(c.IconColumn, RGB(242, 242, 242));
  EXPECT_EQ(c.Selection, RGB(190, 222, 255));
  EXPECT_EQ(c.SelectionBorder, RGB(51, 153, 255));
  EXPECT_EQ(c.Separator, RGB(184, 184, 184));
  EXPECT_EQ(c.Disabled, RGB(170, 170, 170));
  const QImage img = Shot(w.effects, w.shortcut);

  // An item at rest: the gradient from its left edge, column by column, then its lightest end.
  const QRect plain = w.effects->actionGeometry(w.plain);
  const int mid = plain.center().y();
  for (int col = 0; col < 27; ++col)
    EXPECT_EQ(At(img, plain.left() + col, mid), Gradient(c, col)) << "column " << col;
  EXPECT_EQ(At(img, plain.right(), plain.top()), LightenColor(c.IconColumn, 96));
  EXPECT_EQ(Darkest(img, plain.adjusted(27, 0, 0, 0)), clBlack);  // the caption

  // The selected item: filled and framed one pixel in from top and bottom, full width.
  const QRect sel = w.effects->actionGeometry(w.shortcut);
  EXPECT_EQ(At(img, sel.left() + 5, sel.top()), Gradient(c, 5));
  EXPECT_EQ(At(img, sel.left() + 5, sel.top() + 1), c.SelectionBorder);
  EXPECT_EQ(At(img, sel.left() + 5, sel.bottom() - 1), c.SelectionBorder);
  EXPECT_EQ(At(img, sel.left() + 5, sel.bottom()), Gradient(c, 5));
  EXPECT_EQ(At(img, sel.left(), sel.center().y()), c.SelectionBorder);
  EXPECT_EQ(At(img, sel.right(), sel.center().y()), c.SelectionBorder);
  EXPECT_EQ(At(img, sel.left() + 5, sel.center().y()), c.Selection);
  // Its shortcut, right-aligned ten pixels and a blank before the right end.
  const QFontMetrics fm(w.xp->MenuFont());
  const int shortcutLeft = sel.right() - 10 - fm.horizontalAdvance("Ctrl+O ");
  EXPECT_EQ(Darkest(img, QRect(shortcutLeft, sel.top() + 2, fm.horizontalAdvance("Ctrl+O"),
                               sel.height() - 4)),
            clBlack);
  EXPECT_EQ(Darkest(img, QRect(sel.right() - 9, sel.top() + 2, 8, sel.height() - 4)), c.Selection);

  // The separator: one line in its colour from 7 pixels past the icon column, halfway down.
  const QRect sep = w.effects->actionGeometry(w.separator);
  ASSERT_EQ(sep.height(), 4);
  EXPECT_EQ(At(img, sep.left() + 30, sep.top() + 2), Gradient(c, 30));
  for (int x = sep.left() + 31; x <= sep.right(); ++x)
    ASSERT_EQ(At(img, x, sep.top() + 2), c.Separator) << "x " << x;
  EXPECT_EQ(At(img, sep.left() + 40, sep.top() + 1), Gradient(c, 40));
  EXPECT_EQ(At(img, sep.left() + 40, sep.top() + 3), Gradient(c, 40));

  // A disabled item's caption in the disabled colour, nothing darker.
  const QRect dis = w.effects->actionGeometry(w.disabled);
  EXPECT_EQ(Darkest(img, dis.adjusted(27, 0, 0, 0)), c.Disabled);

  // The sub-menu arrow at the right end, in the text's colour.
  const QRect sub = w.effects->actionGeometry(w.sub->menuAction());
  EXPECT_EQ(At(img, sub.right() - 11, sub.top() + sub.height() / 2), clBlack);
}

TEST(MenuPaintingTest, GlyphsAreLighterAtRestGreyWhenDisabledAndLiftedWhenSelected) {
  TMenuWindow w;
  const TXPColors& c = w.xp->Colors();
  const TColor blue = RGB(20, 60, 200);
  w.plain->setIcon(SquareIcon(QColor(20, 60, 200)));
  w.disabled->setIcon(SquareIcon(QColor(20, 60, 200)));
  const QImage rest = Shot(w.effects);
  // The glyph at (4, 5) in its item: the 24-pixel column's middle, 3 below the glyph box's top.
  const QRect r = w.effects->actionGeometry(w.plain);
  EXPECT_EQ(r.height(), 24);
  EXPECT_EQ(At(rest, r.left() + 4, r.top() + 5), LightenColor(blue, 30));
  EXPECT_EQ(At(rest, r.left() + 17, r.top() + 18), LightenColor(blue, 30));
  EXPECT_EQ(At(rest, r.left() + 3, r.top() + 5), Gradient(c, 3));
  EXPECT_EQ(At(rest, r.left() + 18, r.top() + 19), Gradient(c, 18));
  const QRect d = w.effects->actionGeometry(w.disabled);
  EXPECT_EQ(At(rest, d.left() + 10, d.top() + 10), LightenColor(GrayColor(blue, 10), 40));

  const QImage selected = Shot(w.effects, w.plain);
  // One up and left, at full colour, over a shadow two pixels down and right.
  EXPECT_EQ(At(selected, r.left() + 3, r.top() + 4), blue);
  EXPECT_EQ(At(selected, r.left() + 16, r.top() + 17), blue);
  EXPECT_EQ(At(selected, r.left() + 18, r.top() + 19), DarkenColor(c.Selection, 50));
  EXPECT_EQ(At(selected, r.left() + 17, r.top() + 6), DarkenColor(c.Selection, 50));
  EXPECT_EQ(At(selected, r.left() + 17, r.top() + 5), c.Selection);
}

TEST(MenuPaintingTest, AnItemThatFailsToPaintIsDroppedAndTheMenuGoesOn) {
  TMenuWindow w;
  w.plain->setIcon(QIcon(new TFailingIconEngine));
  const QImage img = Shot(w.effects, w.plain);
  // The failed item keeps what was under it (the menu's background); the others are painted.
  const QRect r = w.effects->actionGeometry(w.plain);
  EXPECT_EQ(At(img, r.left() + 5, r.center().y()), Gradient(w.xp->Colors(), 5));
  EXPECT_EQ(Darkest(img, r), LightenColor(w.xp->Colors().IconColumn, GradientStep(0, 24)));
  const QRect s = w.effects->actionGeometry(w.shortcut);
  EXPECT_EQ(Darkest(img, s.adjusted(27, 0, 0, 0)), clBlack);
}

TEST(MenuPaintingTest, CheckedAndRadioItemsGetTheirMarkInTheIconColumn) {
  TMenuWindow w;
  const TXPColors& c = w.xp->Colors();
  w.plain->setCheckable(true);
  w.plain->setChecked(true);
  auto* group = new QActionGroup(w.effects);
  w.shortcut->setCheckable(true);
  w.shortcut->setChecked(true);
  group->addAction(w.shortcut);
  const QImage img = Shot(w.effects);
  // A 10 x 10 square in the column's middle, in the checked colour, with a black tick inside.
  const QRect r = w.effects->actionGeometry(w.plain);
  const QRect box(r.left() + 7, r.top() + 7, 10, 10);
  EXPECT_EQ(At(img, box.left(), box.top()), c.Checked);
  EXPECT_EQ(At(img, box.right(), box.bottom()), c.Checked);
  EXPECT_EQ(Darkest(img, box.adjusted(1, 1, -1, -1)), clBlack);
  EXPECT_EQ(At(img, box.left() + 1, box.top() + 1), c.CheckedArea);
  // The radio item: a round mark with a dot in the selection border's colour.
  const QRect s = w.effects->actionGeometry(w.shortcut);
  EXPECT_EQ(At(img, s.left() + 12, s.top() + 12), c.SelectionBorder);
  EXPECT_EQ(At(img, s.left() + 7, s.top() + 7), Gradient(c, 7));  // outside the circle
}

TEST(MenuPaintingTest, BarItemsSitSideBySideTheOpenOneFramedWithAShadowTheHotOneFramed) {
  TMenuWindow w;
  const TXPColors& c = w.xp->Colors();
  QMenuBar* bar = w.window.menuBar();
  const QRect e = bar->actionGeometry(w.effects->menuAction());
  const QRect help = bar->actionGeometry(bar->actions().at(1));
  const QFont font = w.xp->MenuFont();
  EXPECT_EQ(e.left(), 0);
  EXPECT_EQ(e.width(), MeasureMenuItem({"Effects", "", 0, 0, true, false}, font, 24).width() +
                           MenuItemAllowance);
  EXPECT_EQ(help.left(), e.right() + 1);
  EXPECT_EQ(At(Shot(bar), e.left() + 1, e.center().y()), c.MenuBar);

  bar->setActiveAction(w.effects->menuAction());  // opens the menu
  QApplication::processEvents();
  ASSERT_TRUE(w.effects->isVisible());
  QImage img = Shot(bar);
  const int y = e.center().y(), boxRight = e.right() - 7;
  EXPECT_EQ(At(img, e.left(), y), c.SelectionBorder);
  EXPECT_EQ(At(img, e.left() + 3, e.top()), c.SelectionBorder);
  EXPECT_EQ(At(img, e.left() + 3, e.bottom()), c.Selection);  // open towards the menu
  EXPECT_EQ(At(img, boxRight, y), c.SelectionBorder);
  EXPECT_EQ(At(img, boxRight + 1, y), DarkenColor(c.MenuBar, 100));
  EXPECT_EQ(At(img, boxRight + 2, y), DarkenColor(c.MenuBar, 60));
  EXPECT_EQ(At(img, boxRight + 3, y), DarkenColor(c.MenuBar, 30));
  EXPECT_EQ(At(img, boxRight + 4, y), DarkenColor(c.MenuBar, 10));
  EXPECT_EQ(At(img, boxRight + 5, y), c.MenuBar);
  EXPECT_EQ(At(img, boxRight + 1, e.top() + 2), DarkenColor(c.MenuBar, 40));
  EXPECT_EQ(At(img, boxRight + 1, e.top() + 1), c.MenuBar);
  w.effects->hide();
  QApplication::processEvents();

  // The item under the mouse: framed all round, short of the shadow's strip.
  QMouseEvent move(QEvent::MouseMove, QPointF(help.center()),
                   bar->mapToGlobal(QPointF(help.center())), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(bar, &move);
  img = Shot(bar);
  EXPECT_EQ(At(img, help.left() + 3, help.top()), c.SelectionBorder);
  EXPECT_EQ(At(img, help.left() + 3, help.bottom()), c.SelectionBorder);
  EXPECT_EQ(At(img, help.left() + 1, help.center().y()), c.Selection);
  EXPECT_EQ(At(img, help.right() - 7, help.center().y()), c.SelectionBorder);
  EXPECT_EQ(At(img, help.right() - 6, help.center().y()), c.MenuBar);
}

TEST(MenuPaintingTest, AnActionTaggedExemptKeepsTheStandardItemAmongFlatOnes) {
  TMenuWindow w;
  w.plain->setProperty(XPTagProperty, XPExemptTag);
  auto fusion = Fusion();
  TMenuWindow ref(false, fusion.get());
  const QImage img = Shot(w.effects);
  const QImage refImg = Shot(ref.effects, nullptr, QPoint(300, 100));
  const QRect r = w.effects->actionGeometry(w.plain);
  const QRect rr = ref.effects->actionGeometry(ref.plain);
  EXPECT_EQ(r.height(), rr.height());
  EXPECT_TRUE(SameInside(img, r, refImg, rr, 80));
  // Its neighbours keep the flat look.
  const QRect s = w.effects->actionGeometry(w.shortcut);
  EXPECT_EQ(At(img, s.left() + 2, s.center().y()), Gradient(w.xp->Colors(), 2));
}

TEST(MenuPaintingTest, AMenuBarTaggedExemptAndItsMenusKeepTheStandardLook) {
  TMenuWindow w;
  w.window.menuBar()->setProperty(XPTagProperty, XPExemptTag);
  XPMenuManager->RepaintAll();
  auto fusion = Fusion();
  TMenuWindow ref(false, fusion.get());
  EXPECT_EQ(Shot(w.window.menuBar()), Shot(ref.window.menuBar()));
  EXPECT_EQ(Shot(w.effects), Shot(ref.effects, nullptr, QPoint(300, 100)));
  EXPECT_EQ(XPMenuManager->XPMenuForMenu(w.sub), nullptr);
}

TEST(MenuPaintingTest, AnInactiveComponentLeavesMenusToTheStandardStyleUntilSwitchedOn) {
  TMenuWindow w;
  w.xp->SetActive(false);
  auto fusion = Fusion();
  TMenuWindow ref(false, fusion.get());
  EXPECT_EQ(Shot(w.effects), Shot(ref.effects, nullptr, QPoint(300, 100)));
  EXPECT_EQ(Shot(w.window.menuBar()), Shot(ref.window.menuBar()));
  w.effects->hide();

  w.xp->SetActive(true);
  const QImage img = Shot(w.effects);
  const QRect r = w.effects->actionGeometry(w.plain);
  EXPECT_EQ(At(img, r.left() + 2, r.center().y()), Gradient(w.xp->Colors(), 2));
  EXPECT_EQ(r.height(), 24);  // measured again
}

TEST(MenuPaintingTest, MainMenusAndPopUpMenusFollowTheirOwnSetting) {
  TMenuWindow w;
  QMenu popup(&w.window);
  QAction* item = popup.addAction("Rotate 90 CW");
  auto fusion = Fusion();
  TMenuWindow ref(false, fusion.get());
  QMenu refPopup(&ref.window);
  refPopup.setStyle(fusion.get());
  refPopup.addAction("Rotate 90 CW");

  w.xp->SetXPControls(w.xp->XPControls() & ~XPBit(xcPopupMenu));
  EXPECT_EQ(Shot(&popup), Shot(&refPopup, nullptr, QPoint(300, 100)));
  const QRect r = w.effects->actionGeometry(w.plain);
  EXPECT_EQ(At(Shot(w.effects), r.left() + 2, r.center().y()), Gradient(w.xp->Colors(), 2));
  popup.hide();
  w.effects->hide();

  w.xp->SetXPControls((w.xp->XPControls() & ~XPBit(xcMainMenu)) | XPBit(xcPopupMenu));
  EXPECT_EQ(Shot(w.effects), Shot(ref.effects, nullptr, QPoint(300, 100)));
  EXPECT_EQ(Shot(w.window.menuBar()), Shot(ref.window.menuBar()));
  const QRect p = popup.actionGeometry(item);
  EXPECT_EQ(At(Shot(&popup), p.left() + 2, p.center().y()), Gradient(w.xp->Colors(), 2));
}

TEST(MenuPaintingTest, AWindowMadeLaterGetsTheLookOfTheCurrentComponent) {
  TMenuWindow w;
  ASSERT_EQ(XPMenuManager->Current(), w.xp);
  // A tool window, top-level with no parent, made after the main window.
  auto later = std::make_unique<QMainWindow>();
  QMenu* menu = later->menuBar()->addMenu("Options");
  QAction* item = menu->addAction("Keep ratio");
  QMenu context(later.get());
  QAction* contextItem = context.addAction("Reset");
  later->show();
  QApplication::processEvents();
  EXPECT_EQ(XPMenuManager->XPMenuForMenu(menu), w.xp);
  const QRect r = menu->actionGeometry(item);
  const QImage img = Shot(menu);
  EXPECT_EQ(At(img, r.left() + 2, r.center().y()), Gradient(w.xp->Colors(), 2));
  EXPECT_EQ(r.height(), 24);
  const QRect c = context.actionGeometry(contextItem);
  EXPECT_EQ(At(Shot(&context), c.left() + 2, c.center().y()), Gradient(w.xp->Colors(), 2));
}

TEST(MenuPaintingTest, AWindowWithAComponentOfItsOwnPaintsItsMenusWithItsOwnSettings) {
  TMenuWindow main;
  QMainWindow other;
  auto* own = new TXPMenu(&other);
  own->SetUseSystemColors(false);
  own->SetGradient(false);
  own->SetIconBackColor(RGB(200, 230, 200));
  own->SetColor(RGB(250, 250, 240));
  own->SetSelectColor(RGB(255, 200, 200));
  own->SetSelectBorderColor(RGB(0, 0, 128));
  own->SetActive(true);
  QMenu* menu = other.menuBar()->addMenu("File");
  QAction* a = menu->addAction("Open");
  QAction* b = menu->addAction("Save");
  other.show();
  QApplication::processEvents();
  EXPECT_EQ(XPMenuManager->Current(), main.xp);  // the first active component stays current

  const QImage img = Shot(menu, b);
  const QRect r = menu->actionGeometry(a);
  EXPECT_EQ(At(img, r.left() + 2, r.center().y()), RGB(200, 230, 200));  // icon column
  EXPECT_EQ(At(img, r.left() + 23, r.center().y()), RGB(200, 230, 200));
  EXPECT_EQ(At(img, r.left() + 24, r.center().y()), RGB(250, 250, 240));  // face
  const QRect s = menu->actionGeometry(b);
  EXPECT_EQ(At(img, s.left() + 5, s.center().y()), RGB(255, 200, 200));
  EXPECT_EQ(At(img, s.left() + 5, s.top() + 1), RGB(0, 0, 128));
  // The main window keeps its own.
  const QRect m = main.effects->actionGeometry(main.plain);
  EXPECT_EQ(At(Shot(main.effects, nullptr, QPoint(300, 100)), m.left() + 2, m.center().y()),
            Gradient(main.xp->Colors(), 2));
  menu->hide();

  // Switched off, its window's menus go back to the standard style, not to the main window's.
  own->SetActive(false);
  EXPECT_EQ(XPMenuManager->XPMenuForMenu(menu), nullptr);
}

}  // namespace
