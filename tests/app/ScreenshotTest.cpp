// Pictures of the program for a person to look at: the main window with a photo and each family
// of previews, and the level window over it. Saved beside the test program.

#include "app/EffectPreviewPanel.h"
#include "app/tools/ToolForm.h"
#include "app/tools/UnitLevel.h"
#include "controls/tovTracker.h"
#include "tests/app/AppFixture.h"

namespace {

using ScreenshotTest = AppFixture;

TEST_F(ScreenshotTest, MainWindowWithEachFamilyAndTheLevelWindow) {
  Start(1280, 800);
  Open(WritePicture("landscape.jpg", Landscape(1600, 1200), "jpg"));
  ASSERT_TRUE(ImageLoaded);
  const std::string out = BuildFolder();
  struct Shot {
    void (TFormMain::*tab)();
    const char* file;
  } shots[] = {{&TFormMain::P1Click, "main-color.png"},
               {&TFormMain::P2Click, "main-art.png"},
               {&TFormMain::P3Click, "main-deform.png"}};
  for (const Shot& s : shots) {
    (form_.get()->*s.tab)();
    QApplication::processEvents();
    EXPECT_TRUE(form_->grab().save(QString::fromStdString(out + s.file))) << s.file;
  }
  form_->P1Click();
  Trigger("Olive");
  ASSERT_TRUE(FormLevel->isVisible());
  FormLevel->TrackBar1->SetValue(70);
  FormLevel->TrackBar1->DoChangedValue();
  QApplication::processEvents();
  EXPECT_TRUE(SaveWindowShot(*form_, *FormLevel, out + "level-window.png"));
  FormLevel->BtnCancelClick();
  QApplication::processEvents();
  EXPECT_TRUE(form_->isEnabled());
  EXPECT_TRUE(fake_.messages.empty()) << fake_.messages[0].text;
}

}  // namespace
