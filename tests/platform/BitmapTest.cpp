#include <gtest/gtest.h>

#include "platform/Graphics.h"

namespace {

void Fill(TBitmap& b, TColor c) {
  b.Canvas().Brush.Color = c;
  b.Canvas().FillRect(Rect(0, 0, b.Width(), b.Height()));
}

}  // namespace

TEST(TBitmap, NewAndResizedBitmapsAreBlackWithPaddedRows) {
  TBitmap b(5, 3);
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_EQ(b.Stride(), 16);
  for (int y = 0; y < 3; ++y)
    for (int i = 0; i < 15; ++i) EXPECT_EQ(b.ScanLine(y)[i], 0);
  Fill(b, clWhite);
  b.SetSize(2, 2);
  EXPECT_EQ(b.Stride(), 8);
  EXPECT_EQ(b.Canvas().Pixel(1, 1), clBlack);
}

TEST(TBitmap, RefusesNegativeAndHugeSizesAndStaysAsItWas) {
  TBitmap b(4, 4);
  EXPECT_THROW(b.SetSize(-1, 5), std::bad_alloc);
  EXPECT_THROW(b.SetSize(100000, 100000), std::bad_alloc);
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.Height(), 4);
}

TEST(TBitmap, AssignIsADeepCopy) {
  TBitmap a(3, 2);
  Fill(a, RGB(10, 20, 30));
  TBitmap b;
  b.Assign(a);
  a.Canvas().SetPixel(0, 0, clWhite);
  EXPECT_EQ(b.Canvas().Pixel(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(b.ScanLine(0)[0], 30);  // blue first
  EXPECT_EQ(b.ScanLine(0)[2], 10);
}

TEST(TCanvas, FillIsClippedAndIgnoresEmptyRectangles) {
  TBitmap b(4, 4);
  b.Canvas().Brush.Color = clWhite;
  b.Canvas().FillRect(Rect(-10, -10, 2, 1));
  b.Canvas().FillRect(Rect(3, 3, 1, 1));  // inverted
  EXPECT_EQ(b.Canvas().Pixel(0, 0), clWhite);
  EXPECT_EQ(b.Canvas().Pixel(1, 0), clWhite);
  EXPECT_EQ(b.Canvas().Pixel(2, 0), clBlack);
  EXPECT_EQ(b.Canvas().Pixel(0, 1), clBlack);
  EXPECT_EQ(b.Canvas().Pixel(3, 3), clBlack);
}

TEST(TCanvas, SystemColoursAreResolvedBeforeFilling) {
  TBitmap b(1, 1);
  b.Canvas().Brush.Color = clBtnFace;
  b.Canvas().FillRect(Rect(0, 0, 1, 1));
  EXPECT_EQ(b.Canvas().Pixel(0, 0), ColorToRGB(clBtnFace));
}

TEST(TCanvas, StretchPicksSourcePixelsByIntegerRatio) {
  // 4 columns 0..3 with distinct colours, stretched to 6 and to 2.
  TBitmap src(4, 1);
  for (int x = 0; x < 4; ++x) src.Canvas().SetPixel(x, 0, RGB(x * 10, 0, 0));
  TBitmap wide(6, 1);
  wide.Canvas().StretchDraw(Rect(0, 0, 6, 1), src);
  const int expectWide[6] = {0, 0, 1, 2, 2, 3};  // x * 4 / 6
  for (int x = 0; x < 6; ++x) EXPECT_EQ(wide.Canvas().Pixel(x, 0), RGB(expectWide[x] * 10, 0, 0));
  TBitmap narrow(2, 1);
  narrow.Canvas().StretchDraw(Rect(0, 0, 2, 1), src);
  EXPECT_EQ(narrow.Canvas().Pixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(narrow.Canvas().Pixel(1, 0), RGB(20, 0, 0));
}

TEST(TCanvas, DrawOutsideOnBothSidesIsClipped) {
  TBitmap src(3, 3);
  Fill(src, clRed);
  TBitmap dst(4, 4);
  dst.Canvas().Draw(-2, 3, src);  // only column 0, row 3 lands
  EXPECT_EQ(dst.Canvas().Pixel(0, 3), clRed);
  EXPECT_EQ(dst.Canvas().Pixel(1, 3), clBlack);
  EXPECT_EQ(dst.Canvas().Pixel(0, 2), clBlack);
  // A source rectangle that lies partly outside its bitmap reads nothing from outside.
  dst.Canvas().CopyRect(Rect(0, 0, 4, 4), src, Rect(1, 1, 5, 5));
  EXPECT_EQ(dst.Canvas().Pixel(1, 1), clRed);
}
