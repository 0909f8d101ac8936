// File names, the resource lookup that ignores case, and where scratch and settings files go.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/SysUtils.h"
#include "tests/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// SetUp saves the app folder and TearDown puts it back, because the tests change it with
// SetAppFolder. Touch makes the missing parent folders, then a one-byte file.
class SysUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = AppFolder(); }
  void TearDown() override { SetAppFolder(saved_); }
  void Touch(const std::string& rel) {
    fs::create_directories(fs::path(dir_ + rel).parent_path());
    std::ofstream(dir_ + rel) << "x";
  }
  TTempDir tmp_;
  // Set from tmp_, which is declared above it and so is built first. dir_ is joined straight to
  // relative names, so it ends with a separator.
  const std::string dir_ = tmp_.Path();
  std::string saved_;
};

TEST(FileNames, PartsOfAPath) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
  } cases[] = {
      {"/a/b/c.jpg", "/a/b/", "c.jpg", ".jpg"},
      {"c.JPEG", "", "c.JPEG", ".JPEG"},
      {"/a.b/c", "/a.b/", "c", ""},
      {"/a/b/.hidden", "/a/b/", ".hidden", ".hidden"},
      {"/a//b.bmp", "/a//", "b.bmp", ".bmp"},
  };
  // A name that starts with a dot counts wholly as its extension; the dot in the folder "/a.b/" is
  // not taken as one; doubled slashes stay in the folder part.
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
  }
}

TEST_F(SysUtilsTest, ResourcesAreFoundWithoutRegardToCaseNameByName) {
  Touch("source/Texture/Brick C.ssl");
  Touch("source/1.avi");
  // Each part of the path is matched without regard to case, backslashes count as separators, and
  // the result uses the spelling found on disk.
  EXPECT_EQ(FindResourceFile(dir_, "source/texture/brick c.ssl"),
            dir_ + "source/Texture/Brick C.ssl");
  EXPECT_EQ(FindResourceFile(dir_, "SOURCE\\TEXTURE\\BRICK C.SSL"),
            dir_ + "source/Texture/Brick C.ssl");
  EXPECT_EQ(FindResourceFile(dir_, "source//1.avi"), dir_ + "source/1.avi");
  // Nothing matches: the path as asked for, so a message can name it.
  EXPECT_EQ(FindResourceFile(dir_, "source/missing.ssl"), dir_ + "source/missing.ssl");
}

TEST_F(SysUtilsTest, ScratchAndSettingsStayBesideAWritableProgram) {
  // A folder that exists and can be written keeps "temp/" beneath it, and the settings go in the
  // folder itself.
  SetAppFolder(dir_);
  EXPECT_EQ(TempFolder(), dir_ + "temp/");
  EXPECT_TRUE(DirectoryExists(dir_ + "temp/"));  // created when missing
  EXPECT_EQ(ConfigFolder(), dir_);
}

TEST_F(SysUtilsTest, AnInstalledProgramKeepsScratchAndSettingsInTheUsersFolders) {
  // The XDG variables are pointed into dir_ so the results can be predicted; their old values are
  // kept and put back at the end.
  SetAppFolder(dir_ + "not-there/");  // a folder no one can write into
  const char* oldCache = std::getenv("XDG_CACHE_HOME");
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string keepCache = oldCache ? oldCache : "", keepConfig = oldConfig ? oldConfig : "";
  setenv("XDG_CACHE_HOME", (dir_ + "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir_ + "config").c_str(), 1);
  EXPECT_EQ(TempFolder(), dir_ + "cache/vemla/temp/");
  EXPECT_EQ(ConfigFolder(), dir_ + "config/vemla/");
  EXPECT_TRUE(DirectoryExists(dir_ + "cache/vemla/temp/"));
  // Falling back to the user's folders does not create the program's folder.
  EXPECT_FALSE(DirectoryExists(dir_ + "not-there/"));
  if (oldCache)
    setenv("XDG_CACHE_HOME", keepCache.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SysUtilsTest, ReadingRefusesFilesAboveTheCapAndFolders) {
  Touch("small.bin");
  // The second argument caps the size: a 1-byte file passes a cap of 10 and fails a cap of 0;
  // folders and missing files throw too.
  EXPECT_EQ(ReadFileBytes(dir_ + "small.bin", 10).size(), 1u);
  EXPECT_THROW(ReadFileBytes(dir_ + "small.bin", 0), EFileError);
  EXPECT_THROW(ReadFileBytes(dir_, 100), EFileError);
  EXPECT_THROW(ReadFileBytes(dir_ + "missing", 100), EFileError);
}

TEST(AtomicWrite, ReplacesWholeOrRefusesToReplaceAndLeavesNoTemporaryFile) {
  TTempDir dir;
  const std::string old = "old contents", neu = "new contents";
  const std::string path = dir.Path("a.bin");
  auto contents = [&] {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  auto entries = [&] {
    return std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator());
  };
  // With false an existing file is not replaced, but a new one is still made.
  WriteFileAtomic(path, old.data(), old.size(), false);  // a new file may be made either way
  EXPECT_EQ(contents(), old);
  // The refused write leaves the old contents, and the count of 1 shows no temporary file is left.
  EXPECT_THROW(WriteFileAtomic(path, neu.data(), neu.size(), false), EFileError);
  EXPECT_EQ(contents(), old);
  EXPECT_EQ(entries(), 1);
  WriteFileAtomic(path, neu.data(), neu.size());
  EXPECT_EQ(contents(), neu);
  EXPECT_EQ(entries(), 1);
  // No folder to write in: refused, nothing made.
  EXPECT_THROW(WriteFileAtomic(dir.Path("missing/b.bin"), neu.data(), neu.size()), EFileError);
  EXPECT_EQ(entries(), 1);
}

TEST(Memory, TotalPhysicalMemoryIsNotCappedAt4GB) {
  const uint64_t bytes = TotalPhysicalMemory();
  // A floor of 64 MiB, then the exact product of pages and page size taken in 64 bits, so nothing
  // wraps at 4 GB.
  EXPECT_GT(bytes, uint64_t(64) << 20);
  EXPECT_EQ(bytes, uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGE_SIZE)));
}

}  // namespace
