// What saving may and may not do to the files already on the disk: a file the user may not write
// is never replaced, a link is written through and stays a link, a name as long as a name can be
// is saved, and a save that fails says the old file is unchanged and leaves it so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/SysUtils.h"
#include "tests/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class SafeSavingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ordinary user must reach the scratch folder, as it reaches its own.
    fs::permissions(dir_, fs::perms::all);
  }
  std::string Path(const std::string& name) const { return tmp_.Path(name); }
  void Put(const std::string& name, const std::string& text, fs::perms mode = fs::perms::all) {
    WriteFileAtomic(Path(name), text.data(), text.size());
    fs::permissions(Path(name), mode);
  }
  std::string Text(const std::string& name) const {
    const std::vector<uint8_t> b = ReadFileBytes(Path(name), 1 << 20);
    return std::string(b.begin(), b.end());
  }
  // The names in the folder, links included, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The message of what Save threw, "" when it threw nothing; by the ordinary user unless
  // Ordinary is false (then by whoever runs the tests, root on a fresh machine).
  static std::string SaveAs(const std::string& path, const std::string& text,
                            bool Ordinary = true) {
    std::optional<TAsOrdinaryUser> user;
    if (Ordinary) user.emplace();
    try {
      WriteFileAtomic(path, text.data(), text.size());
    } catch (const EFileError& e) {
      return e.what();
    }
    return "";
  }

  TTempDir tmp_;
  const std::string dir_ = tmp_.Path();
};

TEST_F(SafeSavingTest, AFileTheUserMayNotWriteIsRefusedAndNothingIsWritten) {
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const struct {
    std::string label;
    std::string save;     // the name saved to
    std::string refused;  // the message, "" when the save goes through
  } cases[] = {
      {"a 0444 file", "locked.png", "locked.png is read-only."},
      {"a link to a 0444 file", "link.png", "link.png is read-only."},
      {"a writable file", "open.png", ""},
      {"a link to a writable file", "open link.png", ""},
  };
  // Root may write any file, so for root the missing write bit is what says no.
  for (bool ordinary : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.label + (ordinary ? " (ordinary user)" : " (the user the tests run as)"));
      Put("locked.png", "old", readOnly);
      Put("open.png", "old");
      fs::remove(Path("link.png"));
      fs::remove(Path("open link.png"));
      fs::create_symlink("locked.png", Path("link.png"));
      fs::create_symlink("open.png", Path("open link.png"));
      const std::vector<std::string> before = Names();
      EXPECT_EQ(SaveAs(Path(c.save), "new", ordinary), c.refused);
      EXPECT_EQ(Names(), before);  // no temporary file left, no link replaced
      EXPECT_EQ(Text("locked.png"), "old");
      EXPECT_EQ(Text("open.png"), c.refused.empty() ? "new" : "old");
      EXPECT_EQ(fs::status(Path("locked.png")).permissions(), readOnly);
      fs::permissions(Path("locked.png"), fs::perms::all);  // so Put may rewrite it
    }
}

TEST_F(SafeSavingTest, SavingThroughALinkWritesItsFinalTargetAndKeepsTheLink) {
  fs::create_directory(Path("photos"));
  fs::permissions(Path("photos"), fs::perms::all);
  const struct {
    std::string label;
    std::string link;     // made in the scratch folder
    std::string target;   // what it points to, as stored in the link
    std::string written;  // the file that must receive the picture
  } cases[] = {
      {"a relative link", "a.jpg", "photos/a.jpg", "photos/a.jpg"},
      {"an absolute link", "b.jpg", Path("photos/b.jpg"), "photos/b.jpg"},
      {"a link to a link", "c.jpg", "c2.jpg", "photos/c.jpg"},
      {"a link up and down the folders", "photos/d.jpg", "../photos/./d0.jpg", "photos/d0.jpg"},
      {"a link whose target is not there yet", "e.jpg", "photos/e.jpg", "photos/e.jpg"},
  };
  Put("photos/a.jpg", "old");
  Put("photos/b.jpg", "old");
  Put("photos/c.jpg", "old");
  fs::create_symlink("photos/c.jpg", Path("c2.jpg"));
  Put("photos/d0.jpg", "old");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::create_symlink(c.target, Path(c.link));
    EXPECT_EQ(SaveAs(Path(c.link), "new " + c.link), "");
    EXPECT_TRUE(fs::is_symlink(Path(c.link)));
    EXPECT_EQ(fs::read_symlink(Path(c.link)), c.target);
    EXPECT_EQ(Text(c.written), "new " + c.link);
  }
  // Nothing else appeared beside the links or their targets.
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "c2.jpg", "e.jpg", "photos"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("photos")), {}), 6);
}

// A new file never goes through a link that is already there: the batch tools' new files replace
// nothing, and a link names a file that exists.
TEST_F(SafeSavingTest, ANewFileIsNotWrittenThroughALink) {
  Put("target.jpg", "old");
  fs::create_symlink("target.jpg", Path("new.jpg"));
  fs::create_symlink("nowhere.jpg", Path("dangling.jpg"));
  const std::string text = "new";
  for (const char* name : {"new.jpg", "dangling.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(WriteFileAtomic(Path(name), text.data(), text.size(), false), EFileError);
    EXPECT_TRUE(fs::is_symlink(Path(name)));
  }
  EXPECT_EQ(Text("target.jpg"), "old");
  EXPECT_FALSE(fs::exists(Path("nowhere.jpg")));
}

TEST_F(SafeSavingTest, NamesUpToTheLongestAFolderTakesAreSaved) {
  for (size_t length : {248u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".png";
    ASSERT_EQ(name.size(), length);
    EXPECT_EQ(SaveAs(Path(name), "first"), "");
    EXPECT_EQ(SaveAs(Path(name), "second"), "");  // and replaced
    EXPECT_EQ(Text(name), "second");
    EXPECT_EQ(Names(), std::vector<std::string>{name});
    fs::remove(Path(name));
  }
}

// The disk fills up in the middle of the write (the process may write no more than the limit,
// which a write meets as it would a full disk).
TEST_F(SafeSavingTest, ASaveThatFailsMidwaySaysTheFileOnDiskIsUnchangedAndLeavesIt) {
  const std::string old(1000, 'o'), big(64 * 1024, 'n');
  Put("kept.bmp", old);
  for (const char* name : {"kept.bmp", "new.bmp"}) {
    SCOPED_TRACE(name);
    std::string message;
    {
      TFileSizeLimit limit(4096);
      message = SaveAs(Path(name), big);
    }
    ASSERT_FALSE(message.empty());
    EXPECT_NE(message.find(Path(name)), std::string::npos) << message;
    if (std::string(name) == "kept.bmp")
      EXPECT_NE(message.find("The file on disk is unchanged."), std::string::npos) << message;
    else
      EXPECT_NE(message.find("No file was made."), std::string::npos) << message;
    EXPECT_EQ(Names(), std::vector<std::string>{"kept.bmp"});
    EXPECT_EQ(Text("kept.bmp"), old);
  }
}

}  // namespace
