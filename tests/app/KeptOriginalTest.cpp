// The picture as it was loaded, kept beside the document: replaced by every load, given back by
// Close, on disk when memory is short, and shaped as the working picture was (turned, flipped,
// cropped, resized, rotated) when it is asked for.

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/GeometryLog.h"
#include "app/OriginalPicture.h"
#include "app/tools/UnitComparation.h"
#include "imaging/UnitPhotoFunction.h"
#include "tests/app/ShapeFixture.h"

namespace {

namespace PF = UnitPhotoFunction;
namespace fs = std::filesystem;

using KeptOriginalTest = ShapeFixture;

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

// With nothing but changes of shape made, the original replayed is the working picture itself,
// pixel for pixel, after every command and after every Undo and Redo, which bring back the log of
// the state they show. The comparison window then shows the same picture in both halves.
TEST_F(KeptOriginalTest, EveryChangeOfShapeIsReplayedExactlyThroughUndoAndRedo) {
  ProvideResources();
  Start();
  const TBitmap original = Pattern(300, 200, 5);
  Open(WritePicture("photo.bmp", original));
  struct Step {
    const char* name;
    std::function<void()> change;
  } steps[] = {
      {"turn", [&] { Trigger("Rotate90CW1"); }},
      {"crop", [&] { CropByBand(QPoint(20, 30), QPoint(170, 260)); }},
      {"resize", [&] { ResizeTo(233, 177); }},
      {"free rotation cut back", [&] { RotateFreeBy(17, clRed, false); }},
      {"flip", [&] { Trigger("FlipHorizental1"); }},
      {"free rotation grown", [&] { RotateFreeBy(-30, clBlue, true); }},
      {"ratio crop", [&] { Trigger("Crop43"); }},
      {"ratio extension", [&] { Trigger("Extend169"); }},
  };
  std::vector<TBitmap> states{FullBmp};
  TBitmap got;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const TBitmap before = FullBmp;
    const size_t logged = GeometryLog.size();
    s.change();
    ASSERT_FALSE(FullBmp.SamePixels(before));
    EXPECT_EQ(GeometryLog.size(), logged + 1);
    ASSERT_TRUE(LoadOriginal(got));
    EXPECT_TRUE(got.SamePixels(FullBmp));
    states.push_back(FullBmp);
  }
  // The undo ring keeps nine states: eight steps back reach the picture as opened.
  for (int i = static_cast<int>(states.size()) - 2; i >= 0; --i) {
    SCOPED_TRACE(i);
    Trigger("Undo1");
    ASSERT_TRUE(FullBmp.SamePixels(states[static_cast<size_t>(i)]));
    ASSERT_TRUE(LoadOriginal(got));
    EXPECT_TRUE(got.SamePixels(FullBmp));
  }
  EXPECT_TRUE(GeometryLog.empty());
  for (size_t i = 1; i < states.size(); ++i) {
    SCOPED_TRACE(i);
    Trigger("Redo1");
    ASSERT_TRUE(FullBmp.SamePixels(states[i]));
    ASSERT_TRUE(LoadOriginal(got));
    EXPECT_TRUE(got.SamePixels(FullBmp));
  }

  // An edit of the colours is not replayed: the original stays the picture before it.
  const TBitmap shaped = FullBmp;
  Trigger("Negative1");
  ASSERT_TRUE(LoadOriginal(got));
  EXPECT_TRUE(got.SamePixels(shaped));
  Trigger("Undo1");
  Trigger("Comparationwindow1");
  ASSERT_TRUE(FormComparation && FormComparation->isVisible());
  EXPECT_EQ(EffectBmp.Width(), BackupBmp.Width());
  EXPECT_EQ(EffectBmp.Height(), BackupBmp.Height());
  EXPECT_TRUE(EffectBmp.SamePixels(BackupBmp));
  FormComparation->close();
  QApplication::processEvents();
  EXPECT_TRUE(fake_.messages.empty());
}

// The texts of the log are read back as they are written; a text of no known form changes nothing.
TEST_F(KeptOriginalTest, ReplayReadsTheTextsItWritesAndSkipsOthers) {
  const TBitmap b = Pattern(60, 40, 9);
  struct Case {
    std::string text;
    bool changes;
  } cases[] = {
      {CropLogText(Bounds(5, 6, 20, 10)), true},
      {SizeLogText(31, 17), true},
      {RotateLogText(-45, clRed, true), true},
      {RotateLogText(12, 0x80000005, false), true},
      {RatioLogText("AutoCrop", 16, 9), true},
      {RatioLogText("AutoExtend", 1, 1), true},
      {"Crop 5 6 20", false},
      {"Crop 5 6 20 10 1", false},
      {"Crop a 6 20 10", false},
      {"Size 31", false},
      {"Rotate 12 255 Sideways", false},
      {"Rotate 255 Adjust", false},
      {"Turn 90", false},
      {"Crop", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TBitmap got = b;
    ReplayGeometryLog(got, {c.text});
    EXPECT_NE(got.SamePixels(b), c.changes);
  }
  TBitmap got = b, expected = b;
  ReplayGeometryLog(got, {CropLogText(Bounds(5, 6, 20, 10))});
  expected = CropPicture(b, Bounds(5, 6, 20, 10));
  EXPECT_TRUE(got.SamePixels(expected));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(Px(got, x, y), Px(b, x + 5, y + 6));
  got = b;
  ReplayGeometryLog(got, {SizeLogText(31, 17), RotateLogText(-45, clRed, true)});
  expected.SetSize(31, 17);
  PF::ResizeBitmap(expected, b);
  PF::RotateFree(expected, clRed, -45);
  EXPECT_TRUE(got.SamePixels(expected));
}

}  // namespace
