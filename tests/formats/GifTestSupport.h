// Helpers of the GIF tests: expected pictures read with libpng, GIF files built byte by byte,
// and an image that records its warnings.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/GIFImage.h"

// A PNG decoded by libpng to 8-bit RGBA.
struct TRgbaPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // Width x Height x 4
  const uint8_t* At(int x, int y) const { return &Pixels[(size_t(y) * Width + x) * 4]; }
};

inline bool ReadPngRgba(const std::string& path, TRgbaPicture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out.Width = static_cast<int>(image.width);
  out.Height = static_cast<int>(image.height);
  out.Pixels.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, out.Pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Bytes of a GIF file under construction.
struct TGifBytes {
  std::vector<uint8_t> B;
  TGifBytes& Add(std::initializer_list<int> bytes) {
    for (int b : bytes) B.push_back(static_cast<uint8_t>(b));
    return *this;
  }
  TGifBytes& Word(int v) { return Add({v & 0xFF, (v >> 8) & 0xFF}); }
  TGifBytes& Text(const std::string& s) {
    B.insert(B.end(), s.begin(), s.end());
    return *this;
  }
  // "GIF89a", the screen descriptor and a global table of 2^(bits) grey entries.
  TGifBytes& Header(int w, int h, int bits = 2) {
    Text("GIF89a").Word(w).Word(h).Add({0x80 | 0x70 | (bits - 1), 0, 0});
    for (int i = 0; i < (1 << bits); ++i) Add({i * 40, i * 40, i * 40});
    return *this;
  }
  TGifBytes& Descriptor(int l, int t, int w, int h, int packed = 0) {
    return Add({','}).Word(l).Word(t).Word(w).Word(h).Add({packed});
  }
  // Codes of the given width packed LSB first into one sub-block run, then the terminator.
  TGifBytes& Codes(int minCodeSize, const std::vector<std::pair<int, int>>& codes,
                   int blockSize = 255) {
    std::vector<uint8_t> data;
    uint32_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
      acc |= uint32_t(code) << bits;
      bits += width;
      while (bits >= 8) {
        data.push_back(uint8_t(acc));
        acc >>= 8;
        bits -= 8;
      }
    }
    if (bits > 0) data.push_back(uint8_t(acc));
    Add({minCodeSize});
    for (size_t at = 0; at < data.size(); at += size_t(blockSize)) {
      const size_t n = std::min(data.size() - at, size_t(blockSize));
      B.push_back(uint8_t(n));
      B.insert(B.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    return Add({0});
  }
  TGifBytes& Trailer() { return Add({';'}); }
};

// An image that keeps its warnings.
struct TWarnedImage {
  TGIFImage Image;
  std::vector<std::string> Warnings;
  TWarnedImage() {
    Image.OnWarning = [this](void*, int, const std::string& m) { Warnings.push_back(m); };
  }
  bool Warned(const std::string& m) const {
    for (const auto& w : Warnings)
      if (w == m) return true;
    return false;
  }
  void Load(const std::vector<uint8_t>& bytes) {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    s.SetPosition(0);
    Image.LoadFromStream(s);
  }
};
