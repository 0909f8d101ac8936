#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Graphics.h"

namespace {

void Fill(TBitmap& b, TColor c) {
  b.Canvas().Brush.Color = c;
  b.Canvas().FillRect(Rect(0, 0, b.Width(), b.Height()));
}

// Every byte of every row, padding included, is zero.
bool AllZero(const TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int i = 0; i < b.Stride(); ++i)
      if (b.ScanLine(y)[i] != 0) return false;
  return true;
}

// The kernel's flags of the mapping that holds p ("hg": advised to use huge pages), or "".
std::string MappingFlags(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-') inside = at >= from && at < to;
    if (inside && line.rfind("VmFlags:", 0) == 0) return line.substr(8) + " ";
  }
  return "";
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

// Sizes on both sides of 2 MiB, where pictures move to buffers of their own aligned to huge
// pages: made, filled, made again at the same size, at another size, copied and swapped, every
// bitmap is black when new or resized and holds the copied pixels when assigned.
TEST(TBitmap, BuffersAreKeptForTheSameSizeAndAreBlackWhenNewOrResized) {
  struct TCase {
    int W, H;
  };
  for (TCase c :
       {TCase{5, 3}, TCase{698, 1000}, TCase{1000, 700}, TCase{1001, 700}, TCase{2048, 1024}}) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    TBitmap b(c.W, c.H);
    EXPECT_TRUE(AllZero(b));
    Fill(b, RGB(1, 2, 3));
    b.ScanLine(c.H - 1)[b.Stride() - 1] = 9;  // padding too
    const uint8_t* buffer = b.ScanLine(0);
    b.SetSize(c.W, c.H);
    EXPECT_EQ(b.ScanLine(0), buffer);
    EXPECT_TRUE(AllZero(b));

    TBitmap source(c.W, c.H);
    Fill(source, RGB(40, 50, 60));
    Fill(b, RGB(7, 8, 9));
    b.Assign(source);
    EXPECT_EQ(b.ScanLine(0), buffer);
    EXPECT_TRUE(b.SamePixels(source));

    // Another size: a buffer of its own, black, and the copy's size and pixels.
    b.SetSize(c.W + 1, c.H);
    EXPECT_TRUE(AllZero(b));
    b.Assign(source);
    EXPECT_EQ(b.Width(), c.W);
    EXPECT_TRUE(b.SamePixels(source));
    TBitmap small(3, 2);
    Fill(small, clWhite);
    b.Assign(small);
    EXPECT_TRUE(b.SamePixels(small));
    b.Swap(source);
    EXPECT_EQ(source.Width(), 3);
    EXPECT_EQ(b.Canvas().Pixel(c.W - 1, c.H - 1), RGB(40, 50, 60));
    TBitmap moved(std::move(b));
    EXPECT_EQ(moved.Canvas().Pixel(0, 0), RGB(40, 50, 60));
    b = std::move(source);
    EXPECT_TRUE(b.SamePixels(small));
    b.SetSize(0, 0);
    EXPECT_TRUE(b.Empty());
  }
}

// Under AddressSanitizer pictures stay on the heap at their exact size, so overflows are caught.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// A full-size picture is touched first by whatever fills it: in huge pages that costs a third of
// the time. Small bitmaps stay on the ordinary heap.
TEST(TBitmap, LargeBuffersAreAlignedToAndAdvisedForHugePages) {
  constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
  for (auto [w, h] : {std::pair{700, 1000}, std::pair{6000, 4000}}) {
    TBitmap b(w, h);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.ScanLine(0)) % kHugePage, 0u) << w;
    EXPECT_NE(MappingFlags(b.ScanLine(0)).find(" hg "), std::string::npos) << w;
    TBitmap copy(b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.ScanLine(0)) % kHugePage, 0u) << w;
  }
  TBitmap small(100, 100);
  EXPECT_EQ(MappingFlags(small.ScanLine(0)).find(" hg "), std::string::npos);
}
#endif
