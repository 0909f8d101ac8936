// The level window end to end: opening, slider previews, Default, OK with one undo step, Cancel
// and the close box, and the failures that must leave the document and the main window usable.

#include <fstream>

#include "app/tools/UnitLevel.h"
#include "controls/ShadowBtn2.h"
#include "controls/tovTracker.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "imaging/tovFX.h"
#include "platform/qt/Animate.h"
#include "tests/app/AppFixture.h"

namespace {

namespace SE = UnitSpecialEffect;
namespace PF = UnitPhotoFunction;

class LevelWindowTest : public AppFixture {
 protected:
  // A picture larger than the picture area, so the display copy is a reduced one.
  void OpenLarge() {
    ProvideResources();
    Start();
    OpenPattern(1500, 1100);
    ASSERT_LT(ViewBmp.Width(), FullBmp.Width());
    fullBefore_ = FullBmp;
    viewBefore_ = ViewBmp;
    states_ = UndoStates();
  }

  void MoveSlider(int value) {
    FormLevel->TrackBar1->SetValue(value);
    FormLevel->TrackBar1->DoChangedValue();
    QApplication::processEvents();
  }

  void Click(TQorvShadowButton* b) {
    b->Click();
    QApplication::processEvents();
  }

  // The window is gone, the main window usable, the work copies given back.
  void ExpectClosed() {
    EXPECT_FALSE(FormLevel->isVisible());
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_FALSE(form_->Animate1()->isVisible());
    for (const TBitmap* b : {&BackupBmp, &EffectBmp}) {
      EXPECT_EQ(b->Width(), 1);
      EXPECT_EQ(b->Height(), 1);
    }
  }

  // Nothing of the document changed, and the display shows the working picture.
  void ExpectUnchanged() {
    EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));
    EXPECT_EQ(UndoStates(), states_);
    EXPECT_TRUE(ViewBmp.SamePixels(viewBefore_));
  }

  TBitmap fullBefore_, viewBefore_;
  int states_ = 0;
};

TEST_F(LevelWindowTest, OliveOpensPreviewsBlendsAndAppliesAtFullSize) {
  OpenLarge();
  Trigger("Olive");
  ASSERT_NE(FormLevel, nullptr);
  EXPECT_TRUE(FormLevel->isVisible());
  EXPECT_EQ(FormLevel->windowTitle(), "Olive");
  EXPECT_FALSE(form_->isEnabled());
  // Its right edge on the picture area's right edge, 50 pixels below the toolbar.
  EXPECT_EQ(FormLevel->x(),
            form_->x() + form_->PanelBig()->width() - FormLevel->frameGeometry().width());
  EXPECT_EQ(FormLevel->y(), form_->y() + form_->FlatPanel1()->height() + 50);
  EXPECT_EQ(FormLevel->TrackBar1->Value(), 100);
  EXPECT_EQ(FormLevel->TrackBar1->width(), 260);
  EXPECT_EQ(FormLevel->TrackBar1->height(), 20);
  EXPECT_EQ(EffectCode, TEffect::Olive);
  EXPECT_FALSE(DialogApplied);
  TBitmap olive = viewBefore_;
  SE::Olive(olive);
  EXPECT_TRUE(ViewBmp.SamePixels(olive));

  MoveSlider(50);
  TBitmap blended = olive;
  PF::BlendBitmaps(blended, viewBefore_, 128);
  EXPECT_TRUE(ViewBmp.SamePixels(blended));
  // The preview is always made from the unchanged copy, whatever came before.
  MoveSlider(10);
  MoveSlider(50);
  EXPECT_TRUE(ViewBmp.SamePixels(blended));
  EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));

  Click(FormLevel->BtnOK);
  TBitmap expected = fullBefore_;
  SE::Olive(expected);
  PF::BlendBitmaps(expected, fullBefore_, 128);
  EXPECT_TRUE(FullBmp.SamePixels(expected));
  EXPECT_EQ(UndoStates(), states_ + 1);
  EXPECT_TRUE(DialogApplied);
  ExpectClosed();
  Trigger("Undo1");
  EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));
}

