// Reading a packed texture (the largest packed resources) from the generated installation data:
// the whole reader (file, unscramble, inflate in blocks into a stream) against zlib inflating the
// same, already unscrambled bytes in one call, the least any reader has to do.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "formats/Ucompress.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

namespace {

std::string TextureFile() {
  return AppFolder() + "source/texture/Burlap.ssl";
}

// False, with the benchmark marked as skipped, when the installation data has not been built.
bool HaveTextureFile(benchmark::State& state) {
  if (FileExists(TextureFile())) return true;
  state.SkipWithError("build the installation data first (target vemla_resources)");
  return false;
}

void BM_LoadPackedResource(benchmark::State& state) {
  const std::string path = TextureFile();
  if (!HaveTextureFile(state)) return;
  int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream s;
    Ucompress::LoadPackedResource(path, s);
    bytes = s.Size();
    benchmark::DoNotOptimize(s.Memory());
  }
  state.counters["payload_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LoadPackedResource)->Unit(benchmark::kMillisecond);

// The file read and the unscrambling alone, without the inflating.
void BM_DescrambleFile(benchmark::State& state) {
  const std::string path = TextureFile();
  if (!HaveTextureFile(state)) return;
  for (auto _ : state) {
    TMemoryStream plain;
    DescrambleFileToStream(path, plain, Ucompress::kStartKey);
    benchmark::DoNotOptimize(plain.Memory());
  }
}
BENCHMARK(BM_DescrambleFile)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompressPeer(benchmark::State& state) {
  const std::string path = TextureFile();
  if (!HaveTextureFile(state)) return;
  TMemoryStream plain;
  DescrambleFileToStream(path, plain, Ucompress::kStartKey);
  std::vector<uint8_t> out(Ucompress::kMaxPayloadBytes);
  for (auto _ : state) {
    uLongf n = out.size();
    if (uncompress(out.data(), &n, plain.Memory(), plain.Size()) != Z_OK) {
      state.SkipWithError("uncompress failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ZlibUncompressPeer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
