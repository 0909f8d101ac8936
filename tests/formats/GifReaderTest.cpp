// The reader on hand-made files: LZW corner cases, damaged and hostile data, block structure and
// extensions. Every damaged file is refused with a message or decoded as far as it goes.
#include <gtest/gtest.h>

#include "formats/GIFImage.h"
#include "platform/Random.h"
#include "tests/TestSupport.h"
#include "tests/formats/GifTestSupport.h"

namespace {

using namespace gif_fixtures;

// Code widths as a decoder grows them: the codes of a stream in, (code, width) pairs out.
std::vector<std::pair<int, int>> Widths(int mcs, const std::vector<int>& codes) {
  const int clear = 1 << mcs, end = clear + 1;
  int size = mcs + 1, next = clear + 2, limit = 2 * clear;
  bool first = true;
  std::vector<std::pair<int, int>> out;
  for (int c : codes) {
    out.push_back({c, size});
    if (c == clear) {
      size = mcs + 1;
      next = clear + 2;
      limit = 2 * clear;
      first = true;
    } else if (c != end) {
      if (first) {
        first = false;
      } else if (next < 4096) {
        ++next;
        if (next >= limit && limit < 4096) {
          limit *= 2;
          ++size;
        }
      }
    }
  }
  return out;
}

// One frame of w x h over a 4-colour screen, from codes of minimum code size 2.
std::vector<uint8_t> OneFrame(int w, int h, const std::vector<int>& codes, int blockSize = 255,
                              bool transparent3 = false) {
  TGifBytes g;
  g.Header(w, h);
  if (transparent3) g.Add({'!', 0xF9, 4, 0x01, 0, 0, 3, 0});
  g.Descriptor(0, 0, w, h).Codes(2, Widths(2, codes), blockSize);
  return g.Trailer().B;
}

std::vector<uint8_t> Pixels(TGIFImage& image, int frame = 0) {
  TGIFSubImage* f = image.Images()[frame];
  return std::vector<uint8_t>(f->Data(), f->Data() + f->DataSize());
}

constexpr int C = 4, E = 5;  // clear and end codes of minimum code size 2

struct TLzwCase {
  const char* Name;
  int Width;
  std::vector<int> Codes;
  bool Transparent3;
  std::vector<uint8_t> Want;
  const char* Warning;  // expected warning, or ""
};

class GifLzw : public ::testing::TestWithParam<TLzwCase> {};

TEST_P(GifLzw, DecodesAsFarAsTheDataGoes) {
  const TLzwCase& c = GetParam();
  TWarnedImage w;
  w.Load(OneFrame(c.Width, 1, c.Codes, 255, c.Transparent3));
  ASSERT_EQ(w.Image.Count(), 1);
  EXPECT_EQ(Pixels(w.Image), c.Want);
  if (*c.Warning)
    EXPECT_TRUE(w.Warned(c.Warning)) << c.Name;
  else
    EXPECT_TRUE(w.Warnings.empty()) << c.Name << ": " << w.Warnings.front();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GifLzw,
    ::testing::Values(
        TLzwCase{"Plain", 4, {C, 1, 2, 3, 0, E}, false, {1, 2, 3, 0}, ""},
        TLzwCase{"NoLeadingClear", 4, {1, 2, 3, 0, E}, false, {1, 2, 3, 0}, ""},
        // The string about to be defined: the previous one and its first value.
        TLzwCase{"KwKwK", 3, {C, 1, 6, E}, false, {1, 1, 1}, ""},
        TLzwCase{"TableStrings", 6, {C, 2, 1, 6, 7, E}, false, {2, 1, 2, 1, 1, 2}, ""},
        TLzwCase{"ClearThenEnd", 2, {C, E}, false, {5, 0}, ""},
        TLzwCase{"ShortDataKeepsFill", 4, {C, 1, 2, E}, false, {1, 2, 0, 0}, ""},
        TLzwCase{"ShortDataKeepsTransparentFill", 4, {C, 1, 2, E}, true, {1, 2, 3, 3}, ""},
        TLzwCase{"CodesAfterLastPixel", 2, {C, 1, 2, 3, 3, 3, E}, false, {1, 2}, ""},
        // Past the next free entry: stop, keep what was decoded.
        TLzwCase{"CodePastTable",
                 5,
                 {C, 1, 2, 0, 10, 1, E},
                 true,
                 {1, 2, 0, 3, 3},
                 "Circular decoder table entry"},
        TLzwCase{
            "FirstCodePastTable", 3, {C, 7, 1, E}, true, {3, 3, 3}, "Circular decoder table entry"},
        // A first code equal to the next free entry makes an entry that names itself.
        TLzwCase{"SelfReference",
                 5,
                 {C, 6, 0, 6, 1, E},
                 true,
                 {6, 0, 3, 3, 3},
                 "Circular decoder table entry"},
        TLzwCase{"NoEndCode",
                 8,
                 {C, 1, 2},
                 false,
                 {1, 2, 0, 0, 0, 0, 0, 0},
                 "Decoder bit buffer under-run"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(GifReader, MinimumCodeSizeAboveEightIsEight) {
  TGifBytes g;
  g.Header(2, 1).Descriptor(0, 0, 2, 1);
  // Codes of minimum code size 8 (9 bits, clear 256) behind a size byte of 11.
  g.Codes(11, Widths(8, {256, 7, 200, 257}));
  TWarnedImage w;
  w.Load(g.Trailer().B);
  EXPECT_EQ(Pixels(w.Image), (std::vector<uint8_t>{7, 200}));
}

TEST(GifReader, EveryLegalSubBlockSizeDecodesAlike) {
  // A long stream from giflib (clears, 12-bit codes), cut into sub-blocks of 1, 2, 3 and 254.
  const int w = 97, h = 61;
  std::vector<uint8_t> idx(size_t(w) * h);
  System::SetRandSeed(11);
  for (size_t i = 0; i < idx.size(); ++i)
    idx[i] = uint8_t(i % 5 == 0 ? System::Random(256) : (i / 7) % 256);
  const std::vector<uint8_t> file = GiflibEncode(w, h, idx, 8);
  // Layout: 13 + 768 bytes, descriptor (10), minimum code size, sub-blocks.
  const size_t dataAt = 13 + 768 + 10 + 1;
  ASSERT_EQ(file[13 + 768], ',');
  std::vector<uint8_t> payload;
  size_t at = dataAt;
  while (file[at] != 0) {
    payload.insert(payload.end(), file.begin() + long(at) + 1,
                   file.begin() + long(at) + 1 + file[at]);
    at += 1 + file[at];
  }
  for (int block : {1, 2, 3, 254, 255}) {
    std::vector<uint8_t> g(file.begin(), file.begin() + long(dataAt));
    for (size_t p = 0; p < payload.size(); p += size_t(block)) {
      const size_t n = std::min(payload.size() - p, size_t(block));
      g.push_back(uint8_t(n));
      g.insert(g.end(), payload.begin() + long(p), payload.begin() + long(p + n));
    }
    g.push_back(0);
    g.push_back(';');
    TWarnedImage img;
    img.Load(g);
    ASSERT_EQ(img.Image.Count(), 1) << block;
    EXPECT_EQ(Pixels(img.Image), idx) << "sub-blocks of " << block;
    EXPECT_TRUE(img.Warnings.empty()) << block;
  }
}

// A plain string-table decoder to hold the reader against on long streams.
std::vector<uint8_t> ReferenceDecode(int mcs, const std::vector<int>& codes) {
  const int clear = 1 << mcs, end = clear + 1;
  std::vector<std::vector<uint8_t>> table;
  std::vector<uint8_t> out, previous;
  auto reset = [&] {
    table.assign(size_t(clear) + 2, {});
    for (int i = 0; i < clear; ++i) table[size_t(i)] = {uint8_t(i)};
    previous.clear();
  };
  reset();
  for (int c : codes) {
    if (c == clear) {
      reset();
      continue;
    }
    if (c == end) break;
    std::vector<uint8_t> s;
    if (c < int(table.size()))
      s = table[size_t(c)];
    else {
      s = previous;
      s.push_back(previous[0]);
    }
    if (!previous.empty() && table.size() < 4096) {
      std::vector<uint8_t> entry = previous;
      entry.push_back(s[0]);
      table.push_back(entry);
    }
    out.insert(out.end(), s.begin(), s.end());
    previous = s;
  }
  return out;
}

TEST(GifReader, FullTableWithoutClearAndCodeWidthAtItsEnd) {
  // Random legal codes (literals, table entries, the entry about to be made) that fill the table,
  // keep using it at 12 bits without a clear for a while, then clear and start again; each
  // stream in sub-blocks of 1 and of 255 bytes.
  System::SetRandSeed(5);
  std::vector<int> codes;
  for (int round = 0; round < 2; ++round) {
    codes.push_back(C);
    int next = C + 2;
    bool first = true;
    for (int i = 0; i < 4096 + 700; ++i) {
      int c;
      if (first || System::Random(3) == 0)
        c = System::Random(4);
      else if (next < 4096 && System::Random(8) == 0)
        c = next;  // the string about to be defined
      else
        c = std::max(C + 2, next - 1 - System::Random(40));
      if (c == next && next >= 4096) c = 4095;
      codes.push_back(c);
      if (first)
        first = false;
      else if (next < 4096)
        ++next;
    }
  }
  codes.push_back(E);
  const std::vector<uint8_t> want = ReferenceDecode(2, codes);
  const int w = 500, h = int(want.size() / 500);
  ASSERT_GT(h, 10);
  for (int block : {1, 255}) {
    TWarnedImage img;
    img.Load(OneFrame(w, h, codes, block));
    ASSERT_EQ(img.Image.Count(), 1);
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + long(w) * h, Pixels(img.Image).begin()))
        << "sub-blocks of " << block;
    EXPECT_TRUE(img.Warnings.empty()) << block;
  }
}

TEST(GifReader, InterlacedRowsMatchGiflib) {
  for (int h : {1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 30}) {
    const int w = 7;
    std::vector<uint8_t> idx(size_t(w) * h);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = uint8_t((i * 37 + i / 7) % 16);
    const auto file = GiflibEncode(w, h, idx, 4, true);
    TWarnedImage img;
    img.Load(file);
    ASSERT_EQ(img.Image.Count(), 1);
    EXPECT_TRUE(img.Image.Images()[0]->Interlaced());
    EXPECT_EQ(Pixels(img.Image), idx) << "height " << h;
  }
}

// Interlaced data that ends early: the values decoded go to their rows, pass by pass, and every
// pixel the data did not reach keeps the fill (here the transparent index), whichever pass and
// row it ended in.
TEST(GifReader, InterlacedDataCutShortFillsWhatItDidNotReach) {
  const int w = 5, h = 11, fill = 3;
  std::vector<int> order;  // the rows in the order the passes send them
  for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
    for (int row = start; row < h; row += step) order.push_back(row);
  for (int given : {1, 4, 5, 7, 12, 23, 31, 54, 55}) {
    std::vector<int> codes{C};
    std::vector<uint8_t> want(size_t(w) * h, fill);
    for (int k = 0; k < given; ++k) {
      const int v = (k * 7 + k / 3) % 3;
      codes.push_back(v);
      want[size_t(order[size_t(k / w)]) * w + size_t(k % w)] = uint8_t(v);
    }
    codes.push_back(E);
    TGifBytes g;
    g.Header(w, h).Add({'!', 0xF9, 4, 0x01, 0, 0, fill, 0});
    g.Descriptor(0, 0, w, h, 0x40).Codes(2, Widths(2, codes)).Trailer();
    TWarnedImage img;
    img.Load(g.B);
    ASSERT_EQ(img.Image.Count(), 1);
    EXPECT_EQ(Pixels(img.Image), want) << given << " values";
  }
}

TEST(GifReader, SubBlocksBehindTheEndCodeAreSkipped) {
  TGifBytes g;
  g.Header(2, 1).Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 1, 2, E}));
  g.B.pop_back();                         // the terminator
  g.Add({3, 9, 9, 9, 2, 0x44, 0x44, 0});  // stray data before it
  g.Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 3, 0, E})).Trailer();
  TWarnedImage w;
  w.Load(g.B);
  ASSERT_EQ(w.Image.Count(), 2);
  EXPECT_EQ(Pixels(w.Image, 1), (std::vector<uint8_t>{3, 0}));
  EXPECT_TRUE(w.Warnings.empty());
}

