// The keyboard in the tool and batch windows: Escape clicks the window's Cancel button and Enter
// (either key) its OK button, wherever the focus is not in a control that takes the key itself;
// the text window's multi-line text keeps Enter for a new line. Every opening starts the keyboard
// in the window's first box to type into, else on OK, whatever the last opening left focused.

#include <QSignalSpy>
#include <QWindow>

#include "app/ImagePanels.h"
#include "app/tools/UnitComparation.h"
#include "app/tools/UnitText.h"
#include "controls/TFlatMemoUnit.h"
#include "tests/app/AppFixture.h"

namespace {

class ToolWindowKeysTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ProvideResources();
    Start();
    photo_ = WritePicture("photo.bmp", Landscape(1200, 900));
    Open(photo_);
    ASSERT_TRUE(ImageLoaded);
    Trigger("Negative1");  // something for the recovery wand to bring back
  }

  // Opens the window of a command and returns it.
  QWidget* OpenWindow(const char* command) {
    if (IsBatchCommand(command))
      fake_.openAnswers.push_back({WritePicture("batch.bmp", Landscape(300, 200))});
    Command(command);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != form_.get() && w->isVisible() && qobject_cast<TToolForm*>(w)) return w;
    return nullptr;
  }

  // The window's one button marked Default or Cancel.
  static TQorvShadowButton* Marked(QWidget* w, bool (TQorvShadowButton::*mark)() const) {
    TQorvShadowButton* found = nullptr;
    for (TQorvShadowButton* b : w->findChildren<TQorvShadowButton*>())
      if ((b->*mark)()) {
        EXPECT_EQ(found, nullptr) << "two buttons answer the same key";
        found = b;
      }
    return found;
  }

  // The box the keyboard starts in at every opening of a command's window, for the windows with
  // a box to type into; the others start on OK.
  static const char* FirstBox(const std::string& command) {
    static const std::pair<const char*, const char*> boxes[] = {
        {"texture1", "ComboBox1"},
        {"Resize1", "SpinEditIntegerWidth"},
        {"Crop1", "EditW"},
        {"Rotatefree1", "SpinEditInteger1"},
        {"TransparentFrame", "EditWidth"},
        {"BtnText", "Memo1"},
        {"Batchresize1", "EditSize"},
        {"Batchrename1", "EditTemplate"},
    };
    for (const auto& [name, box] : boxes)
      if (command == name) return box;
    return nullptr;
  }

  static void Press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(w->windowHandle(), key, modifiers);
    QApplication::processEvents();
  }

  std::string photo_;
};

TEST_F(ToolWindowKeysTest, EscapeCancelsAndEnterConfirmsEveryToolAndBatchWindow) {
  const struct {
    Qt::Key key;
    bool confirms;
  } keys[] = {{Qt::Key_Escape, false}, {Qt::Key_Return, true}, {Qt::Key_Enter, true}};
  for (const char* command : kWindowCommands) {
    // The comparison window only shows: it has no buttons, and Escape closes it (below).
    if (std::string(command) == "Comparationwindow1") continue;
    for (const auto& k : keys) {
      SCOPED_TRACE(std::string(command) + " " + QKeySequence(k.key).toString().toStdString());
      const TBitmap before = FullBmp;
      const int states = UndoStates();
      QWidget* w = OpenWindow(command);
      ASSERT_NE(w, nullptr);
      TQorvShadowButton* ok = Marked(w, &TQorvShadowButton::Default);
      TQorvShadowButton* cancel = Marked(w, &TQorvShadowButton::Cancel);
      ASSERT_TRUE(ok && cancel);
      EXPECT_EQ(ok->toolTip(), "OK");
      EXPECT_EQ(cancel->toolTip(), "Cancel");
      QSignalSpy okClicks(ok, &TQorvShadowButton::onClick);
      QSignalSpy cancelClicks(cancel, &TQorvShadowButton::onClick);
      // The key reaches the window itself, not a control that would keep it.
      if (QWidget* f = w->focusWidget()) f->clearFocus();
      ASSERT_EQ(QApplication::activeWindow(), w);
      QTest::keyClick(w->windowHandle(), k.key);
      QApplication::processEvents();
      EXPECT_EQ(okClicks.count(), k.confirms ? 1 : 0);
      EXPECT_EQ(cancelClicks.count(), k.confirms ? 0 : 1);
      EXPECT_FALSE(w->isVisible());
      EXPECT_TRUE(form_->isEnabled());
      if (!k.confirms) {
        EXPECT_TRUE(FullBmp.SamePixels(before));
        EXPECT_EQ(UndoStates(), states);
      }
      if (w->isVisible()) w->close();
      // Each confirmed change is taken back, so every window starts from the same picture.
      while (UndoStates() > states) Trigger("Undo1");
      QApplication::processEvents();
    }
  }
}