TEST_F(LevelWindowTest, CancelAndCloseBoxLeaveEverythingAsItWas) {
  OpenLarge();
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Cancel" : "close box");
    Trigger("Crystal1");
    ASSERT_TRUE(FormLevel->isVisible());
    MoveSlider(30);
    MoveSlider(70);
    if (way == 0)
      Click(FormLevel->BtnCancel);
    else
      FormLevel->close();
    QApplication::processEvents();
    ExpectClosed();
    ExpectUnchanged();
  }
}

TEST_F(LevelWindowTest, EveryEffectStartsAtItsLevelAndAppliesWhatItPreviewed) {
  OpenLarge();
  struct Case {
    const char* item;
    const char* caption;
    int level;
    void (*effect)(TBitmap&);
    bool gray;  // the strength mixes with a gray copy
  } cases[] = {
      {"Autoadjust1", "Auto adjust", 60, SE::AutoAdjust, false},
      {"NegativeReversalFilm1", "Negative reversal film", 100, SE::NegativeReversalFilm, false},
      {"Ghostgreen1", "Ghost green", 100, SE::GhostGreen, false},
      {"Softlight1", "Soft light", 60, SE::SoftLight, false},
      {"Artblur1", "Art blur", 100, SE::ArtBlur, false},
      {"Colorpencil1", "Color pencil", 100, SE::ColorPencil, true},
      {"Poster1", "Poster", 100, SE::Poster, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Whatever the slider showed last time, it starts from the effect's level.
    Trigger(c.item);
    ASSERT_TRUE(FormLevel->isVisible());
    EXPECT_EQ(FormLevel->windowTitle(), c.caption);
    EXPECT_EQ(FormLevel->TrackBar1->Value(), c.level);
    TBitmap partner = viewBefore_;
    if (c.gray) PF::GrayScaleFast(partner);
    TBitmap full = viewBefore_;
    c.effect(full);
    TBitmap preview = full;
    if (c.level != 100) PF::BlendBitmaps(preview, partner, PF::StrengthToAlpha(c.level));
    EXPECT_TRUE(ViewBmp.SamePixels(preview));
    // Default brings the opening preview back.
    MoveSlider(20);
    Click(FormLevel->BtnDefault);
    EXPECT_EQ(FormLevel->TrackBar1->Value(), c.level);
    EXPECT_TRUE(ViewBmp.SamePixels(preview));
    // Strength 0 gives the unchanged picture, or its gray copy.
    MoveSlider(0);
    Click(FormLevel->BtnOK);
    TBitmap expected = fullBefore_;
    if (c.gray) PF::GrayScaleFast(expected);
    EXPECT_TRUE(FullBmp.SamePixels(expected));
    EXPECT_EQ(UndoStates(), std::min(states_ + 1, 9));
    ExpectClosed();
    Trigger("Undo1");
    ASSERT_TRUE(FullBmp.SamePixels(fullBefore_));
  }
}

TEST_F(LevelWindowTest, SaturationNoiseAndLayoutDriveTheirOwnParameter) {
  OpenLarge();
  // Tarnish opens at 100 with the plain result; its slider lowers the saturation further.
  Trigger("tranishcolors1");
  EXPECT_EQ(FormLevel->windowTitle(), "Tanish color");
  EXPECT_EQ(FormLevel->TrackBar1->Value(), 100);
  TBitmap tarnish = viewBefore_;
  SE::TarnishColor(tarnish);
  EXPECT_TRUE(ViewBmp.SamePixels(tarnish));
  MoveSlider(40);
  TBitmap less = tarnish;
  PF::Saturation(less, tarnish, -120);
  EXPECT_TRUE(ViewBmp.SamePixels(less));
  Click(FormLevel->BtnOK);
  TBitmap expected = fullBefore_;
  SE::TarnishColor(expected);
  PF::Saturation(expected, TBitmap(expected), -120);
  EXPECT_TRUE(FullBmp.SamePixels(expected));
  Trigger("Undo1");

  // Revive opens at 0: the plain revive result.
  Trigger("Revivecolors1");
  EXPECT_EQ(FormLevel->TrackBar1->Value(), 0);
  TBitmap revive = viewBefore_;
  SE::ReviveColor(revive);
  EXPECT_TRUE(ViewBmp.SamePixels(revive));
  Click(FormLevel->BtnCancel);

  // Layout narrows the slider to 1..5 at 2; the next effect has 0..100 again.
  Trigger("layout1");
  EXPECT_EQ(FormLevel->TrackBar1->Minimum(), 1);
  EXPECT_EQ(FormLevel->TrackBar1->Maximum(), 5);
  EXPECT_EQ(FormLevel->TrackBar1->Value(), 2);
  MoveSlider(3);
  TBitmap tiled = viewBefore_;
  tovFX::Tile(viewBefore_, tiled, 3);
  EXPECT_TRUE(ViewBmp.SamePixels(tiled));
  Click(FormLevel->BtnOK);
  expected = fullBefore_;
  tovFX::Tile(fullBefore_, expected, 3);
  EXPECT_TRUE(FullBmp.SamePixels(expected));
  Trigger("Olive");
  EXPECT_EQ(FormLevel->TrackBar1->Minimum(), 0);
  EXPECT_EQ(FormLevel->TrackBar1->Maximum(), 100);
  Click(FormLevel->BtnCancel);
  Trigger("Undo1");

  // Noise is previewed at full size and applied within its amount.
  Trigger("Addnoise2");
  EXPECT_EQ(FormLevel->windowTitle(), "Add Noise");
  EXPECT_EQ(FormLevel->TrackBar1->Value(), 50);
  MoveSlider(10);
  EXPECT_EQ(ViewBmp.Width(), FullBmp.Width());
  Click(FormLevel->BtnOK);
  ASSERT_EQ(FullBmp.Width(), fullBefore_.Width());
  bool changed = false;
  for (int y = 0; y < FullBmp.Height(); y += 37)
    for (int i = 0; i < 3 * FullBmp.Width(); ++i) {
      const int d = FullBmp.ScanLine(y)[i] - fullBefore_.ScanLine(y)[i];
      ASSERT_LE(std::abs(d), 10);
      changed |= d != 0;
    }
  EXPECT_TRUE(changed);
  ExpectClosed();
}

TEST_F(LevelWindowTest, MissingGradientIsReportedAtOpeningAndAtOk) {
  OpenLarge();
  // With the gradient there, the cold gradient previews and applies.
  Trigger("Coldgradient1");
  ASSERT_TRUE(FormLevel->isVisible()) << (fake_.Errors().empty() ? "" : fake_.Errors()[0]);
  // The gradient goes missing while the window is open: OK reports it, pushes nothing, and
  // leaves the main window usable with the working picture on show.
  std::filesystem::remove(Path("source/gradientcool.ssl"));
  Click(FormLevel->BtnOK);
  EXPECT_EQ(fake_.Errors().size(), 1u);
  ExpectClosed();
  ExpectUnchanged();
  EXPECT_FALSE(DialogApplied);

  // Opening without the gradient: reported, nothing opens.
  Trigger("Coldgradient1");
  EXPECT_EQ(fake_.Errors().size(), 2u);
  ExpectClosed();
  ExpectUnchanged();
}

// The scratch folder can't take the undo step at OK: the effect is applied all the same, the step
// stays in memory so Undo still works, the problem is told once, and the main window is usable.
TEST_F(LevelWindowTest, UndoStepThatCannotBeSpilledAtOkIsReportedAndKept) {
  fake_.memory = 0;  // every new state goes to the scratch folder
  OpenLarge();
  Trigger("Olive");
  ASSERT_TRUE(FormLevel->isVisible());
  std::filesystem::remove_all(TempFolder());
  std::ofstream(Path("temp")) << "a file where the scratch folder was";
  Click(FormLevel->BtnOK);
  ASSERT_EQ(fake_.Errors().size(), 1u);
  EXPECT_NE(fake_.Errors()[0].find("undo step"), std::string::npos);
  TBitmap expected = fullBefore_;
  SE::Olive(expected);
  EXPECT_TRUE(FullBmp.SamePixels(expected));
  EXPECT_EQ(UndoStates(), states_ + 1);
  ExpectClosed();
  Trigger("Undo1");
  EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));
  EXPECT_EQ(fake_.Errors().size(), 1u);
}

}  // namespace