TEST(GifReader, DamagedDataStopsTheFrameNotTheFile) {
  // A frame whose codes run past the table, then a good frame.
  TGifBytes g;
  g.Header(3, 1).Descriptor(0, 0, 3, 1).Codes(2, Widths(2, {C, 1, 15, 2, E}));
  g.Descriptor(0, 0, 3, 1).Codes(2, Widths(2, {C, 2, 2, 2, E})).Trailer();
  TWarnedImage w;
  w.Load(g.B);
  ASSERT_EQ(w.Image.Count(), 2);
  EXPECT_EQ(Pixels(w.Image, 0), (std::vector<uint8_t>{1, 0, 0}));
  EXPECT_EQ(Pixels(w.Image, 1), (std::vector<uint8_t>{2, 2, 2}));
  EXPECT_TRUE(w.Warned("Circular decoder table entry"));
}

TEST(GifReader, PixelsPastTheColourTableRenderBlack) {
  // A 2-entry local table and pixel values up to 3; the global table is absent.
  TGifBytes g;
  g.Text("GIF87a").Word(4).Word(1).Add({0, 0, 0});
  g.Descriptor(0, 0, 4, 1, 0x80).Add({10, 20, 30, 40, 50, 60});
  g.Codes(2, Widths(2, {C, 0, 1, 2, 3, E})).Trailer();
  TWarnedImage w;
  w.Load(g.B);
  TBitmap& b = w.Image.Images()[0]->GetBitmap();
  EXPECT_EQ(Px(b, 0, 0), (std::vector<uint8_t>{30, 20, 10}));
  EXPECT_EQ(Px(b, 1, 0), (std::vector<uint8_t>{60, 50, 40}));
  EXPECT_EQ(Px(b, 2, 0), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(Px(b, 3, 0), (std::vector<uint8_t>{0, 0, 0}));
}

// ---- sizes ----

TEST(GifReader, HugeScreensAndFramesAreRefusedBeforeAllocating) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
  };
  std::vector<TCase> cases;
  {
    TGifBytes g;
    g.Header(65535, 65535).Descriptor(0, 0, 1, 1).Codes(2, Widths(2, {C, 1, E})).Trailer();
    cases.push_back({"screen 65535x65535", g.B});
  }
  {
    TGifBytes g;
    g.Header(1, 1).Descriptor(0, 0, 65535, 65535).Codes(2, Widths(2, {C, 1, E})).Trailer();
    cases.push_back({"frame 65535x65535", g.B});
  }
  {
    // Small frames whose places stretch the screen past the limit.
    TGifBytes g;
    g.Header(1, 1).Descriptor(65530, 65530, 2, 2).Codes(2, Widths(2, {C, 1, E})).Trailer();
    cases.push_back({"frame far out", g.B});
  }
  {
    // A frame of width 0 takes the screen's size, which is checked like any other.
    TGifBytes g;
    g.Header(65535, 4097);
    cases.push_back(
        {"screen just over", g.Descriptor(0, 0, 0, 0).Codes(2, Widths(2, {C, 1, E})).Trailer().B});
  }
  for (const TCase& c : cases) {
    TWarnedImage w;
    try {
      w.Load(c.Bytes);
      ADD_FAILURE() << c.Name << " was accepted";
    } catch (const GIFException& e) {
      EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << c.Name;
    }
    EXPECT_EQ(w.Image.Count(), 0) << c.Name;
  }
}

