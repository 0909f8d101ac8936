// Instant effects, Restore, and the effects that read resources failing cleanly when a resource
// is missing.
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
using EffectCommandsTest = AppFixture;

// Each menu item is compared with its engine run on a copy of the same starting picture, so the
// test holds only while the menu and the engine give identical pixels. The pattern must also
// change under every effect, or the "differs from before" check fails.
TEST_F(EffectCommandsTest, InstantEffectsTakeOneUndoStepAndUndoIsExact) {
  ProvideResources();
  Start();
  OpenPattern(320, 240);
  struct Case {
    const char* item;
    std::function<void(TBitmap&)> engine;
  } cases[] = {
      {"Negative1", PF::Invert},
      {"NotePaper1", [](TBitmap& b) { SE::NotePaper(b); }},
      {"Emboss1", tovFX::Emboss},
      {"Mirrorright2", tovFX::MirrorRight},
      {"Mirrorleft1",
       [](TBitmap& b) {
         // Mirror left is expected to equal a horizontal flip followed by mirror right, in that
         // order.
         PF::FlipHorizontal(b);
         tovFX::MirrorRight(b);
       }},
      {"Mirrordown1", tovFX::MirrorDown},
      {"Mirrorup1",
       [](TBitmap& b) {
         // Mirror up is likewise a vertical flip followed by mirror down.
         PF::FlipVertical(b);
         tovFX::MirrorDown(b);
       }},
      {"Merge11", [](TBitmap& b) { SE::MirrorMerge(b, 1); }},
      {"Merge21", [](TBitmap& b) { SE::MirrorMerge(b, 2); }},
      {"Merge31", [](TBitmap& b) { SE::MirrorMerge(b, 3); }},
  };
  // Every case starts from this picture, because the Undo1 at the end of each pass brings FullBmp
  // back to it, as checked just after.
  const TBitmap before = FullBmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const int states = UndoStates();
    Trigger(c.item);
    TBitmap expected = before;
    c.engine(expected);
    EXPECT_TRUE(FullBmp.SamePixels(expected));
    EXPECT_FALSE(FullBmp.SamePixels(before));
    EXPECT_EQ(UndoStates(), states + 1);
    // An instant effect keeps the picture's size, so it records nothing in GeometryLog.
    EXPECT_TRUE(GeometryLog.empty());
    Trigger("Undo1");
    EXPECT_TRUE(FullBmp.SamePixels(before));
  }
  // gtest evaluates the streamed text only when the expectation fails, so messages[0] is read only
  // when there is at least one message.
  EXPECT_TRUE(fake_.messages.empty()) << fake_.messages[0].text;
  // The toolbar's twins button is mirror right.
  QMetaObject::invokeMethod(form_->findChild<QWidget*>("FlatSpeedButton2"), "click");
  QApplication::processEvents();
  TBitmap twins = before;
  tovFX::MirrorRight(twins);
  EXPECT_TRUE(FullBmp.SamePixels(twins));
}

// The gradient and texture folders are removed before Start, and the test expects these two
// effects to report an error without them.
TEST_F(EffectCommandsTest, MissingResourceIsReportedAndTakesNoStep) {
  ProvideResources();
  std::filesystem::remove_all(Path("source/gradient"));
  std::filesystem::remove_all(Path("source/texture"));
  Start();
  OpenPattern(200, 150);
  const TBitmap before = FullBmp, view = ViewBmp;
  for (const char* item : {"Merge11", "NotePaper1"}) {
    SCOPED_TRACE(item);
    fake_.messages.clear();
    Trigger(item);
    EXPECT_FALSE(fake_.Errors().empty());
    EXPECT_TRUE(FullBmp.SamePixels(before));
    EXPECT_TRUE(ViewBmp.SamePixels(view));
    // One state is what opening leaves, so the failed effect pushed no undo step.
    EXPECT_EQ(UndoStates(), 1);
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_FALSE(form_->Animate1()->isVisible());
  }
}

TEST_F(EffectCommandsTest, RestoreReloadsTheFileAsNewlyOpened) {
  Start();
  // Reload with no picture open must neither load anything nor ask anything.
  Trigger("Reload1");  // nothing open: nothing happens
  EXPECT_FALSE(ImageLoaded);
  OpenPattern(100, 80);
  Trigger("Negative1");
  Trigger("Rotate90CW1");
  Trigger("Crop169");
  // One state from opening plus one for each of the three commands.
  ASSERT_EQ(UndoStates(), 4);
  // The queued answer makes the discard question return yes, so the reload goes ahead.
  fake_.confirmAnswers.push_back(true);  // discard the changes
  Trigger("Reload1");
  // Pattern(100, 80) rebuilds the same pixels that OpenPattern wrote, so the reload must give back
  // the file exactly as first opened.
  EXPECT_TRUE(FullBmp.SamePixels(Pattern(100, 80)));
  EXPECT_EQ(UndoStates(), 1);
  EXPECT_FALSE(form_->Action("Undo1")->isEnabled());
  EXPECT_TRUE(GeometryLog.empty());
  EXPECT_EQ(Status(1), "100\u00D780");
}

