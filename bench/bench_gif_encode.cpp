// GIF encoding of a 4000 x 3000 photo-like picture with the web palette, against giflib in the
// same run. Ours does the whole save path's pixel work: the reduction to web-palette indices and
// the LZW encoding; giflib encodes the same indices with EGifPutLine. The reduction alone and
// our LZW alone are measured too, to show where the time goes.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "formats/GIFColorReduction.h"
#include "formats/GIFLZWEncoder.h"
#include "platform/Classes.h"

namespace {

constexpr int kW = 4000, kH = 3000;

const TBitmap& Photo() {
  static const TBitmap bmp = PhotoLike(kW, kH);
  return bmp;
}

const TIndexedBitmap& Reduced() {
  static const TIndexedBitmap r = ReduceBitmapColors(Photo(), 6, 0, nullptr, 8);
  return r;
}

void BM_GifEncode_Ours_ReduceAndLzw(benchmark::State& state) {
  const TBitmap& photo = Photo();
  int64_t bytes = 0;
  for (auto _ : state) {
    const TIndexedBitmap r = ReduceBitmapColors(photo, 6, 0, nullptr, 8);
    TMemoryStream out;
    TLZWEncoder encoder;
    encoder.Encode(out, 8, 256, r.Indices.data(), false, kH, kW);
    bytes = out.Size();
    benchmark::DoNotOptimize(out.Memory());
  }
  state.counters["bytes"] = double(bytes);
}

void BM_GifEncode_Ours_LzwOnly(benchmark::State& state) {
  const TIndexedBitmap& r = Reduced();
  for (auto _ : state) {
    TMemoryStream out;
    TLZWEncoder encoder;
    encoder.Encode(out, 8, 256, r.Indices.data(), false, kH, kW);
    benchmark::DoNotOptimize(out.Memory());
  }
}

void BM_GifEncode_Ours_ReduceOnly(benchmark::State& state) {
  const TBitmap& photo = Photo();
  for (auto _ : state) {
    const TIndexedBitmap r = ReduceBitmapColors(photo, 6, 0, nullptr, 8);
    benchmark::DoNotOptimize(r.Indices.data());
  }
}

int WriteVector(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

void BM_GifEncode_Giflib_PutLine(benchmark::State& state) {
  const TIndexedBitmap& r = Reduced();
  std::vector<GifColorType> colors(256);
  for (int i = 0; i < 256; ++i)
    colors[size_t(i)] = {r.Palette[size_t(i)].Red, r.Palette[size_t(i)].Green,
                         r.Palette[size_t(i)].Blue};
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, WriteVector, &err);
    ColorMapObject* map = GifMakeMapObject(256, colors.data());
    EGifPutScreenDesc(gif, kW, kH, 8, 0, nullptr);
    EGifPutImageDesc(gif, 0, 0, kW, kH, false, map);
    for (int y = 0; y < kH; ++y) EGifPutLine(gif, const_cast<GifPixelType*>(r.ScanLine(y)), kW);
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(bytes);
}

}  // namespace

BENCHMARK(BM_GifEncode_Ours_ReduceAndLzw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifEncode_Giflib_PutLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifEncode_Ours_LzwOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifEncode_Ours_ReduceOnly)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
