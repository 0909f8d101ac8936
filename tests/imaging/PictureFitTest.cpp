// Fitting a picture: the size and the nearest-neighbour copy that show it in a panel, the crop
// and the extension to a ratio, and the emboss worked at a bounded size.
#include <gtest/gtest.h>

#include <string>

#include "imaging/PictureFit.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/tovFX.h"
#include "tests/TestSupport.h"

namespace {

namespace PF = UnitPhotoFunction;

TEST(FitSizeTest, KeepsThePictureWhenItFitsAndOtherwiseItsProportionsInsideThePanel) {
  struct Case {
    int w, h, pw, ph;
    int cx, cy;
  } cases[] = {
      {640, 480, 800, 600, 640, 480},
      {800, 600, 800, 600, 800, 600},  // exactly the panel: never enlarged or shrunk
      {1600, 600, 800, 600, 800, 300},
      {600, 1200, 800, 600, 300, 600},
      {1000, 1000, 800, 600, 600, 600},
      // One pixel too wide: the height follows the width, whichever side is tried last.
      {801, 600, 800, 600, 800, 599},
      // Products beyond 32 bits (60000 x 50000).
      {70000, 60000, 50000, 40000, 46666, 40000},
      // A sliver still shows one pixel across.
      {1001, 3, 100, 100, 100, 1},
      {3, 1001, 100, 100, 1, 100},
      // Nothing to show, or nowhere to show it.
      {0, 5, 10, 10, 0, 0},
      {5, 5, 0, 10, 0, 0},
      {5, 5, 10, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " in " + std::to_string(c.pw) +
                 "x" + std::to_string(c.ph));
    EXPECT_EQ(FitSize(c.w, c.h, c.pw, c.ph), (TSize{c.cx, c.cy}));
  }
}

TEST(DisplayCopyTest, TakesEveryPixelFromTheNearestSourcePixelAtTheGivenSize) {
  struct Case {
    int w, h, cx, cy;
  } cases[] = {{7, 5, 3, 2}, {640, 480, 97, 73}, {2, 2, 5, 3}, {300, 1, 40, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.cx) +
                 "x" + std::to_string(c.cy));
    const TBitmap src = Pattern(c.w, c.h, 3);
    // An old display copy of another size is replaced whole.
    TBitmap view = Flat(c.cx + 9, c.cy + 4, clRed);
    MakeDisplayCopy(src, TSize{c.cx, c.cy}, view);
    ASSERT_EQ(view.Width(), c.cx);
    ASSERT_EQ(view.Height(), c.cy);
    for (int y = 0; y < c.cy; ++y)
      for (int x = 0; x < c.cx; ++x)
        ASSERT_EQ(Px(view, x, y), Px(src, x * c.w / c.cx, y * c.h / c.cy)) << x << "," << y;
  }
}

TEST(AutoRatioTest, CropAndExtendFollowThePicturesOwnOrientation) {
  struct Case {
    int w, h, Long, Short;
    int cropW, cropH, cropX, cropY;
    int extW, extH, extX, extY;  // where the picture lands on the white canvas
  } cases[] = {
      {1000, 600, 4, 3, 800, 600, 100, 0, 1000, 750, 0, 75},
      {600, 1000, 3, 2, 600, 900, 0, 50, 666, 1000, 33, 0},
      {600, 1000, 4, 3, 600, 800, 0, 100, 750, 1000, 75, 0},
      // A square counts as landscape: cropping loses rows, extending gains columns.
      {90, 90, 16, 9, 90, 50, 0, 20, 160, 90, 35, 0},
      // Already 4:3: same size.
      {400, 300, 4, 3, 400, 300, 0, 0, 400, 300, 0, 0},
      {300, 400, 4, 3, 300, 400, 0, 0, 300, 400, 0, 0},
      // 1R: 37:26 of a 740 x 700 picture.
      {740, 700, 37, 26, 740, 520, 0, 90, 996, 700, 128, 0},
      // Slivers never become empty.
      {1, 1, 16, 9, 1, 1, 0, 0, 1, 1, 0, 0},
      {5000, 3, 4, 3, 4, 3, 2498, 0, 5000, 3750, 0, 1873},
      {2, 1, 89, 63, 1, 1, 0, 0, 2, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.Long) +
                 ":" + std::to_string(c.Short));
    const TBitmap src = Pattern(c.w, c.h);
    TBitmap crop = src;
    AutoCropToRatio(crop, c.Long, c.Short);
    EXPECT_EQ(crop.Width(), c.cropW);
    EXPECT_EQ(crop.Height(), c.cropH);
    if (crop.Width() == c.cropW && crop.Height() == c.cropH)
      EXPECT_TRUE(IsCrop(crop, src, c.cropX, c.cropY));

    TBitmap ext = src;
    AutoExtendToRatio(ext, c.Long, c.Short);
    ASSERT_EQ(ext.Width(), c.extW);
    ASSERT_EQ(ext.Height(), c.extH);
    EXPECT_TRUE(IsCrop(src, ext, c.extX, c.extY));
    // Everything outside the picture is white.
    for (int y = 0; y < ext.Height(); ++y)
      for (int x = 0; x < ext.Width(); ++x)
        if (x < c.extX || x >= c.extX + c.w || y < c.extY || y >= c.extY + c.h)
          ASSERT_EQ(Px(ext, x, y), Px(clWhite)) << x << "," << y;
  }
}

TEST(EmbossBoundedTest, WorksOnAtMost700PixelsAlongTheLongerSide) {
  struct Case {
    int w, h;
    int workW, workH;  // 0: embossed directly
  } cases[] = {
      {701, 500, 700, 499}, {700, 900, 544, 700}, {700, 700, 0, 0},
      {300, 200, 0, 0},     {5000, 3, 700, 1},    {3, 5000, 1, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const TBitmap src = Noise(c.w, c.h, 7);
    TBitmap expected = src;
    if (c.workW == 0) {
      tovFX::Emboss(expected);
    } else {
      TBitmap work(c.workW, c.workH);
      PF::ResizeBitmap(work, src);
      tovFX::Emboss(work);
      PF::ResizeBitmap(expected, work);
    }
    TBitmap got = src;
    EmbossBounded(got);
    EXPECT_EQ(got.Width(), c.w);
    EXPECT_EQ(got.Height(), c.h);
    EXPECT_TRUE(got.SamePixels(expected));
  }
}

}  // namespace