// Escape clicks Cancel, and a clicked button keeps the focus and takes Enter for itself: the next
// opening must not start there, or Enter would cancel again. Nor may it start on Default.
TEST_F(ToolWindowKeysTest, EveryOpeningStartsInTheFirstBoxOrOnOkSoEnterApplies) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } enters[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
  for (const char* command : kWindowCommands) {
    if (std::string(command) == "Comparationwindow1") continue;  // nothing to focus in it
    for (const auto& enter : enters) {
      SCOPED_TRACE(std::string(command) + " " + QKeySequence(enter.key).toString().toStdString());
      const int states = UndoStates();
      QWidget* w = nullptr;
      for (int opening = 1; opening <= 2; ++opening) {
        w = OpenWindow(command);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(QApplication::activeWindow(), w);
        QWidget* start = FirstBox(command) ? w->findChild<QWidget*>(FirstBox(command))
                                           : Marked(w, &TQorvShadowButton::Default);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), start)
            << "opening " << opening << ": focus on "
            << (QApplication::focusWidget()
                    ? QApplication::focusWidget()->objectName().toStdString()
                    : "nothing");
        if (opening == 1) {
          Press(w, Qt::Key_Escape);
          ASSERT_FALSE(w->isVisible());
        }
      }
      // The text window's lines keep Enter (see below).
      if (std::string(command) == "BtnText") {
        w->close();
        continue;
      }
      QSignalSpy okClicks(Marked(w, &TQorvShadowButton::Default), &TQorvShadowButton::onClick);
      QSignalSpy cancelClicks(Marked(w, &TQorvShadowButton::Cancel), &TQorvShadowButton::onClick);
      Press(w, enter.key, enter.modifiers);
      EXPECT_EQ(okClicks.count(), 1);
      EXPECT_EQ(cancelClicks.count(), 0);
      EXPECT_FALSE(w->isVisible());
      EXPECT_TRUE(form_->isEnabled());
      if (w->isVisible()) w->close();
      while (UndoStates() > states) Trigger("Undo1");
      QApplication::processEvents();
    }
  }
}

// Digits typed at once replace the width, at an opening after Escape and at one after OK.
TEST_F(ToolWindowKeysTest, TheSizeWindowTakesTheWidthTypedAtOnce) {
  QWidget* w = OpenWindow("Resize1");
  ASSERT_NE(w, nullptr);
  Press(w, Qt::Key_Escape);
  const struct {
    const char* width;
    int w, h;
  } cases[] = {{"640", 640, 480}, {"800", 800, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    w = OpenWindow("Resize1");
    ASSERT_NE(w, nullptr);
    for (const char* d = c.width; *d; ++d) QTest::keyClick(w->windowHandle(), *d);
    Press(w, Qt::Key_Return);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(FullBmp.Width(), c.w);
    EXPECT_EQ(FullBmp.Height(), c.h);
    Trigger("Undo1");  // back to the 1200 x 900 picture
  }
}

TEST_F(ToolWindowKeysTest, EscapeClosesTheComparisonWindowAsItsCloseBoxDoes) {
  QWidget* w = OpenWindow("Comparationwindow1");
  ASSERT_EQ(w, FormComparation);
  ASSERT_EQ(QApplication::activeWindow(), w);
  EXPECT_FALSE(form_->isEnabled());
  Press(w, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(form_->isEnabled());
  EXPECT_LE(EffectBmp.Width(), 1);
  EXPECT_LE(BackupBmp.Width(), 1);
  EXPECT_EQ(FormComparation->panelMain->size(), QSize(2, 2));
  EXPECT_EQ(FormComparation->PanelMain2->size(), QSize(2, 2));
}

TEST_F(ToolWindowKeysTest, TheTextWindowsLinesKeepEnter) {
  QWidget* w = OpenWindow("BtnText");
  ASSERT_EQ(w, FormText);
  QSignalSpy okClicks(Marked(w, &TQorvShadowButton::Default), &TQorvShadowButton::onClick);
  FormText->Memo1->setFocus();
  for (const char* c : {"o", "n", "e"}) QTest::keyClick(w->windowHandle(), c[0]);
  QTest::keyClick(w->windowHandle(), Qt::Key_Return);
  for (const char* c : {"t", "w", "o"}) QTest::keyClick(w->windowHandle(), c[0]);
  QApplication::processEvents();
  EXPECT_EQ(FormText->Memo1->toPlainText(), "one\ntwo");
  EXPECT_EQ(okClicks.count(), 0);
  EXPECT_TRUE(w->isVisible());
  // Escape still cancels from there.
  QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(form_->isEnabled());
}

}  // namespace
