// A font rasteriser that draws text as boxes, and the fixture that puts it in place for the text
// renderer's tests, so masks and effects can be checked pixel for pixel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/AAFont.h"
#include "platform/FontRaster.h"
#include "platform/Random.h"

// Each character is a CharW x CellH box of mask pixels. Without a pattern the whole cell is drawn
// white (row by row, so large cells are cheap); with one, the pattern's work pixels are put at the
// origin.
struct FakeRaster : TFontRaster {
  int CharW = 4;
  int CellH = 6;
  int ExtraW = 0;  // added to the measured width in work pixels
  std::vector<std::vector<uint8_t>> Pattern;
  int Calls = 0, LastScale = 0, LastX = 0, LastY = 0, LastEscapement = 0;

  TSize TextExtent(const TFont&, int scale, const std::string& text) override {
    return TSize{static_cast<int>(text.size()) * CharW * scale + ExtraW, CellH * scale};
  }
  void DrawText(TGreyImage& img, const TFont& font, int scale, int x, int y,
                const std::string& text) override {
    ++Calls;
    LastScale = scale;
    LastX = x;
    LastY = y;
    LastEscapement = font.Escapement;
    if (!Pattern.empty()) {
      for (size_t j = 0; j < Pattern.size(); ++j)
        for (size_t i = 0; i < Pattern[j].size(); ++i) {
          const int64_t px = int64_t(x) + int64_t(i), py = int64_t(y) + int64_t(j);
          if (px >= 0 && py >= 0 && px < img.Width && py < img.Height)
            img.Row(static_cast<int>(py))[px] = Pattern[j][i];
        }
      return;
    }
    const TSize s = TextExtent(font, scale, text);
    const int64_t x0 = std::max<int64_t>(x, 0),
                  x1 = std::min<int64_t>(int64_t(x) + s.cx, img.Width);
    const int64_t y0 = std::max<int64_t>(y, 0),
                  y1 = std::min<int64_t>(int64_t(y) + s.cy, img.Height);
    for (int64_t r = y0; r < y1; ++r)
      if (x1 > x0)
        std::memset(img.Row(static_cast<int>(r)) + x0, 255, static_cast<size_t>(x1 - x0));
  }
};

class AAFontFixture : public ::testing::Test {
 protected:
  using Rows = std::vector<std::vector<uint8_t>>;

  void SetUp() override {
    auto f = std::make_unique<FakeRaster>();
    fake = f.get();
    previous = SetFontRaster(std::move(f));
    savedWork = TAAMask::MaxWorkBytes;
    savedMask = TAAMask::MaxMaskPixels;
    System::SetRandSeed(12345);
  }
  void TearDown() override {
    SetFontRaster(std::move(previous));
    TAAMask::MaxWorkBytes = savedWork;
    TAAMask::MaxMaskPixels = savedMask;
  }

  // A mask holding exactly these values (quality aqNone, one sample per pixel).
  void MakeMask(TAAFont& font, const Rows& rows) {
    fake->Pattern = rows;
    fake->CharW = static_cast<int>(rows[0].size());
    fake->CellH = static_cast<int>(rows.size());
    font.SetQuality(aqNone);
    font.Mask().DrawMask("x");
  }
  static Rows Read(const TAAMask& m) {
    Rows out;
    for (int y = 0; y < m.Height(); ++y) out.emplace_back(m.ScanLine(y), m.ScanLine(y) + m.Width());
    return out;
  }
  static void Fill(TBitmap& b, TColor c) {
    b.Canvas().Brush.Color = c;
    b.Canvas().Brush.Style = TBrushStyle::bsSolid;
    b.Canvas().FillRect(Rect(0, 0, b.Width(), b.Height()));
  }

  FakeRaster* fake = nullptr;
  std::unique_ptr<TFontRaster> previous;
  int64_t savedWork = 0, savedMask = 0;
};
