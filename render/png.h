#pragma once
// The image decoder for the client's PNG files. Supported: bit depths 1, 2,
// 4 and 8 of grey, RGB, palette, grey + alpha and RGBA images, plain or
// Adam7-interlaced. Output words are 0xAARRGGBB (alpha 255 = opaque).
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Decodes the top-left width x height pixels of the PNG file held in
// bytes[0 .. length) into buffer (pitch in bytes) and stops inflating once
// those rows are done. Buffer words the image does not cover are left alone.
// Answers 0, or -1 for an unsupported or malformed file; never reads outside
// the bytes or writes outside the width x height words.
int pngdecode(const uint8_t* bytes, size_t length, uint32_t* buffer, int pitch, int width, int height);

// Reads the open file whole, closes it and decodes it into a new buffer of
// width x height words (pitch width * 4), which the caller frees with free().
// nullptr when the file cannot be read, memory runs out or decoding fails.
uint32_t* loadpng(FILE* file, int width, int height);
