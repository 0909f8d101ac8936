// Pictures of the program for a person to look at: the main window with a photo and each family
// of previews, and the level window over it. Saved beside the test program.

#include "app/EffectPreviewPanel.h"
#include "app/tools/ToolForm.h"
#include "app/tools/UnitCrop.h"
#include "app/tools/UnitLevel.h"
#include "app/tools/UnitRotateFree.h"
#include "app/tools/UnitSize.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "controls/tovTracker.h"
#include "tests/app/AppFixture.h"

namespace {

using ScreenshotTest = AppFixture;

// Grabs the main window on each of three preview tabs, then the level window over it, into the
// build folder, and fails if any message was shown.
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
  // Each tab's click handler is called on the form, then pending events are processed so the grab
  // shows the repainted previews.
  for (const Shot& s : shots) {
    (form_.get()->*s.tab)();
    QApplication::processEvents();
    EXPECT_TRUE(form_->grab().save(QString::fromStdString(out + s.file))) << s.file;
  }
  // The first tab is shown again before the action opens the level window.
  form_->P1Click();
  Trigger("Olive");
  ASSERT_TRUE(FormLevel->isVisible());
  FormLevel->TrackBar1->SetValue(70);
  // SetValue alone sets the tracker; DoChangedValue then runs its change handling so the shot
  // shows the window acting on 70.
  FormLevel->TrackBar1->DoChangedValue();
  QApplication::processEvents();
  EXPECT_TRUE(SaveWindowShot(*form_, *FormLevel, out + "level-window.png"));
  // After Cancel the main window must be enabled again.
  FormLevel->BtnCancelClick();
  QApplication::processEvents();
  EXPECT_TRUE(form_->isEnabled());
  // Google Test evaluates the streamed text only on failure, that is only when a message exists,
  // so messages[0] is never read from an empty list.
  EXPECT_TRUE(fake_.messages.empty()) << fake_.messages[0].text;
}

// The main window with a tool window drawn where it stands, under a plain title bar.
QPixmap WithToolWindow(QWidget* main, QWidget* tool) {
  QPixmap shot = main->grab();
  QPainter p(&shot);
  // The tool's place in the main window's pixels: a tool at (110, 90) over a main window at (10,
  // 10) is drawn at (100, 80).
  const QPoint at = tool->geometry().topLeft() - main->geometry().topLeft();
  p.setPen(QColor(0x40, 0x40, 0x40));
  // A 23-pixel strip above the tool, one pixel wider on each side, stands for its title bar.
  p.fillRect(QRect(at - QPoint(1, 23), QSize(tool->width() + 2, 23)), QColor(0xD8, 0xDC, 0xE0));
  // The title starts 6 pixels in from the tool's left edge.
  p.drawText(QRect(at - QPoint(-6, 23), QSize(tool->width(), 23)), Qt::AlignVCenter,
             tool->windowTitle());
  p.drawPixmap(at, tool->grab());
  p.drawRect(QRect(at - QPoint(1, 23), QSize(tool->width() + 1, tool->height() + 23)));
  return shot;
}

TEST_F(ScreenshotTest, CropSizeAndFreeRotationWindows) {
  Start(1280, 800);
  Open(WritePicture("landscape.jpg", Landscape(1600, 1200), "jpg"));
  ASSERT_TRUE(ImageLoaded);
  const std::string out = BuildFolder();

  Trigger("Crop1");
  ASSERT_TRUE(FormCrop->isVisible());
  // A finished band, so the crop shot shows a selection.
  FormCrop->imgToumingMouseDown(90, 60);
  FormCrop->imgToumingMouseMove(400, 300);
  FormCrop->imgToumingMouseUp(400, 300);
  QApplication::processEvents();
  EXPECT_TRUE(
      WithToolWindow(form_.get(), FormCrop).save(QString::fromStdString(out + "window-crop.png")));
  // The rubber band while it is drawn.
  FormCrop->imgToumingMouseDown(60, 200);
  FormCrop->imgToumingMouseMove(300, 350);
  EXPECT_TRUE(FormCrop->grab().save(QString::fromStdString(out + "window-crop-band.png")));
  FormCrop->imgToumingMouseUp(300, 350);
  FormCrop->QorvShadowButton3Click();
  QApplication::processEvents();

  Trigger("Resize1");
  ASSERT_TRUE(FormSize->isVisible());
  // The width field is edited as text, as if typed.
  FormSize->SpinEditIntegerWidth->setText("800");
  QApplication::processEvents();
  EXPECT_TRUE(
      WithToolWindow(form_.get(), FormSize).save(QString::fromStdString(out + "window-size.png")));
  FormSize->CheckBoxPreserveRatio->SetChecked(false);
  EXPECT_TRUE(FormSize->grab().save(QString::fromStdString(out + "window-size-unlocked.png")));
  FormSize->QorvShadowButton3Click();
  QApplication::processEvents();

  Trigger("Rotatefree1");
  ASSERT_TRUE(FormRotatefree->isVisible());
  FormRotatefree->CheckBoxAdjustSize->SetChecked(true);
  FormRotatefree->SpinEditInteger1->SetValue(30);
  QApplication::processEvents();
  EXPECT_TRUE(WithToolWindow(form_.get(), FormRotatefree)
                  .save(QString::fromStdString(out + "window-rotate.png")));
  FormRotatefree->QorvShadowButton3Click();
  QApplication::processEvents();
  // With every tool window closed, the main window is enabled and no message was shown.
  EXPECT_TRUE(form_->isEnabled());
  EXPECT_TRUE(fake_.messages.empty()) << fake_.messages[0].text;
}

}  // namespace
