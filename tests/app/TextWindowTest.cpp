// The text window end to end: its place and defaults, the preview label over the fitted picture,
// the settings that reach the label, dragging, and OK drawing exactly what the renderer draws at
// the mapped place and size, with one undo step; Cancel, the close box and failures change nothing.

#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "app/tools/UnitText.h"
#include "controls/AACtrls.h"
#include "controls/ColorSwatch.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatMemoUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/TFlatSpeedButtonUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "controls/tovTracker.h"
#include "imaging/AAFont.h"
#include "imaging/PictureFit.h"
#include "platform/Random.h"
#include "tests/app/AppFixture.h"

namespace {

class TextWindowTest : public AppFixture {
 protected:
  void OpenPicture(int w, int h) {
    Start(1006, 706);
    Open(WritePicture("photo.bmp", Landscape(w, h)));
    ASSERT_TRUE(ImageLoaded);
    fullBefore_ = FullBmp;
    viewBefore_ = ViewBmp;
    states_ = UndoStates();
  }

  // The toolbar's Text button.
  void ClickText() {
    auto* b = form_->FlatPanel1()->findChild<QToolButton*>("BtnText");
    ASSERT_NE(b, nullptr);
    b->click();
    QApplication::processEvents();
  }

  void OpenWindow() {
    ClickText();
    ASSERT_NE(FormText, nullptr);
    ASSERT_TRUE(FormText->isVisible());
  }

  void Type(const QString& text) {
    FormText->Memo1->setPlainText(text);
    QApplication::processEvents();
  }

  // The label dragged by the mouse from a point inside it, by (dx, dy).
  void Drag(int dx, int dy) {
    TAALabel* l = FormText->AALabel1;
    const QPoint from(2, 2);
    QTest::mousePress(l, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, dy)),
                     QPointF(l->mapToGlobal(from + QPoint(dx, dy))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(l, &move);
    // The label has moved under the pointer: it is released where it now is.
    QTest::mouseRelease(l, Qt::LeftButton, {}, from);
    QApplication::processEvents();
  }

  void Ok() {
    FormText->QorvShadowButton2->Click();
    QApplication::processEvents();
  }

  // What OK must draw: the renderer on a copy of the picture, set up as the window's settings say.
  TBitmap Expected(const TBitmap& picture, const std::string& text, int x, int y, int points,
                   int spray, uint32_t seed) {
    TBitmap result(picture);
    TAAFontEx r(&result.Canvas());
    TFont font = FormText->AALabel1->Font();
    font.SetSize(points);
    result.Canvas().Font = font;
    result.Canvas().Brush.Style = TBrushStyle::bsClear;
    TAAEffect& e = r.Effect();
    e.SetAlpha(FormText->TrackTransparency->Value());
    e.SetAngle(FormText->EditAngle->Value());
    e.SetSpray(spray);
    e.Gradual().SetEnabled(FormText->CheckBoxGradient->Checked());
    e.Gradual().SetStartColor(FormText->LabelColorA->Color());
    e.Gradual().SetEndColor(FormText->LabelColorB->Color());
    e.Shadow().SetEnabled(FormText->CheckBoxShadow->Checked());
    e.Shadow().SetColor(FormText->LabelshadowColor->Color());
    e.Shadow().SetOffsetX(FormText->EditHshift->Value());
    e.Shadow().SetOffsetY(FormText->EditVshift->Value());
    System::SetRandSeed(seed);
    r.TextOut(x, y, text);
    return result;
  }

  void ExpectClosedAndUnchanged() {
    EXPECT_FALSE(FormText->isVisible());
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));
    EXPECT_TRUE(ViewBmp.SamePixels(viewBefore_));
    EXPECT_EQ(UndoStates(), states_);
  }

  TBitmap fullBefore_, viewBefore_;
  int states_ = 0;
};

