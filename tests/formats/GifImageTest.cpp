// The data model and the graphic class: colour tables, the header and version rules of saving,
// converting bitmaps into frames, round trips through our writer and giflib, and drawing.
#include <gtest/gtest.h>

#include "formats/GIFImage.h"
#include "platform/Picture.h"
#include "tests/TestSupport.h"
#include "tests/formats/GifTestSupport.h"

namespace {

using namespace gif_fixtures;

// Saves through the ordinary writer into memory and returns a copy of its bytes. Any GIFException
// that SaveToStream raises passes straight to the caller, and the version and size tests rely on
// that.
std::vector<uint8_t> Save(TGIFImage& image) {
  TMemoryStream s;
  image.SaveToStream(s);
  return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

// A frame of w x h with the given pixels and local table, added to image.
TGIFSubImage* AddFrame(TGIFImage& image, int w, int h, const std::vector<uint8_t>& px,
                       int localColors) {
  // The frame is constructed against image and then handed to image.Add. px is copied as is, so
  // the caller must give exactly w * h indices. Local entry i is RGB(i, 255 - i, i / 2), which
  // makes every entry distinct; the optimisation test rebuilds expected colours from this formula.
  auto* f = new TGIFSubImage(&image);
  f->SetBounds(0, 0, w, h);
  std::copy(px.begin(), px.end(), f->Data());
  for (int i = 0; i < localColors; ++i) f->ColorMap().Add(RGB(i, 255 - i, i / 2));
  image.Add(f);
  return f;
}

// ---- colour tables ----

TEST(GifColorMap, CapacityGrowsInSteps) {
  // Capacity is a step at or above the count, never below 16. 17 entries take 32 and 33 take 64,
  // but 200 take 224 rather than 256, so the steps are not powers of two all the way up.
  const std::pair<int, int> cases[] = {{1, 16},  {16, 16},   {17, 32},
                                       {33, 64}, {200, 224}, {256, 256}};
  for (auto [count, capacity] : cases) {
    TGIFColorMap m;
    for (int i = 0; i < count; ++i) m.Add(RGB(i, 0, 0));
    EXPECT_EQ(m.Capacity(), capacity) << count;
  }
}

TEST(GifColorMap, BitsPerPixel) {
  // These are the bits an index needs: 17 entries need 5 because 4 bits reach only 16. One entry
  // still takes 1 bit, while an empty table takes 0.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1},  {2, 1},  {3, 2},   {4, 2},
                                       {5, 3}, {16, 4}, {17, 5}, {129, 8}, {256, 8}};
  for (auto [count, bits] : cases) {
    TGIFColorMap m;
    for (int i = 0; i < count; ++i) m.Add(RGB(i, 0, 0));
    EXPECT_EQ(m.BitsPerPixel(), bits) << count;
  }
}

TEST(GifColorMap, OverflowIndexErrorsAndSearchOrder) {
  TGIFColorMap m;
  for (int i = 0; i < 256; ++i) m.Add(RGB(i, i, i));
  // 256 entries is the ceiling, so the 257th Add throws.
  try {
    m.Add(clRed);
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
  EXPECT_THROW(m.Delete(256), GIFException);
  EXPECT_THROW(m.Delete(-1), GIFException);
  // Deleting entry 0 shifts every later entry down by one. Entry 0 then holds what was entry 1.
  m.Delete(0);
  EXPECT_EQ(m.Count(), 255);
  EXPECT_EQ(m.Colors(0), RGB(1, 1, 1));
  // Duplicates: an unsorted table is searched from the end.
  TGIFColorMap d;
  d.Add(clRed);
  d.Add(clBlue);
  d.Add(clRed);
  // With clRed at 0 and 2, the later copy is found. AddUnique returns the index already holding
  // the colour and leaves the count unchanged.
  EXPECT_EQ(d.IndexOf(clRed), 2);
  EXPECT_EQ(d.IndexOf(clLime), -1);
  EXPECT_EQ(d.AddUnique(clBlue), 1);
  EXPECT_EQ(d.Count(), 3);
}

TEST(GifColorMap, ColourOutsideTheTableWarnsAndTakesTheFirst) {
  TWarnedImage w;
  TGIFColorMap& m = w.Image.GlobalColorMap();
  m.Add(clAqua);
  // An index past the end does not throw while the table has entries. It warns through the image's
  // warning list and answers entry 0. Only an empty table throws.
  EXPECT_EQ(m.Colors(5), clAqua);
  EXPECT_TRUE(w.Warned("Invalid color index"));
  m.Clear();
  try {
    m.Colors(0);
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table is empty");
  }
}

// ---- saving: header, tables, versions ----

TEST(GifSave, TablesAreWrittenAtTheirPowerOfTwo) {
  // Tables of 2, 3 and 5 entries are written padded to 2, 4 and 8. For 5 entries the header's size
  // field is ctz(8) - 1 = 2. The byte right after the table is the image separator, and the
  // padding entries are zero bytes. Reading back gives the padded count, not the original one.
  for (int entries : {2, 3, 5}) {
    TGIFImage image;
    for (int i = 0; i < entries; ++i) image.GlobalColorMap().Add(RGB(10 + i, 20 + i, 30 + i));
    AddFrame(image, 2, 1, {0, 1}, 0);
    const auto bytes = Save(image);
    int size = 1;
    while (size < entries) size *= 2;
    EXPECT_EQ(bytes[10] & 7, __builtin_ctz(unsigned(size)) - 1) << entries;
    EXPECT_EQ(bytes[13 + 3 * size], ',') << entries;
    for (int i = entries; i < size; ++i)
      EXPECT_EQ(bytes[13 + 3 * i] | bytes[14 + 3 * i] | bytes[15 + 3 * i], 0) << entries;
    TGIFImage back;
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    s.SetPosition(0);
    back.LoadFromStream(s);
    EXPECT_EQ(back.GlobalColorMap().Count(), size);
  }
}

TEST(GifSave, ScreenDescriptorPackedByte) {
  struct TCase {
    const char* Name;
    int Global, Local;
    int Packed;
  };
  // The size field always describes the global table itself, whatever the local ones hold.
  const TCase cases[] = {{"local 256 only", 0, 256, 0x77},
                         {"global 2, local 256", 2, 256, 0xF0},
                         {"global 16, local 4", 16, 4, 0xB3},
                         {"global 256", 256, 0, 0xF7}};
  for (const TCase& c : cases) {
    TGIFImage image;
    for (int i = 0; i < c.Global; ++i) image.GlobalColorMap().Add(RGB(i, 0, 0));
    // Pixels alternate 0 and 1, so every case's tables cover them, and giflib must decode them
    // unchanged.
    std::vector<uint8_t> px(6);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i % 2);
    AddFrame(image, 3, 2, px, c.Local);
    const auto bytes = Save(image);
    // The resolution bits follow the largest table, global or local. Global 16 with local 4 gives
    // 0xB3: flag 1, resolution 3, size 3. Global 2 with local 256 gives 0xF0: flag 1, resolution
    // 7, size 0.
    EXPECT_EQ(bytes[10], c.Packed) << c.Name;
    std::vector<TGiflibFrame> frames;
    ASSERT_TRUE(GiflibDecode(bytes, frames)) << c.Name;
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Pixels, px) << c.Name;
  }
}

