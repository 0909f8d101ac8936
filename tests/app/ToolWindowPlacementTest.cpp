// Where the tool, batch and comparison windows open: by the picture area as their openers place
// them, and never beyond the screen, so their buttons can be reached also when the main window is
// narrow or stands partly off the screen.

#include <QMenu>
#include <QScreen>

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

}  // namespace
