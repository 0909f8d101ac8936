/*
 * Turns picture files into TGraphic objects and bitmaps and back, and words the size-limit
 * messages. A file is read whole into a TMemoryStream, and its type is taken from its leading
 * bytes or else its extension. A graphic for that type comes from a factory in a process-wide
 * registry; the graphic decodes the stream and hands its pixels to a TBitmap. The registry maps
 * lowercased type names to a description and a factory, starts with jpg and bmp, and is guarded by
 * one mutex.
 */
#include "platform/Picture.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/BitmapFile.h"
#include "platform/JPEG.h"

// ---- TGraphic ----

void TGraphic::LoadFromFile(const std::string& fileName) {
  // The whole file goes into memory first, so a graphic that reads a TMemoryStream's memory
  // directly can decode without another copy.
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  LoadFromStream(stream);
}

void TGraphic::LoadToBitmap(TStream& stream, TBitmap& dest) {
  // AssignTo may move the pixels out of the graphic, so it must come after the load.
  LoadFromStream(stream);
  AssignTo(dest);
}

void TGraphic::SaveToFile(const std::string& fileName) {
  TMemoryStream stream;
  // The picture is encoded fully in memory before the file is touched, so an encoder that throws
  // leaves any existing file alone.
  SaveToStream(stream);
  stream.SaveToFile(fileName);
}

void TGraphic::AssignTo(TBitmap& dest) {
  // Built in a separate bitmap and swapped in at the end, so dest stays as it was if allocation or
  // drawing throws.
  TBitmap result(Width(), Height());
  TCanvas& canvas = result.Canvas();
  canvas.Brush = dest.Canvas().Brush;
  // Dest's brush colour becomes the background, with the style forced to solid so that a clear
  // brush still fills.
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect(Rect(0, 0, result.Width(), result.Height()));
  Draw(canvas, 0, 0);
  dest.Swap(result);
}

// ---- sizes ----

bool PictureSizeAllowed(int64_t width, int64_t height) {
  // Sides are checked first so the cast to int in StrideFor stays in range; zero sides pass.
  if (width < 0 || height < 0 || width > TBitmap::kMaxSide || height > TBitmap::kMaxSide)
    return false;
  // Width 40000 has a stride of 120000 bytes, so height 35791 (4,294,920,000 bytes) passes and
  // 35792 exceeds kMaxBytes.
  return TBitmap::StrideFor(static_cast<int>(width)) * height <= TBitmap::kMaxBytes;
}

std::string PictureTooLargeMessage(int64_t width, int64_t height) {
  return "The picture is too large to open (" + std::to_string(width) + "\xC3\x97" +
         std::to_string(height) + " pixels).";
}

namespace {

// 268435456 -> "268,435,456".
std::string WithThousands(int64_t n) {
  std::string digits = std::to_string(n);
  // Commas go in from the right so earlier positions stay valid. The bound stops before the first
  // digit, or before the sign of a negative number, so "-123456" becomes "-123,456".
  for (int i = static_cast<int>(digits.size()) - 3; i > (digits[0] == '-' ? 1 : 0); i -= 3)
    digits.insert(static_cast<size_t>(i), ",");
  return digits;
}

}  // namespace

std::string PictureTooLargeToSaveMessage(const std::string& format, int64_t width, int64_t height,
                                         int64_t maxSide, int64_t maxPixels) {
  const std::string size = std::to_string(width) + "\xC3\x97" + std::to_string(height);
  // A side over the limit is reported instead of the pixel count, even when both limits are
  // exceeded.
  if (width > maxSide || height > maxSide)
    return "The picture is too large to save as " + format + " (" + size + " pixels): a side " +
           "can be at most " + std::to_string(maxSide) + " pixels long.";
  return "The picture is too large to save as " + format + " (" + size + " pixels, " +
         WithThousands(width * height) + " in all): at most " + WithThousands(maxPixels) +
         " pixels can be saved as " + format + ".";
}

// ---- file types ----

std::string FileTypeFromName(const std::string& fileName) {
  const std::string ext = LowerCase(ExtractFileExt(fileName));
  if (ext == ".jpg" || ext == ".jpeg") return "jpg";
  if (ext == ".bmp") return "bmp";
  if (ext == ".png") return "png";
  if (ext == ".gif") return "gif";
  return "";
}

