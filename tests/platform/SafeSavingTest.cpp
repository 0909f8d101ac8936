// What saving may and may not do to the files already on the disk: a file the user may not write
// (or nobody may, root included) is never replaced, nor is what is no file or a loop of links; a
// link is written through and stays a link; a replaced file keeps its owner and group; a name as
// long as a name can be is saved; and a save that fails says the old file is unchanged, or that
// the folder does not allow it, and leaves it so.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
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

// A FIFO, a socket or a device that bears the name is left as it is, also behind a link: as root,
// a link to /dev/null would otherwise have /dev/null replaced by a picture. The device here is a
// node of our own in the scratch folder, never a real one.
TEST_F(SafeSavingTest, WhatIsNoFileIsNeverReplaced) {
  ASSERT_EQ(::mkfifo(Path("fifo.png").c_str(), 0666), 0);
  {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Path("socket.png");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(s);
  }
  const bool device =
      ::geteuid() == 0 && ::mknod(Path("null.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  fs::create_directory(Path("folder.png"));
  fs::create_symlink("fifo.png", Path("link to fifo.png"));
  std::vector<std::string> names = {"fifo.png", "socket.png", "folder.png", "link to fifo.png"};
  if (device) {
    fs::create_symlink("null.png", Path("link to null.png"));
    names.insert(names.end(), {"null.png", "link to null.png"});
  }
  const auto kind = [&](const std::string& name) {
    struct stat st;
    return ::lstat(Path(name).c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
  };
  const std::vector<std::string> before = Names();
  std::vector<mode_t> kinds;
  for (const std::string& n : before) kinds.push_back(kind(n));
  for (bool ordinary : {true, false})
    for (const std::string& name : names) {
      SCOPED_TRACE(name + (ordinary ? " (ordinary user)" : " (the user the tests run as)"));
      TFifoDeadline deadline(Path("fifo.png"));
      EXPECT_EQ(SaveAs(Path(name), "new", ordinary), name + " is not a picture file.");
      ASSERT_FALSE(deadline.Passed()) << "the save waited on the FIFO";
      EXPECT_EQ(Names(), before);
      for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(kind(before[i]), kinds[i]) << before[i];
    }
  EXPECT_EQ(fs::read_symlink(Path("link to fifo.png")), "fifo.png");
  if (!device) GTEST_SKIP() << "device nodes are made by root only: the device cases did not run";
}

// A loop is no file to write: replacing one of its links would end the loop somewhere the user
// never chose. Both links stay as they are, pointing where they did.
TEST_F(SafeSavingTest, ALoopOfLinksIsRefusedAndLeftAsItIs) {
  fs::create_symlink("b.png", Path("a.png"));
  fs::create_symlink("a.png", Path("b.png"));
  fs::create_symlink("self.png", Path("self.png"));
  for (const char* name : {"a.png", "b.png", "self.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SaveAs(Path(name), "new"),
              std::string(name) + " is a link that leads back to itself.");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.png", "b.png", "self.png"}));
    EXPECT_EQ(fs::read_symlink(Path("a.png")), "b.png");
    EXPECT_EQ(fs::read_symlink(Path("b.png")), "a.png");
    EXPECT_EQ(fs::read_symlink(Path("self.png")), "self.png");
  }
}

// Root saving a user's picture leaves it the user's, with its permissions (set after the change
// of owner, which clears the set-user-ID bit); otherwise its owner would find it read-only.
TEST_F(SafeSavingTest, RootSavingAnotherUsersFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const struct {
    const char* name;
    mode_t mode;
  } cases[] = {{"theirs.png", 0640}, {"set-id.png", 04750}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.name, "old");
    ASSERT_EQ(::chown(Path(c.name).c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chmod(Path(c.name).c_str(), c.mode), 0);
    EXPECT_EQ(SaveAs(Path(c.name), "new", false), "");
    EXPECT_EQ(Text(c.name), "new");
    struct stat st;
    ASSERT_EQ(::stat(Path(c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 12345u);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

// An ordinary user may give its file only a group it belongs to: that group stays; another one
// can't, and the save goes through all the same with the user's own group.
TEST_F(SafeSavingTest, AnOrdinaryUserSavingKeepsTheGroupWhenItBelongsToIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of another group are made by root";
  const gid_t member = 12345, stranger = 23456, own = TAsOrdinaryUser::kUser;
  const struct {
    const char* name;
    gid_t group;
    gid_t after;
  } cases[] = {{"member.png", member, member}, {"stranger.png", stranger, own}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.name, "old");
    ASSERT_EQ(::chown(Path(c.name).c_str(), TAsOrdinaryUser::kUser, c.group), 0);
    ASSERT_EQ(::chmod(Path(c.name).c_str(), 0664), 0);
    const std::string path = Path(c.name);
    const int code = RunUnprivileged(
        [&] {
          try {
            WriteFileAtomic(path, "new", 3);
            return 0;
          } catch (const EFileError&) {
            return 1;
          }
        },
        member);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Text(c.name), "new");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, TAsOrdinaryUser::kUser);
    EXPECT_EQ(st.st_gid, c.after);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
  }
}

// The folder, not the file, says no: a folder the user may not write (no temporary file can be
// made there), or a sticky folder such as /tmp holding another user's file (which only its owner
// may replace). The message says so, naming both, and the file on disk is unchanged.
TEST_F(SafeSavingTest, WhenTheFolderDoesNotAllowTheSaveTheMessageSaysSo) {
  fs::create_directory(Path("locked"));
  Put("locked/mine.png", "old");
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  const bool root = ::geteuid() == 0;
  if (root) {
    fs::create_directory(Path("sticky"));
    fs::permissions(Path("sticky"), fs::perms::all | fs::perms::sticky_bit);
    Put("sticky/theirs.png", "old");
    ASSERT_EQ(::chown(Path("sticky/theirs.png").c_str(), 12345, 12345), 0);
  }
  const struct {
    const char* folder;
    const char* name;
    const char* after;  // what the message ends with
  } cases[] = {
      {"locked/", "mine.png", "The file on disk is unchanged."},
      {"locked/", "new.png", "No file was made."},
      {"sticky/", "theirs.png", "The file on disk is unchanged."},
  };
  for (const auto& c : cases) {
    if (!root && std::string(c.folder) == "sticky/") continue;
    SCOPED_TRACE(std::string(c.folder) + c.name);
    const std::string folder = Path(c.folder);
    EXPECT_EQ(SaveAs(folder + c.name, "new"), "The folder \"" + folder + "\" does not allow \"" +
                                                  c.name + "\" to be saved there.\n" + c.after);
  }
  EXPECT_EQ(Text("locked/mine.png"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("locked")), {}), 1);
  if (root) {
    EXPECT_EQ(Text("sticky/theirs.png"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("sticky")), {}), 1);
  }
  fs::permissions(Path("locked"), fs::perms::all);  // so the scratch folder can go
  if (!root) GTEST_SKIP() << "a file of another user is made by root: the sticky case did not run";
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
