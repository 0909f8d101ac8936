// The adjustment and colour balance windows end to end: opening, slider previews equal to the
// engine run on the display copy, OK at full size with one undo step, the order of the two
// sliders, Default, Cancel and the close box.
#include <QToolButton>

#include "app/tools/UnitAdjust.h"
#include "app/tools/UnitColorBalance.h"
#include "controls/ColorSwatch.h"
#include "controls/ShadowBtn2.h"
#include "controls/tovTracker.h"
#include "imaging/UnitPhotoFunction.h"
#include "platform/qt/Animate.h"
#include "tests/app/AppFixture.h"

namespace {

namespace PF = UnitPhotoFunction;

// The engine run directly: the two operations of a mode, in the order given.
using Step = void (*)(TBitmap& Bmp, int Value);

// The slider value is offset by 360 before the engine gets it, so -180 arrives as 180 and 75 as
// 435; the source is a separate bitmap made from b before the call.
void HueStep(TBitmap& b, int v) {
  PF::HueShift(b, TBitmap(b), v + 360);
}
// Doubled: a slider value of 60 reaches Saturation as 120, with b both source and destination.
void SaturationStep(TBitmap& b, int v) {
  PF::Saturation(b, b, 2 * v);
}
// Doubled and negated: a slider value of 100 reaches the engine as -200.
void LightnessStep(TBitmap& b, int v) {
  PF::Darkness(b, -2 * v);
}
void DarknessStep(TBitmap& b, int v) {
  PF::Lightness(b, -2 * v);
}
void BrightnessStep(TBitmap& b, int v) {
  // Slider values stay within -100..100, so the cast to int8_t keeps them unchanged.
  PF::Brightness(b, static_cast<int8_t>(v));
}
void ContrastStep(TBitmap& b, int v) {
  PF::Contrast(b, 2 * v);
}

// What one menu item's window should show: its caption and labels, the range of each slider, the
// engine steps the sliders stand for, and the values the tests move the sliders to.
struct ModeCase {
  const char* item;
  const char* caption;
  const char* label1;
  const char* label2;
  int min1, max1, min2, max2;
  Step step1, step2;
  int v1, v2;  // slider values the cases move to
};

// Each v1 and v2 lies inside its slider's range; the lightness case uses both maxima.
const ModeCase kModes[] = {
    {"HueSaturation1", "Hue / Saturation", "Hue", "Saturation", -180, 180, -100, 100, HueStep,
     SaturationStep, 75, 60},
    {"LightnessDarkness1", "Lightness/Darkness", "Lightness", "Darkness", 0, 100, 0, 100,
     LightnessStep, DarknessStep, 100, 100},
    {"BrightnessContrast1", "Brightness/Contrast", "Brightness", "Contrast", -100, 100, -100, 100,
     BrightnessStep, ContrastStep, -40, 70},
};

// The picture with slider 1 at v1 and slider 2 at v2, the slider moved last applied last.
TBitmap Expected(const ModeCase& m, const TBitmap& source, int v1, int v2, bool slider1Last) {
  TBitmap b = source;
  // With slider1Last, slider 2's step runs first; for example, Expected(m, src, 30, 0, true)
  // applies step2 at 0 and then step1 at 30.
  if (slider1Last) {
    m.step2(b, v2);
    m.step1(b, v1);
  } else {
    m.step1(b, v1);
    m.step2(b, v2);
  }
  return b;
}

// Tests that open the adjustment and colour balance windows over a pattern picture and compare the
// display and the full picture with the engine's own results.
class AdjustWindowsTest : public ToolWindowFixture {
 protected:
  // Large: the display copy is a reduced one. Small: it is the picture itself.
  void OpenPicture(bool large) {
    Start();
    // 1500 x 1100 is reduced for display, while 300 x 200 is shown as it is; the assertion below
    // checks that each size does what the test expects.
    OpenPattern(large ? 1500 : 300, large ? 1100 : 200);
    ASSERT_EQ(ViewBmp.Width() < FullBmp.Width(), large);
    // Baselines: the full picture, the display copy and the undo count before any window opens.
    fullBefore_ = FullBmp;
    viewBefore_ = ViewBmp;
    states_ = UndoStates();
  }
};

TEST_F(AdjustWindowsTest, EachModeOpensPreviewsOnTheDisplayAndAppliesAtFullSize) {
  OpenPicture(true);
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(m.item);
    Trigger(m.item);
    ASSERT_NE(FormAdjust, nullptr);
    ASSERT_TRUE(FormAdjust->isVisible());
    EXPECT_EQ(FormAdjust->windowTitle().toStdString(), m.caption);
    EXPECT_EQ(FormAdjust->Label1->text().toStdString(), m.label1);
    EXPECT_EQ(FormAdjust->Label2->text().toStdString(), m.label2);
    // Both sliders should have the mode's range, start at 0 and be 260 wide.
    for (auto [t, lo, hi] : {std::tuple{FormAdjust->TrackBar1, m.min1, m.max1},
                             std::tuple{FormAdjust->TrackBar2, m.min2, m.max2}}) {
      EXPECT_EQ(t->Minimum(), lo);
      EXPECT_EQ(t->Maximum(), hi);
      EXPECT_EQ(t->Value(), 0);
      EXPECT_EQ(t->width(), 260);
    }
    // While a tool window is open the main form takes no input.
    EXPECT_FALSE(form_->isEnabled());
    EXPECT_FALSE(DialogApplied);
    // The window's right edge lines up with the right edge of the big panel.
    EXPECT_EQ(FormAdjust->x(),
              form_->x() + form_->PanelBig()->width() - FormAdjust->frameGeometry().width());

    MoveSlider(FormAdjust->TrackBar1, m.v1);
    // Only slider 1 has moved, so the preview is slider 2's step at 0 followed by slider 1's step
    // at v1.
    EXPECT_TRUE(ViewBmp.SamePixels(Expected(m, viewBefore_, m.v1, 0, true)));
    MoveSlider(FormAdjust->TrackBar2, m.v2);
    EXPECT_TRUE(ViewBmp.SamePixels(Expected(m, viewBefore_, m.v1, m.v2, false)));
    // The previews touch only the display copy; the full picture changes on OK alone.
    EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));

    Click(FormAdjust->BtnOK);
    EXPECT_TRUE(FullBmp.SamePixels(Expected(m, fullBefore_, m.v1, m.v2, false)));
    // OK adds exactly one undo state for both steps together.
    EXPECT_EQ(UndoStates(), states_ + 1);
    EXPECT_TRUE(DialogApplied);
    ExpectClosed(FormAdjust);
    // Undo restores the picture, so the next mode starts from the same baseline.
    Trigger("Undo1");
    ASSERT_TRUE(FullBmp.SamePixels(fullBefore_));
  }
}

