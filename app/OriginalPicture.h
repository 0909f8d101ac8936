// The picture as it was loaded from its file, kept for the windows that show it unedited (the
// recovery wand and the comparison window). They never read the file again: after Save it holds
// the turns already made, after Move to or Delete it is gone, and another program may have changed
// it. When memory is short the copy lies in a file of the scratch folder, as older undo steps do.
#pragma once

#include <string>

#include "platform/Graphics.h"

class TOriginalPicture {
 public:
  TOriginalPicture() = default;
  TOriginalPicture(TOriginalPicture&& other) noexcept;
  TOriginalPicture& operator=(TOriginalPicture&& other) noexcept;
  ~TOriginalPicture();

  // Keeps a copy of Bmp in memory, in place of what was kept before. Throws (and keeps what it
  // had) when the copy can't be made.
  void Keep(const TBitmap& Bmp);
  // Moves the kept copy from memory to FileName. A failed write leaves it in memory: nothing is
  // lost, it only takes the memory it would have given back.
  void Spill(const std::string& FileName);
  // The memory given back and the spill file deleted.
  void Release();

  bool Kept() const { return kept_; }
  bool OnDisk() const { return !spillFile_.empty(); }
  const std::string& SpillFile() const { return spillFile_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Bmp := the kept picture. False when none is kept; throws with a message when its spill file
  // can't be read back or no longer holds it. Bmp is unchanged unless it returns true.
  bool CopyTo(TBitmap& Bmp) const;

 private:
  TBitmap bmp_;
  std::string spillFile_;
  int width_ = 0;
  int height_ = 0;
  bool kept_ = false;
};

// Bmp := the unedited picture of the document (OriginalPicture) with every change of shape made
// since loading (GeometryLog: turns, flips, crops, resizes, free rotations) replayed, so it stands
// exactly as the working picture does. False when no picture is kept (no document); throws when
// the kept copy can't be read back. Bmp is unchanged unless it returns true.
bool LoadOriginal(TBitmap& Bmp);
