/*
 * Checks the blending operations of UnitPhotoFunction against worked numbers and against their own
 * per-byte mode functions. Each test builds its operands with Flat or by filling scan lines byte
 * by byte, blends into the first operand in place, then reads the bytes back through ScanLine. The
 * cases cover strength-to-alpha rounding, the alpha-weighted blend, each byte mode, whole-bitmap
 * mode application in both operand orders, the luma-weighted mask blend, operands of unequal size
 * and empty bitmaps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "imaging/UnitPhotoFunction.h"

namespace {

namespace upf = UnitPhotoFunction;
using upf::TBlendMode;

// Fills every pixel of a new w x h bitmap with one colour, written in blue, green, red byte order
// at three bytes per pixel; bytes past 3 * w in a row are not written.
TBitmap Flat(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  TBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = bmp.ScanLine(y) + 3 * x;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  return bmp;
}

TEST(BlendTest, StrengthToAlphaRoundsHalvesToEven) {
  struct Case {
    int strength, alpha;
  } cases[] = {{0, 0},    {1, 3},    {2, 5},     {10, 26}, {30, 76},  {50, 128},
               {70, 178}, {90, 230}, {100, 255}, {-5, 0},  {120, 255}};
  for (const Case& c : cases) EXPECT_EQ(upf::StrengthToAlpha(c.strength), c.alpha) << c.strength;
}

TEST(BlendTest, BlendBitmapsWeighsDstByAlpha) {
  struct Case {
    uint8_t dst, src, alpha, expected;
  } cases[] = {{255, 0, 128, 128},
               {0, 255, 128, 127},
               {17, 200, 255, 17},
               {17, 200, 0, 200},
               {100, 50, 51, 60}};
  for (const Case& c : cases) {
    TBitmap dst = Flat(3, 2, c.dst, c.dst, c.dst);
    const TBitmap src = Flat(3, 2, c.src, c.src, c.src);
    upf::BlendBitmaps(dst, src, c.alpha);
    // Every byte of both rows is checked: 3 pixels by 3 channels gives 9 bytes per row.
    for (int y = 0; y < 2; ++y)
      for (int i = 0; i < 9; ++i) ASSERT_EQ(dst.ScanLine(y)[i], c.expected) << int(c.alpha);
  }
}

// The slider's blend: a strength is taken through its rounded alpha (50 gives 128, not the 127 a
// double would), out-of-range strengths clamp, and full strength leaves the result untouched even
// over an unchanged picture of another size.
TEST(BlendTest, StrengthBlendMixesAtTheStrengthsAlpha) {
  struct Case {
    int strength;
    uint8_t dst, src, expected;
  } cases[] = {{100, 17, 200, 17}, {120, 17, 200, 17}, {0, 17, 200, 200}, {-5, 17, 200, 200},
               {50, 255, 0, 128},  {10, 0, 255, 229},  {90, 200, 0, 180}};
  for (const Case& c : cases) {
    TBitmap dst = Flat(5, 3, c.dst, c.dst, c.dst);
    const TBitmap src = Flat(5, 3, c.src, c.src, c.src);
    upf::StrengthBlend(dst, src, c.strength);
    for (int y = 0; y < 3; ++y)
      for (int i = 0; i < 15; ++i) ASSERT_EQ(dst.ScanLine(y)[i], c.expected) << c.strength;
  }
  TBitmap dst = Flat(4, 4, 9, 9, 9);
  // A 2 x 2 source at strength 100 leaves the 4 x 4 destination equal to a fresh flat picture.
  // Strength 0 then copies the source only into the top-left 2 x 2 corner.
  upf::StrengthBlend(dst, Flat(2, 2, 250, 250, 250), 100);
  EXPECT_TRUE(dst.SamePixels(Flat(4, 4, 9, 9, 9)));
  upf::StrengthBlend(dst, Flat(2, 2, 250, 250, 250), 0);
  EXPECT_EQ(dst.ScanLine(0)[0], 250);
  EXPECT_EQ(dst.ScanLine(3)[11], 9);  // beyond the smaller picture Dst stays
}

TEST(BlendTest, ByteModesOnTheirEdgeCases) {
  struct Case {
    const char* name;
    int got, expected;
  } cases[] = {
      {"Dodge(200, 255)", upf::DodgeByte(200, 255), 255},
      {"Dodge(100, 100)", upf::DodgeByte(100, 100), 165},
      {"Dodge(0, 0)", upf::DodgeByte(0, 0), 0},
      {"Dodge(255, 254) caps", upf::DodgeByte(255, 254), 255},
      {"Burn(100, 0)", upf::BurnByte(100, 0), 0},
      {"Burn(100, 200)", upf::BurnByte(100, 200), 57},
      {"Burn(0, 10)", upf::BurnByte(0, 10), 0},
      {"Burn(255, 1)", upf::BurnByte(255, 1), 255},
      {"Overlay(128, 0)", upf::OverlayByte(128, 0), 2},
      {"Overlay(127, 255)", upf::OverlayByte(127, 255), 253},
      {"SoftLight(255, 255)", upf::SoftLightByte(255, 255), 254},
      {"SoftLight(0, 200)", upf::SoftLightByte(0, 200), 0},
      {"Multiply(255, 255)", upf::MultiplyByte(255, 255), 254},
      {"Screen(0, 0) is 255 - 254", upf::ScreenByte(0, 0), 1},
      {"Screen(255, 17)", upf::ScreenByte(255, 17), 255},
      {"Darken(3, 7)", upf::DarkenByte(3, 7), 3},
      {"Darken(9, 7)", upf::DarkenByte(9, 7), 7},
  };
  // Each case carries its own label, so a failure names the mode and operands rather than an
  // index.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

// Every pair of bytes through the whole-bitmap application, both operand orders, against the
// byte functions; the padding byte of every row stays.
TEST(BlendTest, ApplyBlendModeMatchesTheByteModesOnEveryPair) {
  struct Mode {
    TBlendMode mode;
    uint8_t (*fn)(int, int);
  } modes[] = {
      {TBlendMode::Dodge, upf::DodgeByte},         {TBlendMode::Multiply, upf::MultiplyByte},
      {TBlendMode::Screen, upf::ScreenByte},       {TBlendMode::Darken, upf::DarkenByte},
      {TBlendMode::SoftLight, upf::SoftLightByte}, {TBlendMode::Burn, upf::BurnByte},
      {TBlendMode::Overlay, upf::OverlayByte}};
  // 256 x 256 byte pairs laid out in rows of 85 pixels (255 bytes + 1 padding byte).
  constexpr int kW = 85, kH = 65536 / 255 + 1;
  TBitmap a(kW, kH), b(kW, kH);
  // The running index i skips each row's padding byte: byte i lives in row i / 255 at column i %
  // 255. The high byte of the pair goes to a and the low byte to b.
  for (int i = 0; i < kW * 3 * kH; ++i) {
    const int pair = i % 65536;
    a.ScanLine(i / (3 * kW))[i % (3 * kW)] = pair >> 8;
    b.ScanLine(i / (3 * kW))[i % (3 * kW)] = pair & 255;
  }
  // Each padding byte is marked 0xAB so the checks below can show that no mode writes past a row's
  // pixels.
  for (int y = 0; y < kH; ++y) a.ScanLine(y)[255] = 0xAB;
  for (const Mode& m : modes) {
    for (bool reversed : {false, true}) {
      // Each mode and operand order starts from a fresh copy of a, because the blend overwrites
      // its first operand.
      TBitmap t = a;
      if (reversed)
        upf::ApplyBlendModeReversed(t, b, m.mode);
      else
        upf::ApplyBlendMode(t, b, m.mode);
      for (int i = 0; i < kW * 3 * kH; ++i) {
        const int av = a.ScanLine(i / (3 * kW))[i % (3 * kW)];
        const int bv = b.ScanLine(i / (3 * kW))[i % (3 * kW)];
        // The reversed application must match the byte function with its arguments swapped: the
        // second bitmap's byte comes first.
        const int expected = reversed ? m.fn(bv, av) : m.fn(av, bv);
        ASSERT_EQ(t.ScanLine(i / (3 * kW))[i % (3 * kW)], expected)
            << int(m.mode) << (reversed ? " reversed " : " ") << av << "," << bv;
      }
      for (int y = 0; y < kH; ++y) ASSERT_EQ(t.ScanLine(y)[255], 0xAB);
    }
  }
}

TEST(BlendTest, ApplyBlendModeWithItself) {
  TBitmap bmp = Flat(2, 2, 0, 128, 255);
  // Passing one bitmap as both operands gives the same bytes as ScreenByte on distinct inputs: 0
  // gives 1, 128 gives 192 and 255 stays 255.
  upf::ApplyBlendMode(bmp, bmp, TBlendMode::Screen);
  EXPECT_EQ(bmp.ScanLine(1)[3], 1);
  EXPECT_EQ(bmp.ScanLine(1)[4], 192);
  EXPECT_EQ(bmp.ScanLine(1)[5], 255);
}

TEST(BlendTest, MaskBlendMixesThroughTheMaskLuma) {
  struct Case {
    std::string name;
    uint8_t maskB, maskG, maskR;
    int expectedB, expectedG, expectedR;
  } cases[] = {
      {"white gives the overlay", 255, 255, 255, 10, 200, 255},
      {"black keeps the base", 0, 0, 0, 100, 50, 0},
      {"gray 128", 128, 128, 128, (10 * 128 + 100 * 127) / 255, (200 * 128 + 50 * 127) / 255,
       (255 * 128) / 255},
      // Luma of pure red is Round(76.5) = 76, rounded to even.
      {"red mask", 0, 0, 255, (10 * 76 + 100 * 179) / 255, (200 * 76 + 50 * 179) / 255,
       (255 * 76) / 255},
  };
  for (const Case& c : cases) {
    TBitmap base = Flat(3, 3, 100, 50, 0);
    const TBitmap overlay = Flat(3, 3, 10, 200, 255);
    const TBitmap mask = Flat(3, 3, c.maskB, c.maskG, c.maskR);
    upf::MaskBlend(base, overlay, mask);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        const uint8_t* p = base.ScanLine(y) + 3 * x;
        ASSERT_EQ(p[0], c.expectedB) << c.name;
        ASSERT_EQ(p[1], c.expectedG) << c.name;
        ASSERT_EQ(p[2], c.expectedR) << c.name;
      }
  }
}

// Every mask colour: the weight is the extended-precision luma of the mask pixel, and the base
// and overlay bytes vary over the whole byte range.
TEST(BlendTest, MaskBlendMatchesTheRuleOnEveryMaskColour) {
  constexpr int kN = 4096;
  // 4096 * 4096 pixels give one pixel per 24-bit mask colour, with blue in the low byte of c = y *
  // 4096 + x. The base and overlay bytes wrap through all 256 values across x, y and the channel.
  TBitmap base(kN, kN), overlay(kN, kN), mask(kN, kN);
  for (int y = 0; y < kN; ++y) {
    uint8_t *b = base.ScanLine(y), *o = overlay.ScanLine(y), *m = mask.ScanLine(y);
    for (int x = 0; x < kN; ++x) {
      const int c = y * kN + x;
      m[3 * x] = c & 255;
      m[3 * x + 1] = (c >> 8) & 255;
      m[3 * x + 2] = c >> 16;
      for (int ch = 0; ch < 3; ++ch) {
        b[3 * x + ch] = static_cast<uint8_t>(x * 3 + ch * 85 + y);
        o[3 * x + ch] = static_cast<uint8_t>(y * 5 + ch * 40 + x * 11);
      }
    }
  }
  TBitmap out = base;
  upf::MaskBlend(out, overlay, mask);
  int64_t mismatches = 0;
  for (int y = 0; y < kN; ++y) {
    const uint8_t *b = base.ScanLine(y), *o = overlay.ScanLine(y), *m = mask.ScanLine(y);
    const uint8_t* r = out.ScanLine(y);
    for (int x = 0; x < kN; ++x) {
      // The expected weight is rounded in long double precision with nearbyintl, so exact halves
      // are settled by the current rounding mode.
      const int k = static_cast<int>(
          std::nearbyintl(0.3L * m[3 * x + 2] + 0.59L * m[3 * x + 1] + 0.11L * m[3 * x]));
      for (int ch = 0; ch < 3; ++ch) {
        const int i = 3 * x + ch;
        // Every mismatch is counted, but only the first nine are reported, which keeps a
        // systematic error from flooding the output.
        if (r[i] != (o[i] * k + b[i] * (255 - k)) / 255 && ++mismatches < 10)
          ADD_FAILURE() << "mask " << int(m[3 * x + 2]) << "," << int(m[3 * x + 1]) << ","
                        << int(m[3 * x]) << " channel " << ch;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The mask may be the base itself: each pixel's weight comes from its own value before the
// blend.
TEST(BlendTest, MaskBlendWithTheBaseAsMask) {
  TBitmap base = Flat(5, 2, 0, 0, 255);  // luma 76
  upf::MaskBlend(base, Flat(5, 2, 255, 255, 255), base);
  // Byte offset 12 is pixel 4 of row 1. Blue is 0 blended toward 255 at weight 76, giving 76. Red
  // is 255 on both sides, so it stays 255.
  const uint8_t* p = base.ScanLine(1) + 12;
  EXPECT_EQ(p[0], 255 * 76 / 255);
  EXPECT_EQ(p[2], (255 * 76 + 255 * 179) / 255);
}

// A second operand of another size is read only where it exists; the rest of the first operand
// keeps its pixels.
TEST(BlendTest, OperandsOfAnotherSizeBlendOnTheCommonAreaOnly) {
  const TBitmap narrowTall = Flat(2, 5, 0, 0, 0);
  const TBitmap wideShort = Flat(6, 1, 0, 0, 0);
  for (const TBitmap* other : {&narrowTall, &wideShort}) {
    // The expected changed area is the overlap of the 4 x 3 first operand with the other operand:
    // 2 x 3 for the tall one and 4 x 1 for the wide one.
    const int w = std::min(4, other->Width()), h = std::min(3, other->Height());
    auto check = [&](const TBitmap& bmp, const char* what) {
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
          for (int c = 0; c < 3; ++c)
            ASSERT_EQ(bmp.ScanLine(y)[3 * x + c], (x < w && y < h) ? 0 : 200)
                << what << " " << x << "," << y;
    };
    TBitmap a = Flat(4, 3, 200, 200, 200);
    // Alpha 0 takes the source byte, so the overlap turns 0 and the rest stays 200.
    upf::BlendBitmaps(a, *other, 0);
    check(a, "BlendBitmaps");
    a = Flat(4, 3, 200, 200, 200);
    upf::ApplyBlendMode(a, *other, TBlendMode::Darken);
    check(a, "ApplyBlendMode");
    a = Flat(4, 3, 200, 200, 200);
    upf::ApplyBlendModeReversed(a, *other, TBlendMode::Multiply);
    check(a, "ApplyBlendModeReversed");
    a = Flat(4, 3, 200, 200, 200);
    upf::MaskBlend(a, *other, Flat(4, 3, 255, 255, 255));
    check(a, "MaskBlend overlay");
    a = Flat(4, 3, 200, 200, 200);
    TBitmap white = *other;
    // The mask copies the other operand's size, filled white over its pixel bytes only. This tests
    // that the mask's size alone limits the blended area when the overlay covers everything.
    for (int y = 0; y < white.Height(); ++y) std::memset(white.ScanLine(y), 255, white.Width() * 3);
    upf::MaskBlend(a, Flat(4, 3, 0, 0, 0), white);
    check(a, "MaskBlend mask");
  }
}

TEST(BlendTest, EmptyBitmapsAreLeftAlone) {
  TBitmap empty, full = Flat(2, 2, 1, 2, 3);
  // Every call pairs an empty bitmap with a full one, in either position. After all of them the
  // empty bitmap stays empty and the full one keeps its pixels.
  upf::BlendBitmaps(empty, full, 10);
  upf::BlendBitmaps(full, empty, 10);
  upf::ApplyBlendMode(empty, full, TBlendMode::Dodge);
  upf::ApplyBlendMode(full, empty, TBlendMode::Burn);
  upf::MaskBlend(full, empty, full);
  EXPECT_TRUE(empty.Empty());
  EXPECT_TRUE(full.SamePixels(Flat(2, 2, 1, 2, 3)));
}

}  // namespace
