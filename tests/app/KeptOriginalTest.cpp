// The picture as it was loaded, kept beside the document: replaced by every load, given back by
// Close, on disk when memory is short, and turned as the working picture was when it is asked for.

#include <filesystem>
#include <fstream>

#include "app/OriginalPicture.h"
#include "imaging/UnitPhotoFunction.h"
#include "tests/app/AppFixture.h"

namespace {

namespace PF = UnitPhotoFunction;
namespace fs = std::filesystem;

using KeptOriginalTest = AppFixture;

TEST_F(KeptOriginalTest, EveryLoadReplacesItAndCloseGivesItBack) {
  Start();
  TBitmap got;
  EXPECT_FALSE(LoadOriginal(got));
  const TBitmap a = Pattern(50, 40, 1), b = Pattern(30, 60, 2);
  Open(WritePicture("a.bmp", a));
  ASSERT_TRUE(LoadOriginal(got));
  EXPECT_TRUE(got.SamePixels(a));
  EXPECT_FALSE(OriginalPicture.OnDisk());
  Open(WritePicture("b.bmp", b));
  ASSERT_TRUE(LoadOriginal(got));
  EXPECT_TRUE(got.SamePixels(b));
  // A file that can't be read leaves the document, and what is kept of it, as they were.
  Open(WritePicture("c.bmp", a) + ".missing");
  ASSERT_TRUE(LoadOriginal(got));
  EXPECT_TRUE(got.SamePixels(b));

  // Restore reads the file as it is now: after a turn and Save, that is the turned picture.
  Trigger("Rotate90CW1");
  Trigger("Save1");
  Trigger("Reload1");
  TBitmap turned = b;
  PF::Rotate90CW(turned);
  ASSERT_TRUE(LoadOriginal(got));
  EXPECT_TRUE(got.SamePixels(turned));

  Trigger("Close1");
  EXPECT_FALSE(OriginalPicture.Kept());
  EXPECT_FALSE(LoadOriginal(got));
  EXPECT_TRUE(got.SamePixels(turned));  // unchanged when there is nothing to give
}

TEST_F(KeptOriginalTest, ShortMemoryKeepsItOnDiskUntilCloseOrExit) {
  fake_.memory = uint64_t(8) << 20;
  Start();
  const TBitmap a = Pattern(200, 100);
  Open(WritePicture("a.bmp", a));
  ASSERT_TRUE(OriginalPicture.OnDisk());
  const std::string spill = OriginalPicture.SpillFile();
  EXPECT_EQ(spill, TempFolder() + "original.bmp");
  EXPECT_TRUE(FileExists(spill));
  Trigger("Rotate1801");
  TBitmap got, expected = a;
  PF::Rotate180(expected);
  ASSERT_TRUE(LoadOriginal(got));
  EXPECT_TRUE(got.SamePixels(expected));

  // A spill file that another hand has changed is refused with a message naming it.
  SavePictureFile(Pattern(20, 20), spill, "bmp");
  try {
    LoadOriginal(got);
    ADD_FAILURE() << "a changed spill file was taken";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(spill), std::string::npos) << e.what();
  }

  Trigger("Close1");
  EXPECT_FALSE(FileExists(spill));
  Open(WritePicture("b.bmp", a));
  ASSERT_TRUE(FileExists(spill));
  form_->close();
  QApplication::processEvents();
  EXPECT_FALSE(FileExists(spill));
}

TEST_F(KeptOriginalTest, ASpillThatCantBeWrittenKeepsItInMemory) {
  // A file where the spill file's folder should be: nothing can be written there.
  std::ofstream(Path("blocked")) << "not a folder";
  const TBitmap a = Pattern(200, 100);
  TOriginalPicture kept;
  kept.Keep(a);
  kept.Spill(Path("blocked/original.bmp"));
  EXPECT_TRUE(kept.Kept());
  EXPECT_FALSE(kept.OnDisk());
  TBitmap got;
  ASSERT_TRUE(kept.CopyTo(got));
  EXPECT_TRUE(got.SamePixels(a));
  // Written where it can be, it comes back the same, and goes with the object.
  kept.Spill(Path("original.bmp"));
  ASSERT_TRUE(kept.OnDisk());
  ASSERT_TRUE(kept.CopyTo(got));
  EXPECT_TRUE(got.SamePixels(a));
  TOriginalPicture moved = std::move(kept);
  EXPECT_FALSE(kept.Kept());
  EXPECT_TRUE(FileExists(Path("original.bmp")));
  moved = TOriginalPicture();
  EXPECT_FALSE(FileExists(Path("original.bmp")));
}

}  // namespace