TEST_F(TextWindowTest, OpensOverThePictureAreaWithItsDefaults) {
  Start();
  ClickText();  // no picture: nothing to write on
  EXPECT_TRUE(FormText == nullptr || !FormText->isVisible());
  Open(WritePicture("photo.bmp", Landscape(1200, 900)));
  OpenWindow();
  EXPECT_FALSE(form_->isEnabled());
  EXPECT_EQ(FormText->width(), std::max(form_->PanelBig()->width(), 800));
  EXPECT_EQ(FormText->height(), std::max(form_->PanelBig()->height(), 600));
  // Ten pixels in from the main window, or further left where the screen is too narrow for that
  // (the offscreen screen is no wider than the window's least width), but never off its left edge.
  const QRect screen = form_->screen()->availableGeometry();
  if (form_->x() + 10 + FormText->frameGeometry().width() <= screen.right() + 1)
    EXPECT_EQ(FormText->x(), form_->x() + 10);
  EXPECT_LE(FormText->x(), form_->x() + 10);
  EXPECT_GE(FormText->frameGeometry().left(), screen.left());
  EXPECT_EQ(FormText->y(), form_->y() + form_->FlatPanel1()->height() + 40);
  EXPECT_EQ(FormText->Panel2->width(), 250);
  EXPECT_EQ(FormText->PanelBig->width(), FormText->width() - 250);

  // The picture fitted as the main window fits it, in EffectBmp, the label at its left middle.
  const TSize fit = FitSize(1200, 900, FormText->PanelBig->width(), FormText->PanelBig->height());
  EXPECT_EQ(EffectBmp.Width(), fit.cx);
  EXPECT_EQ(EffectBmp.Height(), fit.cy);
  EXPECT_EQ(FormText->AALabel1->x(), 20);
  EXPECT_EQ(FormText->AALabel1->y(), fit.cy / 2);

  EXPECT_EQ(FormText->ComboBoxFont->currentText(), "Arial");
  EXPECT_EQ(FormText->AALabel1->Font().Name, "Arial");
  EXPECT_EQ(FormText->AALabel1->Font().Color, clRed);
  EXPECT_EQ(FormText->AALabel1->Font().Style, 0u);
  EXPECT_EQ(FormText->AALabel1->Font().Size(), TFormText::FontSizeFor(fit.cy, 15));
  EXPECT_EQ(FormText->TrackSize->Value(), 15);
  EXPECT_EQ(FormText->TrackTransparency->Value(), 100);
  EXPECT_EQ(FormText->EditAngle->Value(), 0);
  EXPECT_EQ(FormText->EditSpray->Value(), 0);
  const TAAEffect& e = FormText->AALabel1->Effect().FontEffect();
  EXPECT_TRUE(e.Gradual().Enabled());
  EXPECT_EQ(e.Gradual().StartColor(), clRed);
  EXPECT_EQ(e.Gradual().EndColor(), clLime);
  EXPECT_TRUE(e.Shadow().Enabled());
  EXPECT_EQ(e.Shadow().Color(), clBlack);
  EXPECT_EQ(e.Shadow().OffsetX(), 2);
  EXPECT_EQ(e.Shadow().OffsetY(), 2);
  EXPECT_EQ(FormText->AALabel1->Caption(), "");

  // Settings never carry over to the next opening.
  Type("Hello");
  FormText->TrackSize->SetValue(40);
  FormText->TrackSize->DoChangedValue();
  FormText->CheckBoxShadow->SetChecked(false);
  FormText->QorvShadowButton3->Click();
  QApplication::processEvents();
  OpenWindow();
  EXPECT_EQ(FormText->TrackSize->Value(), 15);
  EXPECT_TRUE(FormText->CheckBoxShadow->Checked());
  EXPECT_EQ(FormText->Memo1->Text(), "");
  EXPECT_EQ(FormText->AALabel1->Caption(), "");
  FormText->QorvShadowButton3->Click();
}

TEST_F(TextWindowTest, SizeRuleIsTheSameShareOfThePictureAndNeverZero) {
  struct Case {
    int height, value, points;
  } cases[] = {
      {400, 15, 18},   // Round((400 * 15 div 200) * 0.6) = Round(18)
      {2000, 15, 90},  // the same text on the full picture
      {500, 1, 1},     // 2 * 0.6 = 1.2
      {100, 1, 1},     // 0 * 0.6 = 0: still one point
      {1, 100, 1},    {4000, 100, 1200}, {45, 10, 1},  // 2 * 0.6 = 1.2
      {50, 100, 15},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TFormText::FontSizeFor(c.height, c.value), c.points) << c.height << " " << c.value;
}

