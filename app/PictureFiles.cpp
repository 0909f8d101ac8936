#include "app/PictureFiles.h"

#include <algorithm>
#include <new>

#include "formats/Ucompress.h"
#include "platform/Classes.h"
#include "platform/JPEG.h"
#include "platform/Picture.h"
#include "platform/SysUtils.h"

namespace {

// The name's type for saving: its last three letters in lower case (".jpeg" counts as JPEG).
std::string SaveTypeOf(const std::string& fileName) {
  const std::string ext = LowerCase(ExtractFileExt(fileName));
  if (ext == ".jpeg") return "jpg";
  const std::string name = LowerCase(ExtractFileName(fileName));
  return name.size() >= 3 ? name.substr(name.size() - 3) : name;
}

// Whether the file starts with the signature of a format the program reads. A file without one is
// tried by its name's ending, and when that fails it was no picture to begin with.
bool HasPictureSignature(const TMemoryStream& Bytes) {
  const size_t n = static_cast<size_t>(std::min<int64_t>(Bytes.Size(), 8));
  return n > 0 && !PictureFileType("", Bytes.Memory(), n).empty();
}

// Whether a decoder's message is the size refusal that every decoder words the same way.
bool IsTooLargeMessage(const std::string& text) {
  const std::string model = PictureTooLargeMessage(0, 0);
  return text.compare(0, model.find('('), model, 0, model.find('(')) == 0;
}

}  // namespace

void FileToBmp(const std::string& fileName, TBitmap& Bmp) {
  TMemoryStream bytes;
  bytes.LoadFromFile(fileName);  // missing or unreadable: the message names the file and why
  BytesToBmp(fileName, bytes, Bmp);
}

void BytesToBmp(const std::string& fileName, TMemoryStream& Bytes, TBitmap& Bmp) {
  // The decoders speak of markers and chunks; the user hears which file and what is wrong with
  // it, and the decoder's words follow on their own line for whoever wants them.
  const std::string name = ExtractFileName(fileName);
  TBitmap decoded;
  try {
    LoadPictureStream(fileName, Bytes, decoded);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    if (IsTooLargeMessage(e.what())) throw Exception(name + " can't be opened.\n" + e.what());
    if (!HasPictureSignature(Bytes))
      throw Exception(name + " is not a picture that this program can open.");
    throw Exception(name + " is damaged and can't be opened.\n" + e.what());
  }
  if (decoded.Empty())
    throw Exception(name + " is damaged and can't be opened.\nThe picture has no pixels.");
  Bmp.Swap(decoded);
}

void SaveImage(const TBitmap& Bmp, const std::string& fileName) {
  const std::string type = SaveTypeOf(fileName);
  if (type != "bmp" && type != "jpg" && type != "png" && type != "gif")
    throw Exception("\"" + ExtractFileName(fileName) +
                    "\" has no picture ending (.jpg, .bmp, .png or .gif), so it can't be saved.");
  // Told before the picture is encoded, which for a large one takes a while: a read-only file,
  // something that is no file, a loop of links. The writer checks again for every other caller.
  SaveTarget(fileName);
  SavePictureFile(Bmp, fileName, type);
}

void SSLtoBMP(const std::string& FileName, TBitmap& Bmp) {
  // Names come relative to the program folder ("source/lomo.ssl") or whole; either way the
  // names of the path are matched without regard to case.
  const std::string& app = AppFolder();
  std::string path;
  if (FileName.compare(0, app.size(), app) == 0)
    path = FindResourceFile(app, FileName.substr(app.size()));
  else if (!FileName.empty() && FileName[0] == '/')
    path = FileName;
  else
    path = FindResourceFile(app, FileName);
  if (!FileExists(path)) throw Exception("The resource file \"" + FileName + "\" is missing.");
  TMemoryStream stream;
  Ucompress::LoadPackedResource(path, stream);
  if (stream.Size() == 0)
    throw Exception("The resource file \"" + FileName + "\" could not be read.");
  stream.SetPosition(0);
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromStream(stream);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception("The resource file \"" + FileName + "\" holds no readable picture (" +
                    e.what() + ").");
  }
  TBitmap decoded;
  jpeg.AssignTo(decoded);
  if (decoded.Empty())
    throw Exception("The resource file \"" + FileName + "\" holds an empty picture.");
  Bmp.Swap(decoded);
}
