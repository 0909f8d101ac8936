// Reading and writing the picture files of a document, with the messages the user reads when a
// file can't be opened or saved. No window: the main window, the batch tools and the kept
// original all come here.
#pragma once

#include <string>

#include "platform/Graphics.h"

// Decodes a picture file into Bmp; the type comes from the file's first bytes, then its name.
// Throws with a message the user can read when the file is no picture or is damaged.
void FileToBmp(const std::string& fileName, TBitmap& Bmp);

// Writes Bmp to the file in the format named by its ending; throws when it can't.
void SaveImage(const TBitmap& Bmp, const std::string& fileName);
