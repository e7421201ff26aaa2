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

// An image with its top-left pixel at (x, y), each of its pixels a
// scale x scale square (scale >= 1); colour as for drawimage.
void drawimagescaled(int x, int y, const void* pixels, int pitch, int width, int height, int scale, uint32_t colour);

// Text at an integer scale: each glyph bit a scale x scale square,
// characters 6 * scale apart.
void drawtextscaled(int x, int y, int scale, uint32_t colour, const char* text);
// The same, first ringed in TEXT_OUTLINE: every pixel within scale pixels
// of the text (across, along or diagonally) that is not text itself, so
// that any colour reads on any ground.
void drawtextoutlined(int x, int y, int scale, uint32_t colour, const char* text);
constexpr uint32_t TEXT_OUTLINE = 0x000000;
// A filled rectangle of width x height pixels with its top left at (x, y),
// clipped to the screen.
void drawrectangle(int x, int y, int width, int height, uint32_t colour);
// Width in pixels of text drawn at scale.
int textwidth(const char* text, int scale);

// The HUD's scale for a screen of height rows: setting when it is 1 or more
// (at most MAX_HUD_SCALE), else chosen so that the HUD covers about the
// share of the screen it covers at 800 x 600 (1 below 1200 rows, 2 below
// 1800, ...).
constexpr int MAX_HUD_SCALE = 8;
int hudscale(int height, int setting);

// The font: 6 column bytes per glyph, 256 glyphs.
extern const unsigned char* const fontglyphs;
constexpr int GLYPH_WIDTH = 6, GLYPH_HEIGHT = 8;
