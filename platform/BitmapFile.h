// BMP files: reading every common variant into a 24-bit bitmap, writing 24-bit ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Picture.h"

// A picture file whose contents are not what its format allows.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// Decodes a BMP file held in memory into bmp: 1, 4 and 8 bits with a colour table (RLE4 and RLE8
// too), 16 bits (5-5-5, or the masks of a bitfields header such as 5-6-5), 24 bits and 32 bits
// (the fourth byte or the alpha mask is ignored); OS/2 core headers and Windows info headers up to
// V5; rows stored bottom-up or top-down. Pixels that an RLE file skips stay black; colour indices
// past the colour table are black. Returns the number of bytes used. Throws EInvalidGraphic
// ("Bitmap image is not valid") for a damaged or unsupported file, and Exception when the
// picture is too large, both before any pixel memory is allocated. On failure bmp is unchanged.
size_t DecodeBMP(const uint8_t* data, size_t size, TBitmap& bmp);

// Reads a BMP file at the stream's position; the stream is left after it.
void LoadBitmapFromStream(TBitmap& bmp, TStream& stream);
// Writes bmp as a 24-bit, bottom-up BMP with a BITMAPINFOHEADER at the stream's position.
void SaveBitmapToStream(const TBitmap& bmp, TStream& stream);
void LoadBitmapFromFile(TBitmap& bmp, const std::string& fileName);
// Atomic: the file is replaced only when it was written whole.
void SaveBitmapToFile(const TBitmap& bmp, const std::string& fileName);

// The BMP format as a graphic class.
class TBitmapImage : public TGraphic {
 public:
  int Width() const override { return bitmap_.Width(); }
  int Height() const override { return bitmap_.Height(); }
  void LoadFromStream(TStream& stream) override { LoadBitmapFromStream(bitmap_, stream); }
  void SaveToStream(TStream& stream) override { SaveBitmapToStream(bitmap_, stream); }
  void LoadFromFile(const std::string& fileName) override { LoadBitmapFromFile(bitmap_, fileName); }
  void SaveToFile(const std::string& fileName) override { SaveBitmapToFile(bitmap_, fileName); }
  void Assign(const TBitmap& source) override { bitmap_.Assign(source); }
  void TakeBitmap(TBitmap& source) override {
    bitmap_.Swap(source);
    source.SetSize(0, 0);
  }
  void Draw(TCanvas& canvas, int x, int y) override { canvas.Draw(x, y, bitmap_); }
  // Hands the pixels over without a copy.
  void AssignTo(TBitmap& dest) override;

  const TBitmap& Bitmap() const { return bitmap_; }

 private:
  TBitmap bitmap_;
};
