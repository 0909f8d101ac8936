// Frame bundles: the generated data round-trips through the reader and draws its thumbnails, and
// a bundle damaged in any of the ways a hostile or broken file can be is refused whole, with a
// message naming the file, never half read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "formats/FramePackage.h"
#include "formats/Ucompress.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "platform/Classes.h"
#include "platform/JPEG.h"
#include "platform/SysUtils.h"
#include "resources/FrameResources.h"
#include "resources/ResourcePacker.h"
#include "resources/StockThumbnails.h"

namespace {

// The generated installation data, written once for all the tests of this file.
class FrameDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TTempDir;
    GenerateFrameResources(dir_->Path());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Frame(const std::string& name) { return dir_->Path("frame/" + name); }
  static TBitmap ReadJPEG(const std::string& path) {
    const std::vector<uint8_t> b = ReadFileBytes(path, 1 << 24);
    TBitmap bmp;
    DecodeJPEG(b.data(), b.size(), bmp);
    return bmp;
  }
  static TTempDir* dir_;
};
TTempDir* FrameDataTest::dir_ = nullptr;

// Mean difference of the channels of two pictures of the same size.
double MeanDiff(const TBitmap& a, const TBitmap& b) {
  double s = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int i = 0; i < 3 * a.Width(); ++i) s += std::abs(a.ScanLine(y)[i] - b.ScanLine(y)[i]);
  return s / (3.0 * a.Width() * a.Height());
}

TEST_F(FrameDataTest, EveryBundleHoldsTheEightPiecesOfItsDesign) {
  bool largerCorners = false;
  std::vector<int> thicknesses, tiles;
  for (int n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    const TFrameDesign& d = kFrameDesigns[n - 1];
    const TFramePieces drawn = FramePieces(n);
    const TFramePieces read = LoadFramePackage(Frame("f" + std::to_string(n) + ".ssl"));
    for (int k = 0; k < kFramePieceCount; ++k) {
      ASSERT_EQ(read[k].Width(), drawn[k].Width()) << k;
      ASSERT_EQ(read[k].Height(), drawn[k].Height()) << k;
      // JPEG at quality 90: close, not equal.
      EXPECT_LT(MeanDiff(read[k], drawn[k]), 10.0) << k;
    }
    EXPECT_EQ(read[fpLeft].Width(), d.Side);
    EXPECT_EQ(read[fpLeft].Height(), d.Tile);
    EXPECT_EQ(read[fpTop].Width(), d.Tile);
    EXPECT_EQ(read[fpTop].Height(), d.Edge);
    largerCorners |= read[fpTopLeft].Width() > d.Side && read[fpTopLeft].Height() > d.Edge;
    thicknesses.push_back(d.Edge);
    tiles.push_back(d.Tile);
  }
  EXPECT_TRUE(largerCorners);
  std::sort(thicknesses.begin(), thicknesses.end());
  std::sort(tiles.begin(), tiles.end());
  EXPECT_GE(std::unique(thicknesses.begin(), thicknesses.end()) - thicknesses.begin(), 8);
  EXPECT_GE(std::unique(tiles.begin(), tiles.end()) - tiles.begin(), 8);
}

TEST_F(FrameDataTest, ThumbnailsAreTheFramesDrawnOnTheScenery) {
  const TBitmap scenery = SceneryPicture(320, 320);
  for (int n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    const TBitmap thumb = ReadJPEG(Frame("bsmall" + std::to_string(n) + ".jpg"));
    ASSERT_EQ(thumb.Width(), kFrameThumbSize);
    ASSERT_EQ(thumb.Height(), kFrameThumbSize);
    TBitmap framed(scenery);
    UnitSpecialEffect::DrawFrame(framed, LoadFramePackage(Frame("f" + std::to_string(n) + ".ssl")));
    TBitmap expected(kFrameThumbSize, kFrameThumbSize);
    UnitPhotoFunction::ResizeBitmap(expected, framed);
    // Close to the frame drawn (JPEG at quality 90 on a busy picture), and far from the
    // scenery alone.
    TBitmap plain(kFrameThumbSize, kFrameThumbSize);
    UnitPhotoFunction::ResizeBitmap(plain, scenery);
    const double near = MeanDiff(thumb, expected), far = MeanDiff(thumb, plain);
    EXPECT_LT(near, 10.0);
    EXPECT_LT(near * 2, far);
  }
}

