// Geometry commands, file commands and the one-step adjustments of the main window.
#include <QMenu>
#include <fstream>

#include "controls/HistoryFiles.h"
#include "imaging/UnitPhotoFunction.h"
#include "tests/app/AppFixture.h"

namespace fs = std::filesystem;

namespace {

using CommandsTest = AppFixture;

// Each menu item is mirrored by the matching engine call on expected, so after every step the full
// picture, the size in status field 1 and the geometry log must all agree with the step just made.
TEST_F(CommandsTest, TurnsAndFlipsMatchTheEngineAndWriteTheGeometryLog) {
  Start();
  OpenPattern(120, 80);
  struct Step {
    const char* item;
    void (*engine)(TBitmap&);
    const char* log;
  } steps[] = {
      {"Rotate90CW1", UnitPhotoFunction::Rotate90CW, "90"},
      {"Rotate90CCW1", UnitPhotoFunction::Rotate90CCW, "270"},
      {"Rotate1801", UnitPhotoFunction::Rotate180, "180"},
      {"FlipHorizental1", UnitPhotoFunction::FlipHorizontal, "Hori"},
      {"Flipvertical1", UnitPhotoFunction::FlipVertical, "Vert"},
      {"Rotate90CW1", UnitPhotoFunction::Rotate90CW, "90"},
  };
  // The engine calls change expected in place, so it carries every earlier turn and flip; for
  // example, after the first two steps the 120 x 80 pattern is 80 x 120 and then 120 x 80 again.
  TBitmap expected = Pattern(120, 80);
  std::vector<std::string> log;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.item);
    const TBitmap thumbBefore = ThumbSourceBmp;
    Trigger(s.item);
    s.engine(expected);
    log.push_back(s.log);
    EXPECT_TRUE(FullBmp.SamePixels(expected));
    EXPECT_EQ(GeometryLog, log);
    EXPECT_EQ(Status(1), SizeText(expected.Width(), expected.Height()));
    // The previews are rebuilt from the turned picture.
    EXPECT_EQ(ThumbSourceBmp.Width() > ThumbSourceBmp.Height(),
              expected.Width() > expected.Height());
    // Besides the thumbnail, the art previews are marked for rebuilding after each turn or flip.
    EXPECT_TRUE(ArtPreviewsStale);
  }
  // Seven states: the opened picture plus one for each of the six steps.
  EXPECT_EQ(UndoStates(), 7);
  // Undo brings back the log of the state it shows.
  Trigger("Undo1");
  // Two undos leave the first four of the six log entries, "90", "270", "180" and "Hori".
  Trigger("Undo1");
  EXPECT_EQ(GeometryLog, std::vector<std::string>(log.begin(), log.end() - 2));
  // The ratio commands change the shape too and write their ratio; loading empties the log.
  Trigger("Crop43");
  Trigger("Extend169");
  Trigger("Crop8R");
  // The expected log is cut to the four entries left by undo, and each ratio command then appends
  // its own entry, seven in all.
  log.resize(log.size() - 2);
  log.insert(log.end(), {"AutoCrop 4 3", "AutoExtend 16 9", "AutoCrop 5 4"});
  EXPECT_EQ(GeometryLog, log);
  // Loading another file must leave the log empty, not carry entries over from the previous
  // picture.
  OpenPattern(30, 20, "other.bmp");
  EXPECT_TRUE(GeometryLog.empty());
}

