// The free rotation window end to end: the live preview of the 220-pixel copy, OK turning the
// working picture with the engine (canvas cut back or grown by "Adjust size") in one undo step,
// and the sizes it must keep at one pixel or refuse.
#include <array>

#include "app/ImagePanels.h"
#include "app/tools/UnitRotateFree.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatColorComboBoxUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "imaging/UnitPhotoFunction.h"
#include "tests/app/AppFixture.h"

namespace {

namespace PF = UnitPhotoFunction;

class FreeRotationWindowTest : public AppFixture {
 protected:
  void OpenRotate(int w, int h) {
    Start();
    OpenPattern(w, h);
    original_ = FullBmp;
    states_ = UndoStates();
    Trigger("Rotatefree1");
    ASSERT_NE(FormRotatefree, nullptr);
    ASSERT_TRUE(FormRotatefree->isVisible());
    // The window keeps its background and "Adjust size" from its last opening.
    FormRotatefree->CheckBoxAdjustSize->SetChecked(false);
    FormRotatefree->ColorComboBox1->SetValue(clWhite);
  }

  void OK() {
    FormRotatefree->QorvShadowButton2->Click();
    QApplication::processEvents();
  }

  QRect Shown() const { return FormRotatefree->imgRotate->geometry(); }

  TBitmap original_;
  int states_ = 0;
};

// The pixel at (x, y) as blue, green, red.
std::array<uint8_t, 3> At(const TBitmap& b, int x, int y) {
  const uint8_t* p = b.ScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

TEST_F(FreeRotationWindowTest, QuarterTurnKeepsTheSizeUnlessAdjustSizeGrowsIt) {
  OpenRotate(400, 200);
  EXPECT_EQ(FormRotatefree->windowTitle(), "Rotate free");
  EXPECT_EQ(FormRotatefree->SpinEditInteger1->text(), "0");
  EXPECT_FALSE(form_->isEnabled());
  // The preview source: the longer side as wide as the 220-pixel panel.
  EXPECT_EQ(AltBackupBmp.Width(), 220);
  EXPECT_EQ(AltBackupBmp.Height(), 110);
  EXPECT_EQ(Shown(), QRect(0, 55, 220, 110));

  FormRotatefree->SpinEditInteger1->SetValue(90);
  EXPECT_EQ(EffectBmp.Width(), 220);  // cut back to the unturned size
  EXPECT_EQ(EffectBmp.Height(), 110);
  FormRotatefree->CheckBoxAdjustSize->SetChecked(true);
  EXPECT_EQ(EffectBmp.Width(), 110);
  EXPECT_EQ(EffectBmp.Height(), 220);
  EXPECT_EQ(Shown(), QRect(55, 0, 110, 220));
  FormRotatefree->CheckBoxAdjustSize->SetChecked(false);

  OK();
  // The middle 200 rows of the turned picture, on white bands left and right.
  TBitmap turned = original_;
  PF::Rotate90CW(turned);
  ASSERT_EQ(FullBmp.Width(), 400);
  ASSERT_EQ(FullBmp.Height(), 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x) {
      const auto want = x >= 100 && x < 300 ? At(turned, x - 100, y + 100)
                                            : std::array<uint8_t, 3>{255, 255, 255};
      ASSERT_EQ(At(FullBmp, x, y), want) << x << "," << y;
    }
  EXPECT_EQ(Status(1), "400\u00D7200");
  EXPECT_EQ(UndoStates(), states_ + 1);
  EXPECT_FALSE(FormRotatefree->isVisible());
  EXPECT_TRUE(form_->isEnabled());
  for (const TBitmap* b : {&EffectBmp, &AltBackupBmp, &BackupBmp}) EXPECT_EQ(b->Width(), 1);

  // Again with "Adjust size", which the window keeps, while the angle starts at 0.
  Trigger("Undo1");
  ASSERT_TRUE(FullBmp.SamePixels(original_));
  Trigger("Rotatefree1");
  EXPECT_EQ(FormRotatefree->SpinEditInteger1->text(), "0");
  FormRotatefree->CheckBoxAdjustSize->SetChecked(true);
  FormRotatefree->SpinEditInteger1->SetValue(90);
  OK();
  EXPECT_TRUE(FullBmp.SamePixels(turned));
  EXPECT_EQ(Status(1), "200\u00D7400");
  // The effect thumbnails come from the turned picture.
  EXPECT_EQ(ThumbSourceBmp.Height(), 118);
  EXPECT_EQ(ThumbSourceBmp.Width(), 59);
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(FreeRotationWindowTest, FreeAngleOnAColourAppliesWhatTheEngineGives) {
  OpenRotate(300, 200);
  FormRotatefree->CheckBoxAdjustSize->SetChecked(true);
  FormRotatefree->ColorComboBox1->SetValue(clRed);
  FormRotatefree->SpinEditInteger1->SetValue(-30);
  TBitmap preview = AltBackupBmp;
  PF::RotateFree(preview, clRed, -30);
  EXPECT_TRUE(EffectBmp.SamePixels(preview));
  OK();
  TBitmap expected = original_;
  PF::RotateFree(expected, clRed, -30);
  EXPECT_TRUE(FullBmp.SamePixels(expected));
  EXPECT_EQ(UndoStates(), states_ + 1);

  // Cancel leaves everything; an angle beyond the range, or none, counts as 0.
  const TBitmap before = FullBmp;
  Trigger("Rotatefree1");
  FormRotatefree->SpinEditInteger1->setText("99999999999999");
  EXPECT_EQ(FormRotatefree->Angle(), 0);
  FormRotatefree->SpinEditInteger1->setText("");
  EXPECT_EQ(FormRotatefree->SpinEditInteger1->text(), "0");
  FormRotatefree->SpinEditInteger1->SetValue(45);
  FormRotatefree->QorvShadowButton3->Click();
  QApplication::processEvents();
  EXPECT_FALSE(FormRotatefree->isVisible());
  EXPECT_TRUE(form_->isEnabled());
  EXPECT_TRUE(FullBmp.SamePixels(before));
  EXPECT_EQ(UndoStates(), states_ + 1);
}

TEST_F(FreeRotationWindowTest, SliverOfAPictureStillPreviewsAndTurns) {
  OpenRotate(10000, 1);
  EXPECT_EQ(AltBackupBmp.Width(), 220);
  EXPECT_EQ(AltBackupBmp.Height(), 1);  // 1 x 220 / 10000 rounds to nothing
  EXPECT_EQ(Shown().width(), 220);
  EXPECT_GE(Shown().height(), 1);
  for (int angle : {45, 90, -1, 359}) {
    FormRotatefree->SpinEditInteger1->SetValue(angle);
    EXPECT_EQ(EffectBmp.Width(), 220) << angle;
    EXPECT_EQ(EffectBmp.Height(), 1) << angle;
    EXPECT_GE(Shown().height(), 1);
  }
  FormRotatefree->SpinEditInteger1->SetValue(1);
  OK();
  EXPECT_EQ(FullBmp.Width(), 10000);
  EXPECT_EQ(FullBmp.Height(), 1);
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(FreeRotationWindowTest, TurnMemoryCantHoldIsRefusedAndThePictureKept) {
  OpenRotate(400, 200);
  // The turned canvas at 45 degrees is 424 x 424: 539,328 bytes, more than half of this memory.
  fake_.memory = 1000000;
  FormRotatefree->CheckBoxAdjustSize->SetChecked(true);
  FormRotatefree->SpinEditInteger1->SetValue(45);
  OK();
  ASSERT_EQ(fake_.Errors().size(), 1u);
  EXPECT_NE(fake_.Errors()[0].find("too large"), std::string::npos) << fake_.Errors()[0];
  EXPECT_TRUE(FullBmp.SamePixels(original_));
  EXPECT_EQ(UndoStates(), states_);
  EXPECT_TRUE(FormRotatefree->isVisible());
  EXPECT_FALSE(form_->isEnabled());

  // A quarter turn needs no more than the picture has.
  FormRotatefree->SpinEditInteger1->SetValue(90);
  OK();
  EXPECT_EQ(fake_.Errors().size(), 1u);
  EXPECT_EQ(FullBmp.Width(), 200);
  EXPECT_EQ(FullBmp.Height(), 400);
}

}  // namespace