TEST_F(FrameDataTest, AdornmentPagesHoldGreyMasksAndTheLastPageIsShort) {
  for (int page = 1; page <= 3; ++page) {
    for (int item = 1; item <= 12; ++item) {
      SCOPED_TRACE(std::to_string(page) + "/" + std::to_string(item));
      const std::string base =
          Frame("adornment/" + std::to_string(page) + "/" + std::to_string(item));
      const bool present = item <= AdornmentCount(page);
      EXPECT_EQ(FileExists(base + ".jpg"), present);
      EXPECT_EQ(FileExists(base + ".ssl"), present);
      if (!present) continue;
      const std::vector<uint8_t> packed = ReadFileBytes(base + ".ssl", 1 << 24);
      TMemoryStream s;
      Ucompress::UnpackResource(packed.data(), static_cast<int64_t>(packed.size()), s);
      TBitmap mask;
      DecodeJPEG(s.Memory(), static_cast<size_t>(s.Size()), mask);
      EXPECT_EQ(mask.Width(), kAdornmentMaskWidth);
      EXPECT_EQ(mask.Height(), kAdornmentMaskHeight);
      // Grey, with both a covering and a keeping part.
      int white = 0, black = 0, spread = 0;
      for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x) {
          const uint8_t* p = mask.ScanLine(y) + 3 * x;
          spread = std::max({spread, std::abs(p[0] - p[1]), std::abs(p[2] - p[1])});
          white += p[1] > 200;
          black += p[1] < 55;
        }
      EXPECT_LE(spread, 12);
      EXPECT_GT(white, 2000);
      EXPECT_GT(black, 20000);
      EXPECT_EQ(ReadJPEG(base + ".jpg").Width(), kFrameThumbSize);
    }
  }
  EXPECT_LT(AdornmentCount(3), 12);
}

// ---- Damaged bundles ----

class FramePackageTest : public ::testing::Test {
 protected:
  // Small real pieces, packed as the generator packs them.
  static std::vector<TFramePackageMember> Members() {
    std::vector<TFramePackageMember> m;
    for (int k = 0; k < kFramePieceCount; ++k)
      m.push_back({std::to_string(k + 1) + ".ssl",
                   PackJPEGResource(Noise(4 + k, 6 + k, 100 + static_cast<uint32_t>(k)))});
    return m;
  }
  std::string Write(const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.Path("f1.ssl");
    WriteFileAtomic(path, bytes.data(), bytes.size());
    return path;
  }
  // Refused with a message naming the file.
  // Refused with a message naming the file and, when given, the reason.
  void ExpectRefused(const std::vector<uint8_t>& bytes, const std::string& label,
                     const std::string& reason = "") {
    SCOPED_TRACE(label);
    const std::string path = Write(bytes);
    try {
      LoadFramePackage(path);
      ADD_FAILURE() << label << ": accepted";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << label << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << label << ": " << e.what();
    }
  }
  static void PutInt(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(uint32_t(v) >> (8 * i));
  }
  // Offset of member i's size field in a bundle whose names are all 5 bytes long.
  static size_t SizeField(const std::vector<TFramePackageMember>& m, int i,
                          const std::vector<uint8_t>& bundle) {
    // Walk the members before i by building them alone.
    std::vector<TFramePackageMember> before(m.begin(), m.begin() + i);
    const size_t start = before.empty() ? 4 : BuildFramePackage(before).size();
    (void)bundle;
    return start + 4 + m[i].Name.size();
  }

  TTempDir dir_;
};

TEST_F(FramePackageTest, AWellFormedBundleRoundTripsInAnyMemberOrder) {
  std::vector<TFramePackageMember> m = Members();
  std::reverse(m.begin(), m.end());
  const TFramePieces p = LoadFramePackage(Write(BuildFramePackage(m)));
  for (int k = 0; k < kFramePieceCount; ++k) {
    EXPECT_EQ(p[k].Width(), 4 + k);
    EXPECT_EQ(p[k].Height(), 6 + k);
  }
}

