// The main window driven headless: start-up, opening, the fit of the display copy, undo and redo
// through spill files, saving and the failures that must leave the document as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/ImagePanels.h"
#include "app/tools/UnitComparation.h"
#include "app/tools/UnitCrop.h"
#include "app/tools/UnitRecoveryWand.h"
#include "controls/ShadowBtn2.h"
#include "platform/BitmapFile.h"
#include "platform/Picture.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "tests/FakeServices.h"
#include "tests/QtTestSupport.h"
#include "tests/TestSupport.h"
#include "tests/app/AppFixture.h"

namespace fs = std::filesystem;

namespace {

// The cap of 1u << 30 bytes is far above any file these tests write, so each file is read whole
// and two reads can be compared byte for byte to show that a failed save left it untouched.
std::vector<uint8_t> Bytes(const std::string& path) {
  return ReadFileBytes(path, 1u << 30);
}

// The main window in a scratch program folder that sees the build's generated data.
using MainWindowTest = AppFixture;

TEST_F(MainWindowTest, StartsReadyWithoutDocumentAndBuildsRecentMenuFromIni) {
  {
    // The third entry is empty and must not become a menu item, so only two captions are expected
    // below.
    std::ofstream ini(Path("recentfiles.ini"));
    ini << "[History Files]\n1=/photos/a & b.jpg\n2=/photos/holiday.bmp\n3=\n";
  }
  Start();
  EXPECT_EQ(Status(2), "Ready");
  EXPECT_EQ(Status(0), "");
  EXPECT_FALSE(ImageLoaded);
  EXPECT_EQ(form_->windowTitle(), "Vemla Photo Editor");
  QStringList captions;
  for (QAction* a : form_->Recentfil1()->actions())
    if (!a->isSeparator()) captions << a->text();
  ASSERT_EQ(captions.size(), 2);
  EXPECT_EQ(captions[0], "&1 a && b.jpg");  // the ampersand of the name shows as one
  EXPECT_EQ(captions[1], "&2 holiday.bmp");
  // Commands that need a document do nothing without one.
  Trigger("Save1");
  Trigger("Undo1");
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(MainWindowTest, MenuCarriesCaptionsAndShortcuts) {
  Start();
  // Captions are compared exactly, trailing spaces included, and an empty shortcut string means
  // that the action has no shortcut.
  const struct {
    const char* name;
    const char* caption;
    const char* shortcut;
  } items[] = {
      {"Open1", "Open", "Ctrl+O"},
      {"Save1", "Save", "Ctrl+S"},
      {"Print1", "Print", "Ctrl+P"},
      {"Reload1", "Restore", "Ctrl+R"},
      {"Close1", "Close", "Ctrl+W"},
      {"Exit1", "Exit", "Ctrl+Q"},
      {"Undo1", "Undo       ", "Ctrl+Z"},
      {"Redo1", "Redo", "Ctrl+Y"},
      {"Resize1", "Size", "Ctrl+H"},
      {"Saveas1", "Save as", ""},
      {"Comparationwindow1", "Comparation window", ""},
  };
  for (const auto& item : items) {
    QAction* a = form_->Action(item.name);
    ASSERT_NE(a, nullptr) << item.name;
    EXPECT_EQ(a->text().toStdString(), item.caption);
    EXPECT_EQ(a->shortcut().toString().toStdString(), item.shortcut) << item.name;
  }
}

TEST_F(MainWindowTest, OpensJpegAndBmpWithNameSizeAndExactPixels) {
  Start();
  const TBitmap bmp = Pattern(64, 48);
  const std::string bmpPath = WritePicture("holiday.bmp", bmp, "bmp");
  Open(bmpPath);
  ASSERT_TRUE(ImageLoaded) << (fake_.messages.empty() ? "" : fake_.messages[0].text);
  EXPECT_EQ(Status(0), "holiday.bmp");
  EXPECT_EQ(Status(1), "64\u00D748");
  EXPECT_TRUE(FullBmp.SamePixels(bmp));
  EXPECT_EQ(CurrentFile, bmpPath);

  const std::string jpgPath = WritePicture("Photo.JPG", Pattern(320, 200), "jpg");
  Open(jpgPath);
  EXPECT_EQ(Status(0), "Photo.JPG");
  EXPECT_EQ(Status(1), "320\u00D7200");
  EXPECT_EQ(FullBmp.Width(), 320);
  // The newest file is first in the recent files.
  EXPECT_EQ(form_->Recentfil1()->actions().value(0)->text(), "&1 Photo.JPG");
}

TEST_F(MainWindowTest, TypeComesFromContentSoJpegEndingsAndMisnamedFilesOpen) {
  Start();
  const std::string path = WritePicture("photo.jpg", Pattern(40, 30), "jpg");
  // Only the ending changes, so the JPEG must open under ".jpeg" and the bitmap under ".jpg",
  // because the type is read from the content.
  fs::rename(path, Path("photo.jpeg"));
  Open(Path("photo.jpeg"));
  EXPECT_TRUE(ImageLoaded);
  EXPECT_EQ(FullBmp.Width(), 40);
  const std::string bmpNamedJpg = WritePicture("real.bmp", Pattern(9, 7), "bmp");
  fs::rename(bmpNamedJpg, Path("fake.jpg"));
  Open(Path("fake.jpg"));
  EXPECT_TRUE(FullBmp.SamePixels(Pattern(9, 7)));
}

TEST_F(MainWindowTest, DisplayCopyFitsThePanelAndIsNeverEnlarged) {
  Start();
  const int pw = form_->PanelBig()->width(), ph = form_->PanelBig()->height();
  ASSERT_GT(pw, 100);
  ASSERT_GT(ph, 100);
  struct Case {
    int w, h;
  } cases[] = {{100, 80}, {pw * 4, ph / 2}, {pw / 2, ph * 5}, {pw, ph / 3}, {pw * 3, ph * 3}};
  int n = 0;
  for (const Case& c : cases) {
    Open(WritePicture("p" + std::to_string(n++) + ".bmp", Pattern(c.w, c.h), "bmp"));
    // The expected size is worked out independently: a side that reaches the panel is clamped and
    // the other is scaled, in 64 bits so the products cannot overflow. For pw*4 by ph/2, w becomes
    // pw and h becomes (ph/2)*pw/(pw*4); for pw*3 by ph*3, both branches end at pw by ph.
    int64_t w = c.w, h = c.h;
    if (!(w <= pw && h <= ph)) {
      if (w >= pw) {
        w = pw;
        h = int64_t(c.h) * w / c.w;
        if (ph <= h) h = ph, w = int64_t(c.w) * h / c.h;
      }
      if (c.h >= ph) {
        h = ph;
        w = int64_t(c.w) * h / c.h;
        if (pw <= w) w = pw, h = int64_t(c.h) * w / c.w;
      }
    }
    EXPECT_EQ(ViewBmp.Width(), w) << c.w << "x" << c.h;
    EXPECT_EQ(ViewBmp.Height(), h) << c.w << "x" << c.h;
    EXPECT_LE(ViewBmp.Width(), std::min(c.w, pw));
    EXPECT_LE(ViewBmp.Height(), std::min(c.h, ph));
    const QRect g = form_->PanelMain()->geometry();
    EXPECT_EQ(g.width(), w);
    // The fitted copy is centred, so the left and top offsets are half the space left over,
    // rounded down.
    EXPECT_EQ(g.left(), (pw - w) / 2);
    EXPECT_EQ(g.top(), (ph - h) / 2);
  }
  // A small picture is shown pixel for pixel.
  Open(WritePicture("small.bmp", Pattern(30, 20), "bmp"));
  EXPECT_TRUE(ViewBmp.SamePixels(Pattern(30, 20)));
  // The thumbnail source is 118 on the longer side.
  EXPECT_EQ(ThumbSourceBmp.Width(), 118);
  // For 30 by 20 the longer side becomes 118 and the shorter one 20*118/30 = 78, with the fraction
  // dropped.
  EXPECT_EQ(ThumbSourceBmp.Height(), 20 * 118 / 30);
}

// The windows that show the picture in a preview of their own draw nothing on the main window: it
// keeps the frame and the picture it showed, on a second opening and after a crop too.
TEST_F(MainWindowTest, OpeningAToolWindowLeavesTheMainDisplayAsItWas) {
  ProvideResources();
  Start();
  Open(WritePicture("photo.bmp", Pattern(1500, 1100), "bmp"));
  auto* shown = static_cast<TImageView*>(form_->PanelMain());
  // Crop appears twice, so a second opening of the same window is checked as well.
  const struct {
    const char* item;
    std::function<QWidget*()> window;
  } openings[] = {{"Crop1", [] { return static_cast<QWidget*>(FormCrop); }},
                  {"RecoveryWand", [] { return static_cast<QWidget*>(FormRecoverywand); }},
                  {"Comparationwindow1", [] { return static_cast<QWidget*>(FormComparation); }},
                  {"Crop1", [] { return static_cast<QWidget*>(FormCrop); }}};
  for (bool cropped : {false, true}) {
    if (cropped) {
      Trigger("Crop1");
      // The drag from (40,30) to (340,230) marks a 300 by 200 area, and QorvShadowButton2 confirms
      // it; the width check below shows that the crop was really applied.
      FormCrop->imgToumingMouseDown(40, 30);
      FormCrop->imgToumingMouseMove(340, 230);
      FormCrop->imgToumingMouseUp(340, 230);
      FormCrop->QorvShadowButton2->Click();
      QApplication::processEvents();
      ASSERT_LT(FullBmp.Width(), 1500);
    }
    for (const auto& o : openings) {
      SCOPED_TRACE(std::string(o.item) + (cropped ? " after a crop" : ""));
      const QRect frame = shown->geometry();
      const TBitmap picture = shown->Picture();
      Trigger(o.item);
      QWidget* window = o.window();
      ASSERT_NE(window, nullptr);
      ASSERT_TRUE(window->isVisible());
      EXPECT_EQ(shown->geometry(), frame);
      EXPECT_TRUE(shown->Picture().SamePixels(picture));
      // The frame is exactly the size of the picture it shows, so the display copy is never
      // stretched.
      EXPECT_EQ(frame.size(), QSize(picture.Width(), picture.Height()));
      window->close();
      QApplication::processEvents();
      EXPECT_EQ(shown->geometry(), frame);
      EXPECT_TRUE(shown->Picture().SamePixels(picture));
    }
  }
  EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(MainWindowTest, UndoAndRedoThroughSpillFilesRestoreEveryStateExactly) {
  fake_.memory = 0;  // budget 0: every state after loading goes to the scratch folder
  Start();
  Open(WritePicture("start.bmp", Pattern(50, 40), "bmp"));
  ASSERT_TRUE(ImageLoaded);
  EXPECT_EQ(UndoRing.UndoInMemory, 0);
  std::vector<TBitmap> states{Pattern(50, 40)};
  for (int i = 1; i <= 3; ++i) {
    // A change that also changes the size, as a turn would.
    FullBmp = Pattern(50 + i, 40 - i, i * 40);
    GeometryLog.push_back("90");
    form_->ImgMainResize(FullBmp);
    form_->SetUndoRedo();
    states.push_back(FullBmp);
  }
  EXPECT_TRUE(fake_.messages.empty());
  // With no memory budget, slots 1 to 3 are spilled to numbered files in the scratch folder, while
  // slot 0, the loaded picture, stays in memory.
  for (int slot = 1; slot <= 3; ++slot) {
    EXPECT_TRUE(FileExists(TempFolder() + std::to_string(slot) + ".bmp")) << slot;
    EXPECT_EQ(UndoRing.UndoBmps[slot].State, TUndoRing::TSlotState::OnDisk);
  }
  EXPECT_EQ(UndoRing.UndoBmps[0].State, TUndoRing::TSlotState::InMemory);
  for (int i = 2; i >= 0; --i) {
    Trigger("Undo1");
    EXPECT_TRUE(FullBmp.SamePixels(states[i])) << "undo to " << i;
    EXPECT_EQ(GeometryLog.size(), static_cast<size_t>(i));
    EXPECT_EQ(Status(1), SizeText(states[i].Width(), states[i].Height()));
  }
  EXPECT_TRUE(form_->Action("Redo1")->isEnabled());
  Trigger("Undo1");  // the oldest state is shown: this one only disables Undo
  EXPECT_FALSE(form_->Action("Undo1")->isEnabled());
  EXPECT_TRUE(FullBmp.SamePixels(states[0]));
  for (int i = 1; i <= 3; ++i) {
    Trigger("Redo1");
    EXPECT_TRUE(FullBmp.SamePixels(states[i])) << "redo to " << i;
  }
  EXPECT_FALSE(form_->Action("Redo1")->isEnabled());
  // Closing the window deletes the spill files.
  const std::string temp = TempFolder();
  form_->close();
  // All ten numbered slot files are checked, not only the three that were written.
  for (int slot = 0; slot < 10; ++slot)
    EXPECT_FALSE(FileExists(temp + std::to_string(slot) + ".bmp"));
}

TEST_F(MainWindowTest, RingKeepsNineStatesAndANewChangeDropsTheUndoneOnes) {
  Start();
  Open(WritePicture("start.bmp", Pattern(8, 8), "bmp"));
  // The load plus ten changes make eleven states, and the ring keeps the last nine, from change 2
  // to change 10. Eight undos therefore reach change 2, and a ninth undo finds nothing older.
  for (int i = 1; i <= 10; ++i) {
    FullBmp = Pattern(8, 8, i);
    form_->SetUndoRedo();
  }
  for (int i = 0; i < 8; ++i) Trigger("Undo1");
  EXPECT_TRUE(FullBmp.SamePixels(Pattern(8, 8, 2)));  // the oldest kept: after the second change
  Trigger("Undo1");
  EXPECT_TRUE(FullBmp.SamePixels(Pattern(8, 8, 2)));
  // A change on an undone state: Redo has nothing to go to, Undo returns to the state it was made
  // on.
  FullBmp = Pattern(8, 8, 99);
  form_->SetUndoRedo();
  EXPECT_FALSE(form_->Action("Redo1")->isEnabled());
  Trigger("Undo1");
  EXPECT_TRUE(FullBmp.SamePixels(Pattern(8, 8, 2)));
  Trigger("Redo1");
  EXPECT_TRUE(FullBmp.SamePixels(Pattern(8, 8, 99)));
}

TEST_F(MainWindowTest, UndoAndRedoAreOffOnceTheDocumentIsClosed) {
  Start();
  for (const char* close : {"Close1", "Delete1"}) {
    SCOPED_TRACE(close);
    Open(WritePicture("start.bmp", Pattern(8, 8), "bmp"));
    // Two changes and one undo leave a step available in each direction, so both actions start out
    // enabled.
    Trigger("Negative1");
    Trigger("Negative1");
    Trigger("Undo1");
    ASSERT_TRUE(form_->Action("Undo1")->isEnabled());
    ASSERT_TRUE(form_->Action("Redo1")->isEnabled());
    fake_.yesNoCancelAnswers.push_back(TModalResult::mrNo);  // Close: the changes are dropped
    fake_.confirmAnswers.push_back(true);                    // Delete: yes, delete the file
    Trigger(close);
    ASSERT_FALSE(ImageLoaded);
    EXPECT_FALSE(form_->Action("Undo1")->isEnabled());
    EXPECT_FALSE(form_->Action("Redo1")->isEnabled());
    // Each round queues an answer for both commands but the command uses only one, so the leftover
    // is dropped before it can answer a later question.
    fake_.yesNoCancelAnswers.clear();
    fake_.confirmAnswers.clear();
  }
}

TEST_F(MainWindowTest, TwoPixelWidePicturesUndoFromMemory) {
  Start();
  Open(WritePicture("thin.bmp", Pattern(2, 2), "bmp"));
  FullBmp = Pattern(2, 2, 50);
  form_->SetUndoRedo();
  Trigger("Undo1");
  EXPECT_TRUE(FullBmp.SamePixels(Pattern(2, 2)));
  Trigger("Redo1");
  EXPECT_TRUE(FullBmp.SamePixels(Pattern(2, 2, 50)));
}

TEST_F(MainWindowTest, SaveAsAppliesTheFilterEndingAndReopensBitExact) {
  Start();
  Open(WritePicture("holiday.bmp", Pattern(33, 21), "bmp"));
  // The name typed ends in ".jpg", but the chosen filter decides the ending, so the file is
  // written as copy.bmp.
  fake_.saveAnswers.push_back({Path("copy.jpg"), 2});  // the bitmap filter
  Trigger("Saveas1");
  ASSERT_EQ(fake_.saveRequests.size(), 1u);
  EXPECT_EQ(fake_.saveRequests[0].Title, "Save Picture As");
  // The proposed name is the document's name without its ending.
  EXPECT_EQ(fake_.saveRequests[0].FileName, "holiday");
  EXPECT_EQ(fake_.saveRequests[0].FilterIndex, 2);
  EXPECT_TRUE(FileExists(Path("copy.bmp")));
  EXPECT_FALSE(FileExists(Path("copy.jpg")));
  // An ending that does not match the filter is kept, and the filter's ending is added after it.
  fake_.saveAnswers.push_back({Path("notes.txt"), 2});
  Trigger("Saveas1");
  EXPECT_TRUE(FileExists(Path("notes.txt.bmp")));
  // The document is the file saved last, by its final name.
  EXPECT_EQ(CurrentFile, Path("notes.txt.bmp"));
  EXPECT_EQ(Status(0), "notes.txt.bmp");
  Open(Path("copy.bmp"));
  EXPECT_TRUE(FullBmp.SamePixels(Pattern(33, 21)));
}

TEST_F(MainWindowTest, SaveAsAsksBeforeReplacingTheFinalName) {
  Start();
  Open(WritePicture("a.bmp", Pattern(10, 10), "bmp"));
  const std::string existing = WritePicture("b.bmp", Pattern(5, 5, 7), "bmp");
  const auto before = Bytes(existing);
  // Both "b.jpg" and a bare "b" end up as b.bmp. The first save is refused at the confirmation and
  // the second is allowed, so only the second may change the file.
  fake_.saveAnswers.push_back({Path("b.jpg"), 2});  // becomes b.bmp, which exists
  fake_.confirmAnswers.push_back(false);
  Trigger("Saveas1");
  // The only message is the replacement question, so the refused save reported nothing else.
  ASSERT_EQ(fake_.messages.size(), 1u);
  EXPECT_EQ(fake_.messages[0].type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(Bytes(existing), before);
  fake_.saveAnswers.push_back({Path("b"), 2});
  fake_.confirmAnswers.push_back(true);
  Trigger("Saveas1");
  EXPECT_NE(Bytes(existing), before);
}

TEST_F(MainWindowTest, FailingSaveReportsAndLeavesTheOldFileWhole) {
  Start();
  const std::string path = WritePicture("keep.bmp", Pattern(200, 150), "bmp");
  Open(path);
  const auto before = Bytes(path);
  FullBmp = Pattern(200, 150, 99);
  // A disk that fills up: no file may grow past a few bytes (this binds root too).
  signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit tiny = old;
  tiny.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &tiny);
  Trigger("Save1");
  // The old limit is restored right after the save, before any assertion, so later writes by the
  // test are not bound by it.
  setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_EQ(fake_.messages.size(), 1u);
  EXPECT_EQ(fake_.messages[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(Bytes(path), before);
  // No temporary file is left behind.
  int files = 0;
  // Only regular files are counted, so a leftover temporary file from the failed save would raise
  // the count.
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 2);   // keep.bmp and recentfiles.ini
  if (geteuid() != 0) {  // a read-only folder binds everyone but root
    // With only read and search rights on the folder, no new file can be created there, so the
    // save has to fail before keep.bmp is touched.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    Trigger("Save1");
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(fake_.messages.size(), 2u);
    EXPECT_EQ(Bytes(path), before);
  }
}

TEST_F(MainWindowTest, DamagedOrForeignFilesLeaveTheOpenDocumentAsItWas) {
  Start();
  const std::string good = WritePicture("good.bmp", Pattern(20, 10), "bmp");
  Open(good);
  const std::string jpg = WritePicture("broken.jpg", Pattern(300, 200), "jpg");
  auto bytes = Bytes(jpg);
  // The JPEG is cut to a third, and every seventh byte from offset 400 onward is flipped with
  // 0x5A, which damages the data past the header.
  bytes.resize(bytes.size() / 3);
  for (size_t i = 400; i < bytes.size(); i += 7) bytes[i] ^= 0x5A;
  WriteFileAtomic(jpg, bytes.data(), bytes.size());
  {
    std::ofstream txt(Path("notes.bmp"));
    txt << "just some text, not a picture";
  }
  int expectedMessages = 0;
  // The inputs are a damaged picture, a text file with a picture's ending and a file that does not
  // exist. Each must add exactly one error and change nothing.
  for (const std::string& bad : {jpg, Path("notes.bmp"), Path("missing.jpg")}) {
    Open(bad);
    ++expectedMessages;
    ASSERT_EQ(static_cast<int>(fake_.messages.size()), expectedMessages) << bad;
    EXPECT_EQ(fake_.messages.back().type, TMsgDlgType::mtError);
    EXPECT_TRUE(ImageLoaded);
    EXPECT_EQ(CurrentFile, good);
    EXPECT_EQ(Status(0), "good.bmp");
    EXPECT_EQ(Status(1), "20\u00D710");
    EXPECT_TRUE(FullBmp.SamePixels(Pattern(20, 10)));
    // A file that failed to open is not put at the head of the recent files.
    EXPECT_EQ(form_->Recentfil1()->actions().value(0)->text(), "&1 good.bmp");
  }
}

TEST_F(MainWindowTest, CloseEmptiesTheViewAndStatusAndRecentReopenDoesNotDuplicate) {
  Start();
  const std::string path = WritePicture("x.bmp", Pattern(12, 12), "bmp");
  Open(path);
  Trigger("Close1");
  EXPECT_FALSE(ImageLoaded);
  EXPECT_EQ(Status(0), "");
  EXPECT_EQ(Status(1), "");
  EXPECT_EQ(form_->PanelMain()->width(), 10);
  // Opening it again from the recent files list.
  QAction* item = form_->Recentfil1()->actions().value(0);
  ASSERT_NE(item, nullptr);
  // Reopening the same path must move its entry rather than add a second one, so one item is
  // expected.
  item->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(ImageLoaded);
  int files = 0;
  for (QAction* a : form_->Recentfil1()->actions()) files += !a->isSeparator();
  EXPECT_EQ(files, 1);
}

TEST_F(MainWindowTest, RecentFileThatIsGoneIsReportedAndDropped) {
  Start();
  const std::string path = WritePicture("gone.bmp", Pattern(12, 12), "bmp");
  Open(path);
  Trigger("Close1");
  fs::remove(path);
  // The entry still points at the deleted file, so triggering it must report once and then remove
  // the entry, leaving the list empty.
  form_->Recentfil1()->actions().value(0)->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(ImageLoaded);
  ASSERT_EQ(fake_.messages.size(), 1u);
  int files = 0;
  for (QAction* a : form_->Recentfil1()->actions()) files += !a->isSeparator();
  EXPECT_EQ(files, 0);
}

}  // namespace