TEST(GifReader, FrameOfWidthZeroTakesTheScreenSize) {
  TGifBytes g;
  g.Header(3, 2).Descriptor(0, 0, 0, 0).Codes(2, Widths(2, {C, 1, 1, 1, 2, 2, 2, E})).Trailer();
  TWarnedImage w;
  w.Load(g.B);
  TGIFSubImage* f = w.Image.Images()[0];
  EXPECT_EQ(f->Width(), 3);
  EXPECT_EQ(f->Height(), 2);
  EXPECT_EQ(Pixels(w.Image), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2}));
  EXPECT_TRUE(w.Warned("Image exceeds Logical Screen size"));
}

// ---- file structure ----

TEST(GifReader, TruncatedFilesAreRefusedOrKeptAsFarAsTheyGo) {
  TGifBytes full;
  full.Header(4, 1).Add({'!', 0xFE, 3, 'a', 'b', 'c', 0}).Descriptor(0, 0, 4, 1);
  full.Codes(2, Widths(2, {C, 1, 2, 3, 1, E})).Trailer();
  // Cut inside the header, between an extension's introducer and its label, or inside the image
  // descriptor: refused. Cut inside the extension's data: the extension as far as it goes and no
  // picture. Cut inside the image data: the pixels decoded so far.
  const size_t header = 13 + 12, extensionEnd = header + 7, descriptor = extensionEnd + 10;
  for (size_t n = 0; n < full.B.size(); ++n) {
    std::vector<uint8_t> cut(full.B.begin(), full.B.begin() + long(n));
    const bool refused = n < header || n == header + 1 || (n > extensionEnd && n < descriptor);
    TWarnedImage w;
    try {
      w.Load(cut);
      EXPECT_FALSE(refused) << "a cut at " << n << " loaded";
      if (n < descriptor) {
        for (int i = 0; i < w.Image.Count(); ++i) EXPECT_TRUE(w.Image.Images()[i]->Empty()) << n;
        continue;
      }
      ASSERT_EQ(w.Image.Count(), 1) << n;
      const auto px = Pixels(w.Image);
      const std::vector<uint8_t> want{1, 2, 3, 1};
      for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(px[i] == want[i] || px[i] == 0) << n;
    } catch (const GIFException& e) {
      EXPECT_TRUE(refused) << "a cut at " << n << ": " << e.what();
      EXPECT_STREQ(e.what(), "Premature end of data");
      EXPECT_EQ(w.Image.Count(), 0);
    }
  }
}

