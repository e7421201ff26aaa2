#pragma once
// The HUD pictures and the program's desktop icon (png/brickfray.png), drawn by code: 0xAARRGGBB pixels, row after row.
#include <cstdint>
#include <vector>

struct BakedImage {
    const char* name; // file name under png/ without ".png"
    int width, height;
    void (*draw)(std::vector<uint32_t>& pixels, int width, int height);
};

extern const BakedImage BAKED_IMAGES[];
extern const int BAKED_IMAGE_COUNT;

// Size of one glyph of the digit font and the glyph count (0..9, then a dash).
constexpr int DIGIT_WIDTH = 24, DIGIT_HEIGHT = 32, DIGIT_GLYPHS = 11;
