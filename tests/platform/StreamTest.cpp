/*
 * Tests the stream classes: the memory stream's reads, writes, seeks, growth and resizing;
 * ReadBuffer and WriteBuffer, which throw when the full count cannot be moved while Read just
 * returns what it got; CopyFrom with a count or the whole source; and the file stream, whose
 * errors carry the file's name. The file tests run in a folder under the system temp directory
 * that the fixture makes before each test and removes after it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Classes.h"

namespace {

// Builds the string from Memory() up to Size(), so the result ignores and leaves alone the
// stream's position.
std::string Contents(const TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

TEST(TMemoryStream, ReadsWritesSeeksAndGrows) {
  TMemoryStream s;
  s.WriteBuffer("hello", 5);
  EXPECT_EQ(s.Position(), 5);
  EXPECT_EQ(s.Size(), 5);
  // Writing past the end fills the gap with zeros.
  s.Seek(2, soEnd);
  s.WriteBuffer("!", 1);
  EXPECT_EQ(Contents(s), std::string("hello\0\0!", 8));
  // Overwriting in the middle keeps the size.
  s.SetPosition(1);
  // The write ends at offset 3, inside the data, so it overwrites "el" and leaves the size at 8.
  s.WriteBuffer("EL", 2);
  EXPECT_EQ(s.Size(), 8);

  char buf[16] = {};
  s.SetPosition(0);
  // Read returns the count it really moved: 8 of the 100 asked; the next Read at the end gets 0.
  EXPECT_EQ(s.Read(buf, 100), 8);  // short read: only what is there
  EXPECT_EQ(std::string(buf, 5), "hELlo");
  EXPECT_EQ(s.Read(buf, 1), 0);
  // The position is 8 here, so -9 would land at -1, before the start.
  EXPECT_THROW(s.Seek(-9, soCurrent), EStreamError);

  // A large write in many small pieces.
  TMemoryStream big;
  for (int i = 0; i < 100000; ++i) big.WriteBuffer(&i, sizeof i);
  ASSERT_EQ(big.Size(), 400000);
  int v;
  // Offset 4 * 77777 is where the loop wrote the int whose value was 77777.
  big.SetPosition(4 * 77777);
  big.ReadBuffer(&v, sizeof v);
  EXPECT_EQ(v, 77777);

  // The position was 8 after the reads; shrinking to 3 pulls it back to the new end.
  s.SetSize(3);
  EXPECT_EQ(s.Position(), 3);  // was past the new end
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

TEST(TMemoryStream, ShortBufferTransfersThrow) {
  TMemoryStream s;
  s.WriteBuffer("abc", 3);
  s.SetPosition(1);
  char buf[4];
  // From position 1 only 2 bytes remain, so asking for 3 throws; negative counts throw too.
  EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
  EXPECT_THROW(s.ReadBuffer(buf, -1), EReadError);
  EXPECT_THROW(s.WriteBuffer(buf, -1), EWriteError);
  s.ReadBuffer(buf, 0);  // nothing asked, nothing missing
}

TEST(TStream, CopyFromCopiesACountOrTheWholeSource) {
  TMemoryStream src;
  std::string text(200000, 'x');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  src.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));

  TMemoryStream all;
  src.SetPosition(123);
  // With a count of 0 the copy starts from the source's beginning, so position 123 does not
  // matter.
  EXPECT_EQ(all.CopyFrom(src, 0), 200000);  // 0 = all of it, from the start
  EXPECT_EQ(Contents(all), text);

  TMemoryStream part;
  src.SetPosition(10);
  // Copies bytes 10 to 70009 and leaves the source just past them.
  EXPECT_EQ(part.CopyFrom(src, 70000), 70000);
  EXPECT_EQ(Contents(part), text.substr(10, 70000));
  EXPECT_EQ(src.Position(), 70010);

  src.SetPosition(199990);
  // Only 10 bytes remain after 199990, so a copy of 20 throws.
  EXPECT_THROW(part.CopyFrom(src, 20), EReadError);
}

class StreamFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("vemla-streams-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(StreamFiles, FileStreamWritesAndReadsBack) {
  const std::string path = Path("data.bin");
  {
    // The block destroys the writer, closing the file, before it is opened again for reading.
    TFileStream out(path, fmCreate);
    out.WriteBuffer("0123456789", 10);
    EXPECT_EQ(out.Size(), 10);
    // Truncating to 6 moves the position back from 10 to 6.
    out.SetSize(6);
    EXPECT_EQ(out.Position(), 6);
  }
  TFileStream in(path, fmOpenRead);
  EXPECT_EQ(in.Size(), 6);
  char buf[8] = {};
  // 6 - 4 = 2, so the read gets bytes 2 to 5, "2345".
  in.Seek(-4, soEnd);
  in.ReadBuffer(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "2345");
  EXPECT_EQ(in.Read(buf, 4), 0);
  // At the end Read returns 0 but ReadBuffer throws.
  EXPECT_THROW(in.ReadBuffer(buf, 1), EReadError);
  // Writing to a read-only stream fails with the file's name.
  try {
    in.WriteBuffer("x", 1);
    ADD_FAILURE();
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("data.bin"), std::string::npos);
  }
}

TEST_F(StreamFiles, OpenErrorsNameTheFile) {
  const std::string missing = Path("missing.jpg");
  try {
    TFileStream s(missing, fmOpenRead);
    ADD_FAILURE();
  } catch (const EFileError& e) {
    // The message must hold the full path in double quotes.
    EXPECT_NE(std::string(e.what()).find("\"" + missing + "\""), std::string::npos) << e.what();
  }
  // The parent folder does not exist, so the file cannot be made.
  EXPECT_THROW(TFileStream(Path("no/such/folder.bin"), fmCreate), EFileError);
  EXPECT_THROW(TFileStream(dir_.string(), fmOpenRead), EFileError);  // a folder
  TMemoryStream m;
  EXPECT_THROW(m.LoadFromFile(missing), EFileError);
}

TEST_F(StreamFiles, MemoryStreamFileRoundTripAndLoadFromStream) {
  TMemoryStream m;
  m.WriteBuffer("payload", 7);
  m.SaveToFile(Path("p.bin"));
  TMemoryStream back;
  // LoadFromFile leaves the position at 0, ready for reading.
  back.LoadFromFile(Path("p.bin"));
  EXPECT_EQ(Contents(back), "payload");
  EXPECT_EQ(back.Position(), 0);

  TFileStream f(Path("p.bin"), fmOpenRead);
  f.Seek(3, soBeginning);
  TMemoryStream copy;
  copy.LoadFromStream(f);  // the whole source, whatever its position
  EXPECT_EQ(Contents(copy), "payload");
  EXPECT_EQ(copy.Position(), 0);
  TMemoryStream out;
  copy.SaveToStream(out);
  EXPECT_EQ(Contents(out), "payload");
}

}  // namespace