// On a picture that fits the panel the display is the picture itself: OK gives byte for byte what
// the preview showed, and the slider moved last decides the order.
TEST_F(AdjustWindowsTest, OkGivesExactlyThePreviewAndTheLastSliderAppliesLast) {
  OpenPicture(false);
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(m.item);
    TBitmap results[2];
    // Order 0 moves slider 1 then slider 2; order 1 does the reverse, so slider 1 ends up applied
    // last.
    for (int order = 0; order < 2; ++order) {
      Trigger(m.item);
      ASSERT_TRUE(FormAdjust->isVisible());
      if (order == 0) {
        MoveSlider(FormAdjust->TrackBar1, m.v1);
        MoveSlider(FormAdjust->TrackBar2, m.v2);
      } else {
        MoveSlider(FormAdjust->TrackBar2, m.v2);
        MoveSlider(FormAdjust->TrackBar1, m.v1);
      }
      // The same slider moved again reuses the stored result of the other one.
      MoveSlider(order == 0 ? FormAdjust->TrackBar2 : FormAdjust->TrackBar1,
                 order == 0 ? m.v2 : m.v1);
      const TBitmap preview = ViewBmp;
      EXPECT_TRUE(preview.SamePixels(Expected(m, viewBefore_, m.v1, m.v2, order == 1)));
      Click(FormAdjust->BtnOK);
      // The display here is the picture itself, so what was previewed and what OK writes must be
      // identical bytes.
      EXPECT_TRUE(FullBmp.SamePixels(preview)) << "order " << order;
      results[order] = FullBmp;
      Trigger("Undo1");
      ASSERT_TRUE(FullBmp.SamePixels(fullBefore_));
    }
    // The two orders must give different pictures for every mode; otherwise this test could not
    // tell the orders apart.
    EXPECT_FALSE(results[0].SamePixels(results[1]));
  }
}

