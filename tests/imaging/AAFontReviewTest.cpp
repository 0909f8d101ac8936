// Exact rules of the text renderer that the main renderer tests leave open: the order of the
// random draws of spray and noise, the mask's storage, positions far off the canvas and the memory
// a full-size stamp on a 24-megapixel picture takes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/AAFont.h"
#include "platform/FontRaster.h"
#include "platform/Random.h"
#include "tests/imaging/FakeFontRaster.h"

namespace {

class AAFontReviewTest : public AAFontFixture {
 protected:
  // A mask holding exactly these values; later drawings fill whole cells again.
  void MakeMask(TAAFont& font, const Rows& rows) {
    AAFontFixture::MakeMask(font, rows);
    fake->Pattern.clear();
  }
  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
};

TEST_F(AAFontReviewTest, MaskRowsAreStoredBottomUpWithAFourByteStride) {
  TBitmap bmp(4, 4);
  TAAFont font(&bmp.Canvas());
  for (int w : {1, 4, 5, 7}) {
    SCOPED_TRACE(w);
    MakeMask(font, Rows(3, std::vector<uint8_t>(w, 9)));
    const int stride = (w + 3) & ~3;
    EXPECT_EQ(font.Mask().ScanLine(0) - font.Mask().ScanLine(1), stride);
    EXPECT_EQ(font.Mask().ScanLine(1) - font.Mask().ScanLine(2), stride);
    // A copy has the same layout.
    TAAMask copy(&font);
    copy.Assign(font.Mask());
    EXPECT_EQ(copy.ScanLine(0) - copy.ScanLine(2), 2 * stride);
    EXPECT_EQ(Read(copy), Read(font.Mask()));
    EXPECT_THROW(copy.ScanLine(3), EInvalidLine);
  }
}

// The spray draws the radius, then the x shift, then the y shift for each pixel, and reads the
// mask as already sprayed.
TEST_F(AAFontReviewTest, SprayDrawsRadiusThenXThenYAndReadsInPlace) {
  for (int amount : {1, 3, 100}) {
    SCOPED_TRACE(amount);
    TBitmap bmp(4, 4);
    TAAFont font(&bmp.Canvas());
    Rows m(5, std::vector<uint8_t>(7));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) m[y][x] = static_cast<uint8_t>(y * 16 + x + 1);
    MakeMask(font, m);
    System::SetRandSeed(777);
    font.Mask().Spray(amount);
    System::SetRandSeed(777);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        const int r = System::Random(amount + 1);
        const int sx = Clamp(r + x - System::Random(2 * r), 0, 6);
        const int sy = Clamp(r + y - System::Random(2 * r), 0, 4);
        m[y][x] = m[sy][sx];
      }
    EXPECT_EQ(Read(font.Mask()), m);
  }
}

TEST_F(AAFontReviewTest, NoiseDrawsRedGreenBlueAndAddNoiseWalksTheBytes) {
  TBitmap bmp(4, 4);
  bmp.Canvas().Font.Color = RGB(100, 120, 140);
  TAAFontEx font(&bmp.Canvas());
  MakeMask(font, Rows(2, std::vector<uint8_t>(3, 255)));
  font.Effect().SetNoise(50);
  System::SetRandSeed(4242);
  font.DrawNoise();
  font.AddNoise(30);
  System::SetRandSeed(4242);
  std::vector<int> want(2 * 3 * 3);  // blue, green, red per pixel
  for (int i = 0; i < 6; ++i) {
    want[i * 3 + 2] = Clamp(100 + System::Random(50) - 25, 0, 255);
    want[i * 3 + 1] = Clamp(120 + System::Random(50) - 25, 0, 255);
    want[i * 3 + 0] = Clamp(140 + System::Random(50) - 25, 0, 255);
  }
  for (int& v : want) v = Clamp(v + System::Random(30) - 15, 0, 255);
  const TBitmap& fore = font.Blend().ForeBmp();
  std::vector<int> got;
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 9; ++i) got.push_back(fore.ScanLine(y)[i]);
  EXPECT_EQ(got, want);
}

