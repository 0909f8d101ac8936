// The frames' installation data: twelve frame bundles ("frame/f1.ssl" .. "frame/f12.ssl") with
// their thumbnails ("frame/bsmall1.jpg" ..), and three pages of adornment masks
// ("frame/adornment/1/1.ssl" ..) with theirs ("frame/adornment/1/1.jpg" ..). Everything is drawn
// from code; the thumbnails are made by reading back what was written and drawing it the way the
// editor does.
#pragma once

#include <array>
#include <string>

#include "formats/FramePackage.h"
#include "platform/Graphics.h"

struct TFrameDesign {
  const char* Name;  // what the frame looks like
  int Edge;          // thickness of the top and bottom edges
  int Side;          // thickness of the left and right edges
  int Tile;          // length of one edge tile
  int Corner;        // side of a corner piece; larger than the edges for ornamented corners
};
extern const std::array<TFrameDesign, 12> kFrameDesigns;

// The eight pieces of frame Number (1..12), in the bundle's order.
TFramePieces FramePieces(int Number);

// Adornments on page 1, 2 and 3 (the last page is not full).
int AdornmentCount(int Page);
constexpr int kAdornmentMaskWidth = 480, kAdornmentMaskHeight = 360;
// The grey mask of adornment Item on Page: white where the colour covers the picture.
TBitmap AdornmentMask(int Page, int Item);

// The side of the frame and adornment thumbnails.
constexpr int kFrameThumbSize = 100;

// Writes the bundles, masks and thumbnails under folder + "frame/".
void GenerateFrameResources(const std::string& folder);