TEST(GifReader, MissingTrailerLoadsWithoutMessage) {
  TGifBytes g;
  g.Header(2, 1).Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 1, 2, E}));
  TWarnedImage w;
  w.Load(g.B);
  EXPECT_EQ(w.Image.Count(), 1);
  EXPECT_TRUE(w.Warnings.empty());
}

TEST(GifReader, StrayByteEndsTheFrameListWithWarnings) {
  TGifBytes g;
  g.Header(2, 1).Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 1, 2, E}));
  g.Add({0, 0x99}).Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 3, 3, E})).Trailer();
  TWarnedImage w;
  w.Load(g.B);
  EXPECT_EQ(w.Image.Count(), 1);
  EXPECT_TRUE(w.Warned("Unknown GIF block type"));
  EXPECT_TRUE(w.Warned("Invalid Image trailer"));
}

TEST(GifReader, ZeroBytesBetweenBlocksAreSkipped) {
  TGifBytes g;
  g.Header(2, 1).Add({0, 0, 0}).Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 1, 2, E}));
  g.Add({0, 0}).Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 3, 3, E})).Add({0}).Trailer();
  TWarnedImage w;
  w.Load(g.B);
  EXPECT_EQ(w.Image.Count(), 2);
  EXPECT_TRUE(w.Warnings.empty());
}

