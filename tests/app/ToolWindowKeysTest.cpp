// The keyboard in the tool and batch windows: Escape clicks the window's Cancel button and Enter
// (either key) its OK button, wherever the focus is not in a control that takes the key itself;
// the text window's multi-line text keeps Enter for a new line.

#include <QSignalSpy>
#include <QWindow>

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

  std::string photo_;
};

TEST_F(ToolWindowKeysTest, EscapeCancelsAndEnterConfirmsEveryToolAndBatchWindow) {
  const struct {
    Qt::Key key;
    bool confirms;
  } keys[] = {{Qt::Key_Escape, false}, {Qt::Key_Return, true}, {Qt::Key_Enter, true}};
  for (const char* command : kWindowCommands) {
    // The comparison window only shows: it has no buttons and its close box ends it.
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
