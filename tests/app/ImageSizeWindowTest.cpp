// The image size window end to end: the fields in pixels and percent, the ratio coupling and its
// chain picture, OK resampling with the engine's resize and one undo step, and the sizes it must
// refuse or raise (nothing, more than memory holds, a field holding no number).
#include <QTest>

#include "app/ImagePanels.h"
#include "app/tools/UnitSize.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatEditUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "imaging/UnitPhotoFunction.h"
#include "tests/app/AppFixture.h"

namespace {

class ImageSizeWindowTest : public AppFixture {
 protected:
  void OpenSize(int w, int h) {
    Start();
    OpenPattern(w, h);
    original_ = FullBmp;
    states_ = UndoStates();
    Trigger("Resize1");
    ASSERT_NE(FormSize, nullptr);
    ASSERT_TRUE(FormSize->isVisible());
  }

  // Types text into a field as a person does: its old text selected and replaced key by key.
  static void Type(TFlatSpinEditInteger* field, const char* text) {
    field->selectAll();
    QTest::keyClicks(field, text);
  }

  void ChooseUnit(int index) {
    FormSize->ComboBox1->setCurrentIndex(index);
    emit FormSize->ComboBox1->activated(index);
  }

  void OK() {
    FormSize->QorvShadowButton2->Click();
    QApplication::processEvents();
  }

  std::string Width() const { return FormSize->SpinEditIntegerWidth->text().toStdString(); }
  std::string Height() const { return FormSize->SpinEditIntegerHeight->text().toStdString(); }

  void ExpectKeptAndOpen() {
    EXPECT_TRUE(FullBmp.SamePixels(original_));
    EXPECT_EQ(UndoStates(), states_);
    EXPECT_TRUE(FormSize->isVisible());
    EXPECT_FALSE(form_->isEnabled());
  }