TEST(GifReader, SignatureAndVersion) {
  struct TCase {
    std::vector<uint8_t> Prefix;
    const char* Version;
    bool Loads;
  };
  const TCase cases[] = {{{}, "89a", true},
                         {{}, "90a", true},
                         {{1, 2, 3, 4}, "87a", true},
                         {{1, 2, 3}, "89a", false},
                         {{1, 2, 3, 4, 5}, "89a", false}};
  for (const TCase& c : cases) {
    TGifBytes g;
    g.B = c.Prefix;
    g.Text("GIF").Text(c.Version).Word(2).Word(1).Add({0xF1, 0, 0});
    for (int i = 0; i < 12; ++i) g.Add({i});
    g.Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 1, 2, E})).Trailer();
    TWarnedImage w;
    if (c.Loads) {
      w.Load(g.B);
      EXPECT_EQ(w.Image.Count(), 1);
      EXPECT_EQ(w.Image.Header().Version, c.Version);
    } else {
      try {
        w.Load(g.B);
        ADD_FAILURE() << "prefix of " << c.Prefix.size();
      } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Invalid GIF signature");
      }
    }
  }
}

TEST(GifReader, FramesOutsideTheScreenEnlargeIt) {
  TGifBytes g;
  g.Header(4, 4).Descriptor(3, 2, 5, 3).Codes(2, Widths(2, {C, 1, E})).Trailer();
  TWarnedImage w;
  w.Load(g.B);
  EXPECT_EQ(w.Image.Width(), 8);
  EXPECT_EQ(w.Image.Height(), 5);
}

