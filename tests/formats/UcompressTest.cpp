// The packed resource reader against the packer: the scramble's vectors, round trips, and files
// that are missing, empty, cut short, damaged, followed by stray bytes or too large.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../FakeServices.h"
#include "../TestSupport.h"
#include "formats/Ucompress.h"
#include "platform/SysUtils.h"
#include "resources/ResourcePacker.h"

namespace {

const std::string kReaderError = "解压文件时出现内部错误:\nerror";

class UcompressTest : public ::testing::Test {
 protected:
  void SetUp() override { SetServices(&fake_); }
  void TearDown() override { SetServices(nullptr); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.Path(name);
    WriteFileAtomic(path, bytes.data(), bytes.size());
    return path;
  }
  static std::vector<uint8_t> Contents(TMemoryStream& s) {
    return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
  }
  // Bytes that deflate poorly, so a payload spans several blocks of the reader.
  static std::vector<uint8_t> Payload(size_t n, uint32_t seed) {
    std::vector<uint8_t> p(n);
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
      x = x * 1103515245u + 12345u;
      p[i] = static_cast<uint8_t>((x >> 16) % 7 == 0 ? x >> 24 : i / 97);
    }
    return p;
  }
  // A zlib stream of the payload at the default level, not scrambled.
  static std::vector<uint8_t> Deflate(const std::vector<uint8_t>& payload) {
    uLongf n = compressBound(payload.size());
    std::vector<uint8_t> out(n);
    EXPECT_EQ(compress(out.data(), &n, payload.data(), payload.size()), Z_OK);
    out.resize(n);
    return out;
  }

  TFakeServices fake_;
  TTempDir dir_;
};

TEST_F(UcompressTest, ScrambleMatchesTheWorkedVectorsAndDescramblingUndoesIt) {
  struct Case {
    std::vector<uint8_t> plain, scrambled;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x00, 0x00}, {0x20, 0x26, 0xBC, 0xA0}},
      {{0x78, 0x9C}, {0x58, 0xEF}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrambleBytes(c.plain, Ucompress::kStartKey), c.scrambled);
    TMemoryStream dest;
    dest.WriteBuffer("old", 3);
    DescrambleFileToStream(Write("v.bin", c.scrambled), dest, Ucompress::kStartKey);
    EXPECT_EQ(Contents(dest), c.plain);
    EXPECT_EQ(dest.Position(), 0);
  }
}

TEST_F(UcompressTest, TheKeyMovesOnWithTheScrambledByteNotThePlainOne) {
  // With start key k, a first byte s1 and the key k' = ((k + s1) * 90466 + 91833) mod 65536,
  // the second byte is unscrambled with k' shr 8.
  const uint16_t key = 0x1234;
  const uint8_t s1 = 0xA5, s2 = 0x3C;
  const uint32_t k2 = ((key + s1) * 90466u + 91833u) & 0xFFFF;
  TMemoryStream dest;
  DescrambleFileToStream(Write("k.bin", {s1, s2}), dest, key);
  ASSERT_EQ(dest.Size(), 2);
  EXPECT_EQ(dest.Memory()[0], s1 ^ (key >> 8));
  EXPECT_EQ(dest.Memory()[1], s2 ^ (k2 >> 8));
}

TEST_F(UcompressTest, DescramblingUndoesScramblingForAnyLengthAndKey) {
  // Lengths around the unscrambler's steps of four bytes, and keys whose high bytes differ.
  for (uint16_t key : {uint16_t(0), uint16_t(8206), uint16_t(0xFFFF), uint16_t(0x8001)})
    for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(5), size_t(7), size_t(8),
                     size_t(9), size_t(4099)}) {
      SCOPED_TRACE(testing::Message() << "key " << key << ", " << n << " bytes");
      const std::vector<uint8_t> plain = Payload(n, key + static_cast<uint32_t>(n));
      TMemoryStream dest;
      DescrambleFileToStream(Write("s.bin", ScrambleBytes(plain, key)), dest, key);
      EXPECT_EQ(Contents(dest), plain);
    }
}

TEST_F(UcompressTest, RoundTripAppendsAtThePositionAndRewinds) {
  // Sizes around the reader's block of 16534 bytes, and one of many blocks.
  for (size_t n : {size_t(1), size_t(16533), size_t(16534), size_t(16535), size_t(200000)}) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> payload = Payload(n, static_cast<uint32_t>(n));
    const std::string path = Write("r.ssl", PackResource(payload));
    TMemoryStream s;
    s.WriteBuffer("head", 4);
    Ucompress::LoadPackedResource(path, s);
    EXPECT_TRUE(fake_.messages.empty());
    EXPECT_EQ(s.Position(), 0);
    std::vector<uint8_t> expected = {'h', 'e', 'a', 'd'};
    expected.insert(expected.end(), payload.begin(), payload.end());
    EXPECT_EQ(Contents(s), expected);
  }
}

