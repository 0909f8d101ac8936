// A zlib stream deflated in pieces on several threads: one valid stream of the same data,
// the same bytes whatever the threads and the write calls, matches across the cuts, and every
// failure reported to the caller.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/ParallelDeflate.h"

namespace {

struct EDeflateFailed {
  int Code;
};

void FailWithCode(int code) {
  throw EDeflateFailed{code};
}

struct TRun {
  size_t PieceBytes;
  int Workers;
  size_t WriteBytes;  // the size of each Write call; 0 writes everything at once
  uint64_t Announced;
  int Level = 7;
  int Strategy = Z_FILTERED;
};

std::vector<uint8_t> DeflateWith(const std::vector<uint8_t>& data, const TRun& run,
                                 int* workers = nullptr) {
  std::vector<uint8_t> out;
  TParallelDeflate z(
      run.Level, run.Strategy, run.Announced,
      [&out](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }, FailWithCode,
      run.PieceBytes, run.Workers);
  if (workers) *workers = z.Workers();
  const size_t step = run.WriteBytes ? run.WriteBytes : std::max<size_t>(data.size(), 1);
  for (size_t at = 0; at < data.size(); at += step)
    z.Write(data.data() + at, std::min(step, data.size() - at));
  z.Finish();
  return out;
}

// Whether the stream is one zlib stream, Adler-32 checked, that inflates to exactly want with
// nothing after its end.
::testing::AssertionResult InflatesTo(const std::vector<uint8_t>& stream,
                                      const std::vector<uint8_t>& want) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return ::testing::AssertionFailure() << "inflateInit";
  std::vector<uint8_t> got(want.size() + 1);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = uInt(stream.size());
  z.next_out = got.data();
  z.avail_out = uInt(got.size());
  const int r = inflate(&z, Z_FINISH);
  const size_t left = z.avail_in, produced = z.total_out;
  inflateEnd(&z);
  if (r != Z_STREAM_END) return ::testing::AssertionFailure() << "inflate answers " << r;
  if (left != 0) return ::testing::AssertionFailure() << left << " bytes after the stream's end";
  got.resize(produced);
  if (got != want) return ::testing::AssertionFailure() << "inflated " << produced << " bytes";
  return ::testing::AssertionSuccess();
}

std::vector<uint8_t> NoiseBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 23);
  return v;
}

// Rows of a smooth ramp with a little noise, repeating with small changes: matches near and
// far, literals, and runs that cross any cut.
std::vector<uint8_t> PictureLikeBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    v[i] = uint8_t((i % 997) / 4 + (i / 5003) % 7 + ((seed >> 29) == 0 ? seed >> 24 : 0));
  }
  return v;
}

