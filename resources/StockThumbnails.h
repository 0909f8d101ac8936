// The stock pictures of the effect preview panel, shown while no document is open: each effect of
// the panel applied by our own recipes to a thumbnail of a drawn landscape.
#pragma once

#include <array>
#include <string>

#include "platform/Graphics.h"

constexpr int kStockThumbWidth = 118, kStockThumbHeight = 88;

struct TStockThumbnail {
  const char* Folder;   // "color effects", "art effects" or "deform effects"
  const char* Caption;  // the entry's caption, also the file's name
};
// The panel's entries in panel order: ten colour, fourteen art and eight deform effects.
extern const std::array<TStockThumbnail, 32> kStockThumbnails;

// A landscape of sky, clouds, sun, snowy mountains, a lake, meadows, trees and a red house,
// drawn at any size.
TBitmap SceneryPicture(int Width, int Height);
// The scenery reduced to the panel's 118 x 88 the way a document's thumbnail is.
TBitmap StockThumbnailSource();
// Entry Index of kStockThumbnails applied to Source; the pictures the effect reads come from the
// packed resources under resourceFolder. Throws Exception when one can't be loaded.
TBitmap StockThumbnail(int Index, const TBitmap& Source, const std::string& resourceFolder);

// Writes folder + "thumbnail/" + entry folder + "/" + caption + ".jpg" for every entry, reading
// the packed resources already written under folder.
void GenerateStockThumbnails(const std::string& folder);
