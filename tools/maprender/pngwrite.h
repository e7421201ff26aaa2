#pragma once
// A small PNG writer: 8-bit RGB, one IDAT chunk, no filtering.
#include <cstdint>

// Writes width x height 0x00RRGGBB pixels (pitch in bytes) to path; 1 on
// success, 0 when the file cannot be written.
int writepng(const char* path, const uint32_t* pixels, int pitch, int width, int height);
