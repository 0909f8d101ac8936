// JPEG pictures through libjpeg-turbo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Picture.h"

// Any failure of the JPEG codec. Code() is libjpeg's message code, 0 for our own checks.
class EJPEGError : public Exception {
 public:
  EJPEGError(int code, const std::string& message) : Exception(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// Decodes a whole JPEG file held in memory into bmp (24-bit, its rows written by libjpeg
// directly). Greyscale, YCbCr, RGB, CMYK and YCCK files are accepted. Damaged data (a truncated
// file, corrupt entropy data) is an error, not a warning, so a broken file never passes for a
// picture. Returns the number of bytes the decoder consumed. Throws EJPEGError carrying libjpeg's
// message; on failure bmp is unchanged.
size_t DecodeJPEG(const uint8_t* data, size_t size, TBitmap& bmp);
// As DecodeJPEG, for a caller that needs the picture only down to some size: NeededSize is told
// the picture's full width and height and returns the least width and height wanted (it may
// throw to refuse the picture), and the picture is decoded at 1/2, 1/4 or 1/8 of its size when
// that still covers them. libjpeg scales inside its inverse DCT, which averages pixels rather than
// dropping them, and does a fraction of the work.
size_t DecodeJPEGReduced(const uint8_t* data, size_t size, TBitmap& bmp,
                         const std::function<TSize(int Width, int Height)>& NeededSize);
// Encodes bmp as a baseline JPEG of the given quality (1..100) and appends it to stream.
void EncodeJPEG(const TBitmap& bmp, int quality, TStream& stream);

class TJPEGImage : public TGraphic {
 public:
  static constexpr int kDefaultQuality = 90;

  int Width() const override { return bitmap_.Width(); }
  int Height() const override { return bitmap_.Height(); }
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  void Assign(const TBitmap& source) override { bitmap_.Assign(source); }
  void TakeBitmap(TBitmap& source) override {
    bitmap_.Swap(source);
    source.SetSize(0, 0);
  }
  void Draw(TCanvas& canvas, int x, int y) override { canvas.Draw(x, y, bitmap_); }
  // Hands the decoded pixels over without a copy.
  void AssignTo(TBitmap& dest) override;

  // 1..100, used when saving.
  int CompressionQuality() const { return quality_; }
  void SetCompressionQuality(int quality);

  const TBitmap& Bitmap() const { return bitmap_; }

 private:
  TBitmap bitmap_;
  int quality_ = kDefaultQuality;
};
