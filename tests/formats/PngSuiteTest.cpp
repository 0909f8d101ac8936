// Every picture of the PNG suite: the broken ones are refused with the right exception, the
// others decode to what libpng decodes, drawn over white as the editor draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "formats/pngimage.h"
#include "tests/formats/PngTestSupport.h"

namespace {

const std::string kSuite = std::string(VEMLA_TESTDATA) + "/pngsuite/";

std::vector<std::string> SuiteFiles() {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(kSuite))
    if (e.path().extension() == ".png") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PngSuite, BrokenFilesAreRefusedWithTheirException) {
  const std::map<std::string, std::string> expected = {
      {"xc1n0g08.png", "EPngInvalidIHDR"},        // colour type 1
      {"xc9n2c08.png", "EPngInvalidIHDR"},        // colour type 9
      {"xcrn0g04.png", "EPNGInvalidFileHeader"},  // signature with added CR
      {"xcsn0g01.png", "EPngInvalidCRC"},         // IDAT checksum
      {"xd0n2c08.png", "EPngInvalidIHDR"},        // bit depth 0
      {"xd3n2c08.png", "EPngInvalidIHDR"},        // bit depth 3
      {"xd9n2c08.png", "EPngInvalidIHDR"},        // bit depth 99
      {"xdtn0g01.png", "EPNGNoImageData"},        // no IDAT
      {"xhdn0g08.png", "EPngInvalidCRC"},         // IHDR checksum
      {"xlfn0g04.png", "EPNGInvalidFileHeader"},  // signature with added LF
      {"xs1n0g01.png", "EPNGInvalidFileHeader"},  // signature byte 1
      {"xs2n0g01.png", "EPNGInvalidFileHeader"},  // signature byte 2
      {"xs4n0g01.png", "EPNGInvalidFileHeader"},  // signature byte 4
      {"xs7n0g01.png", "EPNGInvalidFileHeader"},  // signature byte 7
  };
  int seen = 0;
  for (const std::string& name : SuiteFiles()) {
    if (name[0] != 'x') continue;
    ++seen;
    SCOPED_TRACE(name);
    auto it = expected.find(name);
    ASSERT_NE(it, expected.end()) << "a broken file with no expectation";
    TPNGObject png;
    EXPECT_EQ(LoadPngBytes(png, ReadFileBytes(kSuite + name)), it->second);
    EXPECT_TRUE(png.Empty());  // a failed load leaves no half-made picture
  }
  EXPECT_EQ(seen, int(expected.size()));
}

TEST(PngSuite, EveryOtherFileDecodesLikeLibpng) {
  RegisterPngFormat();
  int checked = 0;
  for (const std::string& name : SuiteFiles()) {
    if (name[0] == 'x') continue;
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = ReadFileBytes(kSuite + name);
    TOracleImage oracle;
    ASSERT_TRUE(LibpngDecode(bytes, oracle));
    TPNGObject png;
    ASSERT_EQ(LoadPngBytes(png, bytes), "");
    ASSERT_EQ(png.Width(), oracle.Width);
    ASSERT_EQ(png.Height(), oracle.Height);
    const std::array<uint8_t, 256> gamma = png.GammaTable;
    TBitmap ours;  // a new bitmap's brush is white, as the editor's working picture's
    png.AssignTo(ours);
    const TBitmap want = OracleOverWhite(oracle, gamma);
    int differ = 0, fx = -1, fy = -1;
    for (int y = 0; y < want.Height(); ++y)
      for (int x = 0; x < want.Width(); ++x)
        if (std::memcmp(ours.ScanLine(y) + 3 * x, want.ScanLine(y) + 3 * x, 3) != 0) {
          if (differ++ == 0) fx = x, fy = y;
        }
    EXPECT_EQ(differ, 0) << "first at " << fx << "," << fy;
    ++checked;
  }
  EXPECT_GT(checked, 150);
}

// The same through the picture class, as the editor opens files.
TEST(PngSuite, PictureClassOpensPngFiles) {
  RegisterPngFormat();
  RegisterPngFormat();  // a second registration changes nothing
  EXPECT_EQ(TPicture::FileFormatDescription("png"), "Portable Network Graphics");
  TBitmap bmp;
  LoadPictureFile(kSuite + "basn2c08.png", bmp);
  EXPECT_EQ(bmp.Width(), 32);
  EXPECT_EQ(bmp.Height(), 32);
  TBitmap before = bmp;
  EXPECT_THROW(LoadPictureFile(kSuite + "xcsn0g01.png", bmp), EPngInvalidCRC);
  EXPECT_TRUE(bmp.SamePixels(before));
}

}  // namespace
