// Frame bundles ("frame/f1.ssl" .. "frame/f12.ssl"): the eight pieces of a picture frame in one
// file. A bundle is a 32-bit little-endian member count, then per member a 32-bit name length,
// the name, the 32-bit size of the piece and one zlib stream that inflates to exactly that many
// bytes; the next member starts right after the stream. Each piece is itself a packed resource
// (a scrambled zlib stream of a JPEG picture).
//
// The bundle carries no signature or checksum, so the reader trusts nothing in it: the whole file
// is read into memory within a bound, every count, length and size is checked against what is
// there, and the pieces are unpacked in memory, never into files named by the bundle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/Ucompress.h"
#include "platform/Graphics.h"

// The roles of the pieces, by their member names "1.ssl" .. "8.ssl".
enum TFramePiece {
  fpLeft = 0,         // "1.ssl": left edge tile, repeated downwards
  fpRight = 1,        // "2.ssl": right edge tile
  fpTop = 2,          // "3.ssl": top edge tile, repeated rightwards
  fpBottom = 3,       // "4.ssl": bottom edge tile
  fpTopLeft = 4,      // "5.ssl"
  fpBottomLeft = 5,   // "6.ssl"
  fpTopRight = 6,     // "7.ssl"
  fpBottomRight = 7,  // "8.ssl"
};
constexpr int kFramePieceCount = 8;

using TFramePieces = std::array<TBitmap, kFramePieceCount>;

struct TFramePackageMember {
  std::string Name;           // "1.ssl" .. "8.ssl" in the bundles the program reads
  std::vector<uint8_t> Data;  // the piece file's bytes
};

// Most bytes one piece may inflate to, and the most a whole bundle file may hold (the limit of
// any packed file).
constexpr int64_t kMaxFramePieceBytes = int64_t(16) << 20;
constexpr int64_t kMaxFramePackageBytes = Ucompress::kMaxPackedFileBytes;
// Widest and tallest a piece may be: frame pieces are small, and the cap is checked from a
// piece's header before it is decoded.
constexpr int kMaxFramePieceSide = 4096;

// The bundle of the members, in their order, each deflated at the strongest level. Names and
// data are written as given (the tests build damaged bundles with it).
std::vector<uint8_t> BuildFramePackage(const std::vector<TFramePackageMember>& Members);

// The piece files of a bundle held in memory, indexed by role; a member the bundle lacks stays
// empty. Throws Exception naming what is wrong when the count is not 1..8, a name is not one of
// "1.ssl" .. "8.ssl" or comes twice, a size is 0 or above kMaxFramePieceBytes, a stream is
// damaged, ends before or after its stated size or runs past the end of the file, or bytes
// follow the last member.
std::array<std::vector<uint8_t>, kFramePieceCount> ParseFramePackage(const uint8_t* Data,
                                                                     size_t Size);

// The eight pieces decoded: every one must be present, unpack and decode as a picture of at
// least 1 x 1 and at most kMaxFramePieceSide x kMaxFramePieceSide pixels. Throws Exception naming
// the piece ("piece 1.ssl") and what is wrong with it otherwise.
TFramePieces DecodeFramePieces(const std::array<std::vector<uint8_t>, kFramePieceCount>& Files);

// Reads the bundle file whole (at most kMaxFramePackageBytes) and decodes its pieces. Every
// failure throws Exception with a message that names the file.
TFramePieces LoadFramePackage(const std::string& FileName);