TEST_F(EffectCommandsTest, CommandsWithoutAPictureDoNothing) {
  Start();
  for (const char* item :
       {"Negative1", "Emboss1", "Mirrorright2", "Merge11", "NotePaper1", "Olive", "Addnoise2",
        "layout1", "Autoadjust1", "Copyto1", "Moveto1", "Delete1", "Rotate90CW1", "Crop43"}) {
    // A tool window disables the main window while it is open, so an enabled form_ after each
    // trigger shows that nothing opened.
    Trigger(item);
    EXPECT_TRUE(form_->isEnabled()) << item;
  }
  EXPECT_TRUE(fake_.messages.empty());
  // Copy to and Move to must not ask for a folder when no picture is open.
  EXPECT_TRUE(fake_.folderRequests.empty());
  EXPECT_FALSE(ImageLoaded);
}

// Pictures one pixel thin go through every command, every level effect and every preview family:
// no size ever becomes 0, nothing fails, and the main window is usable after each.
TEST_F(EffectCommandsTest, SliversGoThroughEveryCommandAndKeepAPixel) {
  ProvideResources();
  Start();
  const char* const commands[] = {"Negative1",   "NotePaper1",      "Emboss1",       "Mirrorright2",
                                  "Mirrorleft1", "Mirrordown1",     "Mirrorup1",     "Merge11",
                                  "Merge21",     "Merge31",         "Rotate90CW1",   "Rotate90CCW1",
                                  "Rotate1801",  "FlipHorizental1", "Flipvertical1", "Crop43",
                                  "Crop169",     "Extend169",       "Crop2R",        "Extend2R"};
  const char* const levels[] = {"Autoadjust1",   "NegativeReversalFilm1",
                                "Olive",         "tranishcolors1",
                                "Revivecolors1", "Coldgradient1",
                                "Ghostgreen1",   "Softlight1",
                                "Artblur1",      "Crystal1",
                                "Colorpencil1",  "Poster1",
                                "Addnoise2",     "layout1"};
  // The full picture, the view and the thumbnail source are all checked, since each is scaled
  // separately and any of them could round a side to 0.
  auto expectWhole = [&](const char* what) {
    for (const TBitmap* b : {&FullBmp, &ViewBmp, &ThumbSourceBmp}) {
      EXPECT_GE(b->Width(), 1) << what;
      EXPECT_GE(b->Height(), 1) << what;
    }
    EXPECT_TRUE(form_->isEnabled()) << what;
    EXPECT_FALSE(form_->Animate1()->isVisible()) << what;
  };
  // The long thin sizes are the hard cases: scaled to fit the view or the thumbnails, 5000 x 3 or
  // 3 x 3000 leave a side of well under one pixel.
  const struct { int w, h; } sizes[] = {{1, 1}, {2, 1}, {1, 2}, {5000, 3}, {3, 3000}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    OpenPattern(size.w, size.h);
    // Clicking families 1 to 3 builds the preview panel's pictures for each family at this size.
    for (int family = 1; family <= 3; ++family) form_->PanelEffectTypeClick(family);
    for (const char* item : commands) {
      Trigger(item);
      expectWhole(item);
    }
    for (const char* item : levels) {
      Trigger(item);
      ASSERT_TRUE(FormLevel->isVisible()) << item;
      // DoChangedValue runs the slider's change handling at value 3 before the default button and
      // OK are clicked.
      FormLevel->TrackBar1->SetValue(3);
      FormLevel->TrackBar1->DoChangedValue();
      FormLevel->BtnDefault->Click();
      FormLevel->BtnOK->Click();
      QApplication::processEvents();
      expectWhole(item);
    }
    for (const char* button : {"BtnLight", "BtnSaturationA"}) {
      QMetaObject::invokeMethod(form_->findChild<QWidget*>(button), "click");
      QApplication::processEvents();
      expectWhole(button);
    }
  }
  // Any message fails the test, each reported with its own text.
  for (const auto& m : fake_.messages) ADD_FAILURE() << m.text;
}

}  // namespace

// An effect that runs out of memory half way must not leave a half-done picture: the work is
// done on a copy that replaces the picture only at the end.
TEST_F(EffectCommandsTest, AnEffectFailingHalfWayLeavesThePictureWhole) {
  Start();
  OpenPattern(40, 30);
  const TBitmap before = FullBmp;
  const int states = UndoStates();
  // The effect inverts and then throws. EXPECT_THROW requires the bad_alloc to leave
  // InstantEffect, and the unchanged FullBmp and undo count show that the inversion never reached
  // the picture.
  EXPECT_THROW(form_->InstantEffect([](TBitmap& b) -> bool {
    UnitPhotoFunction::Invert(b);
    throw std::bad_alloc();
  }),
               std::bad_alloc);
  EXPECT_TRUE(FullBmp.SamePixels(before));
  EXPECT_EQ(UndoStates(), states);
}
