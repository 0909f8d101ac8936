// Small fixtures shared by the tests: a scratch folder that cleans up after itself and bitmaps
// made for checking pixels.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Random.h"

// A new empty folder under /tmp, removed with everything in it when the object goes.
class TTempDir {
 public:
  TTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vemla-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "cannot create a scratch folder";
    path_ = tmpl + "/";
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  // The folder with its trailing '/'.
  const std::string& Path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Random bytes from the program's generator seeded with seed.
inline TBitmap Noise(int w, int h, uint32_t seed) {
  System::SetRandSeed(seed);
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < 3 * w; ++i) b.ScanLine(y)[i] = static_cast<uint8_t>(System::Random(256));
  return b;
}

// A bitmap of one colour, filled through its canvas.
inline TBitmap Flat(int w, int h, TColor c) {
  TBitmap b(w, h);
  b.Canvas().Brush.Color = c;
  b.Canvas().FillRect(Rect(0, 0, w, h));
  return b;
}

// The blue, green and red bytes of a pixel, or of a colour.
inline std::vector<uint8_t> Px(const TBitmap& b, int x, int y) {
  const uint8_t* p = b.ScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}
inline std::vector<uint8_t> Px(TColor c) {
  return {GetBValue(c), GetGValue(c), GetRValue(c)};
}
