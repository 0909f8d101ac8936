// The 24-bit bitmap every layer works on, and the canvas operations on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Colors.h"
#include "platform/Types.h"

class TBitmap;

enum class TBrushStyle { bsSolid, bsClear };

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
};

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font's logical description. Height < 0 is the character height in pixels (the em size),
// Height > 0 the cell height; Size is in points at 96 pixels per inch.
struct TFont {
  std::string Name = "Arial";
  int Height = -11;
  int Width = 0;            // average character width, 0 = natural
  unsigned Style = 0;       // TFontStyle bits
  TColor Color = clWindowText;
  int Escapement = 0;       // tenths of a degree, counter-clockwise
  int Size() const;         // points
  void SetSize(int points);
  bool operator==(const TFont&) const = default;
};

// Drawing on one bitmap. Every operation is clipped to the bitmap on both sides; an empty or
// inverted rectangle does nothing.
class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(&bitmap) {}

  TBrush Brush;
  TPen Pen;
  TFont Font;

  TBitmap& Bitmap() { return *bitmap_; }

  // Fills the rectangle with Brush.Color (a clear brush fills nothing).
  void FillRect(const TRect& r);
  // Fills a rectangle with rounded corners of the given ellipse size with Brush.Color.
  void FillRoundRect(const TRect& r, int ellipseWidth, int ellipseHeight);
  // Copies src with its top-left corner at (x, y).
  void Draw(int x, int y, const TBitmap& src);
  // Stretches the whole of src over r with nearest-neighbour sampling.
  void StretchDraw(const TRect& r, const TBitmap& src);
  // Copies srcRect of src onto dstRect, stretching with nearest-neighbour sampling when the
  // sizes differ.
  void CopyRect(const TRect& dstRect, const TBitmap& src, const TRect& srcRect);

  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

 private:
  TBitmap* bitmap_;
};

// Columns left out at each end of row y (from r.Top to r.Bottom - 1) of the rectangle r with
// corners rounded by an ellipse of the given size, as TCanvas::FillRoundRect fills it.
int RoundRectInset(const TRect& r, int ellipseWidth, int ellipseHeight, int y);

// 24 bits per pixel, bytes blue, green, red; rows padded to a multiple of 4 bytes; row 0 is the
// top row. A new or resized bitmap is black. Copying copies the pixels. Pictures of 2 MiB and
// more sit in buffers aligned to huge pages; SetSize and Assign keep the buffer when the new
// picture takes as much memory, so a command that makes a picture again and again touches no
// fresh pages.
class TBitmap {
 public:
  // Largest side accepted; larger sizes (and byte counts beyond kMaxBytes) throw.
  static constexpr int kMaxSide = 1 << 17;
  static constexpr int64_t kMaxBytes = int64_t(4) << 30;

  TBitmap();
  TBitmap(int width, int height);
  TBitmap(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(const TBitmap& other);
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap();

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  // Throws EOutOfResources (a std::bad_alloc) when the size is negative, too large or the
  // memory can't be had; the bitmap is then unchanged.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  uint8_t* ScanLine(int y) { return data_ + static_cast<ptrdiff_t>(y) * stride_; }
  const uint8_t* ScanLine(int y) const { return data_ + static_cast<ptrdiff_t>(y) * stride_; }
  int Stride() const { return stride_; }
  size_t ByteCount() const { return static_cast<size_t>(stride_) * static_cast<size_t>(height_); }
  void Assign(const TBitmap& other);
  void Swap(TBitmap& other) noexcept;
  // Contents equal (size and every pixel byte; row padding ignored).
  bool SamePixels(const TBitmap& other) const;

  TCanvas& Canvas();

  // Bytes per row for a width, or -1 when it does not fit the caps.
  static int64_t StrideFor(int width) { return (static_cast<int64_t>(width) * 3 + 3) & ~int64_t(3); }

 private:
  void Release();
  // Makes data_ hold at least bytes: the buffer is kept when it has the size that bytes would
  // get, else replaced by a zeroed one (null for 0 bytes).
  void Reserve(size_t bytes);

  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  uint8_t* data_ = nullptr;
  size_t reserved_ = 0;  // bytes of data_'s buffer
  std::unique_ptr<TCanvas> canvas_;
};