TEST_F(AdjustWindowsTest, OnlySlider2MovedAppliesSlider1AtZeroFirst) {
  OpenPicture(false);
  const ModeCase& hue = kModes[0];
  Trigger(hue.item);
  // Expected with slider1Last false: slider 1's step at 0 runs first, then slider 2's step at -50.
  MoveSlider(FormAdjust->TrackBar2, -50);
  Click(FormAdjust->BtnOK);
  EXPECT_TRUE(FullBmp.SamePixels(Expected(hue, fullBefore_, 0, -50, false)));
  Trigger("Undo1");
  // No slider moved: OK still takes one step, slider 2's operation first.
  Trigger(hue.item);
  Click(FormAdjust->BtnOK);
  EXPECT_TRUE(FullBmp.SamePixels(Expected(hue, fullBefore_, 0, 0, true)));
  // The first OK was undone, so only this OK counts against the baseline.
  EXPECT_EQ(UndoStates(), states_ + 1);
}

TEST_F(AdjustWindowsTest, DefaultForgetsTheOtherSlider) {
  OpenPicture(false);
  // The brightness/contrast mode.
  const ModeCase& m = kModes[2];
  Trigger(m.item);
  MoveSlider(FormAdjust->TrackBar1, 50);
  MoveSlider(FormAdjust->TrackBar2, 50);
  Click(FormAdjust->BtnDefault);
  EXPECT_EQ(FormAdjust->TrackBar1->Value(), 0);
  EXPECT_EQ(FormAdjust->TrackBar2->Value(), 0);
  EXPECT_TRUE(ViewBmp.SamePixels(viewBefore_));
  MoveSlider(FormAdjust->TrackBar1, 30);
  // After Default, slider 2's earlier 50 is forgotten: the preview equals step2 at 0 followed by
  // step1 at 30.
  EXPECT_TRUE(ViewBmp.SamePixels(Expected(m, viewBefore_, 30, 0, true)));
  Click(FormAdjust->BtnCancel);
  ExpectUnchanged();
}

TEST_F(AdjustWindowsTest, CancelAndCloseBoxChangeNothing) {
  OpenPicture(true);
  struct Case {
    const char* how;
    bool balance;
    bool closeBox;
  } cases[] = {{"adjust, Cancel", false, false},
               {"adjust, close box", false, true},
               {"balance, Cancel", true, false},
               {"balance, close box", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TToolForm* w;
    if (c.balance) {
      Trigger("Colorbalance1");
      w = FormColorBalance;
      ASSERT_TRUE(w->isVisible());
      MoveSlider(FormColorBalance->TrackBarRed, 40);
      MoveSlider(FormColorBalance->TrackBarBlue, -70);
    } else {
      Trigger("HueSaturation1");
      w = FormAdjust;
      ASSERT_TRUE(w->isVisible());
      MoveSlider(FormAdjust->TrackBar1, 90);
      MoveSlider(FormAdjust->TrackBar2, -20);
    }
    // Before closing, the preview must differ from the baseline, so that an unchanged picture
    // afterwards shows the closing undid it.
    EXPECT_FALSE(ViewBmp.SamePixels(viewBefore_));
    if (c.closeBox)
      w->close();
    else
      Click(c.balance ? FormColorBalance->BtnCancel : FormAdjust->BtnCancel);
    // Lets the close and cancel handling run before the window and picture are checked.
    QApplication::processEvents();
    ExpectClosed(w);
    ExpectUnchanged();
  }
  // Each opening starts from zeroed sliders.
  Trigger("Colorbalance1");
  EXPECT_EQ(FormColorBalance->TrackBarRed->Value(), 0);
  EXPECT_EQ(FormColorBalance->TrackBarBlue->Value(), 0);
  // Closes the window directly so the test ends with no tool window open.
  FormColorBalance->BtnCancelClick();
}

TEST_F(AdjustWindowsTest, ColorBalanceOpensFromTheToolbarPreviewsAndApplies) {
  OpenPicture(true);
  auto* button = form_->findChild<QToolButton*>("BtnColor");
  ASSERT_NE(button, nullptr);
  button->click();
  QApplication::processEvents();
  ASSERT_NE(FormColorBalance, nullptr);
  ASSERT_TRUE(FormColorBalance->isVisible());
  EXPECT_EQ(FormColorBalance->windowTitle(), "Color balance");
  // The balance window stays above the main form.
  EXPECT_TRUE(FormColorBalance->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(form_->isEnabled());
  for (TtovTracker* t : {FormColorBalance->TrackBarRed, FormColorBalance->TrackBarGreen,
                         FormColorBalance->TrackBarBlue}) {
    EXPECT_EQ(t->Minimum(), -100);
    EXPECT_EQ(t->Maximum(), 101);
    EXPECT_EQ(t->Value(), 0);
    EXPECT_EQ(t->width(), 260);
  }
  // Each slider between the colour it takes away and the colour it adds.
  const std::pair<TColorSwatch*, TColor> swatches[] = {
      {FormColorBalance->Label1, clAqua},   {FormColorBalance->Label2, clFuchsia},
      {FormColorBalance->Label3, clYellow}, {FormColorBalance->Label4, clRed},
      {FormColorBalance->Label5, clLime},   {FormColorBalance->Label6, clBlue}};
  for (auto [s, color] : swatches) {
    EXPECT_EQ(s->Color(), color);
    EXPECT_FALSE(s->Clickable());
  }

  struct Step {
    TtovTracker* slider;
    int value;
  } steps[] = {{FormColorBalance->TrackBarRed, 30},
               {FormColorBalance->TrackBarGreen, -20},
               {FormColorBalance->TrackBarBlue, 101}};
  // The totals so far: each preview is checked against all sliders moved up to that point, so
  // after the second step the expected picture is the balance at 30, -20 and 0.
  int r = 0, g = 0, b = 0;
  for (const Step& s : steps) {
    MoveSlider(s.slider, s.value);
    (s.slider == FormColorBalance->TrackBarRed     ? r
     : s.slider == FormColorBalance->TrackBarGreen ? g
                                                   : b) = s.value;
    TBitmap expected(viewBefore_.Width(), viewBefore_.Height());
    PF::ColorBalance(viewBefore_, expected, r, g, b);
    EXPECT_TRUE(ViewBmp.SamePixels(expected)) << r << " " << g << " " << b;
  }
  Click(FormColorBalance->BtnOK);
  TBitmap expected(fullBefore_.Width(), fullBefore_.Height());
  // OK applies all three final values to the full picture at once.
  PF::ColorBalance(fullBefore_, expected, 30, -20, 101);
  EXPECT_TRUE(FullBmp.SamePixels(expected));
  EXPECT_EQ(UndoStates(), states_ + 1);
  ExpectClosed(FormColorBalance);
  // The display shows the balanced picture, as the preview did.
  TBitmap view(viewBefore_.Width(), viewBefore_.Height());
  PF::ColorBalance(viewBefore_, view, 30, -20, 101);
  EXPECT_TRUE(ViewBmp.SamePixels(view));
}

TEST_F(AdjustWindowsTest, ColorBalanceAtZeroLeavesThePictureAsItWas) {
  OpenPicture(false);
  Trigger("Colorbalance1");
  MoveSlider(FormColorBalance->TrackBarGreen, 50);
  // Moving back to zero leaves the display as it was, yet OK below still adds one undo state.
  MoveSlider(FormColorBalance->TrackBarGreen, 0);
  EXPECT_TRUE(ViewBmp.SamePixels(viewBefore_));
  Click(FormColorBalance->BtnOK);
  EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));
  EXPECT_EQ(UndoStates(), states_ + 1);
  ExpectClosed(FormColorBalance);
}

