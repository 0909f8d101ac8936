/*
 * Tests TIniFile on a settings file in a fresh temporary folder. SetText writes the starting text
 * with WriteFileAtomic, and Text reads the whole file back, up to 1 MiB, so each test can compare
 * the exact bytes after a write. The tests cover case-insensitive lookup of sections and keys,
 * creating the file on first write, batched writes, refusing line breaks while leaving the file
 * unchanged, and failed writes that leave no stray files behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/IniFiles.h"
#include "platform/SysUtils.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.Path();
    path_ = (dir_ / "settings.ini").string();
  }

  std::string Text() const {
    const auto bytes = ReadFileBytes(path_, 1 << 20);
    return std::string(bytes.begin(), bytes.end());
  }
  void SetText(const std::string& text) { WriteFileAtomic(path_, text.data(), text.size()); }

  TTempDir tmp_;
  fs::path dir_;
  std::string path_;
};

TEST_F(IniFileTest, SectionsAndKeysMatchWithoutRegardToCase) {
  SetText("[History Files]\n1=/a/Photo.JPG\nName = spaced value \n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("history files", "1", "-"), "/a/Photo.JPG");
  // Spaces around the key and the value are trimmed: "Name = spaced value " reads as "spaced
  // value".
  EXPECT_EQ(ini.ReadString("HISTORY FILES", "name", "-"), "spaced value");
  EXPECT_TRUE(ini.ValueExists("History files", "NAME"));
  EXPECT_EQ(ini.ReadString("Other", "1", "-"), "-");

  // A write with another spelling replaces the key in place instead of adding a second section.
  ini.WriteString("HISTORY FILES", "NAME", "new");
  // The key takes the new spelling NAME, while the section header keeps its original spelling.
  EXPECT_EQ(Text(), "[History Files]\n1=/a/Photo.JPG\nNAME=new\n");
}

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsCreatedOnFirstWrite) {
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("S", "k", "default"), "default");
  EXPECT_FALSE(ini.SectionExists("S"));
  ini.WriteString("S", "k", "v");
  EXPECT_EQ(Text(), "[S]\nk=v\n");
}

TEST_F(IniFileTest, WriteStringsReplacesAndAddsKeysInOneWrite) {
  SetText("[A]\nx=1\n\n[History Files]\n2=old two\n1=old one\n\n[B]\ny=2\n");
  TIniFile ini(path_);
  ini.WriteStrings("history files", {{"1", "/n/one"}, {"2", ""}, {"3", "/n/three"}});
  // Key 1 is replaced and key 2 is emptied, both in their existing places. The new key 3 follows
  // the section's last key, before the blank line, and sections A and B stay the same.
  EXPECT_EQ(Text(), "[A]\nx=1\n\n[History Files]\n2=\n1=/n/one\n3=/n/three\n\n[B]\ny=2\n");

  // A section that does not exist yet is created by a batch write.
  ini.WriteStrings("New", {{"a", "1"}, {"b", "2"}});
  EXPECT_EQ(ini.ReadString("New", "a", ""), "1");
  EXPECT_EQ(ini.ReadString("New", "b", ""), "2");
  EXPECT_EQ(ini.ReadString("B", "y", ""), "2");
}

TEST_F(IniFileTest, LineBreaksAreRefusedAndTheFileStaysAsItWas) {
  const std::string before = "[S]\nk=v\n";
  SetText(before);
  TIniFile ini(path_);
  const struct {
    const char* ident;
    const char* value;
  } cases[] = {{"k", "a\nb"}, {"k", "a\rb"}, {"k\n", "x"}, {"a=b", "x"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ident);
    EXPECT_THROW(ini.WriteString("S", c.ident, c.value), EFileError);
    EXPECT_EQ(Text(), before);
  }
  // One bad value in a batch stops the whole batch: the good ones are not written either.
  EXPECT_THROW(ini.WriteStrings("S", {{"k", "good"}, {"j", "bad\n"}}), EFileError);
  EXPECT_EQ(Text(), before);
}

TEST_F(IniFileTest, WriteIntoAMissingFolderFailsAndLeavesNoStrayFiles) {
  TIniFile ini((dir_ / "no such folder" / "x.ini").string());
  EXPECT_THROW(ini.WriteString("S", "k", "v"), EFileError);
  EXPECT_THROW(ini.WriteStrings("S", {{"k", "v"}}), EFileError);
  EXPECT_EQ(ini.ReadString("S", "k", "none"), "none");
  // The folder stays empty, so no temporary file was left behind.
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(IniFileTest, FailedRenameLeavesTheTargetAndNoTemporaryFile) {
  // The target is a non-empty folder, so the final rename fails after the temporary file was
  // written: the target must stay as it was and the temporary file must be gone.
  const fs::path blocked = dir_ / "blocked.ini";
  fs::create_directories(blocked / "inner");
  TIniFile ini(blocked.string());
  EXPECT_THROW(ini.WriteString("S", "k", "new"), EFileError);
  EXPECT_TRUE(fs::is_directory(blocked / "inner"));
  int entries = 0;
  // Counts every entry except the blocked target; any other entry would be a leftover temporary
  // file.
  for (const auto& e : fs::directory_iterator(dir_)) entries += e.path() != blocked;
  EXPECT_EQ(entries, 0);
}

}  // namespace
