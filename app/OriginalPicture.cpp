/*
 * Keeps the picture as it was opened, in memory or spilled to a file, and rebuilds from it the
 * picture in its current shape. Keep stores a copy, Spill may move it to disk, CopyTo reads it
 * back from either place, and LoadOriginal replays the geometry log on that copy. Release frees
 * the memory and deletes the spill file.
 */
#include "app/OriginalPicture.h"

#include <utility>

#include "app/Document.h"
#include "app/GeometryLog.h"
#include "platform/BitmapFile.h"
#include "platform/SysUtils.h"

TOriginalPicture::TOriginalPicture(TOriginalPicture&& other) noexcept {
  *this = std::move(other);
}

TOriginalPicture& TOriginalPicture::operator=(TOriginalPicture&& other) noexcept {
  if (this == &other) return *this;
  // The target's own picture and spill file are freed first, so the move leaves no file behind.
  Release();
  bmp_.Swap(other.bmp_);
  spillFile_ = std::move(other.spillFile_);
  width_ = other.width_;
  height_ = other.height_;
  kept_ = other.kept_;
  // The source is emptied, so its destructor deletes no file now owned here.
  other.spillFile_.clear();
  other.width_ = other.height_ = 0;
  other.kept_ = false;
  return *this;
}

TOriginalPicture::~TOriginalPicture() {
  Release();
}

void TOriginalPicture::Keep(const TBitmap& Bmp) {
  // Copied before Release, so Bmp may be this object's own picture.
  TBitmap copy(Bmp);
  Release();
  bmp_.Swap(copy);
  width_ = bmp_.Width();
  height_ = bmp_.Height();
  kept_ = true;
}

void TOriginalPicture::Spill(const std::string& FileName) {
  if (!kept_ || OnDisk()) return;
  try {
    const std::string folder = ExtractFilePath(FileName);
    if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);
    SaveBitmapToFile(bmp_, FileName);
  } catch (const std::exception&) {
    // A failed save keeps the picture in memory, and no error reaches the caller.
    return;
  }
  spillFile_ = FileName;
  // Memory is freed only after the save succeeded.
  bmp_.SetSize(0, 0);
}

void TOriginalPicture::Release() {
  if (OnDisk() && FileExists(spillFile_)) DeleteFile(spillFile_);
  spillFile_.clear();
  bmp_.SetSize(0, 0);
  width_ = height_ = 0;
  kept_ = false;
}

bool TOriginalPicture::CopyTo(TBitmap& Bmp) const {
  if (!kept_) return false;
  if (!OnDisk()) {
    Bmp.Assign(bmp_);
    return true;
  }
  TBitmap read;
  try {
    LoadBitmapFromFile(read, spillFile_);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception("The picture as it was opened, kept in \"" + spillFile_ +
                    "\", could not be read back: " + e.what());
  }
  // The size recorded at Keep checks that the file read back is the one written.
  if (read.Width() != width_ || read.Height() != height_)
    throw Exception("The picture as it was opened, kept in \"" + spillFile_ +
                    "\", has been changed.");
  Bmp.Swap(read);
  return true;
}

bool LoadOriginal(TBitmap& Bmp) {
  TBitmap original;
  if (!OriginalPicture.CopyTo(original)) return false;
  ReplayGeometryLog(original, GeometryLog);
  Bmp.Swap(original);
  return true;
}
