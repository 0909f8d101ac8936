// Fresh full-size pictures: what touching a new 6000 x 4000 bitmap (72 MB) costs the first time,
// beside the ways memory was had before (calloc, and malloc for a copy) and beside filling or
// copying into a buffer that is already in use, the floor. Each iteration makes its picture,
// writes every byte once and frees it, as a command that makes a new picture does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench/BenchSupport.h"
#include "platform/Graphics.h"

namespace {

constexpr int kW = 6000, kH = 4000;
const size_t kBytes = size_t(TBitmap::StrideFor(kW)) * kH;

void BM_FirstTouch_Calloc(benchmark::State& state) {
  for (auto _ : state) {
    auto* p = static_cast<uint8_t*>(std::calloc(kBytes, 1));
    std::memset(p, 0x80, kBytes);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}

void BM_FirstTouch_NewBitmap(benchmark::State& state) {
  for (auto _ : state) {
    TBitmap b(kW, kH);
    std::memset(b.ScanLine(0), 0x80, b.ByteCount());
    benchmark::DoNotOptimize(b.ScanLine(0));
  }
}

void BM_Touch_SameSizeAgain(benchmark::State& state) {
  TBitmap b(kW, kH);
  for (auto _ : state) {
    b.SetSize(kW, kH);  // black again, in the buffer it had
    std::memset(b.ScanLine(0), 0x80, b.ByteCount());
    benchmark::DoNotOptimize(b.ScanLine(0));
  }
}

void BM_Touch_UsedBufferMemset(benchmark::State& state) {
  auto* p = static_cast<uint8_t*>(std::malloc(kBytes));
  std::memset(p, 0, kBytes);
  for (auto _ : state) {
    std::memset(p, 0x80, kBytes);
    benchmark::DoNotOptimize(p);
  }
  std::free(p);
}

const TBitmap& Source() {
  static const TBitmap b = PhotoLike(kW, kH);
  return b;
}

void BM_Copy_Malloc(benchmark::State& state) {
  const TBitmap& src = Source();
  for (auto _ : state) {
    auto* p = static_cast<uint8_t*>(std::malloc(kBytes));
    std::memcpy(p, src.ScanLine(0), kBytes);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}

void BM_Copy_NewBitmap(benchmark::State& state) {
  const TBitmap& src = Source();
  for (auto _ : state) {
    TBitmap b(src);
    benchmark::DoNotOptimize(b.ScanLine(0));
  }
}

void BM_Copy_AssignSameSize(benchmark::State& state) {
  const TBitmap& src = Source();
  TBitmap b(kW, kH);
  for (auto _ : state) {
    b.Assign(src);
    benchmark::DoNotOptimize(b.ScanLine(0));
  }
}

void BM_Copy_UsedBufferMemcpy(benchmark::State& state) {
  const TBitmap& src = Source();
  auto* p = static_cast<uint8_t*>(std::malloc(kBytes));
  std::memset(p, 0, kBytes);
  for (auto _ : state) {
    std::memcpy(p, src.ScanLine(0), kBytes);
    benchmark::DoNotOptimize(p);
  }
  std::free(p);
}

BENCHMARK(BM_FirstTouch_Calloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstTouch_NewBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Touch_SameSizeAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Touch_UsedBufferMemset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy_Malloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy_NewBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy_AssignSameSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy_UsedBufferMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
