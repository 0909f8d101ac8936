// Save and Save as from the main window, as an ordinary user: a file its owner protected is never
// replaced (nor by root), nor is what is no file or a loop of links; a picture opened through a
// link is saved into the file the link points to and the link stays, a name as long as a name can
// be is saved, and a save that fails midway tells the user the file on disk is unchanged. Every
// refusal leaves the document unsaved. Save as asks before replacing a file, and "No" leads back
// to the dialog.
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "platform/Picture.h"
#include "tests/app/AppFixture.h"

namespace fs = std::filesystem;

namespace {

class SavingSafelyTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    fs::permissions(dir_, fs::perms::all);
    Start();
  }
  // Opens the file and changes the picture, so there is something to save.
  void OpenAndChange(const std::string& path) {
    Open(path);
    ASSERT_TRUE(ImageLoaded);
    Trigger("FlipHorizental1");
    ASSERT_TRUE(UndoRing.Modified());
  }
  // Triggers the action as the ordinary user, or with Ordinary false as whoever runs the tests
  // (root on a fresh machine); the error shown, "" when none was.
  std::string AsUser(const char* action, bool Ordinary = true) {
    const size_t errors = fake_.Errors().size();
    {
      std::optional<TAsOrdinaryUser> user;
      if (Ordinary) user.emplace();
      Trigger(action);
    }
    return fake_.Errors().size() > errors ? fake_.Errors().back() : "";
  }
  // A picture the ordinary user may write, as its own would be.
  std::string WriteOwnPicture(const std::string& name, int w, int h) {
    const std::string path = WritePicture(name, Pattern(w, h));
    fs::permissions(path, fs::perms::all);
    return path;
  }
  static TBitmap Decoded(const std::string& path) {
    TBitmap b;
    LoadPictureFile(path, b);
    return b;
  }
};

TEST_F(SavingSafelyTest, SaveRefusesAFileTheUserMayNotWriteAndTheDocumentStaysUnsaved) {
  const std::string path = WritePicture("photo.bmp", Pattern(60, 40));
  fs::create_symlink("photo.bmp", Path("link.bmp"));
  const std::vector<uint8_t> before = ReadFileBytes(path, 1 << 20);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Root too: the file system lets root write anything, the missing write bit says no.
  for (bool ordinary : {true, false}) {
    for (const char* name : {"photo.bmp", "link.bmp"}) {
      SCOPED_TRACE(std::string(name) + (ordinary ? " (ordinary user)" : " (the tests' user)"));
      OpenAndChange(Path(name));
      EXPECT_EQ(AsUser("Save1", ordinary), std::string(name) + " is read-only.");
      EXPECT_EQ(ReadFileBytes(path, 1 << 20), before);
      EXPECT_TRUE(UndoRing.Modified());
      EXPECT_TRUE(fs::is_symlink(Path("link.bmp")));
    }
    // Save as over it, after the question, is refused the same way.
    fake_.saveAnswers.push_back({Path("photo.bmp")});
    fake_.confirmAnswers.push_back(true);
    EXPECT_EQ(AsUser("Saveas1", ordinary), "photo.bmp is read-only.");
    EXPECT_EQ(ReadFileBytes(path, 1 << 20), before);
  }
}

// A FIFO bearing the picture's name, behind the link it was opened through or chosen in Save as,
// and a loop of links are left as they are, and the message says what is wrong with them.
TEST_F(SavingSafelyTest, SaveRefusesWhatIsNoFileAndALoopOfLinks) {
  fs::create_directory(Path("photos"));
  fs::permissions(Path("photos"), fs::perms::all);
  WriteOwnPicture("photos/photo.bmp", 60, 40);
  fs::create_symlink("photos/photo.bmp", Path("link.bmp"));
  ASSERT_EQ(::mkfifo(Path("fifo.bmp").c_str(), 0666), 0);
  fs::create_symlink("loop2.bmp", Path("loop.bmp"));
  fs::create_symlink("loop.bmp", Path("loop2.bmp"));
  OpenAndChange(Path("link.bmp"));
  // The picture the link points to is replaced by a FIFO after it was opened.
  fs::remove(Path("photos/photo.bmp"));
  ASSERT_EQ(::mkfifo(Path("photos/photo.bmp").c_str(), 0666), 0);
  const struct {
    const char* label;
    const char* action;
    const char* saveAs;  // the name chosen in Save as
    std::string message;
  } cases[] = {
      {"Save through a link to a FIFO", "Save1", "", "link.bmp is not a picture file."},
      {"Save as onto a FIFO", "Saveas1", "fifo.bmp", "fifo.bmp is not a picture file."},
      {"Save as onto a loop of links", "Saveas1", "loop.bmp",
       "loop.bmp is a link that leads back to itself."},
  };
  for (bool ordinary : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (ordinary ? " (ordinary user)" : " (the tests' user)"));
      fake_.saveAnswers = {{*c.saveAs ? Path(c.saveAs) : "", 2}};
      fake_.confirmAnswers = {true};
      TFifoDeadline deadline(Path("fifo.bmp"));
      TFifoDeadline deadline2(Path("photos/photo.bmp"));
      EXPECT_EQ(AsUser(c.action, ordinary), c.message);
      EXPECT_FALSE(deadline.Passed() || deadline2.Passed()) << "the save waited on a FIFO";
      EXPECT_TRUE(UndoRing.Modified());
      EXPECT_EQ(CurrentFile, Path("link.bmp"));
      for (const char* fifo : {"fifo.bmp", "photos/photo.bmp"})
        EXPECT_EQ(fs::symlink_status(Path(fifo)).type(), fs::file_type::fifo) << fifo;
      EXPECT_EQ(fs::read_symlink(Path("link.bmp")), "photos/photo.bmp");
      EXPECT_EQ(fs::read_symlink(Path("loop.bmp")), "loop2.bmp");
      EXPECT_EQ(fs::read_symlink(Path("loop2.bmp")), "loop.bmp");
    }
}

