// Reading and writing the picture files of a document, and reading the packed pictures of the
// program's own data, with the messages the user reads when a file can't be opened or saved. No
// window: the main window, the batch tools, the kept original and the effect records all come
// here.
#pragma once

#include <string>

#include "platform/Classes.h"
#include "platform/Graphics.h"

// Decodes a picture file into Bmp; the type comes from the file's first bytes, then its name.
// Throws with a message the user can read when the file is no picture or is damaged.
void FileToBmp(const std::string& fileName, TBitmap& Bmp);
// FileToBmp for a file already read whole into Bytes, for a caller that needs more of the file than
// its picture (the date a photo was taken) and so reads it only once; fileName names the file in
// the messages.
void BytesToBmp(const std::string& fileName, TMemoryStream& Bytes, TBitmap& Bmp);

// Writes Bmp to the file in the format named by its ending; throws when it can't.
void SaveImage(const TBitmap& Bmp, const std::string& fileName);

// Loads a packed resource picture of the program's data into Bmp. FileName is relative to the
// program folder ("source/lomo.ssl") or whole; its names are matched without regard to case.
// Throws with a message naming the file when it is missing, unreadable or holds no picture; Bmp
// is only replaced by a whole picture.
void SSLtoBMP(const std::string& FileName, TBitmap& Bmp);
