/*
 * Tests the AVI clip writer and reader by saving generated frames with SaveAviClip and loading
 * them back into TAviClip, then by patching the saved bytes in place to check how the reader
 * handles bad input. The fixture gives each test a fresh temporary folder and file path. ValidClip
 * saves a small default clip and returns its bytes. Find locates a four-character code and Put32
 * overwrites a little-endian 32-bit field there, so each test can shorten, corrupt or rewrite
 * headers. Loads that fail must throw Exception and leave the clip as it was, or empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/AviClip.h"
#include "platform/SysUtils.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Frames whose every pixel differs from the same pixel of the other frames and of its row's
// neighbours, so swapped rows, frames or channels show.
std::vector<TBitmap> TestFrames(int w, int h, int count) {
  std::vector<TBitmap> frames;
  for (int f = 0; f < count; ++f) {
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        // Each pixel is three bytes. Frame f, column x gets f * 40 + x in its first byte, so frame
        // 1 at x = 2 holds 42 there while frame 0 holds 2; the other two bytes vary with y and
        // with x + y.
        row[3 * x] = static_cast<uint8_t>(f * 40 + x);
        row[3 * x + 1] = static_cast<uint8_t>(y * 7 + 1);
        row[3 * x + 2] = static_cast<uint8_t>(200 - x - y);
      }
    }
    frames.push_back(std::move(b));
  }
  return frames;
}

class AviClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.Path();
    path_ = (dir_ / "clip.avi").string();
  }

  std::vector<uint8_t> ValidClip(int w = 5, int h = 3, int count = 3) {
    // The frame time is 100000 microseconds, and the read is capped at TAviClip::kMaxFileBytes.
    SaveAviClip(path_, TestFrames(w, h, count), 100000);
    return ReadFileBytes(path_, TAviClip::kMaxFileBytes);
  }

  // Returns the offset of the first match. A miss records a non-fatal failure and returns 0, so
  // the calling test goes on and patches near the start of the bytes.
  static size_t Find(const std::vector<uint8_t>& bytes, const char* fourcc) {
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
      if (std::memcmp(bytes.data() + i, fourcc, 4) == 0) return i;
    ADD_FAILURE() << fourcc << " not found";
    return 0;
  }
  static void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    // Stores v low byte first: 0x80000000 becomes 00 00 00 80. The caller must keep at + 4 within
    // the vector.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }

  TTempDir tmp_;
  fs::path dir_;
  std::string path_;
};

TEST_F(AviClipTest, RoundTripKeepsFramesRowOrderAndRate) {
  const auto frames = TestFrames(5, 3, 4);  // 15 bytes per row: padded rows in the file
  SaveAviClip(path_, frames, 125000);
  TAviClip clip;
  clip.LoadFromFile(path_);
  EXPECT_EQ(clip.Width(), 5);
  EXPECT_EQ(clip.Height(), 3);
  EXPECT_EQ(clip.MicroSecPerFrame(), 125000u);
  ASSERT_EQ(clip.FrameCount(), 4);
  for (int f = 0; f < 4; ++f) EXPECT_TRUE(clip.Frame(f).SamePixels(frames[f])) << f;
}

TEST_F(AviClipTest, TopDownFramesAreReadTopDown) {
  auto bytes = ValidClip();
  const size_t strf = Find(bytes, "strf");
  // The chunk's data starts at strf + 8, after the id and size; biHeight sits 8 bytes into that
  // data, after biSize and biWidth. A height of -3 marks the rows as top-down, so row y of the
  // loaded frame must equal row 2 - y of the saved frame.
  Put32(bytes, strf + 8 + 8, static_cast<uint32_t>(-3));  // biHeight
  TAviClip clip;
  clip.LoadFromBytes(bytes.data(), bytes.size());
  const auto frames = TestFrames(5, 3, 3);
  ASSERT_EQ(clip.Height(), 3);
  for (int y = 0; y < 3; ++y)
    EXPECT_EQ(std::memcmp(clip.Frame(1).ScanLine(y), frames[1].ScanLine(2 - y), 15), 0) << y;
}

TEST_F(AviClipTest, EveryTruncationIsRefusedAndTheClipStaysAsItWas) {
  const auto bytes = ValidClip();
  TAviClip clip;
  clip.LoadFromBytes(bytes.data(), bytes.size());
  // Every prefix from 0 up to one byte short of the full clip is tried. The ASSERT stops at the
  // first failed load that disturbs the three frames already loaded.
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_THROW(clip.LoadFromBytes(bytes.data(), n), Exception) << n;
    ASSERT_EQ(clip.FrameCount(), 3);
  }
}

TEST_F(AviClipTest, LyingOrUnsupportedHeadersAreRefused) {
  // Offsets past strf count from its data at strf + 8: width at +12, height at +16, bit count at
  // +22 and compression at +24, and +8 is the header's own size. "movi" - 4 is its list's size and
  // "00db" + 4 is a frame chunk's size. The RIFF size is normally the file size minus 8, so
  // writing the full size claims 8 bytes past the end.
  const struct {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> patch;
  } cases[] = {
      {"riff size beyond the file", [](auto& b) { Put32(b, 4, static_cast<uint32_t>(b.size())); }},
      {"movi list beyond its parent", [](auto& b) { Put32(b, Find(b, "movi") - 4, 0x7FFFFFF0); }},
      {"frame chunk beyond its list", [](auto& b) { Put32(b, Find(b, "00db") + 4, 0x10000); }},
      {"frame shorter than its size", [](auto& b) { Put32(b, Find(b, "00db") + 4, 20); }},
      {"width over the cap", [](auto& b) { Put32(b, Find(b, "strf") + 12, 5000); }},
      {"negative width", [](auto& b) { Put32(b, Find(b, "strf") + 12, 0xFFFFFFFB); }},
      {"zero height", [](auto& b) { Put32(b, Find(b, "strf") + 16, 0); }},
      {"most negative height", [](auto& b) { Put32(b, Find(b, "strf") + 16, 0x80000000u); }},
      {"8-bit frames", [](auto& b) { b[Find(b, "strf") + 22] = 8; }},
      {"compressed frames", [](auto& b) { Put32(b, Find(b, "strf") + 24, 1); }},
      {"strf too short", [](auto& b) { Put32(b, Find(b, "strf") + 8, 12); }},
      {"not a video stream", [](auto& b) { std::memcpy(&b[Find(b, "vids")], "auds", 4); }},
      {"not AVI", [](auto& b) { std::memcpy(&b[8], "WAVE", 4); }},
      {"no frames",
       [](auto& b) {
         // Renames every frame chunk to JUNK, so no frame chunk remains in the file.
         for (size_t i = 0; i + 4 <= b.size(); ++i)
           if (std::memcmp(&b[i], "00db", 4) == 0) std::memcpy(&b[i], "JUNK", 4);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case patches a freshly saved clip, so the cases do not affect each other.
    auto bytes = ValidClip();
    c.patch(bytes);
    TAviClip clip;
    EXPECT_THROW(clip.LoadFromBytes(bytes.data(), bytes.size()), Exception);
    EXPECT_TRUE(clip.Empty());
  }
}

TEST_F(AviClipTest, ScribbledHeadersNeverReadOutOfBounds) {
  // Any header byte set to extreme values either loads a consistent clip or is refused.
  const auto good = ValidClip(3, 2, 2);
  // Covers every byte before the movi id and the 16 bytes starting at it.
  const size_t headerEnd = Find(good, "movi") + 16;
  for (size_t i = 0; i < headerEnd; ++i) {
    // Three extreme values for each byte, each tried on its own copy of the good clip.
    for (uint8_t v : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
      auto bytes = good;
      bytes[i] = v;
      TAviClip clip;
      try {
        clip.LoadFromBytes(bytes.data(), bytes.size());
      } catch (const Exception&) {
        continue;
      }
      // Any load that succeeds must give a non-empty clip whose frames all match its size and
      // whose frame time is positive.
      ASSERT_FALSE(clip.Empty());
      for (int f = 0; f < clip.FrameCount(); ++f) {
        ASSERT_EQ(clip.Frame(f).Width(), clip.Width());
        ASSERT_EQ(clip.Frame(f).Height(), clip.Height());
      }
      EXPECT_GT(clip.MicroSecPerFrame(), 0u);
    }
  }
}

TEST_F(AviClipTest, TooManyFramesAreRefused) {
  // 1 x 1 frames: the count, not the file size, is what is too large.
  EXPECT_THROW(SaveAviClip(path_, TestFrames(1, 1, TAviClip::kMaxFrames + 1), 100000), Exception);
  SaveAviClip(path_, TestFrames(1, 1, TAviClip::kMaxFrames), 100000);
  auto bytes = ReadFileBytes(path_, TAviClip::kMaxFileBytes);
  TAviClip full;
  full.LoadFromBytes(bytes.data(), bytes.size());
  EXPECT_EQ(full.FrameCount(), TAviClip::kMaxFrames);
  // Append one more frame chunk inside movi by turning the index into a frame chunk.
  const size_t idx1 = Find(bytes, "idx1");
  // A 1 x 1 frame is a 3-byte row padded to 4 bytes, so a chunk of size 4 is one valid frame.
  // Cutting the file at idx1 + 12 keeps its 8-byte header and 4 data bytes.
  std::memcpy(&bytes[idx1], "00db", 4);
  Put32(bytes, idx1 + 4, 4);
  bytes.resize(idx1 + 12);
  const size_t movi = Find(bytes, "movi");
  // The movi list size counts from the "movi" id to the new end, which puts the extra chunk inside
  // the list. The RIFF size is then set to the file size minus 8.
  Put32(bytes, movi - 4, static_cast<uint32_t>(bytes.size() - movi));
  Put32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
  TAviClip clip;
  try {
    clip.LoadFromBytes(bytes.data(), bytes.size());
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    // The message must name the cause, not just report a failure.
    EXPECT_NE(std::string(e.what()).find("too many frames"), std::string::npos) << e.what();
  }
}

TEST_F(AviClipTest, MissingFileAndBadFramesAreReportedClearly) {
  TAviClip clip;
  try {
    clip.LoadFromFile((dir_ / "none.avi").string());
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    // The message must contain the missing file's name.
    EXPECT_NE(std::string(e.what()).find("none.avi"), std::string::npos) << e.what();
  }
  EXPECT_THROW(SaveAviClip(path_, {}, 100000), Exception);
  std::vector<TBitmap> mixed = TestFrames(4, 4, 2);
  mixed[1].SetSize(4, 5);
  // The second frame is 4 x 5 while the first is 4 x 4.
  EXPECT_THROW(SaveAviClip(path_, mixed, 100000), Exception);
  EXPECT_THROW(SaveAviClip(path_, TestFrames(TAviClip::kMaxSide + 1, 1, 1), 100000), Exception);
  // No save in this test succeeded, so no file may exist at the path.
  EXPECT_FALSE(fs::exists(path_));
}

TEST(BusyClip, TheGeneratedClipFitsTheStatusBar) {
  const std::string path = AppFolder() + "source/1.avi";
  // Runs only when the application's generated busy clip is present.
  if (!FileExists(path)) GTEST_SKIP() << path << " has not been generated";
  TAviClip clip;
  clip.LoadFromFile(path);
  EXPECT_GE(clip.FrameCount(), 21);  // the main window loops frames 0 to 20
  EXPECT_LE(clip.Width(), 200);
  EXPECT_LE(clip.Height(), 18);
  EXPECT_EQ(clip.MicroSecPerFrame(), 100000u);
  // The first two frames must differ, so the animation visibly moves.
  EXPECT_FALSE(clip.Frame(0).SamePixels(clip.Frame(1)));
}

}  // namespace