TEST_F(AdjustWindowsTest, WithoutAPictureNothingOpens) {
  Start();
  for (const char* item :
       {"HueSaturation1", "LightnessDarkness1", "BrightnessContrast1", "Colorbalance1"}) {
    Trigger(item);
    EXPECT_TRUE(form_->isEnabled()) << item;
    // The windows may never have been made, so each one is checked only if it exists.
    if (FormAdjust) EXPECT_FALSE(FormAdjust->isVisible()) << item;
    if (FormColorBalance) EXPECT_FALSE(FormColorBalance->isVisible()) << item;
  }
}

// Pictures for a person to look at: each window open over a photo, a slider moved.
TEST_F(AdjustWindowsTest, Screenshots) {
  Start(1280, 800);
  Open(WritePicture("landscape.jpg", Landscape(1600, 1200), "jpg"));
  ASSERT_TRUE(ImageLoaded);
  const std::string out = BuildFolder();
  Trigger("HueSaturation1");
  MoveSlider(FormAdjust->TrackBar1, 40);
  MoveSlider(FormAdjust->TrackBar2, 30);
  EXPECT_TRUE(SaveWindowShot(*form_, *FormAdjust, out + "window-adjust.png"));
  FormAdjust->BtnCancelClick();
  Trigger("Colorbalance1");
  MoveSlider(FormColorBalance->TrackBarRed, 45);
  MoveSlider(FormColorBalance->TrackBarBlue, -30);
  EXPECT_TRUE(SaveWindowShot(*form_, *FormColorBalance, out + "window-colorbalance.png"));
  FormColorBalance->BtnCancelClick();
  QApplication::processEvents();
  EXPECT_TRUE(form_->isEnabled());
  // Opening, moving sliders and cancelling must not show any message to the user.
  EXPECT_TRUE(fake_.messages.empty());
}

}  // namespace