TEST_F(TextWindowTest, SettingsReachTheLabel) {
  OpenPicture(800, 600);
  OpenWindow();
  TAALabel* l = FormText->AALabel1;
  Type("Two\nlines");
  EXPECT_EQ(l->Caption(), "Two lines");  // the renderer draws one line

  QTest::mouseClick(FormText->imgB, Qt::LeftButton);
  EXPECT_EQ(l->Font().Style, unsigned(fsBold));
  QTest::mouseClick(FormText->imgU, Qt::LeftButton);
  EXPECT_EQ(l->Font().Style, unsigned(fsBold | fsUnderline));
  QTest::mouseClick(FormText->imgB, Qt::LeftButton);
  EXPECT_EQ(l->Font().Style, unsigned(fsUnderline));

  FormText->TrackTransparency->SetValue(40);
  FormText->TrackTransparency->DoChangedValue();
  EXPECT_EQ(l->Effect().FontEffect().Alpha(), 40);

  // A value typed beyond the range is written back at its end.
  FormText->EditAngle->setText("500");
  EXPECT_EQ(FormText->EditAngle->text(), "360");
  EXPECT_EQ(l->Effect().FontEffect().Angle(), 360);
  FormText->EditAngle->setText("");  // an empty field changes nothing
  EXPECT_EQ(l->Effect().FontEffect().Angle(), 360);
  FormText->EditSpray->setText("7");
  EXPECT_EQ(l->Effect().FontEffect().Spray(), 7);
  FormText->EditHshift->setText("-30");
  EXPECT_EQ(FormText->EditHshift->text(), "-20");
  EXPECT_EQ(l->Effect().FontEffect().Shadow().OffsetX(), -20);

  // A cancelled colour dialog leaves swatch and text as they were; a chosen colour reaches both.
  QTest::mouseClick(FormText->LabelColorA, Qt::LeftButton);
  EXPECT_EQ(FormText->LabelColorA->Color(), clRed);
  EXPECT_EQ(l->Effect().FontEffect().Gradual().StartColor(), clRed);
  fake_.colorAnswers.push_back(clBlue);
  QTest::mouseClick(FormText->LabelColorA, Qt::LeftButton);
  EXPECT_EQ(FormText->LabelColorA->Color(), clBlue);
  EXPECT_EQ(l->Effect().FontEffect().Gradual().StartColor(), clBlue);
  fake_.colorAnswers.push_back(clYellow);
  QTest::mouseClick(FormText->LabelColor, Qt::LeftButton);
  EXPECT_EQ(l->Font().Color, clYellow);
  fake_.colorAnswers.push_back(clNavy);
  QTest::mouseClick(FormText->LabelshadowColor, Qt::LeftButton);
  EXPECT_EQ(l->Effect().FontEffect().Shadow().Color(), clNavy);

  FormText->CheckBoxGradient->SetChecked(false);
  EXPECT_FALSE(l->Effect().FontEffect().Gradual().Enabled());
  FormText->CheckBoxShadow->SetChecked(false);
  EXPECT_FALSE(l->Effect().FontEffect().Shadow().Enabled());

  // The label shows the picture under it.
  const TBitmap* back = l->Effect().BackGround().Graphic();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Width(), l->width());
  EXPECT_EQ(back->Height(), l->height());
  for (int y = 0; y < std::min(back->Height(), EffectBmp.Height() - l->y()); y += 3)
    ASSERT_EQ(Px(*back, 0, y), Px(EffectBmp, l->x(), l->y() + y)) << y;
  FormText->QorvShadowButton3->Click();
  QApplication::processEvents();
  ExpectClosedAndUnchanged();
}