TEST_F(FramePackageTest, DamagedBundlesAreRefusedWithTheFileNamed) {
  const std::vector<TFramePackageMember> good = Members();
  const std::vector<uint8_t> bundle = BuildFramePackage(good);

  struct Case {
    std::string label;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto with = [&](const char* label, auto change) {
    std::vector<TFramePackageMember> m = good;
    change(m);
    cases.push_back({label, BuildFramePackage(m)});
  };
  auto patched = [&](const char* label, auto change) {
    std::vector<uint8_t> b = bundle;
    change(b);
    cases.push_back({label, b});
  };
  patched("count 0", [](std::vector<uint8_t>& b) { PutInt(b, 0, 0); });
  patched("count 9", [](std::vector<uint8_t>& b) { PutInt(b, 0, 9); });
  patched("count -1", [](std::vector<uint8_t>& b) { PutInt(b, 0, -1); });
  cases.push_back({"count 0 alone", {0, 0, 0, 0}});
  with("nine members", [](auto& m) { m.push_back(m[0]); });
  with("a name ../x", [](auto& m) { m[2].Name = "../x"; });
  with("a name ../1.ssl", [](auto& m) { m[2].Name = "../1.ssl"; });
  with("a name 9.ssl", [](auto& m) { m[2].Name = "9.ssl"; });
  with("a name 1.SSL", [](auto& m) { m[0].Name = "1.SSL"; });
  with("an empty name", [](auto& m) { m[0].Name = ""; });
  with("a repeated name", [](auto& m) { m[3].Name = "1.ssl"; });
  with("a missing piece", [](auto& m) { m.pop_back(); });
  with("an empty piece", [](auto& m) { m[5].Data.clear(); });
  with("a piece that is no packed resource", [](auto& m) { m[1].Data.assign(40, 0x5A); });
  with("a piece that is no picture", [](auto& m) {
    const std::vector<uint8_t> text = {'n', 'o', ' ', 'j', 'p', 'e', 'g'};
    m[1].Data = PackResource(text);
  });
  with("a zero-width piece", [](auto& m) {
    TMemoryStream jpeg;
    EncodeJPEG(Noise(8, 8, 7), 90, jpeg);
    std::vector<uint8_t> j(jpeg.Memory(), jpeg.Memory() + jpeg.Size());
    for (size_t i = 2; i + 9 < j.size(); ++i)
      if (j[i] == 0xFF && j[i + 1] == 0xC0) {
        j[i + 7] = 0;  // width, high and low byte
        j[i + 8] = 0;
        break;
      }
    m[4].Data = PackResource(j);
  });
  with("a zero-height piece", [](auto& m) {
    TMemoryStream jpeg;
    EncodeJPEG(Noise(8, 8, 7), 90, jpeg);
    std::vector<uint8_t> j(jpeg.Memory(), jpeg.Memory() + jpeg.Size());
    for (size_t i = 2; i + 9 < j.size(); ++i)
      if (j[i] == 0xFF && j[i + 1] == 0xC0) {
        j[i + 5] = 0;
        j[i + 6] = 0;
        break;
      }
    m[4].Data = PackResource(j);
  });
  const size_t size3 = SizeField(good, 3, bundle);
  const int32_t real3 = static_cast<int32_t>(good[3].Data.size());
  patched("a stream shorter than stated", [&](auto& b) { PutInt(b, size3, real3 + 1); });
  patched("a stream longer than stated", [&](auto& b) { PutInt(b, size3, real3 - 1); });
  patched("a size of 0", [&](auto& b) { PutInt(b, size3, 0); });
  patched("a negative size", [&](auto& b) { PutInt(b, size3, -5); });
  patched("a size past any bound", [&](auto& b) { PutInt(b, size3, 0x7FFFFFFF); });
  patched("a name length past the end", [&](auto& b) { PutInt(b, 4, 0x7FFFFFF0); });
  patched("a negative name length", [&](auto& b) { PutInt(b, 4, -1); });
  patched("a stream running past the end", [](auto& b) { b.resize(b.size() - 3); });
  patched("bytes after the last member", [](auto& b) { b.push_back(0); });
  patched("a damaged stream", [&](auto& b) { b[size3 + 6] ^= 0xFF; });
  cases.push_back({"an empty file", {}});
  for (size_t cut = 97; cut < bundle.size(); cut += 97)
    cases.push_back({"cut at " + std::to_string(cut),
                     std::vector<uint8_t>(bundle.begin(), bundle.begin() + cut)});
  ASSERT_GT(cases.size(), 40u);
  // The reasons given for the cases that have one of their own.
  const std::map<std::string, std::string> reasons = {
      {"count 0", "instead of 1 to 8"},
      {"count 9", "instead of 1 to 8"},
      {"a name ../x", "not one of 1.ssl to 8.ssl"},
      {"a repeated name", "1.ssl comes twice"},
      {"a missing piece", "8.ssl is missing"},
      {"a piece that is no packed resource", "piece 2.ssl is not a packed picture"},
      {"a piece that is no picture",
       "piece 2.ssl is not a JPEG picture that can be read (JPEG error"},
      {"a zero-width piece", "piece 5.ssl is not a JPEG picture that can be read ("},
      {"a stream shorter than stated", "piece 4.ssl is shorter"},
      {"a stream longer than stated", "piece 4.ssl is longer"},
      {"a size past any bound", "states a size of 2147483647"},
      {"a stream running past the end", "past the end of the file"},
      {"bytes after the last member", "bytes follow"},
      {"a damaged stream", "piece 4.ssl is damaged"},
  };
  for (const Case& c : cases) {
    const auto r = reasons.find(c.label);
    ExpectRefused(c.bytes, c.label, r == reasons.end() ? "" : r->second);
  }
}

// A grey JPEG of any size in a few bytes: one component, Huffman tables of one one-bit code each,
// and every 8 x 8 block nothing but "no change, end of block", two zero bits. A 12000 x 12000
// picture is 562,500 zero bytes, which deflate to almost nothing.
std::vector<uint8_t> FlatGreyJPEG(int w, int h) {
  std::vector<uint8_t> j = {0xFF, 0xD8};
  auto segment = [&](uint8_t marker, const std::vector<uint8_t>& body) {
    j.insert(j.end(), {0xFF, marker, static_cast<uint8_t>((body.size() + 2) >> 8),
                       static_cast<uint8_t>(body.size() + 2)});
    j.insert(j.end(), body.begin(), body.end());
  };
  std::vector<uint8_t> dqt(65, 1);
  dqt[0] = 0;
  segment(0xDB, dqt);
  segment(0xC0, {8, static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h),
                 static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w), 1, 1, 0x11, 0});
  for (uint8_t table : {0x00, 0x10}) {  // DC 0 and AC 0: one code of one bit, for symbol 0
    std::vector<uint8_t> dht(18, 0);
    dht[0] = table;
    dht[1] = 1;
    segment(0xC4, dht);
  }
  segment(0xDA, {1, 1, 0x00, 0, 63, 0});
  const int64_t blocks = int64_t((w + 7) / 8) * ((h + 7) / 8);
  j.resize(j.size() + static_cast<size_t>((2 * blocks + 7) / 8), 0);
  j.insert(j.end(), {0xFF, 0xD9});
  return j;
}

