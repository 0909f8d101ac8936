// The crop, image size and free rotation windows are reached from their menu items, the toolbar's
// size button and the toolbar's crop and rotate pop-ups; without a picture none of them opens.
// They are fixed dialogs, and closing them by their close box leaves the document as it was.
#include <QToolButton>
#include <functional>

#include "app/tools/UnitCrop.h"
#include "app/tools/UnitRotateFree.h"
#include "app/tools/UnitSize.h"
#include "tests/app/AppFixture.h"

namespace {

using GeometryWindowLaunchersTest = ToolWindowFixture;

struct Way {
  const char* action;  // a menu or pop-up item
  const char* button;  // or a toolbar button
  const char* caption;
  std::function<TToolForm*()> window;
};

const Way kWays[] = {
    {"Resize1", nullptr, "Image size", [] { return FormSize; }},
    {nullptr, "BtnSize", "Image size", [] { return FormSize; }},
    {"Crop1", nullptr, "Crop", [] { return FormCrop; }},
    {"Manualcrop1", nullptr, "Crop", [] { return FormCrop; }},
    {"Rotatefree1", nullptr, "Rotate free", [] { return FormRotatefree; }},
    {"Rotatefree2", nullptr, "Rotate free", [] { return FormRotatefree; }},
};

void OpenBy(TFormMain& form, const Way& w) {
  if (w.action) {
    QAction* a = form.Action(w.action);
    ASSERT_NE(a, nullptr) << w.action;
    a->trigger();
  } else {
    auto* b = form.findChild<QToolButton*>(w.button);
    ASSERT_NE(b, nullptr) << w.button;
    b->click();
  }
  QApplication::processEvents();
}

TEST_F(GeometryWindowLaunchersTest, WithoutAPictureNothingOpens) {
  Start();
  for (const Way& w : kWays) {
    SCOPED_TRACE(w.action ? w.action : w.button);
    OpenBy(*form_, w);
    if (TToolForm* window = w.window()) EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(form_->isEnabled());
  }
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(GeometryWindowLaunchersTest, EachWayOpensItsFixedWindowAndTheCloseBoxKeepsThePicture) {
  OpenLarge(900, 700);
  for (const Way& w : kWays) {
    SCOPED_TRACE(w.action ? w.action : w.button);
    OpenBy(*form_, w);
    TToolForm* window = w.window();
    ASSERT_NE(window, nullptr);
    ExpectOpen(window);
    EXPECT_EQ(window->windowTitle(), w.caption);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    window->close();
    QApplication::processEvents();
    ExpectClosed(window);
    ExpectUnchanged();
  }
  EXPECT_TRUE(fake_.messages.empty()) << fake_.messages[0].text;
}

}  // namespace