TEST_F(UcompressTest, MissingFileLeavesTheStreamUntouchedSilently) {
  TMemoryStream s;
  s.WriteBuffer("abc", 3);
  Ucompress::LoadPackedResource(dir_.Path("no such.ssl"), s);
  EXPECT_TRUE(fake_.messages.empty());
  EXPECT_EQ(s.Size(), 3);
  EXPECT_EQ(s.Position(), 3);
}

TEST_F(UcompressTest, EmptyFileGivesAnEmptyRewoundStreamSilently) {
  TMemoryStream s;
  Ucompress::LoadPackedResource(Write("empty.ssl", {}), s);
  EXPECT_TRUE(fake_.messages.empty());
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

TEST_F(UcompressTest, FileCutShortGivesTheInflatedPrefixWithoutMessage) {
  const std::vector<uint8_t> payload = Payload(100000, 7);
  const std::vector<uint8_t> packed = PackResource(payload);
  for (size_t keep :
       {size_t(1), size_t(2), packed.size() / 3, packed.size() - 5, packed.size() - 1}) {
    SCOPED_TRACE(keep);
    fake_.messages.clear();
    TMemoryStream s;
    Ucompress::LoadPackedResource(
        Write("cut.ssl", std::vector<uint8_t>(packed.begin(), packed.begin() + keep)), s);
    EXPECT_TRUE(fake_.messages.empty());
    ASSERT_LE(s.Size(), static_cast<int64_t>(payload.size()));
    EXPECT_TRUE(std::equal(s.Memory(), s.Memory() + s.Size(), payload.begin()));
    EXPECT_EQ(s.Position(), 0);
  }
}

TEST_F(UcompressTest, DamagedFilesAreReportedAsErrors) {
  const std::vector<uint8_t> payload = Payload(50000, 3);
  std::vector<uint8_t> flipped = PackResource(payload);
  flipped[flipped.size() / 2] ^= 0x55;  // every byte after it unscrambles wrongly
  std::vector<uint8_t> badHeader = PackResource(payload);
  badHeader[0] ^= 0x01;
  // A stream that needs a preset dictionary: packed resources never have one.
  std::vector<uint8_t> dictionary;
  {
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 6), Z_OK);
    const char dict[] = "a preset dictionary";
    deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dict), sizeof dict);
    std::vector<uint8_t> out(deflateBound(&zs, payload.size()));
    zs.next_in = const_cast<Bytef*>(payload.data());
    zs.avail_in = payload.size();
    zs.next_out = out.data();
    zs.avail_out = out.size();
    ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    dictionary = ScrambleBytes(out, Ucompress::kStartKey);
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"plain zlib, not scrambled", Deflate(payload)},
      {"scrambled with another key", ScrambleBytes(Deflate(payload), 1234)},
      {"one byte changed mid-file", flipped},
      {"zlib header changed", badHeader},
      {"preset dictionary", dictionary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.messages.clear();
    TMemoryStream s;
    Ucompress::LoadPackedResource(Write("bad.ssl", c.bytes), s);
    ASSERT_EQ(fake_.messages.size(), 1u);
    EXPECT_EQ(fake_.messages[0].text, kReaderError);
    EXPECT_EQ(fake_.messages[0].type, TMsgDlgType::mtError);
    // What arrived before the failure stays, unrewound.
    EXPECT_LT(s.Size(), static_cast<int64_t>(payload.size()));
    EXPECT_EQ(s.Position(), s.Size());
  }
}

TEST_F(UcompressTest, BytesAfterTheStreamAreIgnored) {
  const std::vector<uint8_t> payload = Payload(30000, 11);
  uLongf n = compressBound(payload.size());
  std::vector<uint8_t> plain(n);
  ASSERT_EQ(compress(plain.data(), &n, payload.data(), payload.size()), Z_OK);
  plain.resize(n);
  // Stray bytes, then a whole second stream: neither belongs to the payload.
  const std::vector<uint8_t> more = Deflate(Payload(500, 12));
  plain.insert(plain.end(), {0xDE, 0xAD, 0xBE, 0xEF});
  plain.insert(plain.end(), more.begin(), more.end());
  TMemoryStream s;
  Ucompress::LoadPackedResource(Write("t.ssl", ScrambleBytes(plain, Ucompress::kStartKey)), s);
  EXPECT_TRUE(fake_.messages.empty());
  EXPECT_EQ(Contents(s), payload);
  EXPECT_EQ(s.Position(), 0);
}

