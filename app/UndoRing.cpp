/*
 * Keeps the undo history as a list of ring slot numbers, oldest first, with UndoSteps counting how
 * far back from the list's end the shown state lies. Reset seeds slot 0 with the loaded picture.
 * Push stores each new state in the slot after UndoPos, drops the oldest entry beyond nine, and
 * sends the entry that falls outside the in-memory budget to a bitmap file. Undo and Redo read a
 * slot through Load, which takes it from memory or from disk. Every stored state gets a new
 * serial, and Modified compares the shown serial with the one marked saved.
 */
#include "app/UndoRing.h"

#include <algorithm>

#include "platform/BitmapFile.h"
#include "platform/SysUtils.h"

namespace {

// One snapshot's size in megabytes: the pixel bytes plus 6.
int64_t SnapshotMegabytes(const TBitmap& bmp) {
  // The cast to int64_t comes before the multiply, so large pictures cannot overflow int. For
  // example, 4000 x 3000 gives 36,000,000 bytes, which becomes 34 MB after both truncating
  // divisions, plus 6, so 40.
  return int64_t(bmp.Width()) * bmp.Height() * 3 / 1024 / 1024 + 6;
}

void Store(TUndoRing::TSlot& slot, const TBitmap& bmp, const std::vector<std::string>& log) {
  slot.Bmp.Assign(bmp);
  slot.GeometryLog = log;
  slot.Width = bmp.Width();
  slot.Height = bmp.Height();
  slot.State = TUndoRing::TSlotState::InMemory;
}

}  // namespace

void TUndoRing::Reset(const TBitmap& bmp, const std::vector<std::string>& log,
                      uint64_t physicalMemoryBytes, const std::string& tempFolder) {
  tempFolder_ = tempFolder;
  // Shifting by 20 turns bytes into whole megabytes.
  const int64_t m = static_cast<int64_t>(physicalMemoryBytes >> 20);
  const int64_t s = SnapshotMegabytes(bmp);
  // With 8192 MB and 40 MB snapshots, (8192 - 120) / 40 gives 201 snapshots. When memory is below
  // three snapshots the quotient is negative, and max holds it at 0. The divisor s is at least 6,
  // so it is never zero.
  UndoInMemory = std::max<int64_t>(0, (m - 3 * s) / s);
  for (TSlot& slot : UndoBmps) {
    slot.State = TSlotState::Empty;
    slot.GeometryLog.clear();
  }
  UndoPos = 0;
  UndoSteps = 0;
  UndoList.assign(1, 0);
  Store(UndoBmps[0], bmp, log);
  // lastSerial_ is not reset here, so a new history never reuses a serial from an earlier one.
  // Setting savedState_ makes Modified false right after loading.
  UndoBmps[0].Serial = ++lastSerial_;
  savedState_ = UndoBmps[0].Serial;
  UndoAvailable = false;
  RedoAvailable = false;
}

uint64_t TUndoRing::ShownState() const {
  // This is the index of the shown entry: with 3 entries and UndoSteps 1 it is 1. When the list is
  // empty the method returns 0, which no stored state carries because serials start at 1.
  const int i = static_cast<int>(UndoList.size()) - 1 - UndoSteps;
  if (i < 0 || i >= static_cast<int>(UndoList.size())) return 0;
  return UndoBmps[UndoList[static_cast<size_t>(i)]].Serial;
}

std::string TUndoRing::Push(const TBitmap& bmp, const std::vector<std::string>& log) {
  if (UndoList.empty()) return {};
  if (UndoSteps > 0) {
    // A change made on an undone state: the states after it can't be reached any more. The
    // listed slots are consecutive in ring order, so the one after the shown state is free.
    UndoList.resize(UndoList.size() - static_cast<size_t>(UndoSteps));
    UndoPos = UndoList.back();
    UndoSteps = 0;
  }
  // Listed slots are consecutive in ring order and end at UndoPos, and there are at most nine of
  // the ten. So the slot after UndoPos is never listed.
  const int pos = (UndoPos + 1) % kSlots;
  Store(UndoBmps[pos], bmp, log);  // may throw: nothing has changed yet
  UndoBmps[pos].Serial = ++lastSerial_;
  UndoPos = pos;
  UndoList.push_back(pos);
  // A tenth entry pushes the oldest one out. Its slot is only marked Empty, and its bitmap stays
  // allocated for reuse.
  if (static_cast<int>(UndoList.size()) > kMaxEntries) {
    UndoBmps[UndoList.front()].State = TSlotState::Empty;
    UndoList.erase(UndoList.begin());
  }
  UndoAvailable = true;
  RedoAvailable = false;
  // n counts the entries beyond the budget. Older ones were spilled by earlier pushes, so only the
  // newest of them, at n - 1, is still in memory. With a budget of 3 and 5 entries, UndoList[1] is
  // spilled. With a budget of 0, the state just pushed goes to disk.
  const int64_t n = static_cast<int64_t>(UndoList.size()) - UndoInMemory;
  if (n > 0) return Spill(UndoList[static_cast<size_t>(n - 1)]);
  return {};
}

