// Save and Save as from the main window, as an ordinary user: a file its owner protected is never
// replaced, a picture opened through a link is saved into the file the link points to and the
// link stays, a name as long as a name can be is saved, and a save that fails midway tells the
// user the file on disk is unchanged. Every refusal leaves the document unsaved.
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