// A packed file of n zero bytes, deflated in pieces so the test holds no payload in memory.
std::vector<uint8_t> PackedZeros(int64_t n) {
  z_stream zs{};
  EXPECT_EQ(deflateInit(&zs, 1), Z_OK);
  const std::vector<uint8_t> zeros(1 << 20, 0);
  std::vector<uint8_t> out;
  uint8_t buf[1 << 16];
  int flush = Z_NO_FLUSH;
  do {
    if (zs.avail_in == 0 && flush == Z_NO_FLUSH) {
      const int64_t piece = std::min<int64_t>(n, zeros.size());
      n -= piece;
      zs.next_in = const_cast<Bytef*>(zeros.data());
      zs.avail_in = static_cast<uInt>(piece);
      if (n == 0) flush = Z_FINISH;
    }
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    deflate(&zs, flush);
    out.insert(out.end(), buf, buf + (sizeof buf - zs.avail_out));
  } while (!(flush == Z_FINISH && zs.avail_out != 0));
  deflateEnd(&zs);
  return ScrambleBytes(out, Ucompress::kStartKey);
}

TEST_F(UcompressTest, PayloadPastTheBoundIsRefusedBeforeItFillsMemory) {
  TMemoryStream s;
  Ucompress::LoadPackedResource(Write("big.ssl", PackedZeros(Ucompress::kMaxPayloadBytes + 1)), s);
  ASSERT_EQ(fake_.messages.size(), 1u);
  EXPECT_EQ(fake_.messages[0].text, kReaderError);
  EXPECT_LE(s.Size(), Ucompress::kMaxPayloadBytes);

  // Exactly at the bound still loads.
  fake_.messages.clear();
  TMemoryStream t;
  Ucompress::LoadPackedResource(Write("fits.ssl", PackedZeros(Ucompress::kMaxPayloadBytes)), t);
  EXPECT_TRUE(fake_.messages.empty());
  EXPECT_EQ(t.Size(), Ucompress::kMaxPayloadBytes);
  EXPECT_EQ(t.Position(), 0);
}

TEST_F(UcompressTest, FileLongerThanAnyBoundedPayloadIsReportedUnread) {
  const std::string path = dir_.Path("huge.ssl");
  {
    TFileStream f(path, fmCreate);
    f.SetSize(Ucompress::kMaxPackedFileBytes + 1);  // sparse: no disk used
  }
  TMemoryStream s;
  Ucompress::LoadPackedResource(path, s);
  ASSERT_EQ(fake_.messages.size(), 1u);
  EXPECT_EQ(s.Size(), 0);
}

// A destination that takes only so many bytes.
class TShortStream : public TMemoryStream {
 public:
  explicit TShortStream(int64_t room) : room_(room) {}
  int64_t Write(const void* buffer, int64_t count) override {
    const int64_t n = std::min(count, room_ - Size());
    return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
  }

 private:
  int64_t room_;
};

TEST_F(UcompressTest, DestinationThatCannotTakeThePayloadIsReported) {
  const std::vector<uint8_t> payload = Payload(60000, 5);
  TShortStream s(20000);
  Ucompress::LoadPackedResource(Write("d.ssl", PackResource(payload)), s);
  ASSERT_EQ(fake_.messages.size(), 1u);
  EXPECT_EQ(fake_.messages[0].text.rfind("解压文件时出现内部错误:\n", 0), 0u);
  EXPECT_NE(fake_.messages[0].text, kReaderError);  // the stream's own reason follows the prefix
}

TEST_F(UcompressTest, ArbitraryBytesNeverCrashOrHang) {
  // Random files of many lengths, scrambled or not: each read ends, with or without a message,
  // and never yields more than the bound.
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    std::vector<uint8_t> bytes = Payload(seed * 13 % 700, seed);
    if (seed % 2 && bytes.size() >= 2) {
      bytes[0] = 0x78;
      bytes[1] = 0x9C;  // a valid header followed by noise
      bytes = ScrambleBytes(bytes, Ucompress::kStartKey);
    }
    TMemoryStream s;
    Ucompress::LoadPackedResource(Write("n.ssl", bytes), s);
    EXPECT_LE(s.Size(), Ucompress::kMaxPayloadBytes);
  }
}

}  // namespace
