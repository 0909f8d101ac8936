// The editor's own road through the PNG and GIF classes: opening draws the picture over white,
// saving writes a file the editor reads back, and a damaged file leaves the document as it was.
#include <string>

#include "formats/GIFImage.h"
#include "formats/pngimage.h"
#include "tests/app/AppFixture.h"

namespace {

const std::string kData = VEMLA_TESTDATA;

class PictureFormatsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    RegisterPngFormat();
    RegisterGifFormat();
  }
  void Trigger(const char* name) {
    form_->Action(name)->trigger();
    QApplication::processEvents();
  }
};

// The expected pictures are PNG files with alpha; the PNG class draws them over white, which is
// how the editor must show a transparent GIF's first frame.
TEST_F(PictureFormatsTest, OpensTheFirstGifFrameAndPngPicturesOverWhite) {
  Start();
  const struct {
    std::string file, expected;
  } cases[] = {
      {kData + "/gifsuite/static_transparent.gif",
       kData + "/gifsuite/frames/static_transparent.png"},
      {kData + "/gifsuite/animated_transparent_loop.gif",
       kData + "/gifsuite/frames/animated_transparent_loop-0.png"},
      {kData + "/gifsuite/animated_loop_interlaced.gif",
       kData + "/gifsuite/frames/animated_loop_interlaced-0.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Open(c.file);
    ASSERT_TRUE(ImageLoaded);
    TBitmap expected;
    LoadPictureFile(c.expected, expected);
    EXPECT_TRUE(FullBmp.SamePixels(expected));
    EXPECT_EQ(Status(1), SizeText(expected.Width(), expected.Height()));
  }
}

TEST_F(PictureFormatsTest, SavesAsPngBitExactAndAsGifWithTheWebPalette) {
  Start();
  OpenPattern(37, 23);
  const TBitmap original = FullBmp;

  fake_.saveAnswers.push_back({Path("copy"), 3});  // the PNG filter
  Trigger("Saveas1");
  ASSERT_TRUE(FileExists(Path("copy.png")));
  TBitmap png;
  LoadPictureFile(Path("copy.png"), png);
  EXPECT_TRUE(png.SamePixels(original));

  fake_.saveAnswers.push_back({Path("copy"), 4});  // the GIF filter
  Trigger("Saveas1");
  ASSERT_TRUE(FileExists(Path("copy.gif")));
  TBitmap gif;
  LoadPictureFile(Path("copy.gif"), gif);
  ASSERT_EQ(gif.Width(), 37);
  ASSERT_EQ(gif.Height(), 23);
  // Every channel of a web-palette colour is a multiple of 51.
  for (int y = 0; y < gif.Height(); ++y) {
    const uint8_t* p = gif.ScanLine(y);
    for (int i = 0; i < 3 * gif.Width(); ++i) ASSERT_EQ(p[i] % 51, 0) << "row " << y;
  }
  EXPECT_TRUE(fake_.Errors().empty());
}

TEST_F(PictureFormatsTest, DamagedPngOrGifIsReportedAndTheDocumentStays) {
  Start();
  OpenPattern(20, 10, "kept.bmp");
  const TBitmap before = FullBmp;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18)},
      {"cut.gif", std::string("GIF89a\x10\0\x10\0\x80\0\0", 13)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileAtomic(Path(c.name), c.bytes.data(), c.bytes.size());
    const size_t errorsBefore = fake_.Errors().size();
    Open(Path(c.name));
    EXPECT_EQ(fake_.Errors().size(), errorsBefore + 1);
    EXPECT_TRUE(FullBmp.SamePixels(before));
    EXPECT_EQ(CurrentFile, Path("kept.bmp"));
  }
}

}  // namespace