// A solid brush fills only the part of the mask's box that lies on the canvas, and positions next
// to the ends of the integer range neither overflow nor write anywhere.
TEST_F(AAFontReviewTest, BlendsFarOffTheCanvasStayOutside) {
  TBitmap bmp(4, 3);
  Fill(bmp, clBlack);
  TCanvas& c = bmp.Canvas();
  c.Brush.Color = clBlue;
  TAAFont font(&c);
  MakeMask(font, {{0, 255, 0}, {0, 0, 0}});
  font.Blend().Blend(-2, 2, font.Mask(), 100, clWhite);
  EXPECT_EQ(c.Pixel(0, 2), clBlue);
  EXPECT_EQ(c.Pixel(1, 2), clBlack);
  EXPECT_EQ(c.Pixel(0, 1), clBlack);
  font.Blend().Blend(2, -1, font.Mask(), 100, clWhite);
  EXPECT_EQ(c.Pixel(3, 0), clBlue);
  EXPECT_EQ(c.Pixel(2, 0), clBlue);
  EXPECT_EQ(c.Pixel(1, 0), clBlack);
  EXPECT_EQ(c.Pixel(2, 1), clBlack);

  Fill(bmp, clBlack);
  c.Brush.Color = clBlue;
  TBitmap before(bmp);
  font.Blend().Blend(INT_MAX - 1, 0, font.Mask(), 100, clWhite);
  font.Blend().Blend(0, INT_MAX, font.Mask(), 100, clWhite);
  font.Blend().Blend(INT_MIN, INT_MIN, font.Mask(), 100, clWhite);
  EXPECT_TRUE(bmp.SamePixels(before));
}

TEST_F(AAFontReviewTest, TextOutAtTheEndsOfTheIntegerRangeDrawsNothing) {
  TBitmap bmp(8, 8);
  Fill(bmp, clBlack);
  TCanvas& c = bmp.Canvas();
  c.Brush.Color = clBlue;
  c.Font.Color = clWhite;
  TAAFontEx font(&c);
  font.SetQuality(aqNone);
  fake->CharW = 2;
  fake->CellH = 2;
  TAAShadow& s = font.Effect().Shadow();
  s.SetEnabled(true);
  s.SetOffsetX(-20);
  s.SetOffsetY(20);
  TBitmap before(bmp);
  font.TextOut(INT_MAX - 3, INT_MAX - 3, "a");
  font.TextOut(INT_MIN, INT_MIN, "a");
  EXPECT_TRUE(bmp.SamePixels(before));
}

// A mask point so far out that its work position leaves the integer range is not wrapped back
// into the picture.
TEST_F(AAFontReviewTest, MaskPointBeyondTheWorkRangeDrawsNothing) {
  TBitmap bmp(4, 4);
  TAAFont font(&bmp.Canvas());
  font.SetQuality(aqNormal);
  fake->CharW = 4;
  fake->CellH = 1;
  for (int px : {0x55555556, -0x55555556, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(px);
    font.Mask().DrawMaskEx("a", TSize{4, 1}, TPoint{px, 0});
    EXPECT_EQ(Read(font.Mask()), (Rows{{0, 0, 0, 0}}));
    font.Mask().DrawMaskEx("a", TSize{4, 1}, TPoint{0, px});
    EXPECT_EQ(Read(font.Mask()), (Rows{{0, 0, 0, 0}}));
  }
  // A rotated font adds its offset to the point without overflowing either.
  bmp.Canvas().Font.Escapement = 900;
  font.Mask().DrawMaskEx("a", TSize{1, 4}, TPoint{INT_MAX, INT_MAX});
  EXPECT_EQ(Read(font.Mask()), (Rows{{0}, {0}, {0}, {0}}));
}

// A date stamp on a 6000 x 4000 photo with a font 1000 pixels high: the work image stays within
// its cap (the quality is kept when it fits), and the whole drawing succeeds.
TEST_F(AAFontReviewTest, FullSizeStampOnA24MegapixelPicture) {
  TBitmap photo(6000, 4000);
  TCanvas& c = photo.Canvas();
  c.Font.Height = -1000;
  c.Font.Color = clRed;
  c.Brush.Style = TBrushStyle::bsClear;
  TAAFontEx font(&c);
  font.SetQuality(aqHigh);
  fake->CharW = 560;
  fake->CellH = 1150;
  font.Effect().Shadow().SetEnabled(true);
  font.Effect().Gradual().SetEnabled(true);
  font.TextOut(100, 2800, "2024-05-17");
  EXPECT_EQ(fake->LastScale, 4);
  EXPECT_EQ(font.Mask().Width(), 5600);
  EXPECT_EQ(font.Mask().Height(), 1150);
  EXPECT_EQ(c.Pixel(100, 2900), clWhite);  // the gradient's start colour, fully covered
  // Sixty characters no longer fit four or three samples a side: drawn with two.
  font.Effect().Shadow().SetEnabled(false);
  font.Effect().Gradual().SetEnabled(false);
  font.TextOut(0, 0, std::string(60, 'x'));
  EXPECT_EQ(fake->LastScale, 2);
  EXPECT_EQ(font.Mask().Width(), 60 * 560);
}

}  // namespace
