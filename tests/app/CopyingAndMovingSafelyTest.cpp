// Copy to and Move to write as Save writes: through a temporary file of a name nobody can plant
// beforehand, never over a read-only file (root included), nor over what is no file or a loop of
// links, through a link at the target's name to the file it points to, and with names as long as
// a name can be. Move to within one file system is a rename, and a read-only file is not moved.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "tests/app/AppFixture.h"

namespace fs = std::filesystem;

namespace {

class CopyingAndMovingSafelyTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    fs::permissions(dir_, fs::perms::all);
    Start();
  }
  // A new picture under name, opened as the document; the out/ folder emptied.
  std::string OpenFresh(const std::string& name = "photo.bmp") {
    fs::remove_all(Path("out"));
    fs::create_directory(Path("out"));
    fs::permissions(Path("out"), fs::perms::all);
    fs::remove(Path(name));
    const std::string path = WritePicture(name, Pattern(20, 10));
    fs::permissions(path, fs::perms::all);
    Open(path);
    EXPECT_EQ(CurrentFile, path);
    return path;
  }
  // Runs the command into the folder as the ordinary user, or with Ordinary false as whoever runs
  // the tests; the error shown, "" when none was.
  std::string Run(const char* command, const std::string& folder, bool Ordinary = true) {
    fake_.folderAnswers = {folder};
    const size_t errors = fake_.Errors().size();
    {
      std::optional<TAsOrdinaryUser> user;
      if (Ordinary) user.emplace();
      Trigger(command);
    }
    return fake_.Errors().size() > errors ? fake_.Errors().back() : "";
  }
  static std::string Text(const std::string& path) {
    const std::vector<uint8_t> b = ReadFileBytes(path, 1 << 20);
    return std::string(b.begin(), b.end());
  }
  static void PutText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
};

constexpr const char* kCommands[] = {"Copyto1", "Moveto1"};

// The copy once went through "<name>.vemla-copy" beside the target, following a link of that name
// and overwriting a file of that name. Whatever is planted there now stays as it was.
TEST_F(CopyingAndMovingSafelyTest, NothingPlantedInTheFolderIsFollowedOrOverwritten) {
  PutText(Path("victim.txt"), "victim");
  for (const char* command : kCommands)
    for (bool link : {true, false}) {
      SCOPED_TRACE(std::string(command) + (link ? ": a link planted" : ": a file planted"));
      const std::string source = OpenFresh();
      const std::vector<uint8_t> bytes = ReadFileBytes(source, 1 << 20);
      const std::string planted = Path("out/photo.bmp.vemla-copy");
      if (link)
        fs::create_symlink("../victim.txt", planted);
      else
        PutText(planted, "planted");
      EXPECT_EQ(Run(command, Path("out"), false), "");
      EXPECT_EQ(ReadFileBytes(Path("out/photo.bmp"), 1 << 20), bytes);
      EXPECT_EQ(Text(Path("victim.txt")), "victim");
      if (link)
        EXPECT_EQ(fs::read_symlink(planted), "../victim.txt");
      else
        EXPECT_EQ(Text(planted), "planted");
      EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), {}), 2);
    }
}

// What Save refuses to replace, Copy to and Move to refuse too, in the same words, after the
// question about replacing: the source stays where it was and the document where it is.
TEST_F(CopyingAndMovingSafelyTest, WhatSaveWouldNotReplaceIsNotReplaced) {
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const struct {
    const char* label;
    std::function<void(const std::string& target)> make;
    std::string message;
  } cases[] = {
      {"a read-only file",
       [&](const std::string& t) {
         PutText(t, "old");
         fs::permissions(t, readOnly);
       },
       "photo.bmp is read-only."},
      {"a link to a read-only file",
       [&](const std::string& t) {
         PutText(t + ".real", "old");
         fs::permissions(t + ".real", readOnly);
         fs::create_symlink("photo.bmp.real", t);
       },
       "photo.bmp is read-only."},
      {"a FIFO", [](const std::string& t) { ASSERT_EQ(::mkfifo(t.c_str(), 0666), 0); },
       "photo.bmp is not a picture file."},
      {"a loop of links",
       [](const std::string& t) {
         fs::create_symlink("photo.bmp.2", t);
         fs::create_symlink("photo.bmp", t + ".2");
       },
       "photo.bmp is a link that leads back to itself."},
  };
  for (bool ordinary : {true, false})
    for (const char* command : kCommands)
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(command) + " onto " + c.label +
                     (ordinary ? " (ordinary user)" : " (the tests' user)"));
        const std::string source = OpenFresh();
        const std::vector<uint8_t> bytes = ReadFileBytes(source, 1 << 20);
        const std::string target = Path("out/photo.bmp");
        c.make(target);
        TAsOrdinaryUser::OwnAll(dir_);
        const auto entries = [&] {
          std::vector<std::pair<std::string, fs::file_type>> list;
          for (const auto& e : fs::directory_iterator(Path("out")))
            list.emplace_back(e.path(), e.symlink_status().type());
          std::sort(list.begin(), list.end());
          return list;
        };
        const auto before = entries();
        fake_.confirmAnswers = {true};
        TFifoDeadline deadline(target);
        EXPECT_EQ(Run(command, Path("out"), ordinary), c.message);
        EXPECT_FALSE(deadline.Passed()) << "the copy waited on the FIFO";
        EXPECT_EQ(ReadFileBytes(source, 1 << 20), bytes);
        EXPECT_EQ(CurrentFile, source);
        EXPECT_EQ(entries(), before);
        std::error_code ec;  // a loop has no status
        const std::string kept =
            fs::is_regular_file(target + ".real", ec) ? target + ".real" : target;
        if (fs::is_regular_file(kept, ec)) EXPECT_EQ(Text(kept), "old");
      }
}

