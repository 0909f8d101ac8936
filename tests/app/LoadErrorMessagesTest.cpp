// What the user reads when a file won't open: the file's name and what is wrong with it in plain
// words, the decoder's own words on a line of their own, and the open document left as it was.
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "formats/GIFImage.h"
#include "formats/pngimage.h"
#include "tests/app/AppFixture.h"

namespace {

class LoadErrorMessagesTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    RegisterPngFormat();
    RegisterGifFormat();
  }
};

TEST_F(LoadErrorMessagesTest, NameTheFileAndSayWhetherItIsNoPictureOrDamaged) {
  Start();
  OpenPattern(20, 10, "kept.bmp");
  const TBitmap before = FullBmp;

  // Real pictures of every format, cut to half their length; the GIF within its colour table,
  // since a GIF cut among its pictures opens with what arrived, as viewers show it.
  auto cut = [&](const std::string& name, const std::string& type) {
    const std::string path = WritePicture(name, Pattern(64, 48), type);
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, type == "gif" ? 40 : size / 2);
    return path;
  };
  auto text = [&](const std::string& name) {
    std::ofstream(Path(name)) << "hello, this is a shopping list and no picture\n";
    return Path(name);
  };
  // A bitmap header that asks for 200000 x 10 pixels: refused before any memory is taken.
  auto huge = [&](const std::string& name) {
    std::string bmp(54, '\0');
    auto put = [&](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put(2, 54), put(10, 54), put(14, 40), put(18, 200000), put(22, 10), put(26, 1 | (24 << 16));
    WriteFileAtomic(Path(name), bmp.data(), bmp.size());
    return Path(name);
  };
  // A PNG whose sides are within its format's limit but whose pixels are far more than any picture
  // this program can hold.
  auto hugePng = [&](const std::string& name) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    auto be = [&](std::string& s, uint32_t v) {
      for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
      be(png, static_cast<uint32_t>(data.size()));
      const std::string body = type + data;
      png += body;
      be(png, static_cast<uint32_t>(
                  crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string ihdr;
    be(ihdr, 20000), be(ihdr, 20000);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    chunk("IHDR", ihdr);
    chunk("IEND", "");
    WriteFileAtomic(Path(name), png.data(), png.size());
    return Path(name);
  };
  const struct {
    std::string path;
    std::string firstLine;
    bool detail;  // the decoder's words follow on a second line
  } cases[] = {
      {text("notes.txt"), "notes.txt is not a picture that this program can open.", false},
      // A name that promises a picture does not make the text one.
      {text("list.jpg"), "list.jpg is not a picture that this program can open.", false},
      {text("list.png"), "list.png is not a picture that this program can open.", false},
      {cut("cut.jpg", "jpg"), "cut.jpg is damaged and can't be opened.", true},
      {cut("cut.png", "png"), "cut.png is damaged and can't be opened.", true},
      {cut("cut.gif", "gif"), "cut.gif is damaged and can't be opened.", true},
      {cut("cut.bmp", "bmp"), "cut.bmp is damaged and can't be opened.", true},
      // Too large is not damaged.
      {huge("huge.bmp"), "huge.bmp can't be opened.", true},
      {hugePng("huge.png"), "huge.png can't be opened.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const size_t errors = fake_.Errors().size();
    Open(c.path);
    ASSERT_EQ(fake_.Errors().size(), errors + 1);
    const std::string message = fake_.Errors().back();
    const size_t newline = message.find('\n');
    EXPECT_EQ(message.substr(0, newline), c.firstLine);
    if (c.detail) {
      ASSERT_NE(newline, std::string::npos);
      EXPECT_GT(message.size(), newline + 1);
      EXPECT_EQ(message.find('\n', newline + 1), std::string::npos) << message;
    } else {
      EXPECT_EQ(newline, std::string::npos) << message;
    }
    EXPECT_TRUE(FullBmp.SamePixels(before));
    EXPECT_EQ(CurrentFile, Path("kept.bmp"));
  }
  // The PNG is told as too large in the same words as every other format, with its size.
  EXPECT_EQ(fake_.Errors().back(),
            "huge.png can't be opened.\n" + PictureTooLargeMessage(20000, 20000));
}

}  // namespace
