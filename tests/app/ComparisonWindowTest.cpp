// The comparison window: the kept unedited picture, turned and flipped as the working picture
// was, on the left; the working picture on the right; each fitted into its half.

#include "app/ImagePanels.h"
#include "app/OriginalPicture.h"
#include "app/tools/UnitComparation.h"
#include "imaging/PictureFit.h"
#include "imaging/UnitPhotoFunction.h"
#include "tests/app/AppFixture.h"

namespace {

namespace PF = UnitPhotoFunction;

class ComparisonWindowTest : public AppFixture {
 protected:
  void OpenComparison() {
    Trigger("Comparationwindow1");
    ASSERT_NE(FormComparation, nullptr);
    ASSERT_TRUE(FormComparation->isVisible());
  }

  void CloseComparison() {
    FormComparation->close();
    QApplication::processEvents();
  }
};

TEST_F(ComparisonWindowTest, BothHalvesShowTheSamePictureRightAfterOpening) {
  Start();
  const TBitmap original = Pattern(120, 90);
  Open(WritePicture("photo.bmp", original));
  OpenComparison();
  EXPECT_EQ(FormComparation->windowTitle(), "Comparation");
  EXPECT_FALSE(form_->isEnabled());
  // Over the picture area, its size, halves of half its width.
  EXPECT_EQ(FormComparation->size(), form_->PanelBig()->size());
  EXPECT_EQ(FormComparation->PanelBig->width(), FormComparation->width() / 2);
  EXPECT_EQ(FormComparation->PanelBig2->width(), FormComparation->width() / 2);
  // A picture smaller than a half is shown at its own size, centred.
  EXPECT_TRUE(EffectBmp.SamePixels(original));
  EXPECT_TRUE(BackupBmp.SamePixels(original));
  const QRect left = FormComparation->panelMain->geometry();
  EXPECT_EQ(left.size(), QSize(120, 90));
  EXPECT_EQ(left.x(), (FormComparation->PanelBig->width() - 120) / 2);
  EXPECT_EQ(left.y(), (FormComparation->PanelBig->height() - 90) / 2);
  CloseComparison();
  EXPECT_TRUE(form_->isEnabled());
  EXPECT_LE(EffectBmp.Width(), 1);
  EXPECT_LE(BackupBmp.Width(), 1);
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(ComparisonWindowTest, TheLeftHalfIsTheOriginalTurnedAndFlippedAsThePictureWas) {
  Start();
  const TBitmap original = Pattern(160, 100, 3);
  const std::string file = WritePicture("photo.bmp", original);
  Open(file);
  struct Case {
    const char* item;
    void (*operation)(TBitmap&);
  } cases[] = {{"FlipHorizental1", PF::FlipHorizontal},
               {"Rotate90CW1", PF::Rotate90CW},
               {"Flipvertical1", PF::FlipVertical}};
  TBitmap expected = original;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Trigger(c.item);
    c.operation(expected);
    // Saved with the turns: reading the file again would turn it twice.
    Trigger("Save1");
    Trigger("Negative1");
    OpenComparison();
    EXPECT_TRUE(EffectBmp.SamePixels(expected));
    EXPECT_TRUE(BackupBmp.SamePixels(FullBmp));
    CloseComparison();
  }
  // Undo of the last flip takes its log entry back with it.
  Trigger("Undo1");
  Trigger("Undo1");
  OpenComparison();
  PF::FlipVertical(expected);
  EXPECT_TRUE(EffectBmp.SamePixels(expected));
  CloseComparison();
}

TEST_F(ComparisonWindowTest, LargePicturesAreFittedIntoTheirHalf) {
  Start();
  const TBitmap original = Pattern(1600, 1200);
  Open(WritePicture("photo.bmp", original));
  Trigger("Rotate90CCW1");
  OpenComparison();
  const int m = 2 * TFormComparation::kMargin;
  const int hw = FormComparation->PanelBig->width() - m,
            hh = FormComparation->PanelBig->height() - m;
  TBitmap turned = original;
  PF::Rotate90CCW(turned);
  TBitmap left, right;
  MakeDisplayCopy(turned, FitSize(1200, 1600, hw, hh), left);
  MakeDisplayCopy(FullBmp, FitSize(1200, 1600, hw, hh), right);
  EXPECT_TRUE(EffectBmp.SamePixels(left));
  EXPECT_TRUE(BackupBmp.SamePixels(right));
  const TSize fit = FitSize(1200, 1600, hw, hh);
  EXPECT_EQ(FormComparation->panelMain->size(), QSize(fit.cx, fit.cy));
  CloseComparison();
}

// Before and after are fitted the same way: two halves of one width, each picture inside the same
// grey margin, so pictures of one size show at one size and neither touches an edge. A size the
// window manager imposes is split and filled again.
TEST_F(ComparisonWindowTest, EqualHalvesFitBothPicturesTheSameWayInsideTheMargin) {
  Start();
  Open(WritePicture("photo.bmp", Pattern(1600, 1200)));
  Trigger("Negative1");
  OpenComparison();
  const struct {
    int w, h;  // 0: as opened over the picture area
  } sizes[] = {{0, 0}, {861, 566}, {1400, 300}, {300, 900}, {40, 30}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    if (c.w) {
      FormComparation->setFixedSize(c.w, c.h);
      QApplication::processEvents();
    }
    const int w = FormComparation->width(), h = FormComparation->height();
    const QRect left = FormComparation->PanelBig->geometry();
    const QRect right = FormComparation->PanelBig2->geometry();
    EXPECT_EQ(left.width(), w / 2);
    EXPECT_EQ(right.width(), w / 2);
    EXPECT_EQ(left.left(), 0);
    EXPECT_EQ(right.right(), w - 1);
    EXPECT_EQ(left.height(), h);
    // The same place and size inside each half, within the margin on every side.
    const QRect a = FormComparation->panelMain->geometry();
    const QRect b = FormComparation->PanelMain2->geometry();
    EXPECT_EQ(a, b);
    EXPECT_GE(a.left(), TFormComparation::kMargin);
    EXPECT_GE(a.top(), TFormComparation::kMargin);
    EXPECT_LE(a.right(), left.width() - 1 - TFormComparation::kMargin);
    EXPECT_LE(a.bottom(), h - 1 - TFormComparation::kMargin);
    EXPECT_EQ(EffectBmp.Width(), a.width());
    EXPECT_EQ(BackupBmp.Width(), b.width());
  }
  CloseComparison();
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(ComparisonWindowTest, WithoutTheUneditedPictureItSaysSoAndStaysShut) {
  Start();
  OpenPattern(100, 80);
  OriginalPicture.Release();
  Trigger("Comparationwindow1");
  ASSERT_NE(FormComparation, nullptr);
  EXPECT_FALSE(FormComparation->isVisible());
  EXPECT_TRUE(form_->isEnabled());
  ASSERT_EQ(fake_.Errors().size(), 1u);
  EXPECT_NE(fake_.Errors()[0].find("as it was opened"), std::string::npos);
}

TEST_F(ComparisonWindowTest, ShotOverAPhoto) {
  Start(1280, 800);
  Open(WritePicture("landscape.jpg", Landscape(1600, 1200), "jpg"));
  // Flipped, a yellow block painted in the lake, and negative: the original on the left is
  // flipped too.
  Trigger("FlipHorizental1");
  TCanvas& canvas = FullBmp.Canvas();
  canvas.Brush.Color = clYellow;
  canvas.FillRect(Rect(1100, 900, 1300, 1000));
  Trigger("Negative1");
  OpenComparison();
  EXPECT_TRUE(SaveWindowShot(*form_, *FormComparation, BuildFolder() + "window-comparation.png"));
  CloseComparison();
  EXPECT_TRUE(fake_.messages.empty()) << fake_.messages[0].text;
}

}  // namespace
