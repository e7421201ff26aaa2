#pragma once
// 2D drawing on the bound frame buffer: images, lines and text. None of them
// touches the depth buffer, and none writes outside the screen.
#include <cstdint>

// Draws an image (32-bit pixels with alpha in the fourth byte). x, y, anchors
// and scales are 16.16 fixed point; the anchor (an image point) lands on
// (x, y). colour 0 copies the pixels; any other colour tints the image and
// scales its alpha (each byte, 255 counting as 256) and blends by alpha.
void drawimage(int32_t x, int height, const void* pixels, int pitch, int width, int32_t anchorx, int32_t anchory,
               int32_t y, int32_t xscale, int32_t yscale, uint32_t colour);

// One-pixel line in 0x00FFFF between two on-screen points (inclusive).
void drawscreenline(int x0, int y0, int x1, int y1);

// Prints text with the 6 x 8 font; characters advance 6 pixels, unset glyph
// bits leave the screen as it is.
void drawtext(int x, int y, uint32_t colour, const char* text);

// The font: 6 column bytes per glyph, 256 glyphs.
extern const unsigned char* const fontglyphs;
constexpr int GLYPH_WIDTH = 6, GLYPH_HEIGHT = 8;