TEST(GifSave, VersionFollowsTheFrames) {
  TGIFImage image;
  try {
    // An image with no frames cannot be saved at all.
    Save(image);
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported GIF version");
  }
  TGIFSubImage* f = AddFrame(image, 2, 1, {0, 1}, 2);
  // The version is worked out on every save. A bare frame writes 87a, and the same image with a
  // comment extension writes 89a.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Save(image).data()), 6), "GIF87a");
  f->Extensions().Add(new TGIFCommentExtension(f));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Save(image).data()), 6), "GIF89a");
}

TEST(GifSave, ScreensBeyondTheFormatAreRefused) {
  TGIFImage image;
  AddFrame(image, 2, 1, {0, 1}, 2);
  // SetWidth accepts 70000, but saving refuses it because the screen width field holds 16 bits.
  // Shrinking the screen below a frame's 2 x 1 bounds throws at once.
  image.SetWidth(70000);
  TMemoryStream s;
  EXPECT_THROW(image.SaveToStream(s), GIFException);
  EXPECT_THROW(image.SetWidth(1), GIFException);
  try {
    image.SetHeight(0);
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Image height too small for contained frames");
  }
}

TEST(GifSave, InterlaceKeptOnlyWithoutLocalTable) {
  for (bool local : {false, true}) {
    TGIFImage image;
    image.GlobalColorMap().Add(clBlack);
    image.GlobalColorMap().Add(clWhite);
    // Nine rows put at least one row in each of the four interlace passes (0 and 8, 4, 2 and 6,
    // odd rows). Alternating rows expose any row-order mix-up after reading back.
    std::vector<uint8_t> px(4 * 9);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i / 4) % 2);
    TGIFSubImage* f = AddFrame(image, 4, 9, px, local ? 2 : 0);
    f->SetInterlaced(true);
    const auto bytes = Save(image);
    TWarnedImage back;
    back.Load(bytes);
    // The flag survives only when the frame has no local table. The pixels come back in order
    // either way.
    EXPECT_EQ(back.Image.Images()[0]->Interlaced(), !local);
    EXPECT_EQ(std::vector<uint8_t>(back.Image.Images()[0]->Data(),
                                   back.Image.Images()[0]->Data() + px.size()),
              px);
  }
}