// "No" to replacing a file is no answer to Save as: the dialog comes back with the name just
// typed, until a free name is chosen, "Yes" is answered or the dialog is cancelled.
TEST_F(SavingSafelyTest, SaveAsAnsweredNoToReplacingShowsTheDialogAgain) {
  const std::string photo = WriteOwnPicture("photo.bmp", 60, 40);
  const std::string taken = WriteOwnPicture("taken.bmp", 30, 20);
  const std::vector<uint8_t> takenBytes = ReadFileBytes(taken, 1 << 20);
  OpenAndChange(photo);

  // No, then cancel: nothing is written.
  fake_.saveAnswers = {{Path("taken.bmp"), 2}, {""}};
  fake_.confirmAnswers = {false};
  EXPECT_EQ(AsUser("Saveas1"), "");
  ASSERT_EQ(fake_.saveRequests.size(), 2u);
  EXPECT_EQ(fake_.saveRequests[1].FileName, "taken.bmp");
  EXPECT_EQ(fake_.saveRequests[1].InitialDir, dir_);
  EXPECT_EQ(fake_.saveRequests[1].FilterIndex, 2);
  EXPECT_EQ(ReadFileBytes(taken, 1 << 20), takenBytes);
  EXPECT_EQ(CurrentFile, photo);
  EXPECT_TRUE(UndoRing.Modified());

  // No twice, then a free name: saved there, and asked only about the taken name.
  fake_.saveRequests.clear();
  fake_.messages.clear();
  fake_.saveAnswers = {{Path("taken"), 2}, {Path("taken.bmp"), 0}, {Path("fresh"), 0}};
  fake_.confirmAnswers = {false, false};
  EXPECT_EQ(AsUser("Saveas1"), "");
  ASSERT_EQ(fake_.saveRequests.size(), 3u);
  EXPECT_EQ(fake_.saveRequests[1].FileName, "taken");
  EXPECT_EQ(fake_.saveRequests[2].FileName, "taken.bmp");
  EXPECT_EQ(fake_.messages.size(), 2u);
  EXPECT_EQ(ReadFileBytes(taken, 1 << 20), takenBytes);
  EXPECT_EQ(CurrentFile, Path("fresh.bmp"));
  EXPECT_TRUE(Decoded(Path("fresh.bmp")).SamePixels(FullBmp));
  EXPECT_FALSE(UndoRing.Modified());

  // No, then Yes to the same name: replaced after all.
  Trigger("FlipHorizental1");
  fake_.saveRequests.clear();
  fake_.saveAnswers = {{Path("taken"), 2}, {Path("taken"), 0}};
  fake_.confirmAnswers = {false, true};
  EXPECT_EQ(AsUser("Saveas1"), "");
  EXPECT_EQ(fake_.saveRequests.size(), 2u);
  EXPECT_TRUE(Decoded(taken).SamePixels(FullBmp));
  EXPECT_EQ(CurrentFile, taken);
}

TEST_F(SavingSafelyTest, SaveThroughALinkWritesThePictureItPointsToAndKeepsTheLink) {
  fs::create_directory(Path("photos"));
  fs::permissions(Path("photos"), fs::perms::all);
  WriteOwnPicture("photos/photo.bmp", 60, 40);
  fs::create_symlink("photos/photo.bmp", Path("link.bmp"));
  OpenAndChange(Path("link.bmp"));
  EXPECT_EQ(AsUser("Save1"), "");
  EXPECT_TRUE(fs::is_symlink(Path("link.bmp")));
  EXPECT_TRUE(Decoded(Path("photos/photo.bmp")).SamePixels(FullBmp));
  EXPECT_FALSE(UndoRing.Modified());
}

TEST_F(SavingSafelyTest, SaveAsTakesANameOf250Bytes) {
  OpenAndChange(WriteOwnPicture("photo.bmp", 60, 40));
  const std::string name = std::string(246, 'n') + ".bmp";
  ASSERT_EQ(name.size(), 250u);
  fake_.saveAnswers.push_back({Path(name), 2});
  EXPECT_EQ(AsUser("Saveas1"), "");
  EXPECT_TRUE(Decoded(Path(name)).SamePixels(FullBmp));
}

// The disk fills up while the picture is written (the process may write no more than a limit,
// which a write meets as it would a full disk).
TEST_F(SavingSafelyTest, ASaveThatFailsMidwaySaysTheFileOnDiskIsUnchanged) {
  const std::string path = WriteOwnPicture("photo.bmp", 100, 100);
  const std::vector<uint8_t> before = ReadFileBytes(path, 1 << 20);
  OpenAndChange(path);
  std::string message;
  {
    TFileSizeLimit limit(4096);
    message = AsUser("Save1");
  }
  EXPECT_NE(message.find("photo.bmp"), std::string::npos) << message;
  EXPECT_NE(message.find("The file on disk is unchanged."), std::string::npos) << message;
  EXPECT_EQ(ReadFileBytes(path, 1 << 20), before);
  EXPECT_TRUE(UndoRing.Modified());
  // No temporary file is left beside the picture.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

}  // namespace
