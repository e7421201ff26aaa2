#pragma once
// A small PNG writer: 8-bit RGB, one IDAT chunk, no filtering.
#include <cstdint>
#include <vector>

// Appends a big-endian 32-bit value.
void pngput32(std::vector<uint8_t>& out, uint32_t v);
// Appends one chunk: length, type, data and its CRC.
void pngputchunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data);

// Writes width x height 0x00RRGGBB pixels (pitch in bytes) to path; 1 on
// success, 0 when the file cannot be written.
int writepng(const char* path, const uint32_t* pixels, int pitch, int width, int height);