std::string PictureFileType(const std::string& fileName, const uint8_t* head, size_t size) {
  static const uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  // Signatures are checked before the extension, so a PNG named .jpg reads as png. Each check
  // tests size first, so a short head is never read past its end.
  if (size >= 8 && std::memcmp(head, kPng, 8) == 0) return "png";
  if (size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return "jpg";
  if (size >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
    return "gif";
  if (size >= 2 && head[0] == 'B' && head[1] == 'M') return "bmp";
  // The extension decides only when no signature matches; an unknown extension gives an empty
  // type.
  return FileTypeFromName(fileName);
}

// ---- registry ----

namespace {

struct TFileFormat {
  std::string Description;
  TGraphicFactory Factory;
};

struct TRegistry {
  std::mutex Lock;
  std::map<std::string, TFileFormat> Formats;
  TRegistry() {
    Formats["jpg"] = {"JPEG Image File", [] { return std::unique_ptr<TGraphic>(new TJPEGImage); }};
    Formats["bmp"] = {"Bitmaps", [] { return std::unique_ptr<TGraphic>(new TBitmapImage); }};
  }
};

TRegistry& Registry() {
  // Built on first use; the constructor's keys are already lowercase, matching the lowercased
  // lookups.
  static TRegistry registry;
  return registry;
}

// A new graphic of the type of the file read whole into stream, not loaded yet.
std::unique_ptr<TGraphic> GraphicFor(const std::string& fileName, TMemoryStream& stream) {
  // Rewound so the graphic's LoadFromStream starts at the first byte. The head is taken from the
  // stream's memory, so the stream must hold the whole file.
  stream.SetPosition(0);
  const std::string type =
      PictureFileType(fileName, stream.Memory(), static_cast<size_t>(stream.Size()));
  // A detected type with no registered factory, such as png or gif unless registered, also ends in
  // the error below.
  std::unique_ptr<TGraphic> graphic = type.empty() ? nullptr : TPicture::CreateGraphic(type);
  if (!graphic)
    throw Exception("\"" + ExtractFileName(fileName) +
                    "\" is not a picture file that Vemla can open.");
  return graphic;
}

std::unique_ptr<TGraphic> LoadGraphic(const std::string& fileName) {
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  std::unique_ptr<TGraphic> graphic = GraphicFor(fileName, stream);
  graphic->LoadFromStream(stream);
  return graphic;
}

}  // namespace

void TPicture::RegisterFileFormat(const std::string& fileType, const std::string& description,
                                  TGraphicFactory factory) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.Lock);
  // Registering a type again replaces its description and factory.
  r.Formats[LowerCase(fileType)] = {description, factory};
}

void TPicture::UnregisterFileFormat(const std::string& fileType) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.Lock);
  r.Formats.erase(LowerCase(fileType));
}

std::unique_ptr<TGraphic> TPicture::CreateGraphic(const std::string& fileType) {
  TGraphicFactory factory = nullptr;
  {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.Lock);
    auto it = r.Formats.find(LowerCase(fileType));
    // The factory is copied out and called after the lock is released, so a factory that itself
    // uses the registry cannot deadlock on the non-recursive mutex.
    if (it != r.Formats.end()) factory = it->second.Factory;
  }
  return factory ? factory() : nullptr;
}

std::string TPicture::FileFormatDescription(const std::string& fileType) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.Lock);
  auto it = r.Formats.find(LowerCase(fileType));
  return it == r.Formats.end() ? std::string() : it->second.Description;
}

void TPicture::LoadFromFile(const std::string& fileName) {
  // graphic_ changes only after the load succeeds; if it throws, the previous picture stays.
  graphic_ = LoadGraphic(fileName);
}

void TPicture::SaveToFile(const std::string& fileName) {
  if (!graphic_) throw Exception("There is no picture to save.");
  graphic_->SaveToFile(fileName);
}

// ---- helpers ----

void LoadPictureFile(const std::string& fileName, TBitmap& bmp) {
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  LoadPictureStream(fileName, stream, bmp);
}

void LoadPictureStream(const std::string& fileName, TMemoryStream& stream, TBitmap& bmp) {
  GraphicFor(fileName, stream)->LoadToBitmap(stream, bmp);
}

void SavePictureFile(const TBitmap& bmp, const std::string& fileName, const std::string& fileType) {
  std::unique_ptr<TGraphic> graphic = TPicture::CreateGraphic(fileType);
  // fileType is a registry key such as "jpg", matched without regard to case, not an extension.
  if (!graphic) throw Exception("Vemla cannot save pictures of the type \"" + fileType + "\".");
  graphic->Assign(bmp);
  graphic->SaveToFile(fileName);
}
