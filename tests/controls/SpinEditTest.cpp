#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTest>
#include <climits>
#include <memory>

#include "controls/TFlatSpinEditUnit.h"
#include "tests/FakeServices.h"
#include "tests/controls/FlatTestSupport.h"

using namespace flattest;

namespace {

class SpinEditTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }

  void SetUp() override {
    SetServices(&services);
    e = std::make_unique<TFlatSpinEditInteger>();
    e->resize(80, 21);
    QObject::connect(e.get(), &TCustomFlatEdit::onKeyPress,
                     [this](QChar& key) { keysSeen += key; });
  }
  void TearDown() override { SetServices(nullptr); }

  void Type(QChar c) {
    const int key = c == u'\b' ? Qt::Key_Backspace : c == u'\r' ? Qt::Key_Return : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(e.get(), &press);
  }
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(e.get(), &press);
  }
  void Leave() {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e.get(), &out);
  }

  TFakeServices services;
  std::unique_ptr<TFlatSpinEditInteger> e;
  int& beeps = services.beeps;
  QString keysSeen;
};

}  // namespace

TEST_F(SpinEditTest, ValueIsClampedIntoTheRange) {
  struct Case {
    int min, max, set;
    const char* text;
  };
  const Case cases[] = {
      {0, 100, 150, "100"}, {0, 0, 150, "150"},
      {0, 100, -5, "0"},    {-20, 20, -21, "-20"},
      {-359, 359, 0, "0"},  {1, 100000, 800, "800"},
      {5, 5, -7, "-7"},     {0, 0, INT_MIN, "-2147483648"},
  };
  for (const Case& c : cases) {
    e->SetMinValue(c.min);
    e->SetMaxValue(c.max);
    e->SetValue(c.set);
    EXPECT_EQ(e->text(), QString(c.text)) << c.min << ".." << c.max << " set " << c.set;
  }
}

TEST_F(SpinEditTest, TextThatIsNoNumberReadsAsMinValue) {
  e->SetMinValue(3);
  e->SetMaxValue(9);
  for (const char* t : {"abc", "", "-", "99999999999", "1.5"}) {
    e->setText(t);
    EXPECT_EQ(e->Value(), 3) << t;
  }
  e->setText("-8");
  EXPECT_EQ(e->Value(), -8);  // reading does not clamp; leaving the field does
}

TEST_F(SpinEditTest, TypedCharacters) {
  struct Case {
    const char* before;
    int cursor;
    char16_t key;
    bool editorEnabled;
    const char* after;
    bool beep;
  };
  const Case cases[] = {
      {"12", 2, u'5', true, "125", false},
      {"12", 2, u'a', true, "12", true},
      {"12", 0, u'-', true, "-12", false},
      {"12", 2, u'-', true, "12", true},    // a minus only in front
      {"-12", 0, u'-', true, "-12", true},  // and only one
      {"12", 2, u'+', true, "12", true},
      {"12", 2, u' ', true, "12", true},
      {"12", 2, u'\r', true, "12", true},  // Enter
      {"12", 2, u'\b', true, "1", false},  // Backspace
      {"12", 2, u'5', false, "12", true},
      {"12", 2, u'\b', false, "12", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " + " << int(c.key));
    e->SetEditorEnabled(c.editorEnabled);
    e->setText(c.before);
    e->setCursorPosition(c.cursor);
    beeps = 0;
    keysSeen.clear();
    Type(QChar(c.key));
    EXPECT_EQ(e->text(), QString(c.after));
    EXPECT_EQ(beeps, c.beep ? 1 : 0);
    // A refused character never reaches the key handler.
    EXPECT_EQ(keysSeen.isEmpty(), c.beep);
  }
}

