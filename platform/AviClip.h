// Uncompressed AVI clips of 24-bit frames: the busy animation's file format. Reading checks every
// size against the file and the caps below before it allocates anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Graphics.h"

class TAviClip {
 public:
  static constexpr int kMaxSide = 1024;
  static constexpr int kMaxFrames = 1000;
  static constexpr uint64_t kMaxFileBytes = uint64_t(64) << 20;

  // Reads the clip; throws Exception with the reason when the file is missing, damaged, too
  // large or not an uncompressed 24-bit clip. The clip is unchanged then.
  void LoadFromFile(const std::string& fileName);
  void LoadFromBytes(const uint8_t* data, size_t size);
  void Clear();

  bool Empty() const { return frames_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  // The time each frame shows, from the clip's main header (never 0).
  uint32_t MicroSecPerFrame() const { return microSecPerFrame_; }
  // Frame index (0 .. FrameCount() - 1), row 0 the top row.
  const TBitmap& Frame(int index) const { return frames_.at(static_cast<size_t>(index)); }

 private:
  int width_ = 0;
  int height_ = 0;
  uint32_t microSecPerFrame_ = 0;
  std::vector<TBitmap> frames_;
};

// Writes frames of one size as an uncompressed 24-bit clip, atomically. Throws Exception when
// there are no frames, they differ in size or exceed the caps, or the file can't be written.
void SaveAviClip(const std::string& path, const std::vector<TBitmap>& frames,
                 uint32_t microSecPerFrame);
