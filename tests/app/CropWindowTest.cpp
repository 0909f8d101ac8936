// The crop window end to end: the rubber band and the frame on the preview, the size edits, OK
// cutting exactly the chosen pixels with one undo step, and the faults it must not have (sizes of
// nothing, a rectangle past the picture, a frame left from the last opening, unreadable numbers).
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include "app/ImagePanels.h"
#include "app/tools/UnitCrop.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatEditUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "platform/qt/Animate.h"
#include "tests/app/AppFixture.h"

namespace {

// The part (x, y, w, h) of a picture.
TBitmap Part(const TBitmap& b, int x, int y, int w, int h) {
  TBitmap part(w, h);
  part.Canvas().CopyRect(Rect(0, 0, w, h), b, Bounds(x, y, w, h));
  return part;
}

// A left-button mouse event sent straight to a widget, as the window system would deliver it.
void SendMouse(QWidget* w, QEvent::Type type, QPoint at) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class CropWindowTest : public AppFixture {
 protected:
  void OpenCrop(int w, int h) {
    Start();
    OpenPattern(w, h);
    original_ = FullBmp;
    states_ = UndoStates();
    Trigger("Crop1");
    ASSERT_NE(FormCrop, nullptr);
    ASSERT_TRUE(FormCrop->isVisible());
  }

  void Band(QPoint from, QPoint to) {
    FormCrop->imgToumingMouseDown(from.x(), from.y());
    FormCrop->imgToumingMouseMove(to.x(), to.y());
    FormCrop->imgToumingMouseUp(to.x(), to.y());
  }

  void OK() {
    FormCrop->QorvShadowButton2->Click();
    QApplication::processEvents();
  }

  QRect Frame() const { return FormCrop->ImgKuang->geometry(); }
  std::string EditW() const { return FormCrop->EditW->text().toStdString(); }
  std::string EditH() const { return FormCrop->EditH->text().toStdString(); }

  // Nothing changed and the window waits for another try.
  void ExpectKeptAndOpen() {
    EXPECT_TRUE(FullBmp.SamePixels(original_));
    EXPECT_EQ(UndoStates(), states_);
    EXPECT_TRUE(FormCrop->isVisible());
    EXPECT_FALSE(form_->isEnabled());
  }

  TBitmap original_;
  int states_ = 0;
};

TEST_F(CropWindowTest, KnownRectangleGivesExactlyThosePixelsTheStatusAndOneUndoStep) {
  OpenCrop(400, 300);  // smaller than the preview area: shown at 1:1
  EXPECT_EQ(FormCrop->windowTitle(), "Crop");
  EXPECT_FALSE(form_->isEnabled());
  EXPECT_EQ(FormCrop->PanelMain->size(), QSize(400, 300));
  EXPECT_EQ(FormCrop->PanelMain->pos(), QPoint(55, 105));  // centred in 510 x 510
  EXPECT_EQ(FormCrop->LabelMaxW->text(), "Max 400 pixels");
  EXPECT_EQ(FormCrop->LabelMaxH->text(), "Max 300 pixels");
  EXPECT_TRUE(FormCrop->ImgKuang->isHidden());  // no rectangle chosen yet

  // The band drawn with real mouse events over the overlay; beyond the preview it is clamped.
  QWidget* overlay = FormCrop->imgTouming;
  SendMouse(overlay, QEvent::MouseButtonPress, QPoint(30, 40));
  SendMouse(overlay, QEvent::MouseMove, QPoint(900, 900));
  EXPECT_TRUE(FormCrop->BandActive());
  EXPECT_EQ(FormCrop->BandEnd(), Point(399, 299));
  SendMouse(overlay, QEvent::MouseMove, QPoint(130, 90));
  EXPECT_FALSE(FormCrop->ImgKuang->isVisible());
  EXPECT_EQ(EditW(), "100");
  EXPECT_EQ(EditH(), "50");
  SendMouse(overlay, QEvent::MouseButtonRelease, QPoint(130, 90));
  EXPECT_FALSE(FormCrop->BandActive());
  EXPECT_TRUE(FormCrop->ImgKuang->isVisible());
  EXPECT_EQ(Frame(), QRect(30, 40, 100, 50));

  OK();
  EXPECT_TRUE(FullBmp.SamePixels(Part(original_, 30, 40, 100, 50)));
  EXPECT_EQ(Status(1), "100\u00D750");
  EXPECT_EQ(UndoStates(), states_ + 1);
  EXPECT_FALSE(FormCrop->isVisible());
  EXPECT_TRUE(form_->isEnabled());
  EXPECT_FALSE(form_->Animate1()->isVisible());
  // The effect thumbnails come from the cut picture: 118 wide for a 2:1 picture.
  EXPECT_EQ(ThumbSourceBmp.Width(), 118);
  EXPECT_EQ(ThumbSourceBmp.Height(), 59);
  Trigger("Undo1");
  EXPECT_TRUE(FullBmp.SamePixels(original_));
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(CropWindowTest, FrameMovesAndResizesByItsEdgesInPicturePixels) {
  OpenCrop(1020, 1530);  // shown at a third: 340 x 510
  ASSERT_EQ(FormCrop->PanelMain->size(), QSize(340, 510));
  Band(QPoint(10, 20), QPoint(110, 220));
  EXPECT_EQ(EditW(), "300");
  EXPECT_EQ(EditH(), "600");
  ASSERT_EQ(Frame(), QRect(10, 20, 100, 200));

  // The zones: edges 10 pixels deep, the rest moves the frame.
  const struct {
    int x, y;
    const char* zone;
  } zones[] = {{50, 100, "center"}, {95, 100, "right"}, {3, 100, "left"},
               {50, 195, "bottom"}, {50, 4, "top"},     {95, 195, "bottom"}};
  for (const auto& z : zones) {
    FormCrop->ImgKuangMouseMove(z.x, z.y);
    EXPECT_EQ(FormCrop->DragZone(), z.zone) << z.x << "," << z.y;
  }

  // Moving never changes the numbers, and stops at the preview's edges.
  FormCrop->ImgKuangMouseDown(50, 100);
  FormCrop->ImgKuangMouseMove(50 + 500, 100 - 7);
  FormCrop->ImgKuangMouseUp(0, 0);
  EXPECT_EQ(Frame(), QRect(240, 13, 100, 200));
  EXPECT_EQ(EditW(), "300");
  EXPECT_EQ(EditH(), "600");

  // The left edge dragged right: the right edge stays, the width follows in picture pixels.
  FormCrop->ImgKuangMouseDown(2, 100);
  FormCrop->ImgKuangMouseMove(2 + 40, 100);
  FormCrop->ImgKuangMouseUp(0, 0);
  EXPECT_EQ(Frame(), QRect(280, 13, 60, 200));
  EXPECT_EQ(EditW(), "180");
  // The bottom edge dragged past the preview stops at its last row.
  FormCrop->ImgKuangMouseDown(30, 197);
  FormCrop->ImgKuangMouseMove(30, 197 + 900);
  FormCrop->ImgKuangMouseUp(0, 0);
  EXPECT_EQ(Frame(), QRect(280, 13, 60, 497));
  EXPECT_EQ(EditH(), "1491");

  OK();
  EXPECT_TRUE(FullBmp.SamePixels(Part(original_, 840, 39, 180, 1491)));
  EXPECT_EQ(Status(1), "180\u00D71491");
}

TEST_F(CropWindowTest, TypedSizesPlaceTheFrameAndAreHeldToThePicture) {
  OpenCrop(1020, 1530);
  FormCrop->EditW->setText("150");
  EXPECT_EQ(Frame(), QRect(0, 0, 50, 3));  // 150 of 1020 across 340; 10 of 1530 down 510
  FormCrop->EditH->setText("5000");
  EXPECT_EQ(EditH(), "1530");
  EXPECT_TRUE(FormCrop->Timer2->isActive());  // the maximum label blinks
  EXPECT_EQ(Frame(), QRect(0, 0, 50, 510));
  for (int tick = 0; tick < 11; ++tick) FormCrop->Timer2Timer();
  EXPECT_FALSE(FormCrop->Timer2->isActive());
  EXPECT_EQ(FormCrop->LabelMaxH->palette().color(QPalette::WindowText), QColor(Qt::black));

  // Keys other than digits, Backspace and Enter are dropped.
  for (QChar key : {QChar(u'a'), QChar(u'-'), QChar(u' ')}) {
    FormCrop->EditWKeyPress(key);
    EXPECT_TRUE(key.isNull());
  }
  for (QChar key : {QChar(u'7'), QChar(8), QChar(13)}) {
    const QChar kept = key;
    FormCrop->EditWKeyPress(key);
    EXPECT_EQ(key, kept);
  }
}

TEST_F(CropWindowTest, EverySizeItMakesIsAtLeastOnePixel) {
  OpenCrop(400, 300);
  // A plain click: the frame keeps one pixel where the click was.
  Band(QPoint(200, 100), QPoint(200, 100));
  EXPECT_EQ(Frame(), QRect(200, 100, 1, 1));
  // A band of no width, then its frame's right edge dragged far past its left one.
  Band(QPoint(50, 60), QPoint(50, 160));
  EXPECT_EQ(EditW(), "0");
  EXPECT_EQ(Frame(), QRect(50, 60, 1, 100));
  Band(QPoint(50, 60), QPoint(150, 160));
  FormCrop->ImgKuangMouseDown(97, 50);
  ASSERT_EQ(FormCrop->DragZone(), "right");
  FormCrop->ImgKuangMouseMove(-400, 50);
  // The drag keeps its edge even where the pointer is now left of the frame.
  FormCrop->ImgKuangMouseMove(-390, 50);
  FormCrop->ImgKuangMouseUp(-390, 50);
  EXPECT_EQ(Frame(), QRect(50, 60, 1, 100));
  EXPECT_EQ(EditW(), "1");
  // The top edge dragged far below the bottom one.
  FormCrop->ImgKuangMouseDown(0, 3);
  ASSERT_EQ(FormCrop->DragZone(), "top");
  FormCrop->ImgKuangMouseMove(0, 900);
  FormCrop->ImgKuangMouseUp(0, 900);
  EXPECT_EQ(Frame(), QRect(50, 159, 1, 1));
  EXPECT_EQ(EditH(), "1");

  // A width of 0 typed in still crops one column.
  FormCrop->EditW->setText("0");
  EXPECT_EQ(Frame().width(), 1);
  OK();
  EXPECT_EQ(FullBmp.Width(), 1);
  EXPECT_EQ(FullBmp.Height(), 1);
  EXPECT_TRUE(FullBmp.SamePixels(Part(original_, 0, 0, 1, 1)));
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(CropWindowTest, RectangleIsClippedToThePicture) {
  // 1021 across 510: a typed width at the frame's rightmost place would reach past the edge.
  OpenCrop(1021, 700);
  ASSERT_EQ(FormCrop->PanelMain->width(), 510);
  FormCrop->EditW->setText("1000");
  FormCrop->EditH->setText("300");
  const QRect before = Frame();
  FormCrop->ImgKuangMouseDown(before.width() / 2, before.height() / 2);
  FormCrop->ImgKuangMouseMove(before.width() / 2 + 400, before.height() / 2);
  FormCrop->ImgKuangMouseUp(0, 0);
  ASSERT_EQ(Frame().right(), 509);
  const TRect r = FormCrop->CropRect();
  EXPECT_EQ(r.Right, 1021);
  OK();
  EXPECT_EQ(FullBmp.Width(), r.Width());
  EXPECT_LT(r.Width(), 1000);
  EXPECT_TRUE(FullBmp.SamePixels(Part(original_, r.Left, 0, r.Width(), 300)));
}

// No rectangle is chosen at opening: the frame is hidden, keeps its place from the last opening
// while that lies inside the preview, and OK without a rectangle leaves the picture alone.
TEST_F(CropWindowTest, FrameIsHiddenAtOpeningAndOkWithoutARectangleChangesNothing) {
  OpenCrop(400, 300);
  OK();  // nothing drawn, nothing typed
  EXPECT_FALSE(FormCrop->isVisible());
  EXPECT_TRUE(form_->isEnabled());
  EXPECT_TRUE(FullBmp.SamePixels(original_));
  EXPECT_EQ(UndoStates(), states_);

  // A band drawn, then cancelled: the next opening hides the frame where it was.
  Trigger("Crop1");
  Band(QPoint(100, 100), QPoint(300, 250));
  FormCrop->QorvShadowButton3->Click();
  QApplication::processEvents();
  Trigger("Crop1");
  ASSERT_TRUE(FormCrop->isVisible());
  EXPECT_TRUE(FormCrop->ImgKuang->isHidden());
  EXPECT_EQ(Frame(), QRect(100, 100, 200, 150));
  EXPECT_EQ(EditW(), "10");
  EXPECT_EQ(EditH(), "10");
  OK();
  EXPECT_TRUE(FullBmp.SamePixels(original_));
  EXPECT_EQ(UndoStates(), states_);

  // A typed size chooses a rectangle at the top left corner: OK cuts it.
  Trigger("Crop1");
  FormCrop->EditW->setText("120");
  EXPECT_FALSE(FormCrop->ImgKuang->isHidden());
  EXPECT_EQ(Frame(), QRect(0, 0, 120, 10));
  FormCrop->EditH->setText("90");
  OK();
  EXPECT_TRUE(FullBmp.SamePixels(Part(original_, 0, 0, 120, 90)));
  EXPECT_EQ(UndoStates(), states_ + 1);

  // The picture is now smaller than the frame's old place: the frame goes back to the corner.
  Trigger("Crop1");
  EXPECT_TRUE(FormCrop->ImgKuang->isHidden());
  EXPECT_TRUE(QRect(0, 0, 120, 90).contains(Frame()));
  OK();
  EXPECT_EQ(FullBmp.Width(), 120);
  EXPECT_EQ(UndoStates(), states_ + 1);
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(CropWindowTest, UnreadableNumbersGetAMessageAndKeepTheWindowOpen) {
  OpenCrop(400, 300);
  Band(QPoint(10, 10), QPoint(60, 60));
  // Pasted text longer than any number: a message, and the edit shows the frame's size again.
  FormCrop->EditW->setText("123456789012345678901234567890");
  ASSERT_EQ(fake_.Errors().size(), 1u);
  EXPECT_NE(fake_.Errors()[0].find("Invalid value"), std::string::npos);
  EXPECT_EQ(EditW(), "50");
  ExpectKeptAndOpen();

  // An empty edit at OK.
  FormCrop->EditH->setText("");
  OK();
  ASSERT_EQ(fake_.Errors().size(), 2u);
  EXPECT_NE(fake_.Errors()[1].find("height"), std::string::npos);
  ExpectKeptAndOpen();

  FormCrop->EditH->setText("20");
  OK();
  EXPECT_EQ(FullBmp.Width(), 50);
  EXPECT_EQ(FullBmp.Height(), 20);
  EXPECT_EQ(UndoStates(), states_ + 1);
}

}  // namespace
