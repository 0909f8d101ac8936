// The fixed English texts of the PNG codec's messages.
#pragma once

#include <string>

extern const char* const EPNGInvalidFileHeaderText;
extern const char* const EPNGIHDRNotFirstText;
extern const char* const EPngUnexpectedEndText;
extern const char* const EPngInvalidCRCText;
extern const char* const EPngInvalidIHDRText;
extern const char* const EPNGSizeExceedsText;
extern const char* const EPNGUnknownCompressionText;
extern const char* const EPNGUnknownInterlaceText;
extern const char* const EPNGInvalidPaletteText;
extern const char* const EPNGUnknownCriticalChunkText;
extern const char* const EPNGNoImageDataText;
extern const char* const EPNGMissingMultipleIDATText;
extern const char* const EPNGZLIBErrorText;
extern const char* const EPNGUnknownPalEntryText;
extern const char* const EPNGCannotAssignChunkText;
extern const char* const EPNGCannotChangeSizeText;
extern const char* const EPNGOutMemoryText;
extern const char* const EPNGHeaderNotPresentText;

// The text of a zlib return code (-6 .. 2), e.g. "data error (-3)"; "" for any other code.
std::string ZLibErrorText(int code);