// ---- bitmaps into frames ----

TEST(GifAssign, BitmapWithTheDefaultsBecomesOneWebPaletteFrame) {
  TBitmap bmp(2, 2);
  const TColor colours[4] = {RGB(255, 0, 0), RGB(47, 48, 200), RGB(255, 255, 255), RGB(0, 0, 0)};
  for (int i = 0; i < 4; ++i) bmp.Canvas().SetPixel(i % 2, i / 2, colours[i]);
  TGIFImage image;
  image.Assign(bmp);
  ASSERT_EQ(image.Count(), 1);
  const auto bytes = Save(image);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 6), "GIF87a");
  // Under the defaults the frame carries its own table. Byte 22 is the descriptor's packed byte
  // after separator, position and size; 0x87 means a local table of 2^(7+1) = 256 entries.
  EXPECT_EQ(bytes[10] & 0x80, 0);  // no global table
  EXPECT_EQ(bytes[13], ',');
  EXPECT_EQ(bytes[13 + 9], 0x87);  // local table of 256 entries
  std::vector<TGiflibFrame> frames;
  ASSERT_TRUE(GiflibDecode(bytes, frames));
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].Palette.size(), 256u * 3);
  // Each channel maps to (v + 3) / 51 * 51. For (47, 48, 200) that is 50/51 = 0, 51/51 = 1 and
  // 203/51 = 3, giving (0, 51, 153). All of these sit in the first 216 web entries.
  const uint8_t want[4][3] = {{255, 0, 0}, {0, 51, 153}, {255, 255, 255}, {0, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    const int index = frames[0].Pixels[size_t(i)];
    EXPECT_LT(index, 216);
    EXPECT_EQ(frames[0].Palette[3 * size_t(index)], want[i][0]) << i;
    EXPECT_EQ(frames[0].Palette[3 * size_t(index) + 1], want[i][1]) << i;
    EXPECT_EQ(frames[0].Palette[3 * size_t(index) + 2], want[i][2]) << i;
  }
}

