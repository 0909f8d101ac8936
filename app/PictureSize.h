// The one rule for a picture size that a window or a batch tool asks for (a crop, a resize, a
// rotation with its canvas enlarged, a batch resize): every side at least 1, the arithmetic in
// 64 bits, and a size whose 24-bit bitmap would not fit in the machine's memory refused with a
// message before anything is allocated, so the user's picture is kept.
#pragma once

#include <cstdint>

#include "platform/Types.h"

// Width and height, each raised to at least 1. Throws Exception with a message the user can read
// when the bitmap of that size could not be made: a side or byte count beyond what a bitmap
// holds, or more bytes than half the physical memory (Services().TotalPhysicalMemory()), which
// leaves room for the picture it is made from and the undo ring.
TSize CheckedPictureSize(int64_t width, int64_t height);
