// The undo ring of the main window: ten slots of full-size snapshots, at most nine states kept,
// the newest ones in memory within a budget taken from the machine's memory and the older ones
// spilled to "<slot>.bmp" files in the scratch folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Graphics.h"

// What one state of the document is: the picture and the turns and flips made to reach it.
struct TUndoState {
  const TBitmap* Bmp = nullptr;
  const std::vector<std::string>* GeometryLog = nullptr;
};

class TUndoRing {
 public:
  static constexpr int kSlots = 10;
  static constexpr int kMaxEntries = 9;

  enum class TSlotState { Empty, InMemory, OnDisk };

  struct TSlot {
    TSlotState State = TSlotState::Empty;
    TBitmap Bmp;  // the snapshot while InMemory; kept allocated for reuse otherwise
    std::vector<std::string> GeometryLog;
    int Width = 0;
    int Height = 0;
    uint64_t Serial = 0;  // which state this is: every load and push makes a new one
  };

  // Starts a new history with the loaded picture as its only state. The in-memory budget is the
  // physical memory less three snapshots, in units of one snapshot, and never below 0.
  void Reset(const TBitmap& bmp, const std::vector<std::string>& log, uint64_t physicalMemoryBytes,
             const std::string& tempFolder);

  // Records a new state. States undone before it are dropped, so Redo never jumps to another
  // branch. When the spill of an older snapshot fails, the snapshot stays in memory and the
  // reason is returned (empty when all went well).
  std::string Push(const TBitmap& bmp, const std::vector<std::string>& log);

  // Step back or forward: the state is read first (from memory or its spill file) into bmp and
  // log, and only then are the counters changed; a read failure throws and changes nothing.
  // Return false when there is no step to take.
  bool Undo(TBitmap& bmp, std::vector<std::string>& log);
  bool Redo(TBitmap& bmp, std::vector<std::string>& log);

  // The state now shown: the same number after Undo back to it, a new one after every change.
  uint64_t ShownState() const;
  // The shown state is what the file holds now (a save succeeded); loading marks it too.
  void MarkSaved() { savedState_ = ShownState(); }
  // Whether the shown picture differs from the one last loaded or saved.
  bool Modified() const { return !UndoList.empty() && ShownState() != savedState_; }

  // File > Close: every slot emptied and its memory given back.
  void Clear();
  // The spill files of all ten slots, deleted where they exist.
  void DeleteSpillFiles() const;
  std::string SpillFileName(int slot) const;

  bool UndoAvailable = false;
  bool RedoAvailable = false;
  int UndoPos = 0;
  int UndoSteps = 0;
  int64_t UndoInMemory = 0;
  std::vector<int> UndoList;  // slot numbers, oldest first
  TSlot UndoBmps[kSlots];

 private:
  void Load(int slot, TBitmap& bmp, std::vector<std::string>& log) const;
  std::string Spill(int slot);

  std::string tempFolder_;
  uint64_t lastSerial_ = 0;
  uint64_t savedState_ = 0;
};
