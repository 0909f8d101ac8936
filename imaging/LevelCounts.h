// The clipping levels of the automatic levels: per channel, the low level where the running count
// of the levels reaches 0.5 % of the pixels and the high level where it passes 99.5 %.
//
// Only four running counts per channel decide them (at the low level and the one below it, at the
// high level and the one below it), so where the processor has byte compares in wide vector
// lanes the picture is not counted per level: a sample of the rows tells where the two levels
// lie, one pass counts the pixels at or below six levels around them, and the walk over those
// counts is checked to have found levels whose neighbours below were counted too. A sample that
// misled (a small picture, or one whose sampled rows differ from the others) is caught by that
// check and costs further passes, each counting levels inside the ranges still open.
#pragma once

#include <cstdint>

#include "platform/Graphics.h"

namespace LevelCounts {

// One channel's clipping levels: high is -1 when no pixel lies above low.
struct Clip {
  int low;
  int high;
};

// The walk over one channel's counts per level, at least one of them non-zero.
Clip ClipOf(const uint32_t count[256]);

// count[c][v] := the number of pixels whose channel c (0 blue, 1 green, 2 red) is v.
void CountEvery(const TBitmap& bmp, uint32_t count[3][256]);

// Each channel's clipping levels of a non-empty picture: counted around the sampled levels where
// the processor has the vector compares, else from CountEvery. Both give the levels of the walk
// over the exact counts.
void Clips(const TBitmap& bmp, Clip clip[3]);
// The same from CountEvery on every processor (the picture non-empty here too).
void ClipsPortable(const TBitmap& bmp, Clip clip[3]);
// The counting around the sampled levels, of a non-empty picture: false, with clip untouched,
// when this processor has no such lanes.
bool ClipsAroundSample(const TBitmap& bmp, Clip clip[3]);

}  // namespace LevelCounts
