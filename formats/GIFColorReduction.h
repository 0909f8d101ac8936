// Colour reduction for GIF: palettes, colour lookups, error-diffusion engines, the octree
// quantizer and ReduceBitmapColors, which turns a 24-bit bitmap into palette indices.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/GIFLZWEncoder.h"
#include "platform/Graphics.h"

// One palette or colour-table entry, in the file's order.
struct TGIFColor {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  bool operator==(const TGIFColor&) const = default;
};
using TGIFPalette = std::vector<TGIFColor>;

enum TPixelFormat {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};

// A picture of palette indices (pf8bit: Indices and Palette) or of colours (pf24bit: Bitmap);
// pfDevice with no pixels is the empty result.
struct TIndexedBitmap {
  TPixelFormat PixelFormat = pfDevice;
  int Width = 0;
  int Height = 0;
  TGIFPalette Palette;           // pf8bit: 256 entries, black past ImportantColors
  int ImportantColors = 0;       // pf8bit: the entries the reduction chose
  std::vector<uint8_t> Indices;  // pf8bit: Width x Height, row 0 on top, rows not padded
  TBitmap Bitmap;                // pf24bit

  bool Empty() const { return Width <= 0 || Height <= 0; }
  // Row y of the indices (pf8bit).
  uint8_t* ScanLine(int y) { return Indices.data() + static_cast<ptrdiff_t>(y) * Width; }
  const uint8_t* ScanLine(int y) const {
    return Indices.data() + static_cast<ptrdiff_t>(y) * Width;
  }
};

// Palettes.
// 216 entries: each channel 0, 51, 102, 153, 204, 255; index = r x 36 + g x 6 + b.
TGIFPalette CreateWebPalette();
TGIFPalette CreateMonochromePalette();  // black, white
TGIFPalette CreateFourGrayPalette();    // $00, $80, $C0, $FF
TGIFPalette CreateGrayScalePalette();   // 256 greys
// 256 entries: the 20 static colours (10 at the start, 10 at the end), the web palette and 20
// greys between the cube's.
TGIFPalette CreateScreenHalftonePalette();
// The 20 static colours of the screen.
TGIFPalette CreateSystemPalette();

// The web-palette index that the 216-colour lookup gives a colour.
inline int WebPaletteIndex(uint8_t Red, uint8_t Green, uint8_t Blue) {
  return (Red + 3) / 51 * 36 + (Green + 3) / 51 * 6 + (Blue + 3) / 51;
}

// Hands out the rows (top row 0, bytes blue, green, red) of a bitmap in the given format. Our
// bitmaps are always 24 bits, so nothing is converted.
class TDIBReader {
 public:
  TDIBReader(const TBitmap& Bitmap, TPixelFormat PixelFormat);
  const uint8_t* GetScanline(int Row) const { return bitmap_->ScanLine(Row); }
  int Width() const { return bitmap_->Width(); }
  int Height() const { return bitmap_->Height(); }
  const TBitmap& Bitmap() const { return *bitmap_; }

 private:
  const TBitmap* bitmap_;
};

// Builds an 8-bit (indices, with the palette) or 24-bit picture in its own memory and stores it
// into the target when destroyed. Throws GIFException "Unsupported PixelFormat" for another
// format, "Invalid image dimensions" for a zero width or height, and std::bad_alloc (out of
// memory) for a size beyond TBitmap's caps. An 8-bit picture gets a palette of 256 entries: the
// given ones (at most 256), then black.
class TDIBWriter {
 public:
  TDIBWriter(TIndexedBitmap& Target, TPixelFormat PixelFormat, int Width, int Height,
             const TGIFPalette& Palette);
  ~TDIBWriter();
  TDIBWriter(const TDIBWriter&) = delete;
  TDIBWriter& operator=(const TDIBWriter&) = delete;

  // Row (top row 0): Width index bytes (pf8bit) or Width x 3 bytes blue, green, red (pf24bit).
  // A row outside the picture throws EInvalidGraphic "Scan line index out of range".
  uint8_t* GetScanline(int Row);

 private:
  TIndexedBitmap* target_;
  TIndexedBitmap image_;
};

// Maps a colour to a palette index and gives back the palette colour chosen.
class TColorLookup {
 public:
  explicit TColorLookup(int Colors) : Colors(Colors) {}
  virtual ~TColorLookup() = default;
  virtual uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G,
                         uint8_t& B) = 0;
  int Colors;  // number of palette entries
};

