// The fifteen textures of the texture window, drawn from code: canvas weaves, sandstone, burlap,
// bricks, cracked paint, grids, mosaics and tiles. Each is a square grey picture whose mean is
// close to 128, so the overlay leaves the picture's overall brightness as it was.
#pragma once

#include <array>
#include <string>

#include "platform/Graphics.h"

// Side of every texture: larger than the longest display copy, so the texture is cropped there
// rather than enlarged.
constexpr int kTextureSide = 1600;

// The names in the order of the texture window's list; each is written as
// "texture/" + name + ".ssl".
extern const std::array<const char*, 15> kTextureNames;

// The texture of that name (as listed, case and all); throws Exception for any other name.
TBitmap TexturePicture(const std::string& Name);

// Writes every texture into folder + "texture/".
void GenerateTextures(const std::string& folder);
