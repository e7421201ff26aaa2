// The block colour palette and the small pictures built with it: the palette
// image, the two selection frames and the two map arrows.
#include "client/hud/hudpalette.h"
#include "client/hud/hudparts.h"

uint32_t ColourPalette[64];
HudPictures hudpictures;

namespace {

constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

// Hue channels doubled, so grey's 127.5 stays exact.
constexpr int HUES[8][3] = {
    {255, 255, 255}, // grey
    {510, 0, 0},     // red
    {510, 255, 0},   // orange
    {510, 510, 0},   // yellow
    {0, 510, 0},     // green
    {0, 510, 510},   // cyan
    {0, 0, 510},     // blue
    {510, 0, 510},   // magenta
};

// Shade j of a channel whose value is twice c: four steps darker up to
// 7/8 of c, then four steps from c towards white.
uint32_t shadechannel(int twicec, int j)
{
    if (j < 4)
        return uint32_t(twicec * (2 * j + 1) / 16);
    return uint32_t((8 * twicec + (510 - twicec) * (2 * (j - 4) + 1)) / 16);
}

void buildpaletteimage()
{
    for (int y = 0; y < PALETTE_IMAGE_SIZE; y++)
        for (int x = 0; x < PALETTE_IMAGE_SIZE; x++) {
            int cx = x % PALETTE_CELL, cy = y % PALETTE_CELL;
            int inside = cx >= 1 && cx <= 6 && cy >= 1 && cy <= 6;
            int entry = 8 * (y / PALETTE_CELL) + x / PALETTE_CELL;
            hudpictures.palette[y * PALETTE_IMAGE_SIZE + x] = inside ? OPAQUE | ColourPalette[entry] : 0;
        }
}

void buildframes()
{
    for (int y = 0; y < PALETTE_CELL; y++)
        for (int x = 0; x < PALETTE_CELL; x++) {
            int border = x == 0 || y == 0 || x == PALETTE_CELL - 1 || y == PALETTE_CELL - 1;
            hudpictures.frames[FRAME_WHITE][y * PALETTE_CELL + x] = border ? WHITE : 0;
            hudpictures.frames[FRAME_BLACK][y * PALETTE_CELL + x] = border ? OPAQUE : 0;
        }
}

// The higher arrow points up: its bottom row is full and each row above is
// one pixel narrower on each side; the lower arrow is its mirror image.
void buildarrows()
{
    for (int y = 0; y < ARROW_HEIGHT; y++)
        for (int x = 0; x < ARROW_WIDTH; x++) {
            int halfwidth = y; // row 0 holds the middle pixel only
            int set = x >= 3 - halfwidth && x <= 3 + halfwidth;
            hudpictures.arrows[ARROW_HIGHER][y * ARROW_WIDTH + x] = set ? WHITE : 0;
            hudpictures.arrows[ARROW_LOWER][(ARROW_HEIGHT - 1 - y) * ARROW_WIDTH + x] = set ? WHITE : 0;
        }
}

} // namespace

void buildpalette()
{
    for (int hue = 0; hue < 8; hue++)
        for (int j = 0; j < 8; j++) {
            const int* c = HUES[hue];
            ColourPalette[8 * hue + j] = shadechannel(c[0], j) << 16 | shadechannel(c[1], j) << 8 | shadechannel(c[2], j);
        }
    buildpaletteimage();
    buildframes();
    buildarrows();
}

Image paletteimage()
{
    return {hudpictures.palette, PALETTE_IMAGE_SIZE, PALETTE_IMAGE_SIZE};
}

Image frameimage(int which)
{
    return {hudpictures.frames[which ? FRAME_BLACK : FRAME_WHITE], PALETTE_CELL, PALETTE_CELL};
}

Image arrowimage(int which)
{
    return {hudpictures.arrows[which ? ARROW_LOWER : ARROW_HIGHER], ARROW_WIDTH, ARROW_HEIGHT};
}