// ---- extensions ----

TEST(GifReader, GraphicControlExtensionHonoursItsSizeByte) {
  struct TCase {
    const char* Name;
    std::vector<int> Block;  // after "!" and $F9
    bool Transparent;
    int Delay;
    bool Warns;
  };
  const TCase cases[] = {
      {"standard", {4, 0x09, 7, 0, 2, 0}, true, 7, false},
      {"longer block", {6, 0x09, 8, 0, 2, 0x77, 0x77, 0}, true, 8, false},
      {"sub-blocks behind", {4, 0x08, 9, 0, 2, 2, 0x55, 0x55, 0}, false, 9, false},
      {"short block", {2, 0x04, 5, 0}, false, 5, true},
  };
  for (const TCase& c : cases) {
    TGifBytes g;
    g.Header(2, 1).Add({'!', 0xF9});
    for (int b : c.Block) g.Add({b});
    g.Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 2, 1, E})).Trailer();
    TWarnedImage w;
    w.Load(g.B);
    ASSERT_EQ(w.Image.Count(), 1) << c.Name;
    TGIFSubImage* f = w.Image.Images()[0];
    ASSERT_NE(f->GraphicControlExtension(), nullptr) << c.Name;
    EXPECT_EQ(f->Transparent(), c.Transparent) << c.Name;
    EXPECT_EQ(f->GraphicControlExtension()->Delay(), c.Delay) << c.Name;
    EXPECT_EQ(Pixels(w.Image), (std::vector<uint8_t>{2, 1})) << c.Name;
    EXPECT_EQ(w.Warned("Premature end of data"), c.Warns) << c.Name;
  }
}

TEST(GifReader, TextExtensionHonoursItsSizeByte) {
  TGifBytes g;
  g.Header(2, 1).Add({'!', 0x01, 14}).Word(1).Word(2).Word(30).Word(40);
  g.Add({5, 6, 1, 0, 0xAA, 0xBB}).Add({2, 'h', 'i', 0});
  g.Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 2, 1, E})).Trailer();
  TWarnedImage w;
  w.Load(g.B);
  ASSERT_EQ(w.Image.Count(), 1);
  auto* t = dynamic_cast<TGIFTextExtension*>(w.Image.Images()[0]->Extensions()[0]);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GridWidth, 30);
  EXPECT_EQ(t->CellHeight, 6);
  EXPECT_EQ(t->Text, (std::vector<std::string>{"hi"}));
  EXPECT_EQ(Pixels(w.Image), (std::vector<uint8_t>{2, 1}));
}

