// The question about unsaved changes: asked exactly when the picture differs from what the file
// holds, on every command that closes or replaces the document, and each answer does what it
// says to the file on disk.
#include <QAbstractButton>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <functional>

#include "tests/app/AppFixture.h"

namespace fs = std::filesystem;

namespace {

class UnsavedChangesTest : public AppFixture {
 protected:
  // The picture the file on disk holds now.
  TBitmap OnDisk(const std::string& path) {
    TBitmap b;
    LoadPictureFile(path, b);
    return b;
  }

  // Makes the next save of path fail: a folder stands where the file was, so it can't be
  // replaced (this binds root too). Undone by RestoreFile.
  void BlockFile(const std::string& path) {
    fs::remove(path);
    fs::create_directory(path);
  }
  void RestoreFile(const std::string& path, const TBitmap& b) {
    fs::remove_all(path);
    SavePictureFile(b, path, "bmp");
  }

  const TBitmap original_ = Pattern(40, 30);
};

TEST_F(UnsavedChangesTest, AskedExactlyWhenThePictureDiffersFromTheFile) {
  Start();
  const std::string path = WritePicture("photo.bmp", original_);
  const struct {
    const char* state;
    std::function<void()> reach;
    bool asked;
  } cases[] = {
      {"after load", [] {}, false},
      {"after an effect", [&] { Trigger("Negative1"); }, true},
      {"after undo to the saved state",
       [&] {
         Trigger("Negative1");
         Trigger("Undo1");
       },
       false},
      {"after save",
       [&] {
         Trigger("Negative1");
         Trigger("Save1");
       },
       false},
      {"after undo past a save",
       [&] {
         Trigger("Negative1");
         Trigger("Save1");
         Trigger("Undo1");
       },
       true},
      {"after redo back to the saved state",
       [&] {
         Trigger("Negative1");
         Trigger("Save1");
         Trigger("Undo1");
         Trigger("Redo1");
       },
       false},
      {"after save as over the opened file",
       [&] {
         Trigger("Negative1");
         fake_.saveAnswers.push_back({Path("photo"), 2});  // the bitmap filter
         fake_.confirmAnswers.push_back(true);             // replace it
         Trigger("Saveas1");
       },
       false},
      {"after save as to another file",
       [&] {
         Trigger("Negative1");
         fake_.saveAnswers.push_back({Path("copy"), 2});
         Trigger("Saveas1");
       },
       false},
      {"after a failed save",
       [&] {
         Trigger("Negative1");
         BlockFile(path);
         Trigger("Save1");
         RestoreFile(path, original_);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    RestoreFile(path, original_);
    Open(path);
    ASSERT_TRUE(ImageLoaded);
    c.reach();
    fake_.questions.clear();
    fake_.yesNoCancelAnswers.push_back(TModalResult::mrCancel);
    Trigger("Close1");
    if (c.asked) {
      ASSERT_EQ(fake_.questions.size(), 1u);
      EXPECT_EQ(fake_.questions[0], "Save changes to photo.bmp?");
      EXPECT_TRUE(ImageLoaded);  // Cancel stops the command
      fake_.yesNoCancelAnswers.push_back(TModalResult::mrNo);
      Trigger("Close1");
    } else {
      EXPECT_TRUE(fake_.questions.empty());
    }
    EXPECT_FALSE(ImageLoaded);
    fake_.yesNoCancelAnswers.clear();
  }
}

TEST_F(UnsavedChangesTest, EveryCommandThatDropsTheDocumentAsksAndCancelKeepsIt) {
  Start();
  const std::string path = WritePicture("photo.bmp", original_);
  const std::string other = WritePicture("other.bmp", Pattern(20, 20, 9));
  const struct {
    const char* command;
    std::function<void()> run;
  } commands[] = {
      {"Close", [&] { Trigger("Close1"); }},
      {"Open", [&] { Open(other); }},
      {"a recent file",
       [&] {
         // The first entry is the open file itself; the second the one opened before it.
         form_->Recentfil1()->actions().value(1)->trigger();
         QApplication::processEvents();
       }},
      {"a double click on the empty area",
       [&] {
         fake_.openAnswers.push_back({other});
         QTest::mouseDClick(form_->PanelBig(), Qt::LeftButton, {}, QPoint(2, 2));
         QApplication::processEvents();
       }},
      {"Exit", [&] { Trigger("Exit1"); }},
      {"the close box", [&] { form_->close(); }},
  };
  Open(other);
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    Open(path);
    Trigger("Negative1");
    const TBitmap changed = FullBmp;
    fake_.questions.clear();
    fake_.openAnswers.clear();
    fake_.yesNoCancelAnswers.push_back(TModalResult::mrCancel);
    c.run();
    EXPECT_EQ(fake_.questions.size(), 1u);
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(ImageLoaded);
    EXPECT_EQ(CurrentFile, path);
    EXPECT_TRUE(FullBmp.SamePixels(changed));
    EXPECT_TRUE(UndoRing.UndoAvailable);
    EXPECT_TRUE(OnDisk(path).SamePixels(original_));
    fake_.yesNoCancelAnswers.clear();
  }
}

TEST_F(UnsavedChangesTest, YesSavesFirstNoDiscardsAndAFailedSaveStopsTheCommand) {
  Start();
  const std::string path = WritePicture("photo.bmp", original_);
  const std::string other = WritePicture("other.bmp", Pattern(20, 20, 9));

  // Yes: the file holds the changed picture, then the other file opens.
  Open(path);
  Trigger("Negative1");
  const TBitmap changed = FullBmp;
  fake_.yesNoCancelAnswers.push_back(TModalResult::mrYes);
  Open(other);
  EXPECT_EQ(fake_.questions.size(), 1u);
  EXPECT_EQ(CurrentFile, other);
  EXPECT_TRUE(OnDisk(path).SamePixels(changed));
  EXPECT_TRUE(fake_.Errors().empty());

  // No: the file stays as it was and the document closes.
  RestoreFile(path, original_);
  Open(path);
  Trigger("Negative1");
  fake_.yesNoCancelAnswers.push_back(TModalResult::mrNo);
  Trigger("Close1");
  EXPECT_FALSE(ImageLoaded);
  EXPECT_TRUE(OnDisk(path).SamePixels(original_));

  // Yes with a save that fails: the failure is reported and the document stays open, changed.
  Open(path);
  Trigger("Negative1");
  BlockFile(path);
  fake_.yesNoCancelAnswers.push_back(TModalResult::mrYes);
  Trigger("Exit1");
  EXPECT_EQ(fake_.Errors().size(), 1u);
  EXPECT_TRUE(form_->isVisible());
  EXPECT_TRUE(ImageLoaded);
  EXPECT_TRUE(FullBmp.SamePixels(changed));
  EXPECT_TRUE(fs::is_directory(path));

  // And asked again on the next try, since the changes are still not saved.
  RestoreFile(path, original_);
  fake_.yesNoCancelAnswers.push_back(TModalResult::mrYes);
  Trigger("Exit1");
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(OnDisk(path).SamePixels(changed));
}

// After Save as the document is the new file: whatever comes next (Close, Save, the question
// about further changes) deals with it, and the file it was opened from keeps its bytes.
TEST_F(UnsavedChangesTest, AfterSaveAsTheDocumentIsTheNewFileAndTheFirstIsNeverWrittenAgain) {
  Start();
  const std::string first = WritePicture("first.bmp", original_);
  const std::string saved = Path("saved.bmp");
  const auto firstBytes = ReadFileBytes(first, 1u << 20);
  const struct {
    const char* then;
    std::function<void()> run;
    const char* question;  // the one asked, or none
  } cases[] = {
      {"Close", [&] { Trigger("Close1"); }, nullptr},
      {"Save after another change",
       [&] {
         Trigger("Mirrorright2");
         Trigger("Save1");
         Trigger("Close1");
       },
       nullptr},
      {"Close after another change, Yes",
       [&] {
         Trigger("Mirrorright2");
         fake_.yesNoCancelAnswers.push_back(TModalResult::mrYes);
         Trigger("Close1");
       },
       "Save changes to saved.bmp?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.then);
    fs::remove(saved);
    Open(first);
    Trigger("Negative1");
    fake_.saveAnswers.push_back({Path("saved"), 2});  // the bitmap filter
    Trigger("Saveas1");
    EXPECT_EQ(CurrentFile, saved);
    EXPECT_EQ(Status(0), "saved.bmp");
    EXPECT_TRUE(form_->Recentfil1()->actions().value(0)->text().contains("saved.bmp"));
    const TBitmap last = [&] {
      fake_.questions.clear();
      c.run();
      return FullBmp;
    }();
    if (c.question) {
      ASSERT_EQ(fake_.questions.size(), 1u);
      EXPECT_EQ(fake_.questions[0], c.question);
    } else {
      EXPECT_TRUE(fake_.questions.empty());
    }
    EXPECT_FALSE(ImageLoaded);
    EXPECT_TRUE(OnDisk(saved).SamePixels(last));
    EXPECT_EQ(ReadFileBytes(first, 1u << 20), firstBytes);
    fake_.yesNoCancelAnswers.clear();
  }
  EXPECT_TRUE(fake_.Errors().empty());
}

// Restore reloads the file; with changes not saved it asks first, and No leaves everything as it
// was. The menu item and the toolbar button are the same command.
TEST_F(UnsavedChangesTest, RestoreAsksBeforeDiscardingChanges) {
  Start();
  const std::string path = WritePicture("photo.bmp", original_);
  const auto viaMenu = [&] { Trigger("Reload1"); };
  const auto viaButton = [&] {
    auto* button = form_->FlatPanel1()->findChild<QAbstractButton*>("BtnView");
    ASSERT_NE(button, nullptr);
    button->click();
    QApplication::processEvents();
  };
  const struct {
    const char* how;
    std::function<void()> restore;
    bool change;
    std::deque<bool> answers;
    bool reloaded;
  } cases[] = {
      {"menu, unchanged", viaMenu, false, {}, true},
      {"menu, changed, No", viaMenu, true, {false}, false},
      {"menu, changed, Yes", viaMenu, true, {true}, true},
      {"button, changed, No", viaButton, true, {false}, false},
      {"button, changed, Yes", viaButton, true, {true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Open(path);
    Trigger("Rotate90CW1");
    if (!c.change) Trigger("Undo1");  // back to the file's picture, with a step to redo
    const TBitmap before = FullBmp;
    const int states = UndoStates();
    fake_.messages.clear();
    fake_.confirmAnswers = c.answers;
    c.restore();
    if (c.change) {
      ASSERT_EQ(fake_.messages.size(), 1u);
      EXPECT_EQ(fake_.messages[0].text, "Discard the changes to photo.bmp and reload it?");
      EXPECT_EQ(fake_.messages[0].type, TMsgDlgType::mtConfirmation);
    } else {
      EXPECT_TRUE(fake_.messages.empty());
    }
    if (c.reloaded) {
      EXPECT_TRUE(FullBmp.SamePixels(original_));
      EXPECT_EQ(UndoStates(), 1);
      EXPECT_FALSE(UndoRing.RedoAvailable);
      EXPECT_TRUE(GeometryLog.empty());
    } else {
      EXPECT_TRUE(FullBmp.SamePixels(before));
      EXPECT_EQ(UndoStates(), states);
      EXPECT_EQ(GeometryLog, std::vector<std::string>{"90"});
    }
    EXPECT_TRUE(ImageLoaded);
    EXPECT_TRUE(OnDisk(path).SamePixels(original_));
  }
}

}  // namespace
