// A picture too large for a format is refused when saving with the limit it passes: the pixel
// count or a side, said as a save, never as a side limit it doesn't pass or as a file that can't
// be opened.
#include <gtest/gtest.h>

#include <string>

#include "formats/GIFImage.h"
#include "formats/pngimage.h"
#include "platform/Graphics.h"

namespace {

TEST(TooLargeToSaveTest, TheRefusalNamesTheLimitThePicturePasses) {
  const struct {
    const char* format;
    int width, height;
    const char* says;
  } cases[] = {
      // Both sides are short; the pixel count is over the limit.
      {"PNG", 20000, 15000, "at most 268,435,456 pixels can be saved as PNG"},
      {"GIF", 20000, 15000, "at most 268,435,456 pixels can be saved as GIF"},
      {"PNG", 70000, 10, "a side can be at most 65535 pixels long"},
      {"GIF", 10, 70000, "a side can be at most 65535 pixels long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    // Never written to, so the pages of the picture are never touched.
    const TBitmap big(c.width, c.height);
    std::string message;
    try {
      if (std::string(c.format) == "PNG") {
        TPNGObject png;
        png.Assign(big);
      } else {
        TGIFImage gif;
        gif.Assign(big);
      }
    } catch (const std::exception& e) {
      message = e.what();
    }
    EXPECT_EQ(message.rfind(std::string("The picture is too large to save as ") + c.format, 0), 0u)
        << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_NE(message.find(std::to_string(c.width) + "\xC3\x97" + std::to_string(c.height)),
              std::string::npos)
        << message;
  }
}

}  // namespace
