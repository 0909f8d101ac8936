// Where the tool, batch and comparison windows open: by the picture area as their openers place
// them, and never beyond the screen, so their buttons can be reached also when the main window is
// narrow or stands partly off the screen; each transient for the main window, so the window
// manager keeps it above the main window it disables, and brought forward by a click there.

#include <QMenu>
#include <QScreen>
#include <QWindow>

#include "tests/app/AppFixture.h"

namespace {

class ToolWindowPlacementTest : public AppFixture {
 protected:
  // The one window the command opened.
  QWidget* OpenedWindow() {
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != form_.get() && w->isVisible() && !qobject_cast<QMenu*>(w)) {
        EXPECT_EQ(found, nullptr) << "two windows open";
        found = w;
      }
    return found;
  }
};

TEST_F(ToolWindowPlacementTest, EveryWindowOpensWholeOnTheScreen) {
  ProvideResources();
  Start();
  const std::string photo = WritePicture("photo.bmp", Landscape(1200, 900));
  Open(photo);
  ASSERT_TRUE(ImageLoaded);
  const QRect screen = form_->screen()->availableGeometry();

  struct Case {
    const char* command;
    QRect main;  // where the main window stands
  };
  // Narrow: the picture area is narrower than the windows placed at its right edge or centred on
  // it. Off to the right: the picture area's right edge lies beyond the screen.
  const QRect narrow(screen.left(), screen.top(), 520, 420);
  const QRect offRight(screen.right() - 600, screen.top(), 1006, 500);
  const Case cases[] = {
      {"Olive", narrow},        {"Olive", offRight},        {"Crop1", narrow},
      {"Crop1", offRight},      {"Colorbalance1", narrow},  {"RecoveryWand", narrow},
      {"Batchresize1", narrow}, {"Batchresize1", offRight}, {"Comparationwindow1", offRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.main == narrow ? " narrow" : " off to the right"));
    form_->setGeometry(c.main);
    QApplication::processEvents();
    fake_.openAnswers.push_back({photo});  // the batch windows' selection
    Trigger(c.command);
    QWidget* w = OpenedWindow();
    ASSERT_NE(w, nullptr);
    // The content, where the buttons are; the frame's margins are known only after a first show.
    const QRect content = w->geometry();
    EXPECT_TRUE(screen.contains(content))
        << content.x() << "," << content.y() << " " << content.width() << "x" << content.height();
    w->close();
    QApplication::processEvents();
    EXPECT_TRUE(form_->isEnabled());
    fake_.openAnswers.clear();
  }
}

TEST_F(ToolWindowPlacementTest, WithRoomTheWindowStandsAtThePictureAreasRightEdge) {
  ProvideResources();
  Start();
  form_->move(form_->screen()->availableGeometry().topLeft());
  OpenPattern(600, 400);
  Trigger("Olive");
  QWidget* w = OpenedWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->frameGeometry().right() + 1, form_->x() + form_->PanelBig()->width());
  EXPECT_EQ(w->frameGeometry().top(), form_->y() + form_->FlatPanel1()->height() + 50);
  w->close();
}

TEST_F(ToolWindowPlacementTest, EveryWindowIsTransientForTheMainWindowAndAClickThereBringsItBack) {
  ProvideResources();
  Start();
  const std::string photo = WritePicture("photo.bmp", Landscape(1200, 900));
  Open(photo);
  ASSERT_TRUE(ImageLoaded);
  Trigger("Negative1");  // something for the recovery wand to bring back
  QWindow* main = form_->windowHandle();
  ASSERT_NE(main, nullptr);
  for (const char* command : kWindowCommands) {
    SCOPED_TRACE(command);
    if (IsBatchCommand(command))
      fake_.openAnswers.push_back({WritePicture("batch.bmp", Landscape(300, 200))});
    Command(command);
    QWidget* w = OpenedWindow();
    ASSERT_NE(w, nullptr);
    // No Qt parent: a disabled parent would disable the window too.
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(form_->isEnabled());
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->transientParent(), main);
    // Qt hands the transient parent to the X window manager only for dialogs.
    EXPECT_EQ(w->windowType(), Qt::Dialog);

    // The main window comes to the front (the window manager raised it, the user switched to
    // it); a click on it, disabled as it is, brings the window that waits back.
    form_->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), form_.get());
    QTest::mouseClick(main, Qt::LeftButton, {}, QPoint(300, 300));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), w);
    EXPECT_TRUE(w->isVisible());
    w->close();
    QApplication::processEvents();
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_TRUE(main->transientParent() == nullptr);
  }
  EXPECT_TRUE(fake_.Errors().empty()) << fake_.Errors()[0];
}

TEST_F(ToolWindowPlacementTest, AClickOnTheMainWindowRestoresAMinimisedToolWindow) {
  ProvideResources();
  Start();
  OpenPattern(600, 400);
  // The printmaking window has a minimise box.
  Trigger("Printmaking1");
  QWidget* w = OpenedWindow();
  ASSERT_NE(w, nullptr);
  w->showMinimized();
  QApplication::processEvents();
  ASSERT_TRUE(w->isMinimized());
  QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {}, QPoint(300, 300));
  QApplication::processEvents();
  EXPECT_FALSE(w->isMinimized());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(QApplication::activeWindow(), w);
  w->close();
  QApplication::processEvents();
  // With the main window usable again, a click there leaves the closed window alone.
  QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {}, QPoint(300, 300));
  QApplication::processEvents();
  EXPECT_FALSE(w->isVisible());
}

}  // namespace
