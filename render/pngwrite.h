#pragma once
// A small PNG writer: 8-bit RGB or RGBA, one IDAT chunk, no filtering. The
// bytes depend only on the pixels, so a picture written twice is identical.
#include <cstdint>
#include <vector>

// Appends a big-endian 32-bit value.
void pngput32(std::vector<uint8_t>& out, uint32_t v);
// Appends one chunk: length, type, data and its CRC.
void pngputchunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data);

// Encodes width x height pixels (pitch in bytes) as a whole PNG file into out:
// RGB from 0x00RRGGBB words, or with withalpha RGBA from 0xAARRGGBB words.
// 1 on success, 0 when compression fails. level is zlib's, 1 (fastest) to 9
// (smallest).
int encodepng(const uint32_t* pixels, int pitch, int width, int height, bool withalpha, std::vector<uint8_t>& out,
              int level = 9);

// Writes width x height 0x00RRGGBB pixels (pitch in bytes) to path; 1 on
// success, 0 when the file cannot be written.
int writepng(const char* path, const uint32_t* pixels, int pitch, int width, int height);
// The same for 0xAARRGGBB pixels, keeping their alpha.
int writepngalpha(const char* path, const uint32_t* pixels, int pitch, int width, int height);