// One plain zlib deflate of all the data in a single call.
std::vector<uint8_t> OneShot(const std::vector<uint8_t>& data, int level, int strategy) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
  std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(ParallelDeflate, InflatesToTheDataWithTheSameBytesForAnyThreadsAndWrites) {
  const size_t P = 5000;  // small pieces keep the test quick; below the window, one dictionary
                          // spans several pieces
  const struct {
    const char* What;
    std::vector<uint8_t> Data;
    size_t PieceBytes;
    uint64_t Announced;  // 0: the data's own size
  } cases[] = {
      {"nothing", {}, P, 0},
      {"nothing where pieces were announced", {}, P, 10 * P},
      {"exactly one piece", PictureLikeBytes(P, 1), P, 0},
      {"one byte over a piece", PictureLikeBytes(P + 1, 2), P, 0},
      {"whole pieces, the last one full", PictureLikeBytes(4 * P, 3), P, 0},
      {"many pieces, dictionaries spanning several", PictureLikeBytes(23 * P + 17, 4), P, 0},
      {"noise in many pieces", NoiseBytes(9 * P + 3, 5), P, 0},
      {"pieces larger than the window", PictureLikeBytes(600000, 6), 70000, 0},
      {"fewer bytes than announced", PictureLikeBytes(2 * P + P / 2, 7), P, 5 * P},
      {"more bytes than announced", PictureLikeBytes(3 * P + 5, 8), P, 10},
      {"a piece of one byte", PictureLikeBytes(300, 9), 1, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    const uint64_t announced = c.Announced ? c.Announced : c.Data.size();
    const std::vector<uint8_t> serial = DeflateWith(c.Data, {c.PieceBytes, 1, 0, announced});
    ASSERT_TRUE(InflatesTo(serial, c.Data));
    for (int workers : {0, 2, 3, 8})
      for (size_t writes : {size_t(0), size_t(1), size_t(301), c.PieceBytes + 7}) {
        SCOPED_TRACE("workers " + std::to_string(workers) + ", writes of " +
                     std::to_string(writes));
        EXPECT_EQ(DeflateWith(c.Data, {c.PieceBytes, workers, writes, announced}), serial);
      }
  }
}

// Data that fits in one piece is deflated as one stream: the bytes zlib itself makes of it,
// however the data was handed over (at level 0 the stored blocks follow the calls, as in zlib).
TEST(ParallelDeflate, OnePieceIsZlibsOwnStream) {
  for (auto [level, strategy] :
       {std::pair{7, Z_FILTERED}, {7, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY}, {9, Z_RLE}}) {
    for (size_t n : {size_t(0), size_t(1), size_t(40000), kDeflatePieceBytes}) {
      SCOPED_TRACE(std::to_string(level) + "/" + std::to_string(strategy) + " " +
                   std::to_string(n));
      const std::vector<uint8_t> data = PictureLikeBytes(n, uint32_t(n + 3));
      int workers = -1;
      EXPECT_EQ(DeflateWith(data, {kDeflatePieceBytes, 0, 18001, n, level, strategy}, &workers),
                OneShot(data, level, strategy));
      EXPECT_EQ(workers, 0);
    }
  }
}

// A stream in pieces starts with the same zlib header as one stream of the same settings.
TEST(ParallelDeflate, PiecesStartWithTheHeaderOfOneStream) {
  const std::vector<uint8_t> data = PictureLikeBytes(50000, 11);
  for (int level : {1, 6, 7, 9}) {
    SCOPED_TRACE(level);
    const auto pieces = DeflateWith(data, {4096, 4, 0, data.size(), level});
    const auto one = OneShot(data, level, Z_FILTERED);
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], one[0]);
    EXPECT_EQ(pieces[1], one[1]);
  }
}

// Every piece sees the data before it: a block of noise repeated over and over compresses
// almost as well as in one stream, where pieces deflated alone would each hold their noise.
TEST(ParallelDeflate, MatchesReachBackAcrossTheCuts) {
  const size_t block = 3000;
  const std::vector<uint8_t> one = NoiseBytes(block, 21);
  std::vector<uint8_t> data;
  for (int i = 0; i < 40; ++i) data.insert(data.end(), one.begin(), one.end());
  for (size_t piece : {block, block / 3, 2 * block + 11}) {
    SCOPED_TRACE(piece);
    const auto out = DeflateWith(data, {piece, 4, 0, data.size()});
    EXPECT_TRUE(InflatesTo(out, data));
    // A cut costs a block header and a sync marker over one stream; a piece alone would cost
    // its whole size.
    EXPECT_LT(out.size(), OneShot(data, 7, Z_FILTERED).size() + 40 * (data.size() / piece + 1));
  }
}

TEST(ParallelDeflate, FailuresReachTheCaller) {
  const std::vector<uint8_t> data = PictureLikeBytes(20 * 4096, 31);
  // zlib refuses the level: at once for one stream, from the threads for pieces.
  for (auto [announced, workers] :
       {std::pair{uint64_t(100), 0}, {uint64_t(data.size()), 1}, {uint64_t(data.size()), 4}}) {
    SCOPED_TRACE(std::to_string(announced) + " bytes, workers " + std::to_string(workers));
    try {
      DeflateWith(data, {4096, workers, 0, announced, 42});
      ADD_FAILURE() << "no failure reported";
    } catch (const EDeflateFailed& e) {
      EXPECT_EQ(e.Code, Z_STREAM_ERROR);
    }
  }
  // The receiver fails half-way (a full disk): its error comes out, and the threads stop.
  for (int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    int calls = 0;
    auto run = [&] {
      TParallelDeflate z(
          7, Z_FILTERED, data.size(),
          [&calls](const uint8_t*, size_t) {
            if (++calls == 3) throw std::runtime_error("disk full");
          },
          FailWithCode, 4096, workers);
      for (size_t at = 0; at < data.size(); at += 1000)
        z.Write(data.data() + at, std::min<size_t>(1000, data.size() - at));
      z.Finish();
    };
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_EQ(calls, 3);
  }
}

}  // namespace
