// The undo ring on its own: the budget, which snapshot is spilled, and failures that must not
// lose a state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/UndoRing.h"
#include "platform/SysUtils.h"
#include "tests/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Fills every byte of each row (three per pixel) with v, so two pictures made with different v
// differ in every pixel and match only one made with the same v.
TBitmap Grey(int w, int h, uint8_t v) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y) std::fill_n(b.ScanLine(y), size_t(w) * 3, v);
  return b;
}

// dir_ is declared after tmp_, so it is initialised from a temporary folder that already exists,
// one for each test.
class UndoRingTest : public ::testing::Test {
 protected:
  TTempDir tmp_;
  const std::string dir_ = tmp_.Path();
};

TEST_F(UndoRingTest, BudgetIsMemoryLessThreeSnapshotsInSnapshotsAndNeverNegative) {
  TUndoRing ring;
  const struct {
    uint64_t megabytes;
    int w, h;
    int64_t expected;
  } cases[] = {
      {2048, 3000, 2000, 86},  // S = 23: (2048 - 69) / 23
      {100, 6000, 4000, 0},    // a picture larger than a quarter of the memory
      {0, 10, 10, 0},
      {65536, 6000, 4000, 882},  // 64 GB, S = 74: no 32-bit cap on the memory figure
  };
  // The last case: 65536 less 3 × 74 is 65314, and 65314 / 74 = 882.6 truncates to 882. In the
  // second case, 100 less 3 × 74 is negative and comes out as 0.
  for (const auto& c : cases) {
    // The shift turns megabytes into bytes in 64 bits; 65536 << 20 is 2^36, beyond any 32-bit
    // value.
    ring.Reset(TBitmap(c.w, c.h), {}, c.megabytes << 20, dir_);
    EXPECT_EQ(ring.UndoInMemory, c.expected) << c.megabytes << " MB, " << c.w << "x" << c.h;
  }
}

TEST_F(UndoRingTest, WithBudgetOneTheOlderStatesGoToDiskOneByOne) {
  TUndoRing ring;
  // S = 6 MB for a small picture; 24 MB gives (24 - 18) / 6 = 1 snapshot in memory.
  ring.Reset(Grey(4, 4, 0), {}, uint64_t(24) << 20, dir_);
  ASSERT_EQ(ring.UndoInMemory, 1);
  // The reset state and these three pushes make four states, 0, 10, 20 and 30; an empty string
  // means the push reported no problem.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(ring.Push(Grey(4, 4, uint8_t(i * 10)), {}), "");
  // Slots 0..2 on disk, the newest in memory.
  for (int s = 0; s <= 2; ++s)
    EXPECT_EQ(ring.UndoBmps[s].State, TUndoRing::TSlotState::OnDisk) << s;
  EXPECT_EQ(ring.UndoBmps[3].State, TUndoRing::TSlotState::InMemory);
  TBitmap b;
  std::vector<std::string> log;
  // Undoing from the newest state returns 20, 10 and then 0, the last three read back from spilled
  // slots.
  for (int i = 2; i >= 0; --i) {
    ASSERT_TRUE(ring.Undo(b, log));
    EXPECT_TRUE(b.SamePixels(Grey(4, 4, uint8_t(i * 10))));
  }
}

TEST_F(UndoRingTest, FailedSpillIsReportedAndTheSnapshotStaysInMemory) {
  const std::string blocked = dir_ + "blocked";
  // A plain file stands at the scratch folder's path, so the spill cannot write there.
  std::ofstream(blocked) << "a file where the scratch folder should be";
  TUndoRing ring;
  // With no memory the budget is 0, so the push must try to spill.
  ring.Reset(Grey(3, 3, 1), {"90"}, 0, blocked + "/");
  const std::string problem = ring.Push(Grey(3, 3, 2), {"90", "Hori"});
  EXPECT_NE(problem, "");
  EXPECT_EQ(ring.UndoBmps[1].State, TUndoRing::TSlotState::InMemory);
  TBitmap b;
  std::vector<std::string> log;
  ASSERT_TRUE(ring.Undo(b, log));
  EXPECT_TRUE(b.SamePixels(Grey(3, 3, 1)));
  EXPECT_EQ(log, std::vector<std::string>{"90"});
  ASSERT_TRUE(ring.Redo(b, log));
  EXPECT_TRUE(b.SamePixels(Grey(3, 3, 2)));
  EXPECT_EQ(log, (std::vector<std::string>{"90", "Hori"}));
}

TEST_F(UndoRingTest, MissingSpillFileFailsTheStepWithoutMovingTheCounters) {
  TUndoRing ring;
  ring.Reset(Grey(3, 3, 1), {}, 0, dir_);
  ring.Push(Grey(3, 3, 2), {});
  ring.Push(Grey(3, 3, 3), {});
  // Undoing from the third state needs slot 1's file; without it Undo throws, and the test checks
  // that b and redo are left as they were.
  fs::remove(ring.SpillFileName(1));
  TBitmap b = Grey(3, 3, 3);
  std::vector<std::string> log;
  EXPECT_THROW(ring.Undo(b, log), Exception);
  EXPECT_EQ(ring.UndoSteps, 0);
  EXPECT_TRUE(b.SamePixels(Grey(3, 3, 3)));
  EXPECT_FALSE(ring.RedoAvailable);
}

TEST_F(UndoRingTest, TheScratchFolderIsCreatedWhenMissing) {
  TUndoRing ring;
  // The temp/ subfolder does not exist yet; the first push's spill creates it and writes 1.bmp.
  ring.Reset(Grey(2, 2, 1), {}, 0, dir_ + "temp/");
  EXPECT_EQ(ring.Push(Grey(2, 2, 2), {}), "");
  EXPECT_TRUE(FileExists(dir_ + "temp/1.bmp"));
}

}  // namespace