TEST(GifReader, ApplicationExtensions) {
  auto load = [](std::vector<int> ext, TWarnedImage& w) {
    TGifBytes g;
    g.Header(2, 1).Add({'!', 0xFF});
    for (int b : ext) g.Add({b});
    g.Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 2, 1, E})).Trailer();
    w.Load(g.B);
  };
  // The block size byte, the identifier, then the data sub-blocks.
  auto id = [](int size, const std::string& s, std::vector<int> rest) {
    std::vector<int> v{size};
    for (char ch : s) v.push_back(uint8_t(ch));
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
  };
  {
    TWarnedImage w;
    load(id(11, "ANIMEXTS1.0", {3, 1, 5, 0, 0}), w);
    auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(w.Image.Images()[0]->Extensions()[0]);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->Loops, 5);
  }
  {
    // A block size above 11 is kept as an unknown extension, and the frame still loads.
    TWarnedImage w;
    load(id(12, "XYZWABCD123", {0x7E, 2, 8, 9, 0}), w);
    ASSERT_EQ(w.Image.Count(), 1);
    auto* raw = dynamic_cast<TGIFUnknownAppExtension*>(w.Image.Images()[0]->Extensions()[0]);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->Blocks, (std::vector<std::vector<uint8_t>>{{8, 9}}));
    EXPECT_EQ(Pixels(w.Image), (std::vector<uint8_t>{2, 1}));
  }
  {
    TWarnedImage w;
    try {
      load({8, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0}, w);
      ADD_FAILURE();
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Unsupported Application Extension block size");
    }
  }
  {
    TWarnedImage w;
    try {
      load(id(11, "NETSCAPE2.0", {2, 1, 5, 0}), w);
      ADD_FAILURE();
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Invalid GIF data");
    }
  }
}

// A label the reader doesn't know is skipped with its sub-blocks (whatever bytes they hold) and
// a warning; the rest of the file loads. An application extension too short for its identifier
// is a file cut short.
TEST(GifReader, UnknownExtensionLabelIsSkippedWithAWarning) {
  const std::vector<uint8_t> unknown = {'!', 0x02, 3, ',', '!', ';', 2, 0, 0xF9, 0};
  for (bool beforeSecond : {false, true}) {
    TGifBytes g;
    g.Header(2, 1);
    if (!beforeSecond) g.B.insert(g.B.end(), unknown.begin(), unknown.end());
    g.Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 2, 1, E}));
    if (beforeSecond) g.B.insert(g.B.end(), unknown.begin(), unknown.end());
    g.Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 3, 0, E})).Trailer();
    TWarnedImage w;
    w.Load(g.B);
    ASSERT_EQ(w.Image.Count(), 2) << beforeSecond;
    EXPECT_EQ(Pixels(w.Image, 0), (std::vector<uint8_t>{2, 1}));
    EXPECT_EQ(Pixels(w.Image, 1), (std::vector<uint8_t>{3, 0}));
    EXPECT_EQ(w.Warnings, std::vector<std::string>{"Unknown extension type"});
    EXPECT_EQ(w.Image.Images()[beforeSecond ? 1 : 0]->Extensions().Count(), 0);
  }
  TWarnedImage w;
  TGifBytes g;
  g.Header(2, 1).Add({'!', 0xFF, 10, 'A', 'B'});
  try {
    w.Load(g.B);
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Premature end of data");
  }
}

TEST(GifReader, TwoGraphicControlExtensionsTheFirstCounts) {
  TGifBytes g;
  g.Header(2, 1).Add({'!', 0xF9, 4, 0, 11, 0, 0, 0, '!', 0xF9, 4, 0, 22, 0, 0, 0});
  g.Descriptor(0, 0, 2, 1).Codes(2, Widths(2, {C, 2, 1, E})).Trailer();
  TWarnedImage w;
  w.Load(g.B);
  TGIFSubImage* f = w.Image.Images()[0];
  EXPECT_EQ(f->Extensions().Count(), 2);
  EXPECT_EQ(f->GraphicControlExtension()->Delay(), 11);
}

}  // namespace
