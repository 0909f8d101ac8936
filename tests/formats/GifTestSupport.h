// Helpers of the GIF tests: expected pictures read with libpng, GIF files built byte by byte,
// and an image that records its warnings.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/GIFImage.h"

namespace gif_fixtures {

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
  // The looping application extension (loops 0: for ever) under the given identifier.
  TGifBytes& Looping(int loops, const std::string& identifier = "NETSCAPE2.0") {
    return Add({'!', 0xFF, 11}).Text(identifier).Add({3, 1}).Word(loops).Add({0});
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

// giflib as the oracle: writes one frame of indices with a palette of 2^bits grey-ish entries.
inline std::vector<uint8_t> GiflibEncode(int w, int h, const std::vector<uint8_t>& indices,
                                         int bits, bool interlace = false) {
  std::vector<uint8_t> out;
  int err = 0;
  GifFileType* gif = EGifOpen(
      &out,
      [](GifFileType* g, const GifByteType* d, int n) {
        auto* v = static_cast<std::vector<uint8_t>*>(g->UserData);
        v->insert(v->end(), d, d + n);
        return n;
      },
      &err);
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  for (int i = 0; i < (1 << bits); ++i)
    map->Colors[i] = GifColorType{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 13)};
  EGifPutScreenDesc(gif, w, h, bits, 0, map);
  EGifPutImageDesc(gif, 0, 0, w, h, interlace, nullptr);
  std::vector<uint8_t> row(static_cast<size_t>(w));
  if (interlace) {
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = start[p]; y < h; y += step[p]) {
        std::memcpy(row.data(), &indices[size_t(y) * w], size_t(w));
        EGifPutLine(gif, row.data(), w);
      }
  } else {
    for (int y = 0; y < h; ++y) {
      std::memcpy(row.data(), &indices[size_t(y) * w], size_t(w));
      EGifPutLine(gif, row.data(), w);
    }
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

struct TGiflibFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;   // top row first (DGifSlurp undoes interlacing)
  std::vector<uint8_t> Palette;  // red, green, blue of the frame's active table
};

// Decodes with DGifSlurp; false when giflib refuses the file.
inline bool GiflibDecode(const std::vector<uint8_t>& bytes, std::vector<TGiflibFrame>& frames,
                         int* screenW = nullptr, int* screenH = nullptr) {
  struct TSource {
    const std::vector<uint8_t>* Bytes;
    size_t At;
  } src{&bytes, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(
      &src,
      [](GifFileType* g, GifByteType* d, int n) {
        auto* s = static_cast<TSource*>(g->UserData);
        const int k = int(std::min<size_t>(size_t(n), s->Bytes->size() - s->At));
        std::memcpy(d, s->Bytes->data() + s->At, size_t(k));
        s->At += size_t(k);
        return k;
      },
      &err);
  if (!gif) return false;
  const bool ok = DGifSlurp(gif) == GIF_OK;
  if (ok) {
    if (screenW) *screenW = gif->SWidth;
    if (screenH) *screenH = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& s = gif->SavedImages[i];
      TGiflibFrame f;
      f.Left = s.ImageDesc.Left;
      f.Top = s.ImageDesc.Top;
      f.Width = s.ImageDesc.Width;
      f.Height = s.ImageDesc.Height;
      const size_t n = size_t(f.Width) * size_t(f.Height);
      f.Pixels.assign(s.RasterBits, s.RasterBits + n);
      const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
      if (map)
        for (int c = 0; c < map->ColorCount; ++c)
          f.Palette.insert(f.Palette.end(),
                           {map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue});
      frames.push_back(std::move(f));
    }
  }
  DGifCloseFile(gif, &err);
  return ok;
}

}  // namespace gif_fixtures