TEST_F(SpinEditTest, ArrowsStepAndBeepWhenReadOnly) {
  e->SetMinValue(-20);
  e->SetMaxValue(20);
  e->SetIncrement(3);
  e->SetValue(18);
  Key(Qt::Key_Up);
  EXPECT_EQ(e->Value(), 20);
  Key(Qt::Key_Down);
  EXPECT_EQ(e->Value(), 17);
  e->Button()->DownButton()->Click();
  EXPECT_EQ(e->Value(), 14);

  // The editor disabled still lets the arrows work.
  e->SetEditorEnabled(false);
  e->Button()->UpButton()->Click();
  EXPECT_EQ(e->Value(), 17);

  e->setReadOnly(true);
  beeps = 0;
  e->UpClick();
  Key(Qt::Key_Down);
  EXPECT_EQ(e->Value(), 17);
  EXPECT_EQ(beeps, 2);
}

TEST_F(SpinEditTest, SteppingPastTheEndsOfIntStops) {
  // Without a range nothing clamps, so a step at the end of int must not wrap around.
  e->SetValue(INT_MAX);
  e->UpClick();
  EXPECT_EQ(e->Value(), INT_MAX);
  e->SetValue(INT_MIN);
  e->DownClick();
  EXPECT_EQ(e->Value(), INT_MIN);
  // Nor may the step itself overflow when it is turned round for the way down.
  e->SetIncrement(INT_MIN);
  e->SetValue(0);
  e->DownClick();
  EXPECT_EQ(e->Value(), INT_MAX);
}

TEST_F(SpinEditTest, LeavingRewritesWhatIsNoValueInRange) {
  e->SetMinValue(1);
  e->SetMaxValue(100);
  struct Case {
    const char* typed;
    const char* after;
  };
  const Case cases[] = {{"500", "100"}, {"0", "1"},   {"-", "1"},
                        {"", "1"},      {"42", "42"}, {"99999999999", "1"}};
  for (const Case& c : cases) {
    e->setText(c.typed);
    Leave();
    EXPECT_EQ(e->text(), QString(c.after)) << c.typed;
  }
}

TEST_F(SpinEditTest, PastedTextIsFilteredToo) {
  e->setText("7");
  e->setCursorPosition(1);
  QApplication::clipboard()->setText("12ab");
  e->paste();
  EXPECT_EQ(e->text(), "7");
  QApplication::clipboard()->setText("42");
  e->paste();
  EXPECT_EQ(e->text(), "742");
  e->SetEditorEnabled(false);
  e->paste();
  EXPECT_EQ(e->text(), "742");
}

TEST_F(SpinEditTest, GrowsToTheFontHeightAndKeepsTheButtonBesideTheText) {
  const int minHeight = QFontMetrics(e->font()).height() + 7;
  e->show();
  e->resize(80, 5);
  EXPECT_EQ(e->height(), minHeight);
  e->resize(90, minHeight + 10);
  EXPECT_EQ(e->height(), minHeight + 10);
  const QRect b = e->Button()->geometry();
  EXPECT_EQ(b.width(), 22);
  EXPECT_EQ(b.right(), 90 - 3);  // the last pixel inside the frame
  EXPECT_EQ(b.height(), minHeight + 10 - 6);
  EXPECT_EQ(e->Button()->UpButton()->geometry(), QRect(0, 0, 11, b.height()));
  EXPECT_EQ(e->Button()->DownButton()->geometry(), QRect(10, 0, 11, b.height()));
}

TEST_F(SpinEditTest, HoldingAnArrowRepeats) {
  e->SetMaxValue(1000000);
  e->SetMinValue(-1);
  e->SetValue(0);
  e->show();
  TTimerSpeedButton* up = e->Button()->UpButton();
  QTest::mousePress(up, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(e->Value(), 1);  // at the press
  ASSERT_NE(up->RepeatTimer(), nullptr);
  EXPECT_EQ(up->RepeatTimer()->interval(), 400);
  ASSERT_TRUE(WaitFor([&] { return e->Value() >= 2; }));
  EXPECT_EQ(up->RepeatTimer()->interval(), 100);

  // Off the arrow the ticks go on without clicking; back on, they click again.
  Move(up, 40, 4);
  EXPECT_EQ(up->State(), TButtonState::Up);
  const int paused = e->Value();
  QTest::qWait(250);
  EXPECT_EQ(e->Value(), paused);
  EXPECT_TRUE(up->RepeatTimer()->isActive());
  Move(up, 4, 4);
  ASSERT_TRUE(WaitFor([&] { return e->Value() > paused; }));

  // Releasing stops it, and the release itself adds nothing.
  QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(4, 4));
  const int released = e->Value();
  EXPECT_FALSE(up->RepeatTimer()->isActive());
  QTest::qWait(150);
  EXPECT_EQ(e->Value(), released);
}

