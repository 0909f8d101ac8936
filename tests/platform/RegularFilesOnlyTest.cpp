// Every reader of picture files reads regular files only: a FIFO, a device or a folder named like
// a picture is refused at once with the same words, before a byte is read. A FIFO would otherwise
// hold the program for good, so each read runs under a deadline that ends a stuck read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/BitmapFile.h"
#include "platform/Classes.h"
#include "platform/JPEG.h"
#include "platform/Picture.h"
#include "platform/SysUtils.h"
#include "tests/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(RegularFilesOnly, EveryPictureReaderRefusesWhatIsNoFileAtOnce) {
  TTempDir dir;
  ASSERT_EQ(::mkfifo(dir.Path("fifo.jpg").c_str(), 0666), 0);
  fs::create_symlink("/dev/zero", dir.Path("zero.png"));
  fs::create_symlink("/dev/null", dir.Path("null.gif"));
  fs::create_directory(dir.Path("folder.bmp"));
  fs::create_symlink("fifo.jpg", dir.Path("link to fifo.bmp"));

  const struct {
    const char* label;
    std::function<void(const std::string&)> read;
  } readers[] = {
      {"ReadFileBytes", [](const std::string& f) { ReadFileBytes(f, 1 << 20); }},
      {"OpenRegularFile", [](const std::string& f) { ::close(OpenRegularFile(f)); }},
      {"TMemoryStream", [](const std::string& f) { TMemoryStream().LoadFromFile(f); }},
      {"TFileStream", [](const std::string& f) { TFileStream(f, fmOpenRead); }},
      {"TPicture", [](const std::string& f) { TPicture().LoadFromFile(f); }},
      {"LoadPictureFile",
       [](const std::string& f) {
         TBitmap b;
         LoadPictureFile(f, b);
       }},
      {"LoadBitmapFromFile",
       [](const std::string& f) {
         TBitmap b;
         LoadBitmapFromFile(b, f);
       }},
      {"TJPEGImage", [](const std::string& f) { TJPEGImage().LoadFromFile(f); }},
      {"TBitmapImage", [](const std::string& f) { TBitmapImage().LoadFromFile(f); }},
  };
  for (const char* name : {"fifo.jpg", "zero.png", "null.gif", "folder.bmp", "link to fifo.bmp"}) {
    for (const auto& r : readers) {
      SCOPED_TRACE(std::string(r.label) + " of " + name);
      std::string message;
      TFifoDeadline deadline(dir.Path("fifo.jpg"));
      try {
        r.read(dir.Path(name));
      } catch (const EFileError& e) {
        message = e.what();
      }
      ASSERT_FALSE(deadline.Passed()) << "the read waited on the FIFO";
      EXPECT_EQ(message, std::string(name) + " is not a picture file.");
    }
  }
}

// Writing refuses them too, at once: a FIFO with no reader would hold a writer as it holds a
// reader.
TEST(RegularFilesOnly, AFileStreamForWritingRefusesAFifoAtOnce) {
  TTempDir dir;
  ASSERT_EQ(::mkfifo(dir.Path("fifo.bmp").c_str(), 0666), 0);
  for (unsigned mode : {unsigned(fmOpenWrite), unsigned(fmOpenReadWrite), unsigned(fmCreate)}) {
    SCOPED_TRACE(mode);
    TFifoDeadline deadline(dir.Path("fifo.bmp"));
    EXPECT_THROW(TFileStream(dir.Path("fifo.bmp"), mode), EFileError);
    EXPECT_FALSE(deadline.Passed()) << "the open waited on the FIFO";
  }
  struct stat st;
  ASSERT_EQ(::lstat(dir.Path("fifo.bmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