TEST(GifAssign, ExactColoursUpTo256AndOverflowBeyond) {
  TBitmap bmp(16, 17);
  for (int i = 0; i < 16 * 17; ++i) bmp.Canvas().SetPixel(i % 16, i / 16, RGB(i % 256, i / 256, 7));
  TGIFImage image;
  // Reduction 0 keeps exact colours. 16 x 17 = 272 distinct colours overflow the table, while 256
  // distinct ones fit and come back pixel for pixel.
  image.ColorReduction = 0;
  try {
    image.Assign(bmp);
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
  bmp.SetSize(16, 16);
  for (int i = 0; i < 256; ++i) bmp.Canvas().SetPixel(i % 16, i / 16, RGB(i, 255 - i, 7));
  image.Assign(bmp);
  TBitmap out;
  out.Assign(*image.GetBitmap());
  EXPECT_TRUE(out.SamePixels(bmp));
}

TEST(GifAssign, EveryReductionAndDitherRoundTripsThroughGiflib) {
  const TBitmap src = Noise(23, 11, 5);
  for (int method = 1; method <= 8; ++method)
    for (int dither = 0; dither <= 6; ++dither) {
      TGIFImage image;
      image.ColorReduction = method;
      image.DitherMode = dither;
      image.ReductionBits = 5;
      image.Assign(src);
      std::vector<TGiflibFrame> frames;
      int w = 0, h = 0;
      // giflib sees a palette of 2^BitsPerPixel entries, the padded table. Every index stays below
      // the real count, so padding entries are never used.
      ASSERT_TRUE(GiflibDecode(Save(image), frames, &w, &h)) << method << "/" << dither;
      ASSERT_EQ(frames.size(), 1u);
      EXPECT_EQ(w, 23);
      EXPECT_EQ(h, 11);
      const size_t colours = frames[0].Palette.size() / 3;
      const TGIFColorMap& table = image.Images()[0]->ColorMap();
      ASSERT_LE(colours, 256u);
      EXPECT_EQ(colours, size_t(1) << table.BitsPerPixel()) << method;
      for (uint8_t p : frames[0].Pixels) EXPECT_LT(p, table.Count()) << method << "/" << dither;
    }
}

TEST(GifAssign, ReductionWithoutPaletteIsRefused) {
  TGIFImage image;
  // Method 9 is refused while assigning, with its own message.
  image.ColorReduction = 9;
  try {
    image.Assign(Flat(3, 3, clRed));
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid reduction method");
  }
}

TEST(GifAssign, EditorSaveAndOpenKeepWebColours) {
  RegisterGifFormat();
  TTempDir dir;
  const TBitmap src = Noise(31, 19, 9);
  SavePictureFile(src, dir.Path("a.gif"), "gif");
  TBitmap back;
  LoadPictureFile(dir.Path("a.gif"), back);
  ASSERT_EQ(back.Width(), 31);
  ASSERT_EQ(back.Height(), 19);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 31; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(back.ScanLine(y)[3 * x + c], (src.ScanLine(y)[3 * x + c] + 3) / 51 * 51);
}

// ---- round trips of whole files ----

TEST(GifRoundTrip, SuiteFilesKeepFramesAndExtensions) {
  const std::string dir = std::string(VEMLA_TESTDATA) + "/gifsuite/";
  for (const char* name : {"animated_transparent_frame_restoreprev_loop.gif",
                           "animated_loop_interlaced.gif", "static_transparent.gif"}) {
    TGIFImage a;
    a.LoadFromFile(dir + name);
    const auto bytes = Save(a);
    TWarnedImage b;
    // Each suite file is saved and then read again by both our reader and giflib. Pixels,
    // position, extension count and control fields must all survive.
    b.Load(bytes);
    ASSERT_EQ(b.Image.Count(), a.Count()) << name;
    std::vector<TGiflibFrame> oracle;
    ASSERT_TRUE(GiflibDecode(bytes, oracle)) << name;
    ASSERT_EQ(int(oracle.size()), a.Count());
    for (int i = 0; i < a.Count(); ++i) {
      TGIFSubImage *fa = a.Images()[i], *fb = b.Image.Images()[i];
      const std::vector<uint8_t> pa(fa->Data(), fa->Data() + fa->DataSize());
      EXPECT_EQ(std::vector<uint8_t>(fb->Data(), fb->Data() + fb->DataSize()), pa) << name << i;
      EXPECT_EQ(oracle[size_t(i)].Pixels, pa) << name << i;
      EXPECT_EQ(fb->Left(), fa->Left());
      EXPECT_EQ(fb->Extensions().Count(), fa->Extensions().Count());
      if (fa->GraphicControlExtension()) {
        ASSERT_NE(fb->GraphicControlExtension(), nullptr);
        EXPECT_EQ(fb->GraphicControlExtension()->Packed(), fa->GraphicControlExtension()->Packed());
        EXPECT_EQ(fb->GraphicControlExtension()->Delay(), fa->GraphicControlExtension()->Delay());
        EXPECT_EQ(fb->TransparentIndex(), fa->TransparentIndex());
      }
    }
  }
}

TEST(GifRoundTrip, CommentsAndUnknownApplicationDataSurvive) {
  TGifBytes g;
  // The application block is introducer, label and length 11, then an 11-byte identifier, a 3-byte
  // sub-block, a 1-byte sub-block and the terminator: 21 bytes. The image codes are clear, 1, 2,
  // end.
  g.Header(2, 1).Add({'!', 0xFF, 11}).Text("XYZWABCD123").Add({3, 1, 2, 3, 1, 9, 0});
  g.Descriptor(0, 0, 2, 1).Codes(2, {{4, 3}, {1, 3}, {2, 3}, {5, 3}}).Trailer();
  TWarnedImage w;
  w.Load(g.B);
  TGIFSubImage* f = w.Image.Images()[0];
  auto* comment = new TGIFCommentExtension(f);
  // Sub-blocks hold at most 255 bytes, so 300 characters split into 255 + 45.
  comment->Text = {std::string(300, 'c')};
  f->Extensions().Add(comment);
  const auto bytes = Save(w.Image);
  // The application block comes back byte for byte, the comment as 255 + 45.
  const std::vector<uint8_t> app(g.B.begin() + 25, g.B.begin() + 25 + 21);
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), app.begin(), app.end()), bytes.end());
  TWarnedImage back;
  back.Load(bytes);
  // The comment was added after the frame's loaded extension, so it sits at index 1.
  auto* c = dynamic_cast<TGIFCommentExtension*>(back.Image.Images()[0]->Extensions()[1]);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Text.size(), 2u);
  EXPECT_EQ(c->Text[0].size(), 255u);
  EXPECT_EQ(c->Text[1].size(), 45u);
}