TEST_F(TextWindowTest, DraggingMovesTheLabelButNeverOutOfReach) {
  OpenPicture(800, 600);
  OpenWindow();
  Type("Drag me");
  TAALabel* l = FormText->AALabel1;
  const QPoint start = l->pos();
  Drag(50, -30);
  EXPECT_EQ(l->pos(), start + QPoint(50, -30));
  // The background follows the label to its new place.
  const TBitmap* back = l->Effect().BackGround().Graphic();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Px(*back, 1, 1), Px(EffectBmp, l->x() + 1, l->y() + 1));

  const int pw = FormText->panelMain->width(), ph = FormText->panelMain->height();
  for (QPoint d : {QPoint(5000, 5000), QPoint(-9000, -9000)}) {
    Drag(d.x(), d.y());
    EXPECT_LE(l->x(), pw - 10);
    EXPECT_LE(l->y(), ph - 10);
    EXPECT_GE(l->x() + l->width(), 10);
    EXPECT_GE(l->y() + l->height(), 10);
  }
  FormText->close();
  QApplication::processEvents();
  ExpectClosedAndUnchanged();
}

TEST_F(TextWindowTest, OkDrawsWhatTheRendererDrawsAtTheMappedPlaceAndSize) {
  struct Case {
    int w, h;
    int spray;
  } cases[] = {
      {300, 200, 0},     // shown at its own size: the places are the same
      {6000, 4000, 10},  // reduced: place, size and spray scale up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    OpenPicture(c.w, c.h);
    OpenWindow();
    Type("Vemla\nphoto");
    FormText->EditAngle->setText("15");
    FormText->EditSpray->setText(QString::number(c.spray));
    FormText->TrackTransparency->SetValue(80);
    FormText->TrackTransparency->DoChangedValue();
    Drag(30, -20);
    const int lx = FormText->AALabel1->x(), ly = FormText->AALabel1->y();
    const int pw = EffectBmp.Width(), ph = EffectBmp.Height();
    const int x = int(int64_t(c.w) * lx / pw), y = int(int64_t(c.h) * ly / ph);
    const int points = TFormText::FontSizeFor(c.h, 15);
    const int spray = int(int64_t(c.h) * c.spray / ph);
    if (c.w == 6000) {
      EXPECT_EQ(points, 180);  // Round((4000 * 15 div 200) * 0.6)
      EXPECT_GT(spray, c.spray);
    }
    const TBitmap expected = Expected(fullBefore_, "Vemla photo", x, y, points, spray, 77);
    System::SetRandSeed(77);
    Ok();
    EXPECT_TRUE(FullBmp.SamePixels(expected));
    EXPECT_FALSE(FullBmp.SamePixels(fullBefore_));
    EXPECT_EQ(UndoStates(), states_ + 1);
    EXPECT_FALSE(FormText->isVisible());
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_EQ(FormText->AALabel1->Caption(), "");
    EXPECT_TRUE(fake_.messages.empty()) << fake_.messages[0].text;
    form_.reset();
  }
}

TEST_F(TextWindowTest, EmptyTextStillMakesAnUndoStep) {
  OpenPicture(400, 300);
  OpenWindow();
  Ok();
  EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));
  EXPECT_EQ(UndoStates(), states_ + 1);
  EXPECT_TRUE(form_->isEnabled());
}

TEST_F(TextWindowTest, TextTooLargeToDrawIsReportedAndThePictureKept) {
  OpenPicture(200, 2000);
  OpenWindow();
  Type(QString(5000, QChar('W')));
  Ok();
  ASSERT_FALSE(fake_.Errors().empty());
  EXPECT_NE(fake_.Errors().back().find("too large"), std::string::npos);
  ExpectClosedAndUnchanged();
}

TEST_F(TextWindowTest, CancelAndCloseBoxChangeNothing) {
  OpenPicture(900, 700);
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Cancel" : "close box");
    OpenWindow();
    Type("Nothing");
    Drag(10, 10);
    if (way == 0)
      FormText->QorvShadowButton3->Click();
    else
      FormText->close();
    QApplication::processEvents();
    ExpectClosedAndUnchanged();
    EXPECT_EQ(FormText->AALabel1->Caption(), "");
  }
}

TEST_F(TextWindowTest, Screenshot) {
  Start(1280, 800);
  Open(WritePicture("landscape.jpg", Landscape(1600, 1200), "jpg"));
  OpenWindow();
  Type("Summer by the lake");
  FormText->TrackSize->SetValue(30);
  FormText->TrackSize->DoChangedValue();
  Drag(60, -120);
  EXPECT_TRUE(SaveWindowShot(*form_, *FormText, BuildFolder() + "window-text.png"));
  FormText->QorvShadowButton3->Click();
}

}  // namespace
