// Every effect window is reached from its menu item, its toolbar button and its picture in the
// preview panel; without a picture none of them opens anything. All of them are fixed dialogs:
// one that could be minimised or resized while the main window is disabled would strand the user.

#include <QToolButton>
#include <functional>

#include "app/EffectPreviewPanel.h"
#include "app/tools/UnitColorLevel.h"
#include "app/tools/UnitGrayscale.h"
#include "app/tools/UnitLomo.h"
#include "app/tools/UnitPrintmaking.h"
#include "app/tools/UnitSketch.h"
#include "app/tools/UnitTexture.h"
#include "controls/ColorSwatch.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "tests/app/AppFixture.h"

namespace {

using EffectWindowLaunchersTest = ToolWindowFixture;

// One row for each effect window, giving the ways it is reached and how it must look when open.
struct Launcher {
  const char* item;
  const char* button;  // the toolbar button, or none
  // A TFormMain member that shows this effect's family in the preview panel; it is called through
  // the member pointer before the picture is clicked.
  void (TFormMain::*tab)();
  // The index into PanelRight()->img within that family.
  int picture;  // its picture in the preview panel's family
  const char* caption;
  // A function and not a stored pointer, so the window is read when the test calls it, after the
  // form may have been created.
  std::function<TToolForm*()> window;
  bool sizeable = false;  // an ordinary window with the minimise and maximise boxes
};

// Several items share FormColorLevel or FormLomo; the caption is what tells them apart. Only
// Printmaking1 is marked sizeable.
const Launcher kLaunchers[] = {
    {"Colorfilter1", "FlatSpeedButton1", &TFormMain::P1Click, 0, "Color filter",
     [] { return FormColorLevel; }},
    {"Duotone1", nullptr, &TFormMain::P1Click, 4, "Duotone", [] { return FormColorLevel; }},
    {"Grayscale1", nullptr, &TFormMain::P1Click, 3, "Grayscale", [] { return FormGrayscale; }},
    {"Studio1", "BtnYingLou", &TFormMain::P2Click, 0, "Dream studio",
     [] { return FormColorLevel; }},
    {"Sketch1", nullptr, &TFormMain::P2Click, 4, "Sketch", [] { return FormSketch; }},
    {"Printmaking1", nullptr, &TFormMain::P2Click, 6, "Printmaking", [] { return FormPrintmaking; },
     true},
    {"Lomo1", nullptr, &TFormMain::P2Click, 10, "Lomo", [] { return FormLomo; }},
    {"Lomoplus1", nullptr, &TFormMain::P2Click, 11, "Lomo plus", [] { return FormLomo; }},
    {"texture1", nullptr, &TFormMain::P2Click, 12, "Texture:  Canvas A",
     [] { return FormTexture; }},
};

TEST_F(EffectWindowLaunchersTest, WithoutAPictureNothingOpens) {
  Start();
  for (const Launcher& l : kLaunchers) {
    SCOPED_TRACE(l.item);
    Trigger(l.item);
    // The window may not exist yet; it is checked only when it does.
    if (TToolForm* w = l.window()) EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(form_->isEnabled());
  }
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(EffectWindowLaunchersTest, MenuToolbarAndPanelOpenTheirWindow) {
  OpenLarge(900, 700);
  for (const Launcher& l : kLaunchers) {
    SCOPED_TRACE(l.item);
    // The lambdas capture l by reference, which stays valid for this pass of the loop, where they
    // are called.
    std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"menu", [&] { Trigger(l.item); }}, {"panel", [&] {
                                               (form_.get()->*l.tab)();
                                               ClickOn(form_->PanelRight()->img[l.picture]);
                                             }}};
    // The toolbar way is added only for rows that name a button.
    if (l.button)
      ways.push_back({"toolbar", [&] {
                        auto* b = form_->findChild<QToolButton*>(l.button);
                        // A failing ASSERT returns from this lambda only, so the remaining ways
                        // and launchers still run.
                        ASSERT_NE(b, nullptr);
                        b->click();
                        QApplication::processEvents();
                      }});
    for (const auto& [way, open] : ways) {
      SCOPED_TRACE(way);
      open();
      TToolForm* w = l.window();
      ASSERT_NE(w, nullptr);
      ExpectOpen(w);
      EXPECT_EQ(w->windowTitle(), l.caption);
      // A sizeable window must have both boxes and unequal minimum and maximum sizes; a fixed one
      // must have neither box and equal sizes.
      EXPECT_EQ(bool(w->windowFlags() & Qt::WindowMinimizeButtonHint), l.sizeable);
      EXPECT_EQ(bool(w->windowFlags() & Qt::WindowMaximizeButtonHint), l.sizeable);
      EXPECT_EQ(w->minimumSize() != w->maximumSize(), l.sizeable);
      w->close();
      QApplication::processEvents();
      ExpectClosed(w);
      // Closing must leave the picture as it was, so every later way starts from the same state.
      ExpectUnchanged();
    }
  }
  EXPECT_TRUE(fake_.messages.empty()) << fake_.messages[0].text;
}

// Each window open over a photo after one change, for a person to look at.
TEST_F(EffectWindowLaunchersTest, ShotsOverAPhoto) {
  Start(1280, 800);
  // The picture is written as a JPEG file and opened through the normal path, so the shots show a
  // photo rather than a pattern.
  Open(WritePicture("landscape.jpg", Landscape(1600, 1200), "jpg"));
  ASSERT_TRUE(ImageLoaded);
  struct Shot {
    const char* item;
    const char* file;
    std::function<void()> change;
  } shots[] = {{"Colorfilter1", "colorfilter", [] { MoveSlider(FormColorLevel->TrackBar1, 80); }},
               {"Duotone1", "duotone", [] { ClickOn(FormColorLevel->Labelb3); }},
               {"Studio1", "dreamstudio", [] { ClickOn(FormColorLevel->LabelC2); }},
               {"Grayscale1", "grayscale", [] { ClickOn(FormGrayscale->Radiobtn2); }},
               {"Sketch1", "sketch", [] { ClickOn(FormSketch->LabelA[1]); }},
               {"Printmaking1", "printmaking", [] { ClickOn(FormPrintmaking->Radiobtn2); }},
               {"Lomo1", "lomo", [] { MoveSlider(FormLomo->TrackBar1, 60); }},
               {"Lomoplus1", "lomoplus", [] { ClickOn(FormLomo->Lb[4]); }},
               {"texture1", "texture", [] {
                  // Qt's setCurrentIndex does not emit activated, which is sent only for a user's
                  // choice, so the signal is emitted by hand to run the window's handler.
                  FormTexture->ComboBox1->setCurrentIndex(14);
                  emit FormTexture->ComboBox1->activated(14);
                  MoveSlider(FormTexture->TrackBar1, 70);
                }}};
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.item);
    Trigger(s.item);
    s.change();
    // Each shot's item matches one row of kLaunchers by string comparison, which supplies the
    // window to capture.
    const Launcher* l = nullptr;
    for (const Launcher& k : kLaunchers)
      if (std::string(k.item) == s.item) l = &k;
    TToolForm* w = l->window();
    ASSERT_TRUE(w && w->isVisible());
    // The window is saved together with the main window into a PNG named after the shot in the
    // build folder.
    EXPECT_TRUE(SaveWindowShot(*form_, *w, BuildFolder() + "window-" + s.file + ".png"));
    w->close();
    QApplication::processEvents();
  }
  EXPECT_TRUE(fake_.messages.empty()) << fake_.messages[0].text;
}

}  // namespace
