// GIF decoding against giflib in the same run: a 4000 x 3000 single-frame picture and a 100-frame
// 640 x 480 animation, both read from memory. Ours loads a TGIFImage (header, blocks, LZW into
// frame pixels); giflib's DGifSlurp does the same work into its SavedImages. The files are
// written by giflib from photo-like indices, so both read the same bytes. Opening the big
// picture as the editor does (decode and draw onto a 24-bit bitmap) is shown for scale, and so is
// opening the animation (no delays: all 100 images make its first picture) and a high-colour
// picture built of 192 tiles of 250 x 250 with their own colour tables and no delays (every tile
// composed onto the screen), beside giflib decoding the same file and composing its images
// through their colour tables as a viewer does.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/GIFImage.h"
#include "platform/Classes.h"

namespace {

// Photo-like indices: smooth ramps with fine noise, as the web-palette reduction of a photo gives.
std::vector<uint8_t> Indices(int w, int h, uint32_t seed) {
  std::vector<uint8_t> idx(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int n = int(seed >> 30);
      const int r = std::min(5, x * 6 / w + (n == 3)), g = std::min(5, y * 6 / h + (n == 2));
      const int b = ((x / 97 + y / 61) & 1) * 3 + (n == 1);
      idx[size_t(y) * w + x] = uint8_t(r * 36 + g * 6 + b);
    }
  return idx;
}

std::vector<uint8_t> GiflibFile(int w, int h, int frames) {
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
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 216; ++i)
    map->Colors[i] =
        GifColorType{uint8_t(i / 36 * 51), uint8_t(i / 6 % 6 * 51), uint8_t(i % 6 * 51)};
  EGifPutScreenDesc(gif, w, h, 8, 0, map);
  for (int f = 0; f < frames; ++f) {
    std::vector<uint8_t> idx = Indices(w, h, 77u + uint32_t(f));
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    for (int y = 0; y < h; ++y) EGifPutLine(gif, &idx[size_t(y) * w], w);
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// 4000 x 3000 in tiles of 250 x 250, each with a local table of its own tint and no graphic
// control extension.
std::vector<uint8_t> GiflibTiledFile() {
  constexpr int kW = 4000, kH = 3000, kTile = 250;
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
  EGifPutScreenDesc(gif, kW, kH, 8, 0, nullptr);
  std::vector<uint8_t> row(kTile);
  for (int ty = 0; ty < kH / kTile; ++ty)
    for (int tx = 0; tx < kW / kTile; ++tx) {
      ColorMapObject* map = GifMakeMapObject(256, nullptr);
      for (int i = 0; i < 256; ++i)
        map->Colors[i] = GifColorType{uint8_t(i), uint8_t(tx * 16 + i / 16), uint8_t(ty * 20)};
      EGifPutImageDesc(gif, tx * kTile, ty * kTile, kTile, kTile, false, map);
      const std::vector<uint8_t> idx = Indices(kTile, kTile, 5u + uint32_t(ty * 16 + tx));
      for (int y = 0; y < kTile; ++y)
        EGifPutLine(gif, const_cast<uint8_t*>(&idx[size_t(y) * kTile]), kTile);
      GifFreeMapObject(map);
    }
  EGifCloseFile(gif, &err);
  return out;
}

const std::vector<uint8_t>& Tiled() {
  static const std::vector<uint8_t> f = GiflibTiledFile();
  return f;
}

const std::vector<uint8_t>& Big() {
  static const std::vector<uint8_t> f = GiflibFile(4000, 3000, 1);
  return f;
}
const std::vector<uint8_t>& Anim() {
  static const std::vector<uint8_t> f = GiflibFile(640, 480, 100);
  return f;
}

void Ours(benchmark::State& state, const std::vector<uint8_t>& file) {
  TMemoryStream s;
  s.WriteBuffer(file.data(), int64_t(file.size()));
  for (auto _ : state) {
    s.SetPosition(0);
    TGIFImage image;
    image.LoadFromStream(s);
    benchmark::DoNotOptimize(image.Images()[0]->Data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void Giflib(benchmark::State& state, const std::vector<uint8_t>& file) {
  struct TSource {
    const std::vector<uint8_t>* Bytes;
    size_t At;
  };
  for (auto _ : state) {
    TSource src{&file, 0};
    int err = 0;
    GifFileType* gif = DGifOpen(
        &src,
        [](GifFileType* g, GifByteType* d, int n) {
          auto* s = static_cast<TSource*>(g->UserData);
          const size_t k = std::min(size_t(n), s->Bytes->size() - s->At);
          std::memcpy(d, s->Bytes->data() + s->At, k);
          s->At += k;
          return int(k);
        },
        &err);
    if (DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &err);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void BM_GifDecode_4000x3000_Ours(benchmark::State& state) {
  Ours(state, Big());
}
void BM_GifDecode_4000x3000_Giflib(benchmark::State& state) {
  Giflib(state, Big());
}
void BM_GifDecode_Anim100x640x480_Ours(benchmark::State& state) {
  Ours(state, Anim());
}
void BM_GifDecode_Anim100x640x480_Giflib(benchmark::State& state) {
  Giflib(state, Anim());
}

// Opening as the editor does: the picture read straight onto a 24-bit bitmap.
void OursToBitmap(benchmark::State& state, const std::vector<uint8_t>& file) {
  TMemoryStream s;
  s.WriteBuffer(file.data(), int64_t(file.size()));
  for (auto _ : state) {
    s.SetPosition(0);
    TGIFImage image;
    TBitmap bmp;
    image.LoadToBitmap(s, bmp);
    benchmark::DoNotOptimize(bmp.ScanLine(0));
  }
}

void BM_GifOpen_4000x3000_OursToBitmap(benchmark::State& state) {
  OursToBitmap(state, Big());
}
void BM_GifOpen_Anim100x640x480_OursToBitmap(benchmark::State& state) {
  OursToBitmap(state, Anim());
}
void BM_GifOpen_Tiled4000x3000_OursToBitmap(benchmark::State& state) {
  OursToBitmap(state, Tiled());
}

void BM_GifOpen_Tiled4000x3000_GiflibComposed(benchmark::State& state) {
  struct TSource {
    const std::vector<uint8_t>* Bytes;
    size_t At;
  };
  for (auto _ : state) {
    TSource src{&Tiled(), 0};
    int err = 0;
    GifFileType* gif = DGifOpen(
        &src,
        [](GifFileType* g, GifByteType* d, int n) {
          auto* s = static_cast<TSource*>(g->UserData);
          const size_t k = std::min(size_t(n), s->Bytes->size() - s->At);
          std::memcpy(d, s->Bytes->data() + s->At, k);
          s->At += k;
          return int(k);
        },
        &err);
    if (DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
    std::vector<uint8_t> rgb(size_t(gif->SWidth) * gif->SHeight * 3, 255);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& im = gif->SavedImages[i];
      const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
      for (int y = 0; y < im.ImageDesc.Height; ++y) {
        const uint8_t* in = im.RasterBits + size_t(y) * im.ImageDesc.Width;
        uint8_t* o = &rgb[(size_t(im.ImageDesc.Top + y) * gif->SWidth + im.ImageDesc.Left) * 3];
        for (int x = 0; x < im.ImageDesc.Width; ++x, o += 3) {
          const GifColorType& c = map->Colors[in[x]];
          o[0] = c.Blue;
          o[1] = c.Green;
          o[2] = c.Red;
        }
      }
    }
    benchmark::DoNotOptimize(rgb.data());
    DGifCloseFile(gif, &err);
  }
}

BENCHMARK(BM_GifDecode_4000x3000_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifDecode_4000x3000_Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifDecode_Anim100x640x480_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifDecode_Anim100x640x480_Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifOpen_4000x3000_OursToBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifOpen_Anim100x640x480_OursToBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifOpen_Tiled4000x3000_OursToBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifOpen_Tiled4000x3000_GiflibComposed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