// ---- colour table optimisation ----

TEST(GifOptimize, TablesSortByUseAndPixelsFollow) {
  TGIFImage image;
  // Uses per index are: 0 once, 1 twice, 2 four times, 3 once. Sorting by use moves colour 2 to
  // slot 0, while colour 1 keeps slot 1. Pixel (1, 0), formerly 2, becomes 0, and the transparent
  // index follows its colour to 1.
  std::vector<uint8_t> px = {0, 2, 2, 2, 1, 2, 1, 3};
  TGIFSubImage* f = AddFrame(image, 4, 2, px, 4);
  auto* gce = new TGIFGraphicControlExtension(f);
  f->Extensions().Add(gce);
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(1);
  const TColor c2 = f->ColorMap().Colors(2), c1 = f->ColorMap().Colors(1);
  image.Optimize(8);
  EXPECT_TRUE(f->ColorMap().Optimized());
  EXPECT_EQ(f->ColorMap().Colors(0), c2);
  EXPECT_EQ(f->ColorMap().Colors(1), c1);
  EXPECT_EQ(f->GetPixel(1, 0), 0);
  EXPECT_EQ(gce->TransparentColorIndex(), 1);
  // Same colours on screen.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(f->ColorMap().Colors(f->GetPixel(i % 4, i / 4)), RGB(px[i], 255 - px[i], px[i] / 2));
}

// ---- drawing ----

TEST(GifDraw, TransparentPixelsLeaveTheCanvasAndOthersScale) {
  TGIFImage image;
  image.GlobalColorMap().Add(clRed);
  image.GlobalColorMap().Add(clBlue);
  TGIFSubImage* f = AddFrame(image, 2, 2, {0, 1, 1, 0}, 0);
  auto* gce = new TGIFGraphicControlExtension(f);
  f->Extensions().Add(gce);
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(1);
  TBitmap canvas = Flat(4, 4, clLime);
  // The 2 x 2 frame is scaled to 4 x 4, so canvas (2, 0) comes from source (1, 0), which is index
  // 1. Being transparent, it leaves the lime. Drawing without gdAnimate starts no painter.
  image.Draw(canvas.Canvas(), Rect(0, 0, 4, 4));
  EXPECT_FALSE(image.Painting());
  EXPECT_EQ(Px(canvas, 0, 0), Px(clRed));
  EXPECT_EQ(Px(canvas, 1, 1), Px(clRed));
  EXPECT_EQ(Px(canvas, 2, 0), Px(clLime));
  EXPECT_EQ(Px(canvas, 3, 3), Px(clRed));
  // A transparent index that no pixel uses: no mask, drawn opaque.
  gce->SetTransparentColorIndex(0);
  f->FreeBitmap();
  // Now every pixel is 1 and none uses the transparent index 0, so no mask is built.
  f->SetPixel(0, 0, 1);
  f->SetPixel(1, 1, 1);
  EXPECT_FALSE(f->HasMask());
}