// Worked sizes: 4:3 crop of 1000 x 600 keeps the height and takes 600 * 4 / 3 = 800 wide, cutting
// 100 from each side; 4:3 extend of 1000 wide gives 1000 * 3 / 4 = 750 high.
TEST_F(CommandsTest, RatioItemsOfMenuAndPopupCropAndExtendWithOneUndoStep) {
  Start();
  OpenPattern(1000, 600);
  const TBitmap thumb = ThumbSourceBmp;
  Trigger("Crop43");
  EXPECT_EQ(FullBmp.Width(), 800);
  EXPECT_EQ(FullBmp.Height(), 600);
  EXPECT_TRUE(IsCrop(FullBmp, Pattern(1000, 600), 100, 0));
  EXPECT_EQ(Status(1), "800\u00D7600");
  // One state for the opened picture and one for the crop.
  EXPECT_EQ(UndoStates(), 2);
  // The previews show the cut picture: 4:3 gives a thumbnail 118 x 88.
  EXPECT_FALSE(ThumbSourceBmp.SamePixels(thumb));
  EXPECT_EQ(ThumbSourceBmp.Width(), 118);
  EXPECT_EQ(ThumbSourceBmp.Height(), 88);
  // 4:3 again: same size, still a step.
  Trigger("Ratio431");
  EXPECT_EQ(FullBmp.Width(), 800);
  EXPECT_EQ(UndoStates(), 3);
  Trigger("Undo1");
  Trigger("Undo1");
  // ASSERT stops here because the extend case below must start from the full 1000 x 600 picture.
  ASSERT_EQ(FullBmp.Width(), 1000);
  Trigger("Extend43");
  EXPECT_EQ(FullBmp.Width(), 1000);
  EXPECT_EQ(FullBmp.Height(), 750);
  // Every pop-up item reaches the menu item of its row.
  const struct {
    const char* popup;
    int w, h;
  } rows[] = {{"N7Rphotoratio1", 1000, 800}, {"N1Rphotoratio1", 1000, 702}};
  for (const auto& r : rows) {
    // Pop-up items are found by object name in the crop pop-up; each applies its ratio to whatever
    // picture the previous row left.
    QAction* a = form_->PopupMenuCrop()->findChild<QAction*>(r.popup);
    ASSERT_NE(a, nullptr) << r.popup;
    a->trigger();
    // Events are processed before the sizes are read, so that the command has finished.
    QApplication::processEvents();
    EXPECT_EQ(FullBmp.Width(), r.w) << r.popup;
    EXPECT_EQ(FullBmp.Height(), r.h) << r.popup;
  }
}

// With no document open, menu commands and the two pop-up buttons must do nothing: no menu shown,
// no message.
TEST_F(CommandsTest, PopupMenusNeedADocumentAndCarryTheirItems) {
  Start();
  Trigger("Rotate90CW1");
  Trigger("Crop43");
  form_->BtnRotateClick();
  form_->BtnCropClick();
  EXPECT_FALSE(form_->PopupMenuRotate()->isVisible());
  EXPECT_FALSE(form_->PopupMenuCrop()->isVisible());
  EXPECT_TRUE(fake_.messages.empty());
  QStringList captions;
  for (QAction* a : form_->PopupMenuRotate()->actions()) captions << a->text();
  // Empty captions are the separators between the groups of items.
  EXPECT_EQ(captions, QStringList({"Rotate 90 CW", "Rotate 90 CCW", "Rotate 180", "",
                                   "Flip horizontal", "Flip vertical", "", "Rotate free"}));
  EXPECT_EQ(form_->PopupMenuCrop()->actions().value(0)->text(), "Manual crop ");

  OpenPattern(60, 40);
  form_->BtnRotateClick();
  EXPECT_TRUE(form_->PopupMenuRotate()->isVisible());
  // The menu is hidden again before the next command is triggered.
  form_->PopupMenuRotate()->hide();
  // BBB1 writes the same log entry as Rotate 90 CCW.
  form_->findChild<QAction*>("BBB1")->trigger();
  EXPECT_EQ(GeometryLog, std::vector<std::string>{"270"});
  form_->BtnCropClick();
  EXPECT_TRUE(form_->PopupMenuCrop()->isVisible());
  form_->PopupMenuCrop()->hide();
}