TEST_F(SpinEditTest, QuickClickOfAnArrowStepsOnce) {
  e->SetMaxValue(10);
  e->SetValue(5);
  TTimerSpeedButton* down = e->Button()->DownButton();
  Press(down, 4, 4);
  Release(down, 4, 4);
  EXPECT_EQ(e->Value(), 4);
}

TEST_F(SpinEditTest, DeleteKeyEditsWithoutBeeping) {
  // On X11 and Wayland the Delete key carries the DEL character as its text.
  e->setText("120");
  e->setCursorPosition(0);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
  QApplication::sendEvent(e.get(), &del);
  EXPECT_EQ(e->text(), "20");
  EXPECT_EQ(beeps, 0);
  EXPECT_TRUE(keysSeen.isEmpty());
}

TEST_F(SpinEditTest, OnlyReallyLeavingRewritesTheText) {
  // A context menu or another application taking the focus is not leaving the field: a half-typed
  // "-" must still be there when the user comes back.
  e->SetMinValue(-359);
  e->SetMaxValue(359);
  struct Case {
    Qt::FocusReason reason;
    const char* after;
  };
  const Case cases[] = {{Qt::TabFocusReason, "-359"},
                        {Qt::MouseFocusReason, "-359"},
                        {Qt::OtherFocusReason, "-359"},
                        {Qt::PopupFocusReason, "-"},
                        {Qt::ActiveWindowFocusReason, "-"}};
  for (const Case& c : cases) {
    e->setText("-");
    QFocusEvent out(QEvent::FocusOut, c.reason);
    QApplication::sendEvent(e.get(), &out);
    EXPECT_EQ(e->text(), QString(c.after)) << c.reason;
  }
}

TEST_F(SpinEditTest, RepeatEndsWhenTheArrowLosesTheMouse) {
  // The release may never reach the arrow: a dialog opened by a step takes the mouse, the
  // button goes up over another window, or the field is hidden. The repeat must end then, not
  // step on (and open the dialog again) for ever.
  struct Case {
    const char* name;
    std::function<void(QWidget& window, QWidget& edit)> lose;
  };
  const Case cases[] = {
      {"a modal dialog opens",
       [](QWidget& window, QWidget&) {
         auto* dialog = new QDialog(&window);
         dialog->setAttribute(Qt::WA_DeleteOnClose);
         dialog->setModal(true);
         dialog->show();
       }},
      {"released elsewhere",
       [](QWidget& window, QWidget&) {
         QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(150, 80));
       }},
      {"field hidden", [](QWidget&, QWidget& edit) { edit.hide(); }},
      {"field disabled", [](QWidget&, QWidget& edit) { edit.setEnabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(200, 100);
    TFlatSpinEditInteger edit(&window);
    edit.SetMaxValue(1000);
    edit.SetValue(0);
    window.show();
    TTimerSpeedButton* up = edit.Button()->UpButton();
    QTest::mousePress(up, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_EQ(edit.Value(), 1);
    c.lose(window, edit);
    QTest::qWait(650);
    EXPECT_EQ(edit.Value(), 1);
    EXPECT_FALSE(up->RepeatTimer()->isActive());
    EXPECT_FALSE(up->Dragging());
    EXPECT_NE(up->State(), TButtonState::Pressed);
    // Leave the application's button state as it was.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton)
      QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(150, 80));
  }
}