// A frame drawn at its own size before it was ever rendered writes its colours straight onto the
// canvas; what it draws must be what the rendered frame draws: every index, the last pixel of a
// row, transparency, and clipping on each side.
TEST(GifDraw, UnrenderedFrameDrawsAsTheRenderedOne) {
  for (int w : {1, 2, 17}) {
    TGIFImage image;
    for (int i = 0; i < 256; ++i) image.GlobalColorMap().Add(RGB(i, 255 - i, (i * 7) & 255));
    std::vector<uint8_t> px(size_t(w) * 16);
    // i * 37 + i / 5 spreads indices over the 256-entry table. The transparent index is taken from
    // a real pixel, so masking has something to hide.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 37 + i / 5);
    TGIFSubImage* f = AddFrame(image, w, 16, px, 0);
    auto* gce = new TGIFGraphicControlExtension(f);
    f->Extensions().Add(gce);
    gce->SetTransparentColorIndex(px[px.size() / 2]);
    for (bool see : {false, true})
      for (bool masked : {false, true})
        for (auto [dx, dy] : {std::pair{0, 0}, {3, 2}, {-2, -5}, {w - 1, 14}, {9, -15}, {40, 0}}) {
          gce->SetTransparent(see);
          f->FreeBitmap();
          const TRect r = Rect(dx, dy, dx + w, dy + 16);
          TBitmap direct = Flat(w + 3, 18, clLime);
          f->Draw(direct.Canvas(), r, masked, false);
          f->GetBitmap();
          TBitmap rendered = Flat(w + 3, 18, clLime);
          f->Draw(rendered.Canvas(), r, masked, false);
          EXPECT_TRUE(direct.SamePixels(rendered))
              << w << " wide at " << dx << "," << dy << " see " << see << " masked " << masked;
        }
  }
}

TEST(GifDraw, DitheredFramesUseWebColoursOnly) {
  TGIFImage image;
  for (int i = 0; i < 64; ++i) image.GlobalColorMap().Add(RGB(i * 4, 255 - i * 3, i * 2));
  std::vector<uint8_t> px(32 * 8);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i % 64);
  TGIFSubImage* f = AddFrame(image, 32, 8, px, 0);
  image.DrawOptions = gdDither;
  const TBitmap& b = f->GetBitmap();
  for (int y = 0; y < 8; ++y)
    for (int i = 0; i < 3 * 32; ++i) EXPECT_EQ(b.ScanLine(y)[i] % 51, 0);
  // Transparent pixels are left out of the diffusion and hold the web colour of their entry.
  auto* gce = new TGIFGraphicControlExtension(f);
  f->Extensions().Add(gce);
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(40);  // (160, 135, 80) -> levels 3, 2, 1
  f->FreeBitmap();
  const TBitmap& t = f->GetBitmap();
  ASSERT_TRUE(f->HasMask());
  // Pixel (8, 1) is index (32 + 8) % 64 = 40. Channels come blue first: 80, 135, 160 become 51,
  // 102, 153 by (v + 3) / 51 * 51.
  EXPECT_EQ(Px(t, 8, 1), (std::vector<uint8_t>{51, 102, 153}));  // pixel value 40
  // The mask has one byte per pixel with rows 32 wide. Pixel 40 is masked, and its neighbour,
  // index 41, is not.
  EXPECT_EQ(f->Mask()[32 + 8], 1);
  EXPECT_EQ(f->Mask()[32 + 9], 0);
}

}  // namespace
