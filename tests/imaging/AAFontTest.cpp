/*
 * Exercises the anti-aliased text renderer from its coverage masks up to whole text output, and
 * the effect parameters that steer it. Text is rasterized by the fixture's fake font rasterizer:
 * its CharW, CellH, ExtraW and Pattern fields shape the glyph cells, and its LastScale, LastX,
 * LastY, LastEscapement and Calls fields record what it was last asked for. The mask averages
 * blocks of work samples chosen by the quality, then blur, outline, mirrors and spray reshape it.
 * A foreground (plain colour, gradient, texture or noise) is made at the mask's size, and the
 * blend lays it onto the canvas through the mask with an alpha. TAAEffect holds every parameter,
 * clamps it, reports real changes through its callback and copies itself by Assign or through an
 * ini file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "imaging/AAFont.h"
#include "platform/FontRaster.h"
#include "platform/Random.h"
#include "tests/TestSupport.h"
#include "tests/imaging/FakeFontRaster.h"

namespace {

// Shared setup comes from AAFontFixture, including MakeMask, Read and Fill and the fake rasterizer
// pointer, which each case below reprograms before drawing.
class AAFontTest : public AAFontFixture {
 protected:
  // Pixels are three bytes each with red last (blue, green, red), so offset x * 3 + 2 picks a
  // column's red channel on row y.
  static std::vector<int> Reds(const TBitmap& b, int y) {
    std::vector<int> out;
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.ScanLine(y)[x * 3 + 2]);
    return out;
  }
};

// ---- Coverage masks ----

TEST_F(AAFontTest, EachQualityAveragesItsBlockOfSamples) {
  // One quality level with the work pixels set to 255 inside the first mask pixel's block, and the
  // mask value that block must average to.
  struct Case {
    TAAQuality quality;
    int scale;
    std::vector<std::pair<int, int>> white;  // work pixels (x, y) inside the first block
    int expected;
  };
  const std::vector<Case> cases = {
      {aqHigh, 4, {}, 0},
      {aqHigh, 4, {{0, 0}}, 15},                             // 255 >> 4
      {aqHigh, 4, {{0, 0}, {3, 3}, {1, 2}}, 47},             // 765 >> 4
      {aqNormal, 3, {{0, 0}}, 31},                           // 255 >> 3
      {aqNormal, 3, {{2, 0}}, 15},                           // top-right counts half: 127 >> 3
      {aqNormal, 3, {{0, 2}}, 15},                           // bottom-left counts half
      {aqNormal, 3, {{2, 0}, {0, 2}}, 31},                   // 254 >> 3
      {aqNormal, 3, {{1, 1}, {2, 2}, {0, 1}, {1, 0}}, 127},  // 1020 >> 3
      {aqLow, 2, {{0, 0}}, 63},
      {aqLow, 2, {{0, 0}, {1, 1}}, 127},
      {aqNone, 1, {{0, 0}}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "quality " << int(c.quality) << " white " << c.white.size());
    TBitmap bmp(10, 10);
    TAAFont font(&bmp.Canvas());
    font.SetQuality(c.quality);
    // Eight by eight work pixels hold two blocks side by side even at the largest scale of four;
    // cells outside the two blocks stay 0.
    std::vector<std::vector<uint8_t>> pattern(4 * 2, std::vector<uint8_t>(4 * 2, 0));
    for (auto [x, y] : c.white) pattern[y][x] = 255;
    // The second block is fully covered.
    for (int y = 0; y < c.scale; ++y)
      for (int x = c.scale; x < 2 * c.scale; ++x) pattern[y][x] = 255;
    // CharW 2 and CellH 1 ask for one character two mask pixels wide and one high, so the mask is
    // exactly the two blocks being checked.
    fake->Pattern = pattern;
    fake->CharW = 2;
    fake->CellH = 1;
    font.Mask().DrawMask("x");
    // LastScale shows how many work samples per mask pixel side the quality made the rasterizer
    // draw: 4, 3, 2 or 1.
    EXPECT_EQ(fake->LastScale, c.scale);
    ASSERT_EQ(font.Mask().Width(), 2);
    ASSERT_EQ(font.Mask().Height(), 1);
    EXPECT_EQ(font.Mask().ScanLine(0)[0], c.expected);
    // A fully covered block: the two half-weighted samples give 127 each, so 2039 >> 3 = 254
    // at normal quality.
    EXPECT_EQ(font.Mask().ScanLine(0)[1], c.quality == aqNormal ? 254 : 255);
  }
}

// Text width comes from the rasterized work width rounded up to whole mask pixels; italic text
// gets extra width for its slant.
TEST_F(AAFontTest, MeasuringRoundsUpToWholeMaskPixelsAndWidensItalics) {
  TBitmap bmp(10, 10);
  TAAFont font(&bmp.Canvas());
  fake->CharW = 10;
  fake->CellH = 7;
  fake->ExtraW = 1;  // 41 * 3 + 1 work pixels -> 42 mask pixels
  EXPECT_EQ(font.TextExtent("abcd"), (TSize{41, 7}));
  // Raising the quality changes the work resolution but not the measured size in mask pixels.
  font.SetQuality(aqHigh);
  EXPECT_EQ(font.TextExtent("abcd"), (TSize{41, 7}));
  fake->ExtraW = 0;
  bmp.Canvas().Font.Style = fsItalic;
  // 40 + Round(40 / 4 * 0.3) = 43
  EXPECT_EQ(font.TextExtent("abcd"), (TSize{43, 7}));
  // Empty text has no width but still reports the cell height, so a line's height can be taken
  // from it.
  EXPECT_EQ(font.TextExtent(""), (TSize{0, 7}));
  // Without a canvas there is no font to measure, and the extent is zero in both directions.
  TAAFont noCanvas(nullptr);
  EXPECT_EQ(noCanvas.TextExtent("abcd"), (TSize{0, 0}));
}

// A 90-degree angle swaps width and height, and an enabled shadow widens the box by the size of
// each offset: 10 + 3 and 40 + 2.
TEST_F(AAFontTest, RotationTurnsTheBoxAndPlacesTheOriginInsideIt) {
  TBitmap bmp(10, 10);
  TAAFontEx font(&bmp.Canvas());
  font.SetQuality(aqLow);
  fake->CharW = 40;
  fake->CellH = 10;
  const TFont before = bmp.Canvas().Font;
  font.Effect().SetAngle(90);
  EXPECT_EQ(font.TextExtent("a"), (TSize{10, 40}));
  font.Effect().Shadow().SetEnabled(true);
  font.Effect().Shadow().SetOffsetX(3);
  font.Effect().Shadow().SetOffsetY(-2);
  EXPECT_EQ(font.TextExtent("a"), (TSize{13, 42}));
  EXPECT_EQ(font.TextWidth("a"), 13);
  EXPECT_EQ(font.TextHeight("a"), 42);
  // Measuring a rotated text must leave the canvas font exactly as it found it.
  EXPECT_EQ(bmp.Canvas().Font, before);

  // Turned a quarter counter-clockwise, the text's top-left corner is the box's bottom-left.
  bmp.Canvas().Font.Escapement = 900;
  // At escapement 900 the rasterizer starts at the box's lower left: y = 40 mask pixels times the
  // low quality's scale of 2 work pixels gives 80.
  font.Mask().DrawMask("a");
  EXPECT_EQ(fake->LastEscapement, 900);
  EXPECT_EQ(fake->LastX, 0);
  EXPECT_EQ(fake->LastY, 40 * 2);
  EXPECT_EQ(font.Mask().Width(), 10);
  EXPECT_EQ(font.Mask().Height(), 40);
  bmp.Canvas().Font.Escapement = 0;

  font.Effect().Shadow().SetEnabled(false);
  // The effect's angle of 90 reaches the rasterizer as escapement 900 during text output, and the
  // canvas font is restored afterwards.
  font.TextOut(0, 0, "a");
  EXPECT_EQ(fake->LastEscapement, 900);
  EXPECT_EQ(bmp.Canvas().Font, before);
}

// Row indexes run from 0 to Height - 1; outside that range ScanLine throws EInvalidLine rather
// than returning a pointer.
TEST_F(AAFontTest, ScanLineOutsideTheMaskThrows) {
  TBitmap bmp(10, 10);
  TAAFont font(&bmp.Canvas());
  MakeMask(font, {{1, 2}, {3, 4}});
  EXPECT_EQ(font.Mask().ScanLine(1)[1], 4);
  EXPECT_THROW(font.Mask().ScanLine(-1), EInvalidLine);
  EXPECT_THROW(font.Mask().ScanLine(2), EInvalidLine);
  // The message of the thrown exception is part of its contract and is read here.
  try {
    font.Mask().ScanLine(5);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid line!");
  }
}

// ---- Mask effects ----

TEST_F(AAFontTest, BlurMovesTowardsThe5x5AverageByTheRoundedStrength) {
  // A white 5 x 5 square with a black centre pixel; its neighbourhood average is 245, while the
  // single dot below averages 10.
  const std::vector<std::vector<uint8_t>> hole = {{255, 255, 255, 255, 255},
                                                  {255, 255, 255, 255, 255},
                                                  {255, 255, 0, 255, 255},
                                                  {255, 255, 255, 255, 255},
                                                  {255, 255, 255, 255, 255}};
  std::vector<std::vector<uint8_t>> dot(5, std::vector<uint8_t>(5, 0));
  dot[2][2] = 255;
  // Around the hole B = Round(24 * 255 / 25) = 245; around the dot B = Round(255 / 25) = 10.
  struct Case {
    // The mask, the blur strength in percent and the centre value expected afterwards.
    const std::vector<std::vector<uint8_t>>* mask;
    int amount;
    int expected;
  };
  // The strength becomes a step of a = Round(amount * 256 / 100) out of 256, and the result is v +
  // floor((B - v) * a / 256), so strength 0 leaves the pixel as it is and 100 lands on the
  // average.
  const Case cases[] = {
      {&hole, 10, 24},                     // a = 26: floor(245 * 26 / 256)
      {&hole, 50, 122},                    // a = 128
      {&hole, 90, 220},                    // a = 230
      {&hole, 100, 245},                   // the average itself
      {&hole, 0, 0},     {&dot, 50, 132},  // 255 + floor(-245 * 128 / 256) = 255 - 123
      {&dot, 100, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    TBitmap bmp(10, 10);
    TAAFont font(&bmp.Canvas());
    MakeMask(font, *c.mask);
    font.Mask().Blur(c.amount);
    EXPECT_EQ(font.Mask().ScanLine(2)[2], c.expected);
  }
}

// Samples beyond the edge are taken as the nearest edge pixel, so a corner pixel is counted
// several times in its own average.
TEST_F(AAFontTest, BlurRepeatsEdgePixels) {
  TBitmap bmp(10, 10);
  TAAFont font(&bmp.Canvas());
  std::vector<std::vector<uint8_t>> m(4, std::vector<uint8_t>(6, 0));
  m[0][0] = 255;
  MakeMask(font, m);
  font.Mask().Blur(100);
  // The corner sample is seen 3 x 3 times: Round(9 * 255 / 25) = 92.
  EXPECT_EQ(font.Mask().ScanLine(0)[0], 92);
  // For column 1 of row 0 the clamped window covers column 0 twice and row 0 three times, so the
  // white corner is counted 6 times: Round(6 * 255 / 25) = 61.
  EXPECT_EQ(font.Mask().ScanLine(0)[1], 61);  // 6 of 25
  // The far corner lies more than two pixels from the white one and stays 0.
  EXPECT_EQ(font.Mask().ScanLine(3)[5], 0);
  // A one-pixel mask blurs into itself.
  MakeMask(font, {{200}});
  font.Mask().Blur(100);
  EXPECT_EQ(font.Mask().ScanLine(0)[0], 200);
}

// The first and last rows and the first column keep their values; inner pixels at the step from
// 255 to 0 become 191.
TEST_F(AAFontTest, OutlineKeepsTheBorderAndMarksEdges) {
  TBitmap bmp(10, 10);
  TAAFont font(&bmp.Canvas());
  const std::vector<uint8_t> row = {255, 255, 0, 0, 0};
  MakeMask(font, {row, row, row, row});
  font.Mask().Outline();
  const std::vector<uint8_t> inner = {255, 191, 191, 0, 0};
  EXPECT_EQ(Read(font.Mask()), (std::vector<std::vector<uint8_t>>{row, inner, inner, row}));
  // Fewer than three rows: unchanged.
  MakeMask(font, {row, row});
  font.Mask().Outline();
  EXPECT_EQ(Read(font.Mask()), (std::vector<std::vector<uint8_t>>{row, row}));
}

// HorzMirror reverses each row and VertMirror reverses the order of rows; together they turn the
// mask half a turn.
TEST_F(AAFontTest, MirrorsReverseRowsAndColumns) {
  TBitmap bmp(10, 10);
  TAAFont font(&bmp.Canvas());
  MakeMask(font, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});
  font.Mask().HorzMirror();
  EXPECT_EQ(Read(font.Mask()),
            (std::vector<std::vector<uint8_t>>{{3, 2, 1}, {6, 5, 4}, {9, 8, 7}, {12, 11, 10}}));
  font.Mask().VertMirror();
  EXPECT_EQ(Read(font.Mask()),
            (std::vector<std::vector<uint8_t>>{{12, 11, 10}, {9, 8, 7}, {6, 5, 4}, {3, 2, 1}}));
  // An odd number of rows keeps its middle row in place.
  MakeMask(font, {{1, 2}, {3, 4}, {5, 6}});
  font.Mask().VertMirror();
  EXPECT_EQ(Read(font.Mask()), (std::vector<std::vector<uint8_t>>{{5, 6}, {3, 4}, {1, 2}}));
}

// Spray copies values from nearby pixels and never mixes them, so only values already in the mask
// can appear.
TEST_F(AAFontTest, SprayOnlyMovesValuesAround) {
  TBitmap bmp(10, 10);
  TAAFont font(&bmp.Canvas());
  std::vector<std::vector<uint8_t>> m(12, std::vector<uint8_t>(12, 0));
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) m[y][x] = 255;
  MakeMask(font, m);
  // Amount 0 gives a radius of 0 for every pixel, so each pixel copies itself.
  font.Mask().Spray(0);
  EXPECT_EQ(Read(font.Mask()), m);
  font.Mask().Spray(3);
  int white = 0;
  for (const auto& row : Read(font.Mask()))
    for (uint8_t v : row) {
      EXPECT_TRUE(v == 0 || v == 255);
      white += v == 255;
    }
  EXPECT_GT(white, 0);
  // With amount 3 no shift exceeds three pixels, and the white block starts four pixels from the
  // corner, so the corner can only read black.
  EXPECT_EQ(Read(font.Mask())[0][0], 0);  // three pixels away from any white one
  // A uniform mask stays uniform whatever the radius, also one wider than the mask.
  MakeMask(font, {{7, 7}, {7, 7}});
  font.Mask().Spray(100);
  EXPECT_EQ(Read(font.Mask()), (std::vector<std::vector<uint8_t>>{{7, 7}, {7, 7}}));
}

// ---- Blending ----

TEST_F(AAFontTest, BlendFloorsTheStepTowardsTheColour) {
  // Canvas colour, text colour, mask value, alpha in percent, and the red and blue value expected.
  struct Case {
    TColor canvas, colour;
    int mask, alpha, expected;
  };
  // The mask and alpha make a step t out of 256, and each channel becomes c + floor((colour - c) *
  // t / 256), so a full mask at full alpha reaches the colour and mask 1 moves it by at most one.
  const Case cases[] = {
      {clWhite, clBlack, 255, 50, 128},  // t = 127: 255 + floor(-255 * 127 / 256) = 128
      {clBlack, clWhite, 255, 50, 126},  // 0 + floor(255 * 127 / 256)
      {clBlack, clWhite, 255, 100, 255},
      {clBlack, clWhite, 128, 100, 127},
      {clBlack, clWhite, 255, 0, 0},
      {clWhite, clBlack, 1, 100, 254},  // t = 1: 255 + floor(-255 / 256)
      {clBlack, clWhite, 1, 100, 0},    // t = 1: 0 + floor(255 / 256)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mask << " " << c.alpha);
    TBitmap bmp(1, 1);
    Fill(bmp, c.canvas);
    // A clear brush leaves pixels under a zero mask untouched, so only the blended pixel changes.
    bmp.Canvas().Brush.Style = TBrushStyle::bsClear;
    TAAFont font(&bmp.Canvas());
    MakeMask(font, {{static_cast<uint8_t>(c.mask)}});
    font.Blend().Blend(0, 0, font.Mask(), c.alpha, c.colour);
    EXPECT_EQ(bmp.ScanLine(0)[2], c.expected);
    EXPECT_EQ(bmp.ScanLine(0)[0], c.expected);
  }
}

// With a solid brush the mask's whole box is first filled with the brush colour, then the text
// colour is blended over it; pixels outside the box keep their colour.
TEST_F(AAFontTest, SolidBrushFillsTheBoxAndSystemColoursAreResolved) {
  TBitmap bmp(6, 3);
  Fill(bmp, clBlack);
  TCanvas& c = bmp.Canvas();
  c.Brush.Color = clBtnFace;  // resolves to F0F0F0
  c.Brush.Style = TBrushStyle::bsSolid;
  TAAFont font(&c);
  MakeMask(font, {{0, 255}});
  // Mask (0, 0) has value 0 and lands on (1, 1), which shows only the brush; mask (1, 0) is full
  // and shows the text colour.
  font.Blend().Blend(1, 1, font.Mask(), 100, clHighlight);  // FF9933 -> red 0x33
  EXPECT_EQ(c.Pixel(1, 1), ColorToRGB(clBtnFace));
  EXPECT_EQ(c.Pixel(2, 1), ColorToRGB(clHighlight));
  EXPECT_EQ(c.Pixel(3, 1), clBlack);
  EXPECT_EQ(c.Pixel(1, 0), clBlack);
}

// Only the part of the mask that falls on the canvas is read and written, whichever side it sticks
// out of.
TEST_F(AAFontTest, BlendIsClippedOnEverySide) {
  TBitmap bmp(3, 3);
  Fill(bmp, clBlack);
  bmp.Canvas().Brush.Style = TBrushStyle::bsClear;
  TAAFont font(&bmp.Canvas());
  MakeMask(font, {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}});
  // Partly off the top-left corner: mask (2, 2) lands on (0, 0).
  font.Blend().Blend(-2, -2, font.Mask(), 100, clWhite);
  // Full alpha with mask 110 moves black towards white by 110 * 255 >> 8; pixel (1, 1) takes mask
  // (3, 3) = 160.
  EXPECT_EQ(bmp.ScanLine(0)[2], (110 * 255) >> 8);
  EXPECT_EQ(bmp.ScanLine(1)[5], (160 * 255) >> 8);
  // Canvas row 2 maps to mask row 4, which does not exist, so that pixel stays black.
  EXPECT_EQ(bmp.ScanLine(2)[2], 0);
  Fill(bmp, clBlack);
  bmp.Canvas().Brush.Style = TBrushStyle::bsClear;
  // Off the bottom-right corner, and wholly outside.
  font.Blend().Blend(2, 1, font.Mask(), 100, clWhite);
  // These three positions put the mask wholly left of, below and right of the canvas, so they
  // change nothing; the last sits near the integer limit.
  font.Blend().Blend(-10, 1, font.Mask(), 100, clWhite);
  font.Blend().Blend(1, 1000000, font.Mask(), 100, clWhite);
  font.Blend().Blend(2147483600, 0, font.Mask(), 100, clWhite);
  EXPECT_EQ(bmp.ScanLine(1)[6 + 2], (10 * 255) >> 8);
  EXPECT_EQ(bmp.ScanLine(2)[6 + 2], (50 * 255) >> 8);
  // Pixel (1, 1) lies left of the box placed at (2, 1) and stays black, as does pixel (2, 0) above
  // it.
  EXPECT_EQ(bmp.ScanLine(1)[3 + 2], 0);
  EXPECT_EQ(bmp.ScanLine(0)[6 + 2], 0);
}

// BlendEx takes its colours from ForeBmp, which must be exactly the mask's size; a wrong size
// throws EInvalidForeBmp before anything is drawn.
TEST_F(AAFontTest, BlendExWantsAForegroundOfTheMasksSize) {
  TBitmap bmp(4, 4);
  TAAFont font(&bmp.Canvas());
  MakeMask(font, {{255, 255}});
  font.Blend().ForeBmp().SetSize(3, 1);
  EXPECT_THROW(font.Blend().BlendEx(0, 0, font.Mask(), 100), EInvalidForeBmp);
  font.Blend().ForeBmp().SetSize(2, 1);
  // Where the mask is full at full alpha, the canvas takes the foreground pixel exactly.
  font.Blend().ForeBmp().Canvas().SetPixel(1, 0, clRed);
  font.Blend().BlendEx(0, 0, font.Mask(), 100);
  EXPECT_EQ(bmp.Canvas().Pixel(1, 0), clRed);
}

// ---- Foregrounds ----

TEST_F(AAFontTest, GradientRuns) {
  // A gradient style, its two colours, the mask size, and the red value along the gradient's
  // direction.
  struct Case {
    TGradualStyle style;
    TColor start, end;
    int w, h;
    std::vector<int> run;  // red of entries 0 .. L - 1
  };
  // The red value of entry i out of L is start + floor((end - start) * i / L), so the end colour
  // itself is never reached on a plain run.
  const std::vector<Case> cases = {
      {gsLeftToRight, clBlack, clWhite, 4, 2, {0, 63, 127, 191}},
      {gsLeftToRight, clWhite, clBlack, 4, 2, {255, 192, 128, 64}},
      {gsRightToLeft, clBlack, clWhite, 4, 2, {255, 192, 128, 64}},
      // Five columns: n = 3, entries 3 and 4 repeat 1 and 0; the ends have EndColor.
      {gsCenterToLR, clWhite, clBlack, 5, 2, {0, 85, 170, 85, 0}},
      {gsCenterToLR, clWhite, clBlack, 4, 1, {0, 127, 127, 0}},
      {gsTopToBottom, clBlack, clWhite, 2, 4, {0, 63, 127, 191}},
      {gsBottomToTop, clBlack, clWhite, 2, 4, {255, 192, 128, 64}},
      {gsCenterToTB, clBlack, clWhite, 2, 5, {255, 170, 85, 170, 255}},
      // A system colour is resolved before its channels are taken: button face is F0F0F0.
      {gsLeftToRight, clBtnFace, clBtnFace, 2, 1, {240, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " " << c.w << "x" << c.h);
    TBitmap bmp(10, 10);
    TAAFontEx font(&bmp.Canvas());
    // The foreground is made at the mask's size, so the mask size here sets the gradient's length.
    MakeMask(font, std::vector<std::vector<uint8_t>>(c.h, std::vector<uint8_t>(c.w, 255)));
    font.Effect().Gradual().SetEnabled(true);
    font.Effect().Gradual().SetStyle(c.style);
    font.Effect().Gradual().SetStartColor(c.start);
    font.Effect().Gradual().SetEndColor(c.end);
    font.DrawGradual();
    const TBitmap& fore = font.Blend().ForeBmp();
    ASSERT_EQ(fore.Width(), c.w);
    ASSERT_EQ(fore.Height(), c.h);
    // Vertical styles fill each row with one colour, and horizontal styles repeat the same run on
    // every row.
    const bool vertical =
        c.style == gsTopToBottom || c.style == gsBottomToTop || c.style == gsCenterToTB;
    for (int y = 0; y < c.h; ++y) {
      std::vector<int> reds = Reds(fore, y);
      if (vertical)
        EXPECT_EQ(reds, std::vector<int>(c.w, c.run[y])) << "row " << y;
      else
        EXPECT_EQ(reds, c.run) << "row " << y;
    }
  }
}

// Each mode places the tile on a foreground of the mask's size; pixels the tile does not reach
// keep the font colour.
TEST_F(AAFontTest, TextureModesAndFallBack) {
  TBitmap tile(2, 1);
  tile.Canvas().SetPixel(0, 0, clRed);
  tile.Canvas().SetPixel(1, 0, clBlue);
  TBitmap bmp(10, 10);
  bmp.Canvas().Font.Color = clLime;
  TAAFontEx font(&bmp.Canvas());
  MakeMask(font, {{255, 255, 255, 255, 255}, {255, 255, 255, 255, 255}});
  TAATexture& t = font.Effect().Texture();
  t.SetEnabled(true);
  t.Picture().SetBitmap(tile);
  auto row = [&](int y) {
    std::vector<TColor> out;
    for (int x = 0; x < 5; ++x) out.push_back(font.Blend().ForeBmp().Canvas().Pixel(x, y));
    return out;
  };
  // Tiled repeats the tile from the left edge, so the five columns alternate red and blue.
  t.SetMode(tmTiled);
  font.DrawTexture();
  EXPECT_EQ(row(1), (std::vector<TColor>{clRed, clBlue, clRed, clBlue, clRed}));
  // Centred puts the 2-pixel tile at (5 - 2) / 2 = 1 across and at (2 - 1) / 2 = 0 down, so only
  // row 0 shows it.
  t.SetMode(tmCenter);
  font.DrawTexture();
  EXPECT_EQ(row(0), (std::vector<TColor>{clLime, clRed, clBlue, clLime, clLime}));
  // Normal puts the tile at the top-left once, so row 1 is below it and keeps the font colour.
  t.SetMode(tmNormal);
  font.DrawTexture();
  EXPECT_EQ(row(1), (std::vector<TColor>{clLime, clLime, clLime, clLime, clLime}));
  // Stretched maps column x to tile column x * 2 / 5, giving 0, 0, 0, 1, 1.
  t.SetMode(tmStretched);
  font.DrawTexture();
  EXPECT_EQ(row(1), (std::vector<TColor>{clRed, clRed, clRed, clBlue, clBlue}));

  // An empty picture falls back to the gradient.
  t.Picture().SetBitmap(TBitmap());
  font.Effect().Gradual().SetEnabled(true);
  font.Effect().Gradual().SetStartColor(clYellow);
  font.Effect().Gradual().SetEndColor(clYellow);
  fake->CharW = 3;
  fake->CellH = 1;
  fake->Pattern.clear();
  Fill(bmp, clBlack);
  bmp.Canvas().Brush.Style = TBrushStyle::bsClear;
  font.TextOut(0, 0, "a");
  EXPECT_EQ(bmp.Canvas().Pixel(2, 0), clYellow);
}

// Each channel gets its own offset of Random(noise) - noise / 2, clamped to 0 .. 255; 600 pixels
// make both ends of the range show up.
TEST_F(AAFontTest, NoiseStaysWithinItsRange) {
  TBitmap bmp(10, 10);
  bmp.Canvas().Font.Color = RGB(100, 3, 250);
  TAAFontEx font(&bmp.Canvas());
  std::vector<std::vector<uint8_t>> m(20, std::vector<uint8_t>(30, 255));
  MakeMask(font, m);
  font.Effect().SetNoise(20);
  font.DrawNoise();
  const TBitmap& fore = font.Blend().ForeBmp();
  int lowR = 255, highR = 0, lowG = 255, highB = 0;
  for (int y = 0; y < fore.Height(); ++y)
    for (int x = 0; x < fore.Width(); ++x) {
      const uint8_t* p = fore.ScanLine(y) + x * 3;
      lowR = std::min<int>(lowR, p[2]);
      highR = std::max<int>(highR, p[2]);
      lowG = std::min<int>(lowG, p[1]);
      highB = std::max<int>(highB, p[0]);
    }
  // Random(20) - 10 spans -10 .. 9, so red 100 runs from 90 to 109.
  EXPECT_EQ(lowR, 90);  // Random(20) - 10 covers -10 .. 9
  EXPECT_EQ(highR, 109);
  EXPECT_EQ(lowG, 0);     // clamped
  EXPECT_EQ(highB, 255);  // clamped
  // AddNoise(0) adds nothing; AddNoise(4) moves each byte by -2 .. 1, so red now lies between 88
  // and 110.
  font.AddNoise(0);
  font.AddNoise(4);
  for (int y = 0; y < fore.Height(); ++y)
    for (int x = 0; x < fore.Width(); ++x) {
      const int r = fore.ScanLine(y)[x * 3 + 2];
      EXPECT_GE(r, 88);
      EXPECT_LE(r, 110);
    }
}

// ---- Text output ----

TEST_F(AAFontTest, ShadowAndTextTogetherStartAtThePoint) {
  // The shadow offset and where the text and its shadow must start.
  struct Case {
    int offsetX, offsetY;
    TPoint text, shadow;
  };
  // The box holding text and shadow starts at (5, 5); a negative offset puts the shadow left or
  // above, which moves the text right or down by that much.
  const Case cases[] = {
      {-3, 2, {8, 5}, {5, 7}},
      {3, 2, {5, 5}, {8, 7}},
      {-2, -4, {7, 9}, {5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offsetX << "," << c.offsetY);
    TBitmap bmp(20, 20);
    Fill(bmp, clBlack);
    TCanvas& canvas = bmp.Canvas();
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Font.Color = clWhite;
    TAAFontEx font(&canvas);
    font.SetQuality(aqNone);
    fake->CharW = 2;
    fake->CellH = 2;
    TAAShadow& s = font.Effect().Shadow();
    s.SetEnabled(true);
    s.SetColor(clRed);
    s.SetBlur(0);
    s.SetAlpha(100);
    s.SetOffsetX(c.offsetX);
    s.SetOffsetY(c.offsetY);
    font.TextOut(5, 5, "a");
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const bool inText = x >= c.text.X && x < c.text.X + 2 && y >= c.text.Y && y < c.text.Y + 2;
        const bool inShadow =
            x >= c.shadow.X && x < c.shadow.X + 2 && y >= c.shadow.Y && y < c.shadow.Y + 2;
        // The text is blended after the shadow, so it covers the shadow where they overlap.
        const TColor want = inText ? clWhite : (inShadow ? clRed : clBlack);
        ASSERT_EQ(canvas.Pixel(x, y), want) << x << "," << y;
      }
    // Text output must restore the brush style it found.
    EXPECT_EQ(canvas.Brush.Style, TBrushStyle::bsClear);
  }
}

// The shadow's opacity is its own alpha times the text's: 70 percent of 50 percent is 35 percent.
TEST_F(AAFontTest, ShadowTakesItsShareOfTheTextOpacity) {
  TBitmap bmp(20, 20);
  Fill(bmp, clBlack);
  TCanvas& canvas = bmp.Canvas();
  canvas.Font.Color = clWhite;
  canvas.Brush.Color = clBlack;  // solid: the box is filled first, the text blends over the shadow
  TAAFontEx font(&canvas);
  font.SetQuality(aqNone);
  fake->CharW = 2;
  fake->CellH = 2;
  font.Effect().SetAlpha(50);
  TAAShadow& s = font.Effect().Shadow();
  s.SetEnabled(true);
  s.SetColor(clWhite);
  s.SetBlur(0);
  s.SetAlpha(70);
  s.SetOffsetX(3);
  s.SetOffsetY(3);
  font.TextOut(0, 0, "a");
  // 35 percent: a = 89, t = 88, 255 * 88 >> 8 = 87.
  EXPECT_EQ(canvas.Pixel(4, 4), RGB(87, 87, 87));
  // The text at 50 percent over black: t = 127 -> 126.
  EXPECT_EQ(canvas.Pixel(0, 0), RGB(126, 126, 126));
  // The brush stays solid afterwards, so only the box fill inside the drawing uses it.
  EXPECT_EQ(canvas.Brush.Style, TBrushStyle::bsSolid);
}

// Empty text and a missing canvas both return before the rasterizer is called, even with a shadow
// enabled.
TEST_F(AAFontTest, EmptyTextOrNoCanvasDrawsNothing) {
  TBitmap bmp(8, 8);
  Fill(bmp, clBlue);
  TBitmap before(bmp);
  TAAFontEx font(&bmp.Canvas());
  font.Effect().Shadow().SetEnabled(true);
  font.TextOut(0, 0, "");
  EXPECT_TRUE(bmp.SamePixels(before));
  EXPECT_EQ(fake->Calls, 0);
  TAAFontEx none(nullptr);
  none.TextOut(0, 0, "abc");
  EXPECT_EQ(none.TextExtent("abc"), (TSize{0, 0}));
  EXPECT_EQ(fake->Calls, 0);
}

// Mask effects change the mask before the foreground is blended, so the mirrored mask decides
// which pixels turn white.
TEST_F(AAFontTest, MaskEffectsRunInOrderBeforeTheForeground) {
  // Outline of a solid block leaves only its rim; then the mirrors.
  TBitmap bmp(12, 12);
  Fill(bmp, clBlack);
  TCanvas& canvas = bmp.Canvas();
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Font.Color = clWhite;
  TAAFontEx font(&canvas);
  font.SetQuality(aqNone);
  std::vector<std::vector<uint8_t>> p(4, std::vector<uint8_t>(6, 0));
  // A horizontal mirror of a 6-wide mask sends column x to 5 - x, so the block in columns 1 .. 2
  // ends up in columns 3 .. 4.
  p[1][1] = p[1][2] = p[2][1] = p[2][2] = 255;  // a block in the left half
  fake->Pattern = p;
  fake->CharW = 6;
  fake->CellH = 4;
  font.Effect().SetHorzMirror(true);
  font.TextOut(0, 0, "a");
  EXPECT_EQ(canvas.Pixel(1, 1), clBlack);
  EXPECT_EQ(canvas.Pixel(4, 1), clWhite);
  EXPECT_EQ(canvas.Pixel(3, 2), clWhite);
}

// The work image is limited by MaxWorkBytes: quality is lowered one step at a time until it fits,
// but the chosen quality setting itself is kept.
TEST_F(AAFontTest, LargeTextLowersTheQualityAndHugeTextIsRefused) {
  TBitmap bmp(40, 40);
  Fill(bmp, clGreen);
  TCanvas& canvas = bmp.Canvas();
  canvas.Brush.Style = TBrushStyle::bsClear;
  TAAFontEx font(&canvas);
  font.SetQuality(aqHigh);
  fake->CharW = 50;
  fake->CellH = 20;
  // Four samples a side need 200 x 80 bytes, three 152 x 60.
  TAAMask::MaxWorkBytes = 10000;
  font.TextOut(0, 0, "a");
  EXPECT_EQ(fake->LastScale, 3);
  EXPECT_EQ(font.Mask().Scale(), 3);
  EXPECT_EQ(font.Quality(), aqHigh);
  EXPECT_EQ(font.Mask().Width(), 50);

  // Too large even at one sample per pixel: nothing is drawn, not even the shadow.
  Fill(bmp, clGreen);
  canvas.Brush.Style = TBrushStyle::bsSolid;
  TBitmap before(bmp);
  // The mask is 50 x 20 = 1000 pixels, one over MaxMaskPixels, so text output throws before
  // drawing the box fill or the shadow.
  TAAMask::MaxMaskPixels = 999;
  font.Effect().Shadow().SetEnabled(true);
  EXPECT_THROW(font.TextOut(0, 0, "a"), Exception);
  EXPECT_TRUE(bmp.SamePixels(before));
  // The brush style and the escapement are restored even when the drawing throws.
  EXPECT_EQ(canvas.Brush.Style, TBrushStyle::bsSolid);
  EXPECT_EQ(canvas.Font.Escapement, 0);

  // With the real limits a text box of a billion pixels is refused before anything is made.
  TAAMask::MaxWorkBytes = savedWork;
  TAAMask::MaxMaskPixels = savedMask;
  fake->CharW = 100000;
  fake->CellH = 10000;
  const int calls = fake->Calls;
  // A box of 100000 x 10000 pixels is refused from its size alone: the call count shows the
  // rasterizer was never called.
  EXPECT_THROW(font.TextOut(0, 0, "a"), Exception);
  EXPECT_EQ(fake->Calls, calls);
}

// ---- Parameters ----

TEST_F(AAFontTest, DefaultsOfTheParameters) {
  // A freshly made effect, with no callback, must show these starting values.
  TAAEffect e;
  EXPECT_EQ(e.Alpha(), 100);
  EXPECT_EQ(e.Blur(), 0);
  EXPECT_EQ(e.Angle(), 0);
  EXPECT_EQ(e.Noise(), 0);
  EXPECT_EQ(e.Spray(), 0);
  EXPECT_FALSE(e.Outline() || e.HorzMirror() || e.VertMirror());
  EXPECT_FALSE(e.Shadow().Enabled());
  EXPECT_EQ(e.Shadow().Blur(), 80);
  EXPECT_EQ(e.Shadow().Alpha(), 70);
  EXPECT_EQ(e.Shadow().Color(), 0x444444u);
  EXPECT_EQ(e.Shadow().OffsetX(), 2);
  EXPECT_EQ(e.Shadow().OffsetY(), 2);
  EXPECT_EQ(e.Gradual().Style(), gsLeftToRight);
  EXPECT_EQ(e.Gradual().StartColor(), clWhite);
  EXPECT_EQ(e.Gradual().EndColor(), clBlack);
  EXPECT_EQ(e.Texture().Mode(), tmTiled);
  EXPECT_TRUE(e.Texture().Picture().Empty());
  TBitmap bmp(1, 1);
  TAAFontEx font(&bmp.Canvas());
  EXPECT_EQ(font.Quality(), aqNormal);
}

// Out-of-range values are clamped to the nearest bound, and unknown enum values fall back to the
// first style or mode.
TEST_F(AAFontTest, SettersClampIntoTheirRanges) {
  TAAEffect e;
  e.SetAlpha(150);
  e.SetBlur(-5);
  e.SetSpray(400);  // a large picture scales the preview's spray up
  e.SetNoise(1000);
  e.SetAngle(-1000);
  e.Shadow().SetOffsetX(-99);
  e.Shadow().SetOffsetY(300);
  e.Shadow().SetAlpha(101);
  e.Shadow().SetBlur(-1);
  e.Gradual().SetStyle(TGradualStyle(9));
  e.Texture().SetMode(TTextureMode(7));
  EXPECT_EQ(e.Alpha(), 100);
  EXPECT_EQ(e.Blur(), 0);
  EXPECT_EQ(e.Spray(), 100);
  EXPECT_EQ(e.Noise(), 255);
  EXPECT_EQ(e.Angle(), -360);
  EXPECT_EQ(e.Shadow().OffsetX(), -20);
  EXPECT_EQ(e.Shadow().OffsetY(), 20);
  EXPECT_EQ(e.Shadow().Alpha(), 100);
  EXPECT_EQ(e.Shadow().Blur(), 0);
  EXPECT_EQ(e.Gradual().Style(), gsLeftToRight);
  EXPECT_EQ(e.Texture().Mode(), tmTiled);
}

// The callback gets the effect itself as sender and is called once for each value that really
// changes.
TEST_F(AAFontTest, NotificationRules) {
  int count = 0;
  TNotifyClass* lastSender = nullptr;
  TAAEffect e([&](TNotifyClass* sender) {
    ++count;
    lastSender = sender;
  });
  // A disabled group is silent; switching it on or off always notifies.
  e.Shadow().SetColor(clRed);
  e.Gradual().SetStartColor(clRed);
  e.Texture().SetMode(tmCenter);
  e.Texture().Picture().SetBitmap(TBitmap(2, 2));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(e.Shadow().Color(), clRed);
  e.Shadow().SetEnabled(true);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(lastSender, &e);
  e.Shadow().SetEnabled(true);
  EXPECT_EQ(count, 1);
  e.Shadow().SetColor(clBlue);
  EXPECT_EQ(count, 2);
  e.Shadow().SetColor(clBlue);
  e.Shadow().SetOffsetX(25);
  // 25 clamps to 20, a change; 30 also clamps to 20, so that second call does not notify.
  e.Shadow().SetOffsetX(30);  // clamps to the same 20
  EXPECT_EQ(count, 3);
  e.Shadow().SetEnabled(false);
  EXPECT_EQ(count, 4);
  e.Texture().SetEnabled(true);
  // Turning the texture on notifies, and so does clearing its picture once the group is enabled: 4
  // + 2 = 6.
  e.Texture().Picture().Clear();
  EXPECT_EQ(count, 6);
  // The effect's own values always notify, once per real change.
  e.SetAlpha(50);
  e.SetAlpha(50);
  // 500 clamps to 100, which differs from 50, so it notifies; setting 100 again does not.
  e.SetAlpha(500);
  e.SetAlpha(100);
  EXPECT_EQ(count, 8);
  // Assignment and loading are silent.
  TAAEffect other;
  other.Shadow().SetEnabled(true);
  other.SetBlur(30);
  // Assign takes the other effect's values without calling the callback.
  e.Assign(other);
  EXPECT_EQ(count, 8);
  EXPECT_TRUE(e.Shadow().Enabled());
  EXPECT_EQ(e.Blur(), 30);
}

// Assign copies every value, including groups that are off, and gives the copy its own picture
// with the same pixels.
TEST_F(AAFontTest, AssignCopiesEverythingIncludingThePicture) {
  TAAEffect a;
  a.SetAlpha(40);
  a.SetBlur(7);
  a.SetNoise(9);
  a.SetSpray(11);
  a.SetAngle(-45);
  a.SetOutline(true);
  a.SetVertMirror(true);
  a.Shadow().SetEnabled(true);
  a.Shadow().SetOffsetY(-5);
  a.Gradual().SetEnabled(true);
  a.Gradual().SetStyle(gsCenterToTB);
  a.Texture().SetMode(tmNormal);
  TBitmap tile(3, 2);
  tile.Canvas().SetPixel(2, 1, clRed);
  a.Texture().Picture().SetBitmap(tile);
  TAAEffect b;
  b.Assign(a);
  EXPECT_EQ(b.Alpha(), 40);
  EXPECT_EQ(b.Blur(), 7);
  EXPECT_EQ(b.Noise(), 9);
  EXPECT_EQ(b.Spray(), 11);
  EXPECT_EQ(b.Angle(), -45);
  EXPECT_TRUE(b.Outline());
  EXPECT_FALSE(b.HorzMirror());
  EXPECT_TRUE(b.VertMirror());
  EXPECT_TRUE(b.Shadow().Enabled());
  EXPECT_EQ(b.Shadow().OffsetY(), -5);
  EXPECT_TRUE(b.Gradual().Enabled());
  EXPECT_EQ(b.Gradual().Style(), gsCenterToTB);
  EXPECT_EQ(b.Texture().Mode(), tmNormal);
  ASSERT_NE(b.Texture().Picture().Graphic(), nullptr);
  EXPECT_TRUE(b.Texture().Picture().Graphic()->SamePixels(tile));
  // Different graphic pointers show the picture was copied and not shared.
  EXPECT_NE(b.Texture().Picture().Graphic(), a.Texture().Picture().Graphic());
}

// Each case gets a temporary directory, and the ini file lives inside it.
class AAFontIniTest : public ::testing::Test {
 protected:
  TTempDir tmp;
  const std::string path = tmp.Path("text.ini");
};

// Saving and loading keep every value; the texture's picture is not stored, so it loads empty.
TEST_F(AAFontIniTest, RoundTripKeepsEveryValueButThePicture) {
  TAAEffect a;
  a.SetAlpha(33);
  a.SetBlur(44);
  a.SetNoise(200);
  a.SetSpray(17);
  a.SetAngle(-270);
  a.SetOutline(true);
  a.SetHorzMirror(true);
  a.Shadow().SetEnabled(true);
  a.Shadow().SetAlpha(12);
  a.Shadow().SetBlur(0);
  a.Shadow().SetColor(clBtnFace);
  a.Shadow().SetOffsetX(-20);
  a.Shadow().SetOffsetY(7);
  a.Gradual().SetEnabled(true);
  a.Gradual().SetStartColor(0x123456);
  a.Gradual().SetEndColor(0xFEDCBA);
  a.Gradual().SetStyle(gsBottomToTop);
  a.Texture().SetEnabled(true);
  a.Texture().SetMode(tmCenter);
  a.Texture().Picture().SetBitmap(TBitmap(2, 2));
  TIniFile ini(path);
  a.SaveToIni(ini, "Text");

  int count = 0;
  TAAEffect b([&](TNotifyClass*) { ++count; });
  // Loading, like Assign, does not call the callback.
  b.LoadFromIni(ini, "Text");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(b.Alpha(), 33);
  EXPECT_EQ(b.Blur(), 44);
  EXPECT_EQ(b.Noise(), 200);
  EXPECT_EQ(b.Spray(), 17);
  EXPECT_EQ(b.Angle(), -270);
  EXPECT_TRUE(b.Outline());
  EXPECT_TRUE(b.HorzMirror());
  EXPECT_FALSE(b.VertMirror());
  EXPECT_TRUE(b.Shadow().Enabled());
  EXPECT_EQ(b.Shadow().Alpha(), 12);
  EXPECT_EQ(b.Shadow().Blur(), 0);
  EXPECT_EQ(b.Shadow().Color(), clBtnFace);
  EXPECT_EQ(b.Shadow().OffsetX(), -20);
  EXPECT_EQ(b.Shadow().OffsetY(), 7);
  EXPECT_TRUE(b.Gradual().Enabled());
  EXPECT_EQ(b.Gradual().StartColor(), 0x123456u);
  EXPECT_EQ(b.Gradual().EndColor(), 0xFEDCBAu);
  EXPECT_EQ(b.Gradual().Style(), gsBottomToTop);
  EXPECT_TRUE(b.Texture().Enabled());
  EXPECT_EQ(b.Texture().Mode(), tmCenter);
  EXPECT_TRUE(b.Texture().Picture().Empty());
}

// Loaded values go through the same clamps as the setters, and keys missing from the section leave
// the current values in place.
TEST_F(AAFontIniTest, LoadingClampsAndKeepsMissingKeys) {
  TIniFile ini(path);
  ini.WriteInteger("S", "Alpha", 500);
  ini.WriteInteger("S", "Blur", -3);
  ini.WriteInteger("S", "Noise", 999);
  ini.WriteInteger("S", "Spray", 1000);
  ini.WriteInteger("S", "Angle", 720);
  ini.WriteInteger("S", "ShadowAlpha", 101);
  ini.WriteInteger("S", "ShadowOffsetX", -99);
  ini.WriteInteger("S", "ShadowOffsetY", 21);
  ini.WriteInteger("S", "GradualStyle", 9);
  ini.WriteInteger("S", "TextureMode", 7);
  TAAEffect e;
  e.Shadow().SetBlur(55);
  e.Gradual().SetEndColor(clRed);
  e.LoadFromIni(ini, "S");
  EXPECT_EQ(e.Alpha(), 100);
  EXPECT_EQ(e.Blur(), 0);
  EXPECT_EQ(e.Noise(), 255);
  EXPECT_EQ(e.Spray(), 100);
  EXPECT_EQ(e.Angle(), 360);
  EXPECT_EQ(e.Shadow().Alpha(), 100);
  EXPECT_EQ(e.Shadow().OffsetX(), -20);
  EXPECT_EQ(e.Shadow().OffsetY(), 20);
  EXPECT_EQ(e.Gradual().Style(), gsLeftToRight);
  EXPECT_EQ(e.Texture().Mode(), tmTiled);
  // Missing keys keep what was there.
  EXPECT_EQ(e.Shadow().Blur(), 55);
  EXPECT_EQ(e.Gradual().EndColor(), clRed);
  EXPECT_FALSE(e.Shadow().Enabled());
  // A negative style falls back to left to right, while mode 2 is a valid mode and loads as
  // centred.
  ini.WriteInteger("S", "GradualStyle", -1);
  ini.WriteInteger("S", "TextureMode", 2);
  e.LoadFromIni(ini, "S");
  EXPECT_EQ(e.Gradual().Style(), gsLeftToRight);
  EXPECT_EQ(e.Texture().Mode(), tmCenter);
}

}  // namespace
