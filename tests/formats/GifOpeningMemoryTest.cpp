// Opening a GIF takes the memory of the picture it shows, however many images the file holds and
// whatever sizes they claim: a file of a few bytes can name gigabytes of images.
#include <gtest/gtest.h>

#include <fstream>

#include "formats/GIFImage.h"
#include "platform/Picture.h"
#include "tests/TestSupport.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr int64_t kMB = int64_t(1) << 20;

// Files of a few bytes that claim many screen-sized images.
struct TClaimCase {
  const char* Name;
  int Side;
  int Images;
  bool Interlaced;
  bool RestoreToPrevious;
};

const TClaimCase kClaims[] = {
    {"Eight16384", 16384, 8, false, false},  // 110 bytes; 2 GB of colour indices
    {"Eight16384Interlaced", 16384, 8, true, false},
    // Each image is taken off again before the next: what lay under it need not be kept.
    {"Eight16384RestoredToPrevious", 16384, 8, false, true},
    {"Hundred4096", 4096, 100, false, false},  // 1.2 KB; 1.6 GB of colour indices
};

// The most opening may take: one 24-bit canvas of the screen, one image's colour indices, and
// 64 MB for the test program and the rest. 1088 MB for 16384 x 16384, 128 MB for 4096 x 4096.
int64_t PictureNeeds(int Side) {
  return int64_t(Side) * Side * (3 + 1) + 64 * kMB;
}

TEST(GifOpeningMemory, ImagesWithoutDataTakeNoMoreThanThePictureTheyShow) {
  TTempDir tmp;
  for (const TClaimCase& c : kClaims) {
    // The sanitized build composes gigapixel screens slowly; the smaller screen takes it along
    // the same path.
    if (kSanitized && c.Side > 4096) continue;
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> file =
        BlankImagesGif(c.Side, c.Images, c.Interlaced, c.RestoreToPrevious);
    const std::string path = tmp.Path(std::string(c.Name) + ".gif");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const TChildRun run = RunInChild([&] {
      RegisterGifFormat();
      TBitmap bmp;
      LoadPictureFile(path, bmp);
      // No colour table: the images are black over the whole screen.
      const int last = c.Side - 1;
      return std::to_string(bmp.Width()) + "x" + std::to_string(bmp.Height()) +
             (Px(bmp, 0, 0) == Px(clBlack) && Px(bmp, last, last) == Px(clBlack) ? " black"
                                                                                 : " not black");
    });
    EXPECT_EQ(run.Report, std::to_string(c.Side) + "x" + std::to_string(c.Side) + " black");
    RecordProperty(std::string("PeakBytes") + c.Name, std::to_string(run.PeakBytes));
    if (!kSanitized) {
      EXPECT_LT(run.PeakBytes, PictureNeeds(c.Side)) << file.size() << " bytes of file";
    }
  }
  if (kSanitized)
    GTEST_SKIP() << "peaks not checked, and only the smaller screen opened: the address "
                    "sanitizer's shadow memory and its quarantine of freed images change the "
                    "peaks; the release build checks them";
}

}  // namespace