// Nearest palette entry by Euclidean distance (first of equals wins); remembers recent answers.
class TSlowColorLookup final : public TColorLookup {
 public:
  explicit TSlowColorLookup(const TGIFPalette& Palette);
  ~TSlowColorLookup() override;
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G,
                 uint8_t& B) override;

 private:
  int Nearest(uint8_t Red, uint8_t Green, uint8_t Blue);

  TGIFPalette palette_;
  std::unique_ptr<uint32_t[]> cache_;  // pairs: colour with bit 24 set, index
  // Per cell of 8 x 8 x 8 colours, the entries that can be nearest to a colour in it (in index
  // order), found when the cell is first used: [start, start + count) of cellEntries_.
  std::vector<uint32_t> cells_;  // start shl 9 or count; 0 = not built yet
  std::vector<uint8_t> cellEntries_;
};

// 216 colours: per channel level = (value + 3) div 51; index = r x 36 + g x 6 + b.
class TNetscapeColorLookup final : public TColorLookup {
 public:
  TNetscapeColorLookup() : TColorLookup(216) {}
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G,
                 uint8_t& B) override {
    const int r = (Red + 3) / 51, g = (Green + 3) / 51, b = (Blue + 3) / 51;
    R = uint8_t(r * 51);
    G = uint8_t(g * 51);
    B = uint8_t(b * 51);
    return uint8_t(r * 36 + g * 6 + b);
  }
};

// 256 greys: grey = (77 r + 150 g + 29 b) shr 8.
class TGrayScaleLookup final : public TColorLookup {
 public:
  TGrayScaleLookup() : TColorLookup(256) {}
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G,
                 uint8_t& B) override {
    const uint8_t grey = uint8_t((Red * 77 + Green * 150 + Blue * 29) >> 8);
    R = G = B = grey;
    return grey;
  }
};

// Black (0) below 77 r + 150 g + 29 b = 32513, white (1) from there.
class TMonochromeLookup final : public TColorLookup {
 public:
  TMonochromeLookup() : TColorLookup(2) {}
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G,
                 uint8_t& B) override {
    const bool white = Red * 77 + Green * 150 + Blue * 29 >= 32513;
    R = G = B = white ? 255 : 0;
    return white ? 1 : 0;
  }
};

// Walks rows in serpentine order: Dither maps one pixel at the current column and moves the
// column by the direction; NextLine reverses the direction and restarts at the row's new end.
// The plain engine takes the lookup's choice; the others spread the error over their kernels.
// DitherWith does the same as Dither with a lookup whose type is known where it is called, so
// whole-picture loops make no virtual call per pixel.
class TDitherEngine {
 public:
  TDitherEngine(int Width, TColorLookup& Lookup);
  virtual ~TDitherEngine() = default;
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  virtual uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G,
                         uint8_t& B);
  virtual void NextLine();
  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R,
                     uint8_t& G, uint8_t& B) {
    column_ += direction_;
    return Lookup.Lookup(Red, Green, Blue, R, G, B);
  }

  int Direction() const { return direction_; }
  int Column() const { return column_; }
  int Width() const { return width_; }
  // Passes over the current pixel without mapping it (a transparent pixel left as it is).
  void Skip() { column_ += direction_; }

 protected:
  void Reverse();

  int direction_ = 1;
  int column_ = 0;
  TColorLookup* lookup_;
  int width_;
};

// Floyd-Steinberg: 7/16 to the next pixel, 3/16, 5/16, 1/16 to the row below, one accumulator
// row (width + 2 entries) per component updated in place.
class TFloydSteinbergDitherer final : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(int Width, TColorLookup& Lookup);
  uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G,
                 uint8_t& B) override;
  void NextLine() override;
  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R,
                     uint8_t& G, uint8_t& B);

 private:
  std::vector<int32_t> errors_[3];  // per component: the row below, width + 2 entries
  int32_t cur_[3] = {};             // 7 x the error of the pixel before
  int32_t belowPrev_[3] = {};       // pending share of the pixel below-behind
  int32_t below_[3] = {};           // pending share of the pixel below
};

