// Messages and helpers shared by the pieces of the GIF unit (object model, graphic class and
// animation painter); private to the GIFImage unit, which others include through
// formats/GIFImage.h.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/GIFImage.h"

namespace GIFImagePrivate {

const char* const sPrematureEnd = "Premature end of data";
const char* const sBadSignature = "Invalid GIF signature";
const char* const sBadVersion = "Unsupported GIF version";
const char* const sScreenColors = "Invalid number of colors specified in Screen Descriptor";
const char* const sTableOverflow = "Color table overflow";
const char* const sBadColorIndex = "Invalid color index";
const char* const sEmptyColorMap = "Color table is empty";
const char* const sUnknownBlock = "Unknown GIF block type";
const char* const sBadTrailer = "Invalid Image trailer";
const char* const sBadExtension = "Invalid extension introducer";
const char* const sUnknownExtension = "Unknown extension type";
const char* const sExtensionLabel =
    "Internal error: Extension Instance does not match Extension Label";
const char* const sAppBlockSize = "Unsupported Application Extension block size";
const char* const sInvalidData = "Invalid GIF data";
const char* const sUnderRun = "Decoder bit buffer under-run";
const char* const sCircular = "Circular decoder table entry";
const char* const sImageEmpty = "Image is empty";
const char* const sBadPixel = "Invalid pixel coordinates";
const char* const sWidthTooSmall = "Image width too small for contained frames";
const char* const sHeightTooSmall = "Image height too small for contained frames";
const char* const sExceedsScreen = "Image exceeds Logical Screen size";
const char* const sBadReduction = "Invalid reduction method";
const char* const sLoading = "Loading...";
const char* const sSaving = "Saving...";
const char* const sConverting = "Converting...";
const char* const sRendering = "Rendering...";
const char* const sCopying = "Copying...";

// Always throws a GIFException carrying Message; being noreturn lets callers use it where a value
// would otherwise have to be returned.
[[noreturn]] inline void Error(const std::string& Message) {
  throw GIFException(Message);
}

// Returns false when the stream yields no byte, so readers can tell end of data from a read byte
// and raise sPrematureEnd themselves.
inline bool ReadByte(TStream& Stream, uint8_t& Value) {
  return Stream.Read(&Value, 1) == 1;
}
inline void WriteByte(TStream& Stream, uint8_t Value) {
  Stream.WriteBuffer(&Value, 1);
}

// a x b / c rounded half away from zero, in 64 bits.
inline int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  // A zero divisor gives -1 instead of dividing. Example: MulDiv(-3, 5, 2) gives n = -15, an = 15,
  // q = (15 + 1) / 2 = 8, and the result is -8.
  if (c == 0) return -1;
  const int64_t n = a * b;
  const bool negative = (n < 0) != (c < 0);
  const int64_t an = n < 0 ? -n : n, ac = c < 0 ? -c : c;
  const int64_t q = (an + ac / 2) / ac;
  return negative ? -q : q;
}

inline void CheckPixels(int64_t Width, int64_t Height) {
  // The area is formed in 64 bits. A zero or negative product never exceeds the limit, so it
  // passes.
  if (Width * Height > kGifMaxPixels) throw GIFException(PictureTooLargeMessage(Width, Height));
}

// The area of a frame inside Rect when the logical screen is scaled into it.
inline TRect FrameRect(const TGIFSubImage& Frame, const TRect& R, int ScreenWidth,
                       int ScreenHeight) {
  // With no positive screen size, the frame's own size (at least 1) is the reference, so the frame
  // fills R.
  const int64_t w = ScreenWidth > 0 ? ScreenWidth : std::max(1, Frame.Width());
  const int64_t h = ScreenHeight > 0 ? ScreenHeight : std::max(1, Frame.Height());
  // Both edges are scaled from frame coordinates, not from a scaled width, so frames that touch on
  // screen still touch in R. Example: screen 100 wide, R 200 wide, frame Left 10 Width 30 gives
  // left 20 and right 80.
  return Rect(
      R.Left + static_cast<int>(MulDiv(Frame.Left(), R.Width(), w)),
      R.Top + static_cast<int>(MulDiv(Frame.Top(), R.Height(), h)),
      R.Left + static_cast<int>(MulDiv(int64_t(Frame.Left()) + Frame.Width(), R.Width(), w)),
      R.Top + static_cast<int>(MulDiv(int64_t(Frame.Top()) + Frame.Height(), R.Height(), h)));
}

// Draws Src (with an optional byte mask, 1 = leave the destination) stretched over R of Dest,
// nearest-neighbour, clipped to Dest.
inline void StretchMasked(TBitmap& Dest, const TRect& R, const TBitmap& Src, const uint8_t* Mask) {
  if (R.IsEmpty() || Src.Empty()) return;
  // Clipping leaves R itself intact, so the source mapping below still measures from R.Left and
  // R.Top.
  const int x0 = std::max(R.Left, 0), x1 = std::min(R.Right, Dest.Width());
  const int y0 = std::max(R.Top, 0), y1 = std::min(R.Bottom, Dest.Height());
  if (x0 >= x1 || y0 >= y1) return;
  const int64_t dw = R.Width(), dh = R.Height(), sw = Src.Width(), sh = Src.Height();
  std::vector<int> sx(static_cast<size_t>(x1 - x0));
  // Source columns are truncated once per destination column. Example: R 4 wide over a source 2
  // wide picks columns 0, 0, 1, 1.
  for (int x = x0; x < x1; ++x) sx[x - x0] = static_cast<int>((x - R.Left) * sw / dw);
  const bool identity = dw == sw;
  for (int y = y0; y < y1; ++y) {
    const int srcY = static_cast<int>((y - R.Top) * sh / dh);
    const uint8_t* s = Src.ScanLine(srcY);
    // The mask holds one byte per source pixel, in rows of sw bytes, and follows the chosen source
    // row.
    const uint8_t* m = Mask ? Mask + static_cast<int64_t>(srcY) * sw : nullptr;
    // Pixels are 3 bytes each, in both Src and Dest scan lines.
    uint8_t* d = Dest.ScanLine(y) + 3 * x0;
    // With equal widths the columns are consecutive, so an unmasked row is one block copy. Rows
    // can still repeat when the heights differ.
    if (identity && !m) {
      std::memcpy(d, s + 3 * sx[0], 3 * size_t(x1 - x0));
      continue;
    }
    for (int i = 0; i < x1 - x0; ++i, d += 3) {
      const int k = sx[i];
      if (m && m[k]) continue;
      d[0] = s[3 * k];
      d[1] = s[3 * k + 1];
      d[2] = s[3 * k + 2];
    }
  }
}

inline void FillBitmap(TBitmap& Bmp, const TRect& R, TColor Color) {
  TCanvas& c = Bmp.Canvas();
  // The brush is saved and restored so the caller's canvas brush is unchanged afterwards.
  const TBrush saved = c.Brush;
  c.Brush.Color = Color;
  c.Brush.Style = TBrushStyle::bsSolid;
  c.FillRect(R);
  c.Brush = saved;
}

}  // namespace GIFImagePrivate
