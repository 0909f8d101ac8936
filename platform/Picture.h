// Picture formats as graphic classes, and the picture that picks the class for a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Graphics.h"

// The base of every picture format: a picture that can be loaded, saved, taken from a bitmap
// and drawn onto a bitmap's canvas.
class TGraphic {
 public:
  virtual ~TGraphic() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }

  // Replaces the picture with the one at the stream's position. A failure throws the format's
  // exception; the picture is then empty or as it was.
  virtual void LoadFromStream(TStream& stream) = 0;
  // The picture at the stream's position turned into dest, as LoadFromStream then AssignTo give
  // it, for a caller that wants only the bitmap. A format whose files hold more than the picture
  // they show (the later images of a GIF) decodes only what that picture needs, and may leave
  // the graphic empty. When this throws, dest is unchanged.
  virtual void LoadToBitmap(TStream& stream, TBitmap& dest);
  // Writes the picture at the stream's position.
  virtual void SaveToStream(TStream& stream) = 0;
  // Reads the whole file into memory, then LoadFromStream.
  virtual void LoadFromFile(const std::string& fileName);
  // Encodes into memory first and writes the file only when that succeeded, through a
  // temporary file renamed over the target: a failure leaves an existing file whole.
  virtual void SaveToFile(const std::string& fileName);

  // Takes a copy of the bitmap as the picture.
  virtual void Assign(const TBitmap& source) = 0;
  // Takes the bitmap as the picture when the format keeps a plain bitmap, leaving source empty,
  // and otherwise a copy: for a caller that no longer needs its bitmap.
  virtual void TakeBitmap(TBitmap& source) { Assign(source); }
  // Draws the picture at its own size with its top-left corner at (x, y), clipped to the
  // canvas. Transparent pixels, where the format has them, leave the canvas as it was.
  virtual void Draw(TCanvas& canvas, int x, int y) = 0;
  // Turns the picture into dest: dest takes the picture's size, is filled with its canvas's
  // brush colour (what transparent pixels show), and the picture is drawn at (0, 0). A format
  // that holds a plain bitmap may hand its pixels over instead of copying them, leaving itself
  // empty. When this throws, dest is unchanged.
  virtual void AssignTo(TBitmap& dest);
};

using TGraphicFactory = std::unique_ptr<TGraphic> (*)();

// Size checks shared by the decoders, made before any pixel memory is allocated.
bool PictureSizeAllowed(int64_t width, int64_t height);
std::string PictureTooLargeMessage(int64_t width, int64_t height);
// Why a picture is too large for a format to save: a side longer than maxSide, or more pixels in
// all than maxPixels; the picture's size and the limit it passes are named.
std::string PictureTooLargeToSaveMessage(const std::string& format, int64_t width, int64_t height,
                                         int64_t maxSide, int64_t maxPixels);

// The file type of a picture: "bmp", "jpg", "png" or "gif" from the first bytes when they carry
// one of these signatures, otherwise from the name's ending in lower case (".jpeg" counts as
// "jpg"); "" when neither tells.
std::string PictureFileType(const std::string& fileName, const uint8_t* head, size_t size);
// The type from the name's ending alone, by the same rule; "" for any other ending.
std::string FileTypeFromName(const std::string& fileName);

// Holds one graphic, and keeps the registry of graphic classes by file type. "jpg" and "bmp" are
// built in; the other formats register themselves through functions the program calls at
// start-up (a static library drops units nothing refers to, so a self-registering static
// object alone would not do).
class TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic) { graphic_ = std::move(graphic); }
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  void Clear() { graphic_.reset(); }

  // Reads the file, chooses the graphic class by its type (PictureFileType) and decodes it.
  // A file of no known or registered type throws Exception ("\"x.txt\" is not a picture file
  // that Vemla can open."); decoders throw their own exceptions. On failure the picture keeps
  // the graphic it had.
  void LoadFromFile(const std::string& fileName);
  // Saves the graphic (nothing to save throws Exception).
  void SaveToFile(const std::string& fileName);

  // fileType in lower case without the dot, e.g. "png". A second registration replaces the
  // first.
  static void RegisterFileFormat(const std::string& fileType, const std::string& description,
                                 TGraphicFactory factory);
  static void UnregisterFileFormat(const std::string& fileType);
  // A new empty graphic of the type's class, or null when the type is not registered.
  static std::unique_ptr<TGraphic> CreateGraphic(const std::string& fileType);
  static std::string FileFormatDescription(const std::string& fileType);

 private:
  std::unique_ptr<TGraphic> graphic_;
};

// Decodes a picture file into bmp through the class of its type; bmp takes the picture's size,
// transparent pixels show bmp's canvas brush colour. On failure bmp is unchanged.
void LoadPictureFile(const std::string& fileName, TBitmap& bmp);
// LoadPictureFile for a file already read whole into stream, for a caller that needs more of the
// file than its picture and reads it only once; fileName gives the type when the bytes carry no
// signature.
void LoadPictureStream(const std::string& fileName, TMemoryStream& stream, TBitmap& bmp);
// Writes bmp to fileName with the class registered for fileType ("jpg", "bmp", "png", "gif")
// and its default options; atomic like TGraphic::SaveToFile. An unregistered type throws
// Exception.
void SavePictureFile(const TBitmap& bmp, const std::string& fileName, const std::string& fileType);