// Moving a file takes it from its folder, which a file its owner protected forbids: it stays, as
// the batch tools leave a read-only original.
TEST_F(CopyingAndMovingSafelyTest, MoveToLeavesAReadOnlyFileWhereItIs) {
  for (bool ordinary : {true, false}) {
    SCOPED_TRACE(ordinary ? "ordinary user" : "the tests' user");
    const std::string source = OpenFresh();
    const std::vector<uint8_t> bytes = ReadFileBytes(source, 1 << 20);
    fs::permissions(source, fs::perms::owner_read | fs::perms::group_read);
    TAsOrdinaryUser::OwnAll(dir_);
    EXPECT_EQ(Run("Moveto1", Path("out"), ordinary), "photo.bmp is read-only.");
    EXPECT_EQ(ReadFileBytes(source, 1 << 20), bytes);
    EXPECT_FALSE(fs::exists(Path("out/photo.bmp")));
    EXPECT_EQ(CurrentFile, source);
    EXPECT_EQ(Status(0), "photo.bmp");
  }
}

TEST_F(CopyingAndMovingSafelyTest, NamesAsLongAsANameCanBeAreCopiedAndMoved) {
  for (size_t length : {248u, 255u})
    for (const char* command : kCommands) {
      SCOPED_TRACE(std::string(command) + " of a name of " + std::to_string(length) + " bytes");
      const std::string name = std::string(length - 4, 'n') + ".bmp";
      const std::string source = OpenFresh(name);
      const std::vector<uint8_t> bytes = ReadFileBytes(source, 1 << 20);
      EXPECT_EQ(Run(command, Path("out")), "");
      EXPECT_EQ(ReadFileBytes(Path("out/" + name), 1 << 20), bytes);
      EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), {}), 1);
    }
}

// A link at the target's name is followed to the file it points to, which takes the picture; the
// link stays a link.
TEST_F(CopyingAndMovingSafelyTest, ALinkAtTheTargetNameIsWrittenThroughAndKept) {
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    const std::string source = OpenFresh();
    const std::vector<uint8_t> bytes = ReadFileBytes(source, 1 << 20);
    fs::create_directory(Path("out/real"));
    fs::permissions(Path("out/real"), fs::perms::all);
    PutText(Path("out/real/photo.bmp"), "old");
    fs::permissions(Path("out/real/photo.bmp"), fs::perms::all);
    fs::create_symlink("real/photo.bmp", Path("out/photo.bmp"));
    fake_.confirmAnswers = {true};
    EXPECT_EQ(Run(command, Path("out")), "");
    EXPECT_EQ(fs::read_symlink(Path("out/photo.bmp")), "real/photo.bmp");
    EXPECT_EQ(ReadFileBytes(Path("out/real/photo.bmp"), 1 << 20), bytes);
    EXPECT_EQ(fs::exists(source), std::string(command) == "Copyto1");
  }
}

// Within one file system the file itself moves: the same file, under its new name. A picture
// opened through a link moves as a copy instead, and the link goes: the file it points to stays.
TEST_F(CopyingAndMovingSafelyTest, MoveToWithinAFileSystemRenamesTheFile) {
  const std::string source = OpenFresh();
  const auto inode = [](const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const ino_t before = inode(source);
  EXPECT_EQ(Run("Moveto1", Path("out")), "");
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(inode(Path("out/photo.bmp")), before);
  EXPECT_EQ(CurrentFile, Path("out/photo.bmp"));

  fs::create_directory(Path("real"));
  fs::permissions(Path("real"), fs::perms::all);
  const std::string real = WritePicture("real/photo.bmp", Pattern(20, 10, 9));
  fs::permissions(real, fs::perms::all);
  fs::remove_all(Path("out"));
  fs::create_directory(Path("out"));
  fs::permissions(Path("out"), fs::perms::all);
  fs::create_symlink("real/photo.bmp", Path("link.bmp"));
  Open(Path("link.bmp"));
  const std::vector<uint8_t> bytes = ReadFileBytes(real, 1 << 20);
  EXPECT_EQ(Run("Moveto1", Path("out")), "");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("link.bmp"))));
  EXPECT_EQ(ReadFileBytes(real, 1 << 20), bytes);
  EXPECT_FALSE(fs::is_symlink(Path("out/link.bmp")));
  EXPECT_EQ(ReadFileBytes(Path("out/link.bmp"), 1 << 20), bytes);
  EXPECT_EQ(CurrentFile, Path("out/link.bmp"));
}

// Across file systems a rename can't move the file: it is copied, then removed. Needs a scratch
// folder on another file system (/dev/shm, a memory file system, where it is one).
TEST_F(CopyingAndMovingSafelyTest, MoveToAcrossFileSystemsCopiesThenRemoves) {
  struct stat here, there;
  if (::stat(dir_.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system for a scratch folder";
  std::string other = "/dev/shm/vemla-test-XXXXXX";
  if (!::mkdtemp(other.data())) GTEST_SKIP() << "no scratch folder in /dev/shm";
  const std::string source = OpenFresh();
  const std::vector<uint8_t> bytes = ReadFileBytes(source, 1 << 20);
  EXPECT_EQ(Run("Moveto1", other, false), "");
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(ReadFileBytes(other + "/photo.bmp", 1 << 20), bytes);
  EXPECT_EQ(CurrentFile, other + "/photo.bmp");
  EXPECT_EQ(std::distance(fs::directory_iterator(other), {}), 1);
  std::error_code ec;
  fs::remove_all(other, ec);
}

}  // namespace
