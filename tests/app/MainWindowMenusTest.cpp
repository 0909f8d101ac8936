// The main window's menus in the flat look: the window carries the look's component with its
// settings, its bar's menus and its pop-ups are measured and painted by it, and menus.png (the
// Effects menu open with a sub-menu, and the frame pop-up) is left beside the test program for a
// person to look at.
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QWindow>

#include "controls/XPMenu.h"
#include "tests/app/AppFixture.h"

namespace {

using MainWindowMenusTest = AppFixture;

TColor At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

QImage Shot(QWidget* w) {
  QApplication::processEvents();
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(MainWindowMenusTest, TheWindowCarriesTheLookWithItsSettings) {
  Start();
  auto* xp = form_->findChild<TXPMenu*>("XPMenu1");
  ASSERT_NE(xp, nullptr);
  EXPECT_EQ(XPMenuManager->Current(), xp);
  EXPECT_TRUE(xp->Active());
  EXPECT_TRUE(xp->Gradient());
  EXPECT_TRUE(xp->AutoDetect());
  EXPECT_EQ(xp->XPControls(), XPControlsAll & ~XPBit(xcButton) & ~XPBit(xcPanel));
  EXPECT_EQ(xp->XPContainers(), XPContainersAll);
  EXPECT_EQ(xp->Font().Name, "\u5b8b\u4f53");
  EXPECT_EQ(xp->Font().Height, -12);
  EXPECT_EQ(xp->Font().Color, clMenuText);
  EXPECT_EQ(QFontInfo(xp->MenuFont()).family().toStdString(), "WenQuanYi Micro Hei");
  // The rest as the component starts.
  EXPECT_EQ(xp->DimLevel(), 30);
  EXPECT_EQ(xp->GrayLevel(), 10);
  EXPECT_EQ(xp->IconWidth(), 24);
  EXPECT_EQ(xp->SelectColor(), clHighlight);
  EXPECT_EQ(xp->SelectFontColor(), clMenuText);
  EXPECT_EQ(xp->DisabledColor(), clInactiveCaption);
  EXPECT_FALSE(xp->FlatMenu());
  EXPECT_FALSE(xp->DrawMenuBar());
  EXPECT_FALSE(xp->UseDimColor());
  EXPECT_TRUE(xp->UseSystemColors());
  EXPECT_TRUE(xp->DrawSelect());

  // Closing the window takes the look away: the application is left with the standard style.
  form_.reset();
  EXPECT_EQ(XPMenuManager, nullptr);
  EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
}

TEST_F(MainWindowMenusTest, EffectsMenuSubMenuAndFramePopUpInTheFlatLook) {
  Start(1280, 800);
  Open(WritePicture("landscape.jpg", Landscape(1600, 1200), "jpg"));
  ASSERT_TRUE(ImageLoaded);
  auto* xp = form_->findChild<TXPMenu*>("XPMenu1");
  ASSERT_NE(xp, nullptr);
  const TXPColors& c = xp->Colors();
  QMenuBar* bar = form_->menuBar();
  auto* effects = form_->findChild<QMenu*>("Effects1");
  auto* art = form_->findChild<QMenu*>("Arteffects1");
  ASSERT_TRUE(effects && art);

  bar->setActiveAction(effects->menuAction());
  QApplication::processEvents();
  ASSERT_TRUE(effects->isVisible());
  effects->setActiveAction(art->menuAction());
  QApplication::processEvents();
  if (!art->isVisible()) {
    const QRect item = effects->actionGeometry(art->menuAction());
    art->popup(effects->mapToGlobal(item.topRight()));
    QApplication::processEvents();
  }
  ASSERT_TRUE(art->isVisible());
  const QImage barShot = Shot(bar);
  const QImage effectsShot = Shot(effects);
  const QImage artShot = Shot(art);

  // Every item of both menus as wide as the widest measures, each as high as it measures.
  for (QMenu* m : {effects, art}) {
    int widest = 0;
    for (QAction* a : m->actions()) {
      TMenuItemInfo info{a->isSeparator() ? QStringLiteral("-") : a->text(),
                         "",
                         0,
                         0,
                         false,
                         a->menu() != nullptr};
      const QSize s = MeasureMenuItem(info, xp->MenuFont(), 24);
      widest = std::max(widest, s.width());
      EXPECT_EQ(m->actionGeometry(a).height(), s.height()) << a->text().toStdString();
    }
    for (QAction* a : m->actions())
      EXPECT_EQ(m->actionGeometry(a).width(), widest + MenuItemAllowance)
          << a->text().toStdString();
  }
  // The open bar item framed in the selection colours; the open sub-menu's item selected; the
  // sub-menu's first item at rest on the gradient.
  const QRect top = bar->actionGeometry(effects->menuAction());
  EXPECT_EQ(At(barShot, top.left(), top.center().y()), c.SelectionBorder);
  EXPECT_EQ(At(barShot, top.left() + 1, top.center().y()), c.Selection);
  const QRect artItem = effects->actionGeometry(art->menuAction());
  EXPECT_EQ(At(effectsShot, artItem.left() + 2, artItem.center().y()), c.Selection);
  const QRect first = art->actionGeometry(art->actions().at(0));
  EXPECT_EQ(At(artShot, first.left() + 2, first.center().y()),
            LightenColor(c.IconColumn, GradientStep(2, 24)));

  // The picture: the main window with the menus where they stand, then the frame pop-up.
  QPixmap shot = form_->grab();
  const QPoint origin = form_->geometry().topLeft();
  {
    QPainter p(&shot);
    p.drawImage(effects->pos() - origin, effectsShot);
    p.drawImage(art->pos() - origin, artShot);
  }
  art->hide();
  effects->hide();
  QApplication::processEvents();

  form_->BtnFrameClick();
  QApplication::processEvents();
  QMenu* frame = form_->PopupMenuFrame();
  ASSERT_TRUE(frame->isVisible());
  const QImage frameShot = Shot(frame);
  const QRect normal = frame->actionGeometry(frame->actions().at(0));
  EXPECT_EQ(At(frameShot, normal.left() + 2, normal.center().y()),
            LightenColor(c.IconColumn, GradientStep(2, 24)));
  {
    QPainter p(&shot);
    p.drawImage(frame->pos() - origin, frameShot);
  }
  frame->hide();
  EXPECT_TRUE(shot.save(QString::fromStdString(BuildFolder() + "menus.png")));
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(MainWindowMenusTest, AltAndTheUnderlinedLetterOpenEachMenuOfTheBar) {
  Start();
  auto* xp = form_->findChild<TXPMenu*>("XPMenu1");
  ASSERT_NE(xp, nullptr);
  QMenuBar* bar = form_->menuBar();
  const struct {
    const char* menu;
    const char* caption;
    Qt::Key letter;
  } menus[] = {{"File1", "&File", Qt::Key_F},       {"Edit1", "&Edit", Qt::Key_E},
               {"Image1", "&Image", Qt::Key_I},     {"Adjust1", "&Adjust", Qt::Key_A},
               {"Effects1", "Effe&cts", Qt::Key_C}, {"Batch1", "&Batch", Qt::Key_B},
               {"View1", "&View", Qt::Key_V},       {"Help1", "&Help", Qt::Key_H}};
  form_->activateWindow();
  QApplication::processEvents();
  for (const auto& m : menus) {
    SCOPED_TRACE(m.menu);
    auto* menu = form_->findChild<QMenu*>(m.menu);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title().toStdString(), m.caption);
    // The bar item measures its caption less the "&", which is not drawn: as wide as the text
    // shown, give or take the pixel of the letters' rounding.
    const int width = bar->actionGeometry(menu->menuAction()).width();
    const auto measure = [&](const QString& text) {
      return MeasureMenuItem({text, "", 0, 0, true, false}, xp->MenuFont(), 24).width() +
             MenuItemAllowance;
    };
    EXPECT_EQ(width, measure(m.caption));
    EXPECT_NEAR(width, measure(QString(m.caption).remove('&')), 1);

    QTest::keyClick(form_->windowHandle(), m.letter, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    QApplication::processEvents();
  }
  // No two menus share a letter.
  for (size_t i = 0; i < std::size(menus); ++i)
    for (size_t j = i + 1; j < std::size(menus); ++j) EXPECT_NE(menus[i].letter, menus[j].letter);
}

}  // namespace