// Error diffusion over a kernel of up to four rows, each row of accumulators per component with
// margins for the kernel's reach; the oldest row is cleared and moved to the end at each new
// line. Offsets are in the direction of travel.
class TKernelDitherer : public TDitherEngine {
 public:
  uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G,
                 uint8_t& B) override;
  void NextLine() override;
  template <class TLookup>
  uint8_t DitherWith(TLookup& Lookup, uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R,
                     uint8_t& G, uint8_t& B);

 protected:
  struct TWeight {
    int Row;     // 0 the current row
    int Offset;  // columns ahead in the direction of travel
    int Weight;
  };
  TKernelDitherer(int Width, TColorLookup& Lookup, int Rows, int Margin,
                  std::vector<TWeight> Kernel, int Divisor);
  // Adds the errors of the three components times the kernel's weights into the rows.
  void Propagate(int ErrorRed, int ErrorGreen, int ErrorBlue);

 private:
  struct TTap {
    int Row;
    int Delta;  // offset x direction
    int Weight;
  };
  // Row pointers and taps for the current line and direction.
  void Refresh();

  int32_t* rowBase_[4] = {};  // per row of the kernel, at column 0
  std::vector<TTap> taps_;    // the kernel's non-zero weights
  int rows_;
  int margin_;
  int stride_;  // width + 2 x margin
  int first_ = 0;
  int divisor_;
  std::vector<TWeight> kernel_;
  std::vector<int32_t> errors_;  // rows_ x stride_ x 3 components
};

// Kernels of five columns and three rows. Weights: current row +1, +2; next row -2..+2; the row
// after -2..+2.
class T5by3Ditherer : public TKernelDitherer {
 protected:
  T5by3Ditherer(int Width, TColorLookup& Lookup, const int (&Weights)[12], int Divisor);
};

class TStuckiDitherer final : public T5by3Ditherer {
 public:
  TStuckiDitherer(int Width, TColorLookup& Lookup);
};
class TSierraDitherer final : public T5by3Ditherer {
 public:
  TSierraDitherer(int Width, TColorLookup& Lookup);
};
class TJaJuNiDitherer final : public T5by3Ditherer {
 public:
  TJaJuNiDitherer(int Width, TColorLookup& Lookup);
};
// Stevenson-Arce: four rows, divisor 200.
class TSteveArcheDitherer final : public TKernelDitherer {
 public:
  TSteveArcheDitherer(int Width, TColorLookup& Lookup);
};
// Burkes: two rows, divisor 32.
class TBurkesDitherer final : public TKernelDitherer {
 public:
  TBurkesDitherer(int Width, TColorLookup& Lookup);
};

// Octree colour quantizer: at most MaxColors leaves of depth ColorBits (both clamped to sane
// ranges); each leaf's colour is the mean of its pixels.
class TColorQuantizer {
 public:
  TColorQuantizer(int MaxColors, int ColorBits);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  void ProcessImage(const TDIBReader& Image);
  void AddColor(uint8_t Red, uint8_t Green, uint8_t Blue);
  int ColorCount() const { return leafCount_; }
  // The leaves' colours in depth-first order, child 0 first, at most Count of them written.
  // Returns how many were written.
  int GetColorTable(TGIFColor* Table, int Count) const;

 private:
  struct TOctreeNode;
  int NewNode(int Level);
  bool Reduce();
  void FreeSubtree(int Node);

  std::vector<TOctreeNode> nodes_;
  std::vector<int> free_;
  int root_ = -1;
  int leafCount_ = 0;
  int maxColors_;
  int colorBits_;
  int reducible_[9];  // head of each level's reducible list, -1 for none
};

// Octree palette of the picture: with Windows set, entries 0..9 and 246..255 are the static
// colours and 236 colours are quantized into 10..245 (256 entries); otherwise Colors entries
// (1..256) of which the tree fills what it has, the rest black.
TGIFPalette CreateOptimizedPalette(const TDIBReader& Reader, int Colors, int ColorBits,
                                   bool Windows);
TGIFPalette CreateOptimizedPaletteFromBitmap(const TBitmap& Bitmap, int Colors, int ColorBits,
                                             bool Windows);

// A new picture of the bitmap's colours reduced by ColorReduction:
//   0 a 24-bit copy; 1 the 20 static colours; 2 the screen halftone palette; 3 four greys;
//   4 black and white; 5 256 greys; 6 the web palette (6x6x6 levels); 7 octree of
//   1 shl ReductionBits colours (bits clamped to 1..8); 8 octree of 236 colours between the 20
//   static ones; 9 the given Palette (nearest colours).
// DitherMode: 0 nearest, 1 Floyd-Steinberg, 2 Stucki, 3 Sierra, 4 Jarvis-Judice-Ninke,
//   5 Stevenson-Arce, 6 Burkes.
// Any other method or dither mode, or method 9 without palette entries, gives the empty result;
// methods 1..9 on an empty bitmap throw GIFException "Invalid image dimensions".
TIndexedBitmap ReduceBitmapColors(const TBitmap& Bitmap, int ColorReduction, int DitherMode,
                                  const TGIFPalette* Palette, int ReductionBits);
