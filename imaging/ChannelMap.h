// Mapping the bytes of picture rows through three tables of 256 bytes, one per channel: the
// channel tables behind the levels and automatic levels. A vector table lookup is used where the
// processor has one; the portable row loop gives the same bytes everywhere.
#pragma once

#include <cstdint>

namespace ChannelMap {

// dst[i] := t[i mod 3][src[i]] for the first n bytes; dst may be src.
using RowMapper = void (*)(const uint8_t* src, uint8_t* dst, int n, const uint8_t* const t[3]);

void MapRowPortable(const uint8_t* src, uint8_t* dst, int n, const uint8_t* const t[3]);
// The vector table lookup, or nullptr when this processor has none.
RowMapper VectorRowMapper();
// The vector lookup where there is one, else the portable loop.
RowMapper BestRowMapper();

}  // namespace ChannelMap