// The process's peak resident memory is set back to what it holds now; PeakGrowth then tells how
// far above that it has been since.
class TPeakMemory {
 public:
  TPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = Field("VmRSS:");
  }
  int64_t PeakGrowth() const { return Field("VmHWM:") - start_; }

 private:
  static int64_t Field(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.compare(0, name.size(), name) == 0)
        return std::stoll(line.substr(name.size())) << 10;
    return -1;
  }
  int64_t start_ = 0;
};

// A piece is small; a few bytes can still declare a picture of gigabytes. The side is checked
// from the header, before any pixel memory is taken.
TEST_F(FramePackageTest, PiecesLargerThan4096PixelsASideAreRefusedBeforeDecoding) {
  const struct {
    int w, h;
    bool accepted;
  } cases[] = {
      {4096, 8, true}, {8, 4096, true}, {4097, 8, false}, {8, 4097, false}, {12000, 12000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    std::vector<TFramePackageMember> m = Members();
    m[2].Data = PackResource(FlatGreyJPEG(c.w, c.h));
    const std::vector<uint8_t> bundle = BuildFramePackage(m);
    if (c.accepted) {
      const TFramePieces p = LoadFramePackage(Write(bundle));
      EXPECT_EQ(p[2].Width(), c.w);
      EXPECT_EQ(p[2].Height(), c.h);
      EXPECT_EQ(Px(p[2], c.w - 1, c.h - 1), (std::vector<uint8_t>{128, 128, 128}));
      continue;
    }
    if (c.w == 12000) EXPECT_LT(bundle.size(), 8000u);
    const TPeakMemory peak;
    ExpectRefused(bundle, "too large",
                  "piece 3.ssl is " + std::to_string(c.w) + "\xC3\x97" + std::to_string(c.h) +
                      " pixels, more than the 4096\xC3\x97"
                      "4096 a frame piece may have");
    // Decoded, the 12000 x 12000 piece alone would take 432 MB.
    const int64_t grown = peak.PeakGrowth();
    RecordProperty("PeakGrowthBytes" + std::to_string(c.w) + "x" + std::to_string(c.h),
                   std::to_string(grown));
    EXPECT_GE(grown, 0);
    EXPECT_LT(grown, int64_t(64) << 20);
  }
}

// A file past the packed-file limit is refused before it is read into memory.
TEST_F(FramePackageTest, AFileLargerThanThePackedFileLimitIsRefusedUnread) {
  const std::string path = Write(BuildFramePackage(Members()));
  // Sparse: no disk or memory is spent on the extra bytes.
  std::filesystem::resize_file(path, static_cast<uintmax_t>(kMaxFramePackageBytes) + 1);
  try {
    LoadFramePackage(path);
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

TEST_F(FramePackageTest, AMissingFileIsNamed) {
  try {
    LoadFramePackage(dir_.Path("f13.ssl"));
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("f13.ssl"), std::string::npos);
  }
}

// No member name ever reaches the file system: reading writes nothing beside the bundle.
TEST_F(FramePackageTest, ReadingWritesNoFiles) {
  std::vector<TFramePackageMember> m = Members();
  m[0].Name = "../escaped.ssl";
  ExpectRefused(BuildFramePackage(m), "path name");
  LoadFramePackage(Write(BuildFramePackage(Members())));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1u);
  EXPECT_FALSE(FileExists(dir_.Path("../escaped.ssl")));
}

}  // namespace
