// The effect records: each effect's OK gives exactly what its preview showed at every slider
// value, running an effect does what its record says, and the preview panel shows and runs what
// the records say.
#include <functional>

#include "app/EffectPreviewPanel.h"
#include "app/EffectRecords.h"
#include "app/tools/UnitColorLevel.h"
#include "app/tools/UnitGrayscale.h"
#include "app/tools/UnitLevel.h"
#include "app/tools/UnitLomo.h"
#include "app/tools/UnitPrintmaking.h"
#include "app/tools/UnitSketch.h"
#include "app/tools/UnitTexture.h"
#include "tests/app/AppFixture.h"

namespace {

using EffectRecordsTest = AppFixture;

TEST_F(EffectRecordsTest, OkGivesWhatThePreviewShowedForEveryEffect) {
  Start();
  OpenPattern(90, 70);
  const TBitmap picture = Pattern(90, 70, 11);
  for (int i = 0; i < static_cast<int>(TEffect::Count); ++i) {
    const TEffectRecord& e = EffectRecord(static_cast<TEffect>(i));
    SCOPED_TRACE(e.Caption);
    ASSERT_EQ(static_cast<int>(e.Effect), i);
    ASSERT_NE(e.Operation, nullptr);
    if (e.FullSizePreview) continue;  // noise: random grain, checked by its window's tests
    EXPECT_EQ(e.Slider == TSliderKind::Parameter, e.Tune != nullptr);
    for (int v : {e.Minimum, (e.Minimum + e.Maximum) / 2 + 1, e.DefaultLevel, e.Maximum}) {
      TBitmap backup = picture, result = picture, view;
      MakeBlendPartner(e, backup);
      ASSERT_TRUE(e.Operation(result, e.Defaults));
      PreviewAt(e, view, result, backup, v);
      TBitmap applied = picture;
      ASSERT_TRUE(ApplyEffectAt(e, applied, v, e.Defaults));
      EXPECT_TRUE(applied.SamePixels(view)) << "at " << v;
    }
  }
}

// Running an effect by its record applies an instant one at once, as one undo step, and opens the
// window the record names, under the record's caption, for every other one.
TEST_F(EffectRecordsTest, RunningAnEffectAppliesItOrOpensTheWindowItsRecordNames) {
  Start();
  OpenPattern(90, 70);
  const std::function<TToolForm*()> windows[] = {
      [] { return nullptr; },       [] { return FormLevel; },  [] { return FormColorLevel; },
      [] { return FormGrayscale; }, [] { return FormSketch; }, [] { return FormPrintmaking; },
      [] { return FormLomo; },      [] { return FormTexture; }};
  const TBitmap before = FullBmp;
  for (int i = 0; i < static_cast<int>(TEffect::Count); ++i) {
    const TEffectRecord& e = EffectRecord(static_cast<TEffect>(i));
    SCOPED_TRACE(e.Caption);
    const int states = UndoStates();
    form_->RunEffect(e.Effect);
    QApplication::processEvents();
    if (e.Window == TEffectWindow::Instant) {
      TBitmap expected = before;
      ASSERT_TRUE(e.Operation(expected, e.Defaults));
      EXPECT_TRUE(FullBmp.SamePixels(expected));
      EXPECT_EQ(UndoStates(), states + 1);
      Trigger("Undo1");
    } else {
      TToolForm* w = windows[static_cast<int>(e.Window)]();
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(w->isVisible());
      EXPECT_FALSE(form_->isEnabled());
      EXPECT_EQ(w->windowTitle().toStdString(), e.Caption);
      w->close();
      QApplication::processEvents();
      EXPECT_FALSE(w->isVisible());
      EXPECT_EQ(UndoStates(), states);
    }
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_TRUE(FullBmp.SamePixels(before));
  }
  EXPECT_TRUE(fake_.messages.empty()) << fake_.messages[0].text;
}

TEST_F(EffectRecordsTest, PanelShowsEachFamilysRecordsInOrder) {
  Start();
  OpenPattern(300, 200);
  struct Case {
    int category;
    TEffectFamily family;
    int count;
  } cases[] = {
      {1, TEffectFamily::Color, 10}, {2, TEffectFamily::Art, 14}, {3, TEffectFamily::Deform, 8}};
  for (const Case& c : cases) {
    ASSERT_EQ(FamilySize(c.family), c.count);
    form_->PanelEffectTypeClick(c.category);
    for (int i = 0; i < c.count; ++i) {
      const TEffectRecord& e = FamilyEntry(c.family, i);
      EXPECT_EQ(e.Family, c.family);
      EXPECT_EQ(form_->PanelRight()->Lb[i]->text().toStdString(), e.PanelCaption);
    }
  }
  EXPECT_THROW(FamilyEntry(TEffectFamily::Deform, 8), std::out_of_range);
  EXPECT_EQ(FamilySize(TEffectFamily::None), 0);
}

}  // namespace
