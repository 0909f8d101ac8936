#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <memory>

#include "controls/ShadowBtn2.h"
#include "platform/BitmapFile.h"
#include "tests/QtTestSupport.h"

namespace {

constexpr TColor kKey = clFuchsia;  // the bottom-left pixel: transparent in a plain bitmap
constexpr TColor kInk = clRed;

// A bitmap picture of w x h, transparent but for the block (bx, by, bw, bh).
std::unique_ptr<TGraphic> Picture(int w, int h, TRect block, TColor ink = kInk) {
  TBitmap b(w, h);
  b.Canvas().Brush.Color = kKey;
  b.Canvas().FillRect(Rect(0, 0, w, h));
  b.Canvas().Brush.Color = ink;
  b.Canvas().FillRect(block);
  auto g = std::make_unique<TBitmapImage>();
  g->Assign(b);
  return g;
}

QRgb Rgb(TColor c) {
  const TColor r = ColorToRGB(c);
  return qRgb(GetRValue(r), GetGValue(r), GetBValue(r));
}

class ShadowButtonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }

  void SetUp() override {
    form = std::make_unique<QWidget>();
    form->resize(200, 100);
    b = new TQorvShadowButton(form.get());
    b->setGeometry(10, 10, 30, 20);
    b->SetColor(clWhite);
    QObject::connect(b, &TQorvShadowButton::onClick, [this] { ++clicks; });
  }

  // The button as it shows inside its form: outside its region the form shows through.
  QImage Render() {
    return form->grab(b->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  QRgb FormColour() const { return form->palette().color(QPalette::Window).rgb(); }

  void Mouse(QEvent::Type t, int x, int y) {
    QMouseEvent e(t, QPointF(x, y), b->mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                  t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &e);
  }
  void Key(QEvent::Type t, int key, bool repeat = false) {
    QKeyEvent e(t, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(b, &e);
  }

  std::unique_ptr<QWidget> form;
  TQorvShadowButton* b = nullptr;
  int clicks = 0;
};

TEST_F(ShadowButtonTest, Defaults) {
  TQorvShadowButton t;
  EXPECT_EQ(t.width(), 50);
  EXPECT_EQ(t.height(), 50);
  EXPECT_EQ(t.Alpha(), 100);
  EXPECT_EQ(t.ShadowColor(), clBlack);
  EXPECT_EQ(t.ShadowPosition(), TShadowPos::spBottomRight);
  EXPECT_EQ(t.ButtonShape(), TButtonShape::bsImage);
  EXPECT_EQ(t.ShadowDistance(), 2);
  EXPECT_EQ(t.ShadowCustomPositionX(), 2);
  EXPECT_EQ(t.ShadowCustomPositionY(), 2);
  EXPECT_FALSE(t.Down() || t.AllowAllUp() || t.Cancel() || t.Default());
  EXPECT_EQ(t.GroupIndex(), 0);
  EXPECT_EQ(t.ModalResult(), 0);
  EXPECT_EQ(t.focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  EXPECT_FALSE(t.About().isEmpty());
}

TEST_F(ShadowButtonTest, PositionsFollowTheShadowDirection) {
  struct Case {
    TShadowPos pos;
    TPoint rest, pressed, shadow;
  } cases[] = {
      {TShadowPos::spBottomRight, {0, 0}, {2, 2}, {1, 1}},
      {TShadowPos::spTopLeft, {3, 3}, {0, 0}, {0, 0}},
      {TShadowPos::spLeft, {3, 1}, {0, 0}, {0, 0}},
      {TShadowPos::spRight, {0, 1}, {2, 0}, {1, 0}},
      {TShadowPos::spTop, {1, 3}, {0, 0}, {0, 0}},
      {TShadowPos::spBottom, {1, 0}, {0, 2}, {0, 1}},
      {TShadowPos::spTopRight, {0, 3}, {2, 0}, {1, 0}},
      {TShadowPos::spBottomLeft, {3, 0}, {0, 2}, {0, 1}},
      {TShadowPos::spCenter, {1, 1}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    b->SetShadowPosition(c.pos);
    EXPECT_EQ(b->RestPos(), c.rest) << int(c.pos);
    EXPECT_EQ(b->PressedPos(), c.pressed) << int(c.pos);
    EXPECT_EQ(b->ShadowPos(), c.shadow) << int(c.pos);
  }
  // A new distance applies along the current direction.
  b->SetShadowPosition(TShadowPos::spBottomLeft);
  b->SetShadowDistance(4);
  EXPECT_EQ(b->ShadowCustomPositionX(), -4);
  EXPECT_EQ(b->ShadowCustomPositionY(), 4);
}

TEST_F(ShadowButtonTest, CustomOffsets) {
  b->SetShadowCustomPositionX(5);
  EXPECT_EQ(b->ShadowPosition(), TShadowPos::spCustom);
  EXPECT_EQ(b->ShadowCustomPositionY(), 2);
  b->SetShadowPosition(TShadowPos::spTop);
  EXPECT_EQ(b->ShadowCustomPositionX(), 0);
  // Setting spCustom itself keeps the offsets; so does the same offset again.
  b->SetShadowPosition(TShadowPos::spCustom);
  EXPECT_EQ(b->ShadowCustomPositionX(), 0);
  EXPECT_EQ(b->ShadowCustomPositionY(), -2);
  b->SetShadowPosition(TShadowPos::spTop);
  b->SetShadowCustomPositionY(-2);
  EXPECT_EQ(b->ShadowPosition(), TShadowPos::spTop);
}

// A 4 x 3 block: the alpha map holds 100 under it, blurred by a 3 x 3 box, and the shadow moves
// white toward black by alpha / 255.
TEST_F(ShadowButtonTest, ShadowIsTheBlurredOpaqueShape) {
  b->SetPicture(Picture(6, 5, Rect(1, 1, 5, 4)));
  const TBitmap& s = b->ShadowBitmap();
  ASSERT_EQ(s.Width(), 8);
  ASSERT_EQ(s.Height(), 7);
  auto grey = [&](int x, int y) { return int(s.ScanLine(y)[x * 3 + 1]); };
  // Opaque (x, y) of the picture sits at (x + 1, y + 1) of the map: block 2..5 x 2..4.
  struct Case {
    int x, y, alpha;
  } cases[] = {
      {3, 3, 100},  // all nine neighbours opaque
      {2, 2, 44},   // the block's corner: four of nine
      {3, 2, 66},   // its edge: six of nine
      {1, 1, 11},   // diagonal outside: one of nine
      {0, 0, 0},    // the border stays clear
      {7, 6, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grey(c.x, c.y), 255 - c.alpha) << c.x << "," << c.y;  // 255 + (0 - 255) * a / 255
}

TEST_F(ShadowButtonTest, ShadowMixesResolvedColours) {
  b->SetColor(clBtnFace);          // 0xF0F0F0
  b->SetShadowColor(clHighlight);  // 0xFF9933: red 0x33, green 0x99, blue 0xFF
  b->SetAlpha(255);
  b->SetPicture(Picture(5, 5, Rect(0, 0, 4, 4)));
  const uint8_t* px = b->ShadowBitmap().ScanLine(2) + 2 * 3;  // fully covered: a = 255
  EXPECT_EQ(px[2], 0x33);
  EXPECT_EQ(px[1], 0x99);
  EXPECT_EQ(px[0], 0xFF);
  const uint8_t* corner = b->ShadowBitmap().ScanLine(4) + 4 * 3;  // a = 4 * 255 / 9 = 113
  EXPECT_EQ(corner[2], 0xF0 + (0x33 - 0xF0) * 113 / 255);         // truncated toward zero
}

TEST_F(ShadowButtonTest, PaintsRestingAndPressed) {
  b->SetPicture(Picture(6, 5, Rect(1, 1, 5, 4)));
  QImage img = Render();
  // At rest: picture at (0, 0), its block at 1..4 x 1..3; the shadow's core under it at +1.
  EXPECT_EQ(img.pixel(1, 1), Rgb(kInk));
  EXPECT_EQ(img.pixel(4, 3), Rgb(kInk));
  EXPECT_EQ(img.pixel(5, 4), qRgb(155, 155, 155));  // shadow core (alpha 100)
  EXPECT_EQ(img.pixel(0, 0), FormColour());         // outside the region
  EXPECT_EQ(img.pixel(20, 15), FormColour());

  Mouse(QEvent::MouseButtonPress, 2, 2);
  EXPECT_TRUE(b->Pressed());
  img = Render();
  // Pressed: moved to (2, 2), no shadow anywhere.
  EXPECT_EQ(img.pixel(3, 3), Rgb(kInk));
  EXPECT_EQ(img.pixel(6, 5), Rgb(kInk));
  EXPECT_EQ(img.pixel(2, 2), Rgb(clWhite));  // the shadow's place, inside the region
  EXPECT_EQ(img.pixel(7, 6), Rgb(clWhite));
  Mouse(QEvent::MouseButtonRelease, 2, 2);
  EXPECT_FALSE(b->Pressed());
  EXPECT_EQ(clicks, 1);
}

TEST_F(ShadowButtonTest, RegionIsPictureAndShadow) {
  b->SetPicture(Picture(6, 5, Rect(1, 1, 5, 4)));
  const QRegion r = b->mask();
  EXPECT_TRUE(r.contains(QPoint(1, 1)));  // picture at rest
  EXPECT_TRUE(r.contains(QPoint(6, 5)));  // pressed picture
  EXPECT_FALSE(r.contains(QPoint(1, 7)));
  EXPECT_TRUE(r.contains(QPoint(7, 6)));  // shadow fringe: s (1, 1) + (6, 5)
  EXPECT_FALSE(r.contains(QPoint(0, 0)));
  EXPECT_FALSE(r.contains(QPoint(8, 7)));
  EXPECT_FALSE(r.contains(QPoint(20, 15)));

  b->SetButtonShape(TButtonShape::bsRectangle);
  EXPECT_TRUE(b->mask().isEmpty());  // no mask: the whole rectangle
}

// A picture without one opaque pixel would leave nothing to see or click.
TEST_F(ShadowButtonTest, FullyTransparentPictureKeepsTheWholeButton) {
  b->SetPicture(Picture(6, 5, Rect(0, 0, 0, 0)));
  EXPECT_TRUE(b->mask().isEmpty());
  Mouse(QEvent::MouseButtonPress, 25, 15);
  Mouse(QEvent::MouseButtonRelease, 25, 15);
  EXPECT_EQ(clicks, 1);
  b->SetPicture(nullptr);
  EXPECT_TRUE(b->mask().isEmpty());
  EXPECT_TRUE(b->ShadowBitmap().Empty());
}

TEST_F(ShadowButtonTest, ClickNeedsPressAndReleaseInside) {
  b->SetPicture(Picture(30, 20, Rect(0, 0, 29, 19)));
  struct Case {
    QPoint press, release;
    int clicks;
  } cases[] = {
      {{5, 5}, {5, 5}, 1}, {{5, 5}, {29, 19}, 1}, {{5, 5}, {30, 5}, 0}, {{5, 5}, {-1, 5}, 0}};
  for (const Case& c : cases) {
    clicks = 0;
    Mouse(QEvent::MouseButtonPress, c.press.x(), c.press.y());
    Mouse(QEvent::MouseButtonRelease, c.release.x(), c.release.y());
    EXPECT_EQ(clicks, c.clicks) << c.release.x() << "," << c.release.y();
    EXPECT_FALSE(b->Pressed());
  }
  // A release with no press before it.
  clicks = 0;
  Mouse(QEvent::MouseButtonRelease, 5, 5);
  EXPECT_EQ(clicks, 0);
}

TEST_F(ShadowButtonTest, SpaceClicksOnlyAfterItsOwnPress) {
  // Released without a press (the press went to another control before the focus came here).
  Key(QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_EQ(clicks, 0);
  Key(QEvent::KeyPress, Qt::Key_Space);
  EXPECT_TRUE(b->Pressed());
  Key(QEvent::KeyPress, Qt::Key_Space, true);
  Key(QEvent::KeyRelease, Qt::Key_Space, true);  // auto-repeat
  EXPECT_EQ(clicks, 0);
  Key(QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b->Pressed());
  Key(QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ShadowButtonTest, GroupKeepsOneDown) {
  auto* b2 = new TQorvShadowButton(form.get());
  auto* b3 = new TQorvShadowButton(form.get());
  QWidget other;
  auto* elsewhere = new TQorvShadowButton(&other);
  for (TQorvShadowButton* x : {b, b2, b3, elsewhere}) x->SetGroupIndex(1);
  b3->SetGroupIndex(2);

  b->SetDown(true);
  elsewhere->SetDown(true);
  b3->SetDown(true);
  EXPECT_TRUE(b->Down());
  b2->SetDown(true);
  EXPECT_FALSE(b->Down());
  EXPECT_TRUE(b2->Down());
  EXPECT_TRUE(b3->Down());         // another group
  EXPECT_TRUE(elsewhere->Down());  // another parent
  EXPECT_TRUE(b2->Pressed());

  // Without AllowAllUp the down button stays down, by setter and by click.
  b2->SetDown(false);
  EXPECT_TRUE(b2->Down());
  b2->Click();
  EXPECT_TRUE(b2->Down());
  // AllowAllUp passes to the group, and then a click raises it.
  b->SetAllowAllUp(true);
  EXPECT_TRUE(b2->AllowAllUp());
  EXPECT_FALSE(b3->AllowAllUp());
  b2->Click();
  EXPECT_FALSE(b2->Down());
  EXPECT_FALSE(b2->Pressed());
  b->Click();
  EXPECT_TRUE(b->Down());

  // Ungrouped buttons never stay down.
  TQorvShadowButton plain(form.get());
  plain.SetDown(true);
  EXPECT_FALSE(plain.Down());
}

TEST_F(ShadowButtonTest, DoubleClickOnADownButtonIsReportedTwice) {
  int doubles = 0;
  QObject::connect(b, &TQorvShadowButton::onDblClick, [&] { ++doubles; });
  Mouse(QEvent::MouseButtonDblClick, 5, 5);
  Mouse(QEvent::MouseButtonRelease, 5, 5);
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(clicks, 0);
  b->SetGroupIndex(3);
  b->SetDown(true);
  Mouse(QEvent::MouseButtonDblClick, 5, 5);
  EXPECT_EQ(doubles, 3);
}

TEST_F(ShadowButtonTest, ModalResultClosesTheDialog) {
  QDialog dialog;
  auto* ok = new TQorvShadowButton(&dialog);
  ok->SetModalResult(1);
  dialog.show();
  ok->Click();
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ShadowButtonTest, EnterAndEscapeReachDefaultAndCancel) {
  auto* edit = new QLineEdit(form.get());
  auto* cancel = new TQorvShadowButton(form.get());
  auto* other = new TQorvShadowButton(form.get());
  int cancels = 0, others = 0;
  QObject::connect(cancel, &TQorvShadowButton::onClick, [&] { ++cancels; });
  QObject::connect(other, &TQorvShadowButton::onClick, [&] { ++others; });
  b->SetDefault(true);
  cancel->SetCancel(true);
  form->show();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(clicks, 1);
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
  // A focused button takes Enter itself.
  other->setFocus();
  QTest::keyClick(other, Qt::Key_Return);
  EXPECT_EQ(others, 1);
  EXPECT_EQ(clicks, 1);
  // A disabled Default button is not clicked.
  b->setEnabled(false);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Enter);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ShadowButtonTest, FocusedAndDisabledPictures) {
  b->SetPicture(Picture(6, 5, Rect(1, 1, 5, 4), clRed));
  b->SetPictureFocused(Picture(6, 5, Rect(1, 1, 5, 4), clBlue));
  b->SetPictureDisabled(Picture(6, 5, Rect(1, 1, 5, 4), clGray));
  auto* edit = new QLineEdit(form.get());
  edit->move(100, 50);
  form->show();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  edit->setFocus();
  EXPECT_EQ(Render().pixel(2, 2), Rgb(clRed));
  b->setFocus();
  EXPECT_EQ(Render().pixel(2, 2), Rgb(clBlue));
  // Disabled: the disabled picture, drawn where a pressed one lies, without shadow.
  b->setEnabled(false);
  const QImage img = Render();
  EXPECT_EQ(img.pixel(4, 4), Rgb(clGray));
  EXPECT_EQ(img.pixel(2, 2), Rgb(clWhite));
}

// The keyboard focus shows as a dotted black frame three pixels inside the picture, only while the
// button has the focus; a button with a picture of its own for the focus shows that instead.
TEST_F(ShadowButtonTest, TheFocusMarkIsPaintedOnlyWithTheFocus) {
  auto* edit = new QLineEdit(form.get());
  edit->move(100, 50);
  form->show();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // The picture fills the button but for its last column and row (the transparent key), at rest
  // at (0, 0): the mark's frame is x 3..26, y 3..16.
  b->SetPicture(Picture(30, 20, Rect(0, 0, 29, 19)));
  const QRect frame(3, 3, 24, 14);
  const int perimeter = 2 * (frame.width() + frame.height()) - 4;
  edit->setFocus();
  const QImage unfocused = Render();
  for (const bool focusPicture : {false, true}) {
    SCOPED_TRACE(focusPicture ? "with a focus picture" : "without one");
    if (focusPicture) b->SetPictureFocused(Picture(30, 20, Rect(0, 0, 29, 19), clBlue));
    b->setFocus(Qt::TabFocusReason);
    const QImage focused = Render();
    // Black pixels on each side of the frame (top, bottom, left, right) and anywhere else.
    int sides[4] = {}, marked = 0, elsewhere = 0;
    for (int y = 0; y < focused.height(); ++y)
      for (int x = 0; x < focused.width(); ++x) {
        const bool onFrame = frame.contains(x, y) && (x == frame.left() || x == frame.right() ||
                                                      y == frame.top() || y == frame.bottom());
        if (focused.pixel(x, y) != qRgb(0, 0, 0)) {
          // Off the mark the button looks as it does without the focus, or shows its focus
          // picture.
          if (!focusPicture) EXPECT_EQ(focused.pixel(x, y), unfocused.pixel(x, y)) << x << "," << y;
          continue;
        }
        if (!onFrame) {
          ++elsewhere;
          continue;
        }
        ++marked;
        sides[0] += y == frame.top();
        sides[1] += y == frame.bottom();
        sides[2] += x == frame.left();
        sides[3] += x == frame.right();
      }
    EXPECT_EQ(elsewhere, 0);
    if (focusPicture) {
      EXPECT_EQ(marked, 0);
      EXPECT_EQ(focused.pixel(10, 10), Rgb(clBlue));
    } else {
      for (int side : sides) EXPECT_GT(side, 2);
      EXPECT_LT(marked, perimeter);  // dotted, not a solid line
    }
    edit->setFocus();
    EXPECT_EQ(Render(), unfocused);
    b->SetPictureFocused(nullptr);
  }
}

TEST_F(ShadowButtonTest, NothingIsPaintedWithoutAParent) {
  TQorvShadowButton top;
  top.resize(20, 20);
  top.SetPicture(Picture(6, 5, Rect(1, 1, 5, 4)));
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(qRgb(0, 255, 0));
  QPainter p(&img);
  top.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
  p.end();
  EXPECT_EQ(img.pixel(2, 2), qRgb(0, 255, 0));
}

}  // namespace