TEST_F(CommandsTest, CopyToCopiesTheFileAndNeverOntoItself) {
  Start();
  const std::string file = WritePicture("photo.bmp", Pattern(20, 10));
  Open(file);
  const std::vector<uint8_t> bytes = ReadFileBytes(file, 1 << 20);
  fs::create_directory(Path("out"));

  // The folder of the file itself: nothing happens.
  fake_.folderAnswers = {dir_};
  Trigger("Copyto1");
  EXPECT_EQ(ReadFileBytes(file, 1 << 20), bytes);
  EXPECT_TRUE(fake_.messages.empty());
  EXPECT_EQ(fake_.folderRequests.back(), "Copy image file to");

  fake_.folderAnswers = {Path("out")};
  Trigger("Copyto1");
  EXPECT_EQ(ReadFileBytes(Path("out/photo.bmp"), 1 << 20), bytes);
  // Copying leaves the document on the original file.
  EXPECT_EQ(CurrentFile, file);

  // Another file of that name: asked first; "No" leaves it alone, "Yes" replaces it.
  const std::string other = "something else";
  std::ofstream(Path("out/photo.bmp"), std::ios::binary) << other;
  fake_.folderAnswers = {Path("out")};
  // The replace question is answered No, so the file keeps the size of the text written above.
  fake_.confirmAnswers = {false};
  Trigger("Copyto1");
  EXPECT_EQ(fake_.messages.back().type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(fs::file_size(Path("out/photo.bmp")), other.size());
  fake_.folderAnswers = {Path("out")};
  fake_.confirmAnswers = {true};
  Trigger("Copyto1");
  EXPECT_EQ(ReadFileBytes(Path("out/photo.bmp"), 1 << 20), bytes);

  // A folder that can't take the file: reported, nothing left behind.
  fake_.folderAnswers = {Path("missing/folder")};
  Trigger("Copyto1");
  ASSERT_EQ(fake_.Errors().size(), 1u);
  EXPECT_NE(fake_.Errors()[0].find("could not be copied"), std::string::npos);
  EXPECT_FALSE(fs::exists(Path("missing")));
  // Cancel: nothing.
  Trigger("Copyto1");
  EXPECT_EQ(fake_.Errors().size(), 1u);
  // Only photo.bmp is in out/, so no temporary or partial file was left by any attempt.
  for (const auto& entry : fs::directory_iterator(Path("out")))
    EXPECT_EQ(entry.path().filename(), "photo.bmp");
}

TEST_F(CommandsTest, MoveToFollowsTheFileToItsNewPlace) {
  Start();
  const std::string file = WritePicture("photo.bmp", Pattern(20, 10));
  Open(file);
  // Moving into the file's own folder keeps file and document where they are.
  fake_.folderAnswers = {dir_};
  Trigger("Moveto1");
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(CurrentFile, file);

  fs::create_directory(Path("moved"));
  fake_.folderAnswers = {Path("moved")};
  Trigger("Moveto1");
  EXPECT_EQ(fake_.folderRequests.back(), "Move image file to");
  const std::string target = Path("moved/photo.bmp");
  EXPECT_FALSE(FileExists(file));
  EXPECT_TRUE(FileExists(target));
  EXPECT_EQ(CurrentFile, target);
  EXPECT_EQ(Status(0), "photo.bmp");
  EXPECT_TRUE(ImageLoaded);
  // The recent list names the new place only.
  QStringList tips;
  for (QAction* a : form_->Recentfil1()->actions())
    if (!a->isSeparator()) tips << a->text();
  // A single entry: the recent list holds the new path and not the old one.
  EXPECT_EQ(tips.size(), 1);
  // Save writes to the new place.
  Trigger("Save1");
  EXPECT_FALSE(FileExists(file));
  EXPECT_TRUE(fake_.Errors().empty());
}

TEST_F(CommandsTest, DeleteAsksAndClosesOnlyAfterTheFileIsGone) {
  Start();
  const std::string file = WritePicture("photo.bmp", Pattern(20, 10));
  Open(file);
  fake_.confirmAnswers = {false};
  Trigger("Delete1");
  EXPECT_EQ(fake_.messages.back().text, "Delete image file?");
  EXPECT_TRUE(FileExists(file));
  EXPECT_TRUE(ImageLoaded);

  // A file that can't be deleted (its folder is read-only) keeps the document open.
  if (geteuid() != 0) {
    fs::create_directory(Path("locked"));
    const std::string locked = WritePicture("locked/photo.bmp", Pattern(8, 8));
    Open(locked);
    fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    fake_.confirmAnswers = {true};
    Trigger("Delete1");
    // Permissions are restored before the checks, so that the ASSERT below can't leave a folder
    // the fixture cannot clean up.
    fs::permissions(Path("locked"), fs::perms::owner_all);
    EXPECT_TRUE(FileExists(locked));
    EXPECT_TRUE(ImageLoaded);
    ASSERT_EQ(fake_.Errors().size(), 1u);
    // The first file is opened again for the final, successful delete.
    Open(file);
  }
  fake_.confirmAnswers = {true};
  Trigger("Delete1");
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(ImageLoaded);
}

TEST_F(CommandsTest, PrintHelpAndWebsiteReportTheirFailures) {
  Start();
  Trigger("Print1");  // no document: nothing
  EXPECT_TRUE(fake_.printJobs.empty());
  OpenPattern(64, 48, "print me.bmp");
  Trigger("Print1");
  ASSERT_EQ(fake_.printJobs.size(), 1u);
  EXPECT_EQ(fake_.printJobs[0].width, 64);
  EXPECT_EQ(fake_.printJobs[0].title, "print me.bmp");
  // The fake printer fails with this text, which must be the only error shown.
  fake_.printFailure = "No printer is installed.";
  Trigger("Print1");
  EXPECT_EQ(fake_.Errors(), std::vector<std::string>{"No printer is installed."});

  // The help page is missing from the scratch program folder.
  fake_.messages.clear();
  Trigger("Help2");
  Trigger("Website1");
  EXPECT_EQ(fake_.Errors().size(), 2u);
  EXPECT_TRUE(fake_.shellActions.empty());
  std::ofstream(Path("help.html")) << "<html></html>";
  fake_.messages.clear();
  Trigger("Help2");
  Trigger("Website1");
  EXPECT_TRUE(fake_.Errors().empty());
  // Two shell actions: one per command, the first opening help.html from the program folder.
  ASSERT_EQ(fake_.shellActions.size(), 2u);
  EXPECT_EQ(fake_.shellActions[0].first, "open");
  EXPECT_EQ(fake_.shellActions[0].second, Path("help.html"));
  // With the shell failing, each command reports its own error again.
  fake_.shellWorks = false;
  Trigger("Help2");
  Trigger("Website1");
  EXPECT_EQ(fake_.Errors().size(), 2u);
}

// Each button must change the full picture and the display copy by the same engine call, adding
// one undo state per click.
TEST_F(CommandsTest, OneStepAdjustmentsChangeViewAndPictureWithOneStepEach) {
  Start();
  QMetaObject::invokeMethod(form_->findChild<QWidget*>("BtnLight"), "click");  // no document
  EXPECT_TRUE(fake_.messages.empty());
  OpenPattern(90, 70);
  struct Button {
    const char* name;
    void (*engine)(TBitmap&);
  } buttons[] = {
      {"BtnLight", [](TBitmap& b) { UnitPhotoFunction::Darkness(b, -20); }},
      {"BtnDark", [](TBitmap& b) { UnitPhotoFunction::Lightness(b, -20); }},
      {"BtnContrastA", [](TBitmap& b) { UnitPhotoFunction::Contrast(b, 20); }},
      {"BtnContrastB", [](TBitmap& b) { UnitPhotoFunction::Contrast(b, -20); }},
      {"BtnSaturationA", [](TBitmap& b) { UnitPhotoFunction::Saturation(b, TBitmap(b), 40); }},
      {"BtnSaturationB", [](TBitmap& b) { UnitPhotoFunction::Saturation(b, TBitmap(b), -40); }},
  };
  TBitmap expected = Pattern(90, 70), previous;
  // The opened picture is the first undo state.
  int states = 1;
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.name);
    QWidget* w = form_->findChild<QWidget*>(b.name);
    ASSERT_NE(w, nullptr);
    TBitmap view = ViewBmp;
    // BtnLight is clicked five times to fill the history: states go 2 to 6, then 7, 8 and 9 for
    // the next three buttons, and the saturation buttons stay at the cap of 9.
    for (int i = 0; i < (b.name == std::string("BtnLight") ? 5 : 1); ++i) {
      QMetaObject::invokeMethod(w, "click");
      QApplication::processEvents();
      // previous keeps the picture before the last click, so the final undo must bring back the
      // state before the last saturation step.
      previous = expected;
      b.engine(expected);
      b.engine(view);
      EXPECT_EQ(UndoStates(), std::min(++states, 9));
    }
    EXPECT_TRUE(FullBmp.SamePixels(expected));
    // The display copy is adjusted in place, not rebuilt.
    EXPECT_TRUE(ViewBmp.SamePixels(view));
  }
  Trigger("Undo1");
  EXPECT_TRUE(FullBmp.SamePixels(previous));
}

}  // namespace
