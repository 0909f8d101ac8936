// Writes packed resource files (".ssl"): the payload deflated into one zlib stream, then
// scrambled byte by byte with the running key the reader undoes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Graphics.h"

// Scrambles plain bytes from the start key: s = p xor (k shr 8), then the key moves on with the
// scrambled byte, k = ((k + s) * 90466 + 91833) mod 65536.
std::vector<uint8_t> ScrambleBytes(const std::vector<uint8_t>& plain, uint16_t key);

// Deflates the payload at the strongest level into a zlib stream and scrambles it with the start
// key of packed resources.
std::vector<uint8_t> PackResource(const uint8_t* payload, size_t size);
std::vector<uint8_t> PackResource(const std::vector<uint8_t>& payload);

// The JPEG (baseline, quality 90) of bmp, packed.
std::vector<uint8_t> PackJPEGResource(const TBitmap& bmp);

// Writes bmp as a packed JPEG resource to path, creating its folder; throws Exception when it
// can't.
void WritePackedJPEG(const std::string& path, const TBitmap& bmp);