std::string TUndoRing::Spill(int slot) {
  TSlot& s = UndoBmps[slot];
  // A slot that is already on disk or empty needs nothing.
  if (s.State != TSlotState::InMemory) return {};
  try {
    if (!DirectoryExists(tempFolder_)) ForceDirectories(tempFolder_);
    SaveBitmapToFile(s.Bmp, SpillFileName(slot));
  } catch (const std::exception& e) {
    return std::string(
               "The undo step could not be written to the scratch folder, so it is kept in "
               "memory. ") +
           e.what();
  }
  // The state changes only after a successful write, so a failed write leaves the snapshot usable
  // in memory.
  s.State = TSlotState::OnDisk;
  // The pixels are freed, but Width and Height are kept so that Load can check the file against
  // them.
  s.Bmp.SetSize(0, 0);
  return {};
}

void TUndoRing::Load(int slot, TBitmap& bmp, std::vector<std::string>& log) const {
  const TSlot& s = UndoBmps[slot];
  if (s.State == TSlotState::InMemory) {
    bmp.Assign(s.Bmp);
  } else if (s.State == TSlotState::OnDisk) {
    TBitmap read;
    LoadBitmapFromFile(read, SpillFileName(slot));
    // The file must have the size recorded by Store; any other size means the file no longer holds
    // this state.
    if (read.Width() != s.Width || read.Height() != s.Height)
      throw Exception("The undo step in \"" + SpillFileName(slot) + "\" has been changed.");
    bmp.Swap(read);
  } else {
    throw Exception("The undo step is no longer available.");
  }
  // log is set only after the picture has been read, so a throw above leaves it as it was.
  log = s.GeometryLog;
}

bool TUndoRing::Undo(TBitmap& bmp, std::vector<std::string>& log) {
  if (!UndoAvailable) return false;
  // This is the index one step older than the shown one. With 3 entries and UndoSteps 0 it is 1.
  const int i = static_cast<int>(UndoList.size()) - 2 - UndoSteps;
  if (i < 0) {
    UndoAvailable = false;
    // There is no older state. Redo stays possible only if some steps were already undone.
    RedoAvailable = UndoSteps > 0;
    return false;
  }
  Load(UndoList[static_cast<size_t>(i)], bmp, log);
  ++UndoSteps;
  RedoAvailable = true;
  return true;
}

bool TUndoRing::Redo(TBitmap& bmp, std::vector<std::string>& log) {
  if (!RedoAvailable) return false;
  if (UndoSteps <= 0) {
    RedoAvailable = false;
    return false;
  }
  // This is the index one step newer than the shown one. With 3 entries and UndoSteps 2, the shown
  // entry is 0 and i is 1.
  const int i = static_cast<int>(UndoList.size()) - UndoSteps;
  Load(UndoList[static_cast<size_t>(i)], bmp, log);
  --UndoSteps;
  // Reaching the last entry means UndoSteps is back to 0, so there is nothing left to redo.
  if (i >= static_cast<int>(UndoList.size()) - 1) RedoAvailable = false;
  UndoAvailable = true;
  return true;
}

// The list, UndoPos, UndoSteps and the serials stay as they are; only pictures, logs and
// availability go.
void TUndoRing::Clear() {
  for (TSlot& slot : UndoBmps) {
    slot.State = TSlotState::Empty;
    slot.Bmp.SetSize(0, 0);
    slot.GeometryLog.clear();
  }
  UndoAvailable = false;
  RedoAvailable = false;
}

void TUndoRing::DeleteSpillFiles() const {
  // Before the first Reset there is no folder, so no file names are formed.
  if (tempFolder_.empty()) return;
  for (int n = 0; n < kSlots; ++n)
    if (FileExists(SpillFileName(n))) DeleteFile(SpillFileName(n));
}

std::string TUndoRing::SpillFileName(int slot) const {
  // The folder is used as a plain prefix, so it must end with a separator. Slot 0 maps to
  // "<folder>0.bmp".
  return tempFolder_ + std::to_string(slot) + ".bmp";
}