  TBitmap original_;
  int states_ = 0;
};

TEST_F(ImageSizeWindowTest, TypedFieldDrivesTheOtherInPixelsAndPercent) {
  OpenSize(200, 100);
  EXPECT_EQ(FormSize->windowTitle(), "Image size");
  EXPECT_EQ(FormSize->EditWidth->text(), "200");
  EXPECT_EQ(FormSize->EditHeight->text(), "100");
  EXPECT_EQ(Width(), "200");
  EXPECT_EQ(Height(), "100");
  EXPECT_EQ(FormSize->ComboBox1->currentText(), "Pixels");
  EXPECT_TRUE(FormSize->CheckBoxPreserveRatio->Checked());

  Type(FormSize->SpinEditIntegerWidth, "50");
  EXPECT_EQ(Width(), "50");
  EXPECT_EQ(Height(), "25");
  // The other way round, and a typed letter goes nowhere.
  Type(FormSize->SpinEditIntegerHeight, "7x0");
  EXPECT_EQ(Height(), "70");
  EXPECT_EQ(Width(), "140");

  ChooseUnit(1);
  EXPECT_EQ(Width(), "100");
  EXPECT_EQ(Height(), "100");
  Type(FormSize->SpinEditIntegerWidth, "50");
  EXPECT_EQ(Height(), "50");
  EXPECT_EQ(FormSize->TargetSize(), (TSize{100, 50}));
  ChooseUnit(0);
  EXPECT_EQ(Width(), "200");
  EXPECT_EQ(Height(), "100");
  Type(FormSize->SpinEditIntegerWidth, "50");
  EXPECT_EQ(Height(), "25");

  OK();
  TBitmap expected(50, 25);
  UnitPhotoFunction::ResizeBitmap(expected, original_);
  EXPECT_TRUE(FullBmp.SamePixels(expected));
  EXPECT_EQ(Status(1), "50\u00D725");
  EXPECT_EQ(UndoStates(), states_ + 1);
  EXPECT_FALSE(FormSize->isVisible());
  EXPECT_TRUE(form_->isEnabled());
  Trigger("Undo1");
  EXPECT_TRUE(FullBmp.SamePixels(original_));
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(ImageSizeWindowTest, WithoutTheChainTheFieldsAreFree) {
  OpenSize(200, 100);
  EXPECT_TRUE(FormSize->imgLock->Picture().SamePixels(FormSize->Img1->Picture()));
  EXPECT_FALSE(FormSize->Img1->Picture().SamePixels(FormSize->Img2->Picture()));
  FormSize->CheckBoxPreserveRatio->SetChecked(false);
  EXPECT_TRUE(FormSize->imgLock->Picture().SamePixels(FormSize->Img2->Picture()));
  Type(FormSize->SpinEditIntegerWidth, "300");
  EXPECT_EQ(Height(), "100");
  OK();
  EXPECT_EQ(FullBmp.Width(), 300);
  EXPECT_EQ(FullBmp.Height(), 100);

  // Every opening starts in pixels with the ratio kept.
  Trigger("Resize1");
  EXPECT_TRUE(FormSize->CheckBoxPreserveRatio->Checked());
  EXPECT_TRUE(FormSize->imgLock->Picture().SamePixels(FormSize->Img1->Picture()));
  EXPECT_EQ(Width(), "300");
  FormSize->QorvShadowButton3->Click();  // Cancel
  QApplication::processEvents();
  EXPECT_FALSE(FormSize->isVisible());
  EXPECT_TRUE(form_->isEnabled());
}

TEST_F(ImageSizeWindowTest, SmallPercentagesGiveAtLeastOnePixel) {
  OpenSize(50, 30);
  ChooseUnit(1);
  Type(FormSize->SpinEditIntegerWidth, "1");
  EXPECT_EQ(Height(), "1");
  EXPECT_EQ(FormSize->TargetSize(), (TSize{1, 1}));  // 0.5 x 0.3 pixels
  OK();
  EXPECT_EQ(FullBmp.Width(), 1);
  EXPECT_EQ(FullBmp.Height(), 1);
  EXPECT_EQ(Status(1), "1\u00D71");
  EXPECT_EQ(UndoStates(), states_ + 1);
}

TEST_F(ImageSizeWindowTest, SizesMemoryCantHoldAreRefusedBeforeAnythingIsMade) {
  OpenSize(400, 300);
  fake_.memory = uint64_t(1) << 30;  // 1 GiB
  struct Case {
    int unit;
    const char *width, *height;
  } cases[] = {
      {1, "100000", "100000"},  // 400000 x 300000: 100000 % of the picture
      {0, "20000", "20000"},    // 1.2 GB of pixels, more than half the memory
  };
  size_t errors = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ChooseUnit(c.unit);
    FormSize->CheckBoxPreserveRatio->SetChecked(false);
    Type(FormSize->SpinEditIntegerWidth, c.width);
    Type(FormSize->SpinEditIntegerHeight, c.height);
    OK();
    ASSERT_EQ(fake_.Errors().size(), ++errors);
    EXPECT_NE(fake_.Errors().back().find("too large"), std::string::npos) << fake_.Errors().back();
    ExpectKeptAndOpen();
  }
  // A field holding no number is refused too, instead of counting as 1.
  ChooseUnit(0);
  FormSize->SpinEditIntegerWidth->setText("");
  OK();
  ASSERT_EQ(fake_.Errors().size(), ++errors);
  EXPECT_NE(fake_.Errors().back().find("Invalid value"), std::string::npos);
  ExpectKeptAndOpen();

  Type(FormSize->SpinEditIntegerWidth, "2000");
  Type(FormSize->SpinEditIntegerHeight, "1500");
  OK();
  EXPECT_EQ(FullBmp.Width(), 2000);
  EXPECT_EQ(FullBmp.Height(), 1500);
  EXPECT_EQ(fake_.Errors().size(), errors);
}

}  // namespace
