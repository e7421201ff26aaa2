// The HUD images: each loaded from png/ at its fixed size; a missing or
// broken file leaves its image empty and the HUD skips it.
#include <cstdio>
#include <cstdlib>

#include "client/clientstate.h"
#include "client/init.h"
#include "render/png.h"

namespace {

constexpr int GLYPH_BYTES = 3072; // one 24 x 32 glyph of the digit font

Image loadimage(const char* path, int width, int height)
{
    Image image = {nullptr, width, height};
    if (FILE* f = fopen(path, "rb"))
        image.pixels = loadpng(f, width, height);
    return image;
}

// Sets red, green and blue of every pixel, keeping its alpha.
void recolor(Image& image, uint32_t rgb)
{
    if (!image.pixels)
        return;
    for (int i = 0; i < image.width * image.height; i++)
        image.pixels[i] = (image.pixels[i] & 0xFF000000) | rgb;
}

void freeimage(Image& image)
{
    free(image.pixels);
    image.pixels = nullptr;
}

} // namespace

void loadimages()
{
    HudImages& h = hudimages;
    h.digits = loadimage("png/knumb.png", 24, 352);
    for (int i = 0; i < DIGIT_GLYPHS; i++)
        h.digitglyph[i] = h.digits.pixels ? h.digits.pixels + i * GLYPH_BYTES / 4 : nullptr;
    h.sight[0] = loadimage("png/semi.png", 800, 600);
    h.sight[1] = loadimage("png/smg.png", 800, 600);
    h.crosshair = loadimage("png/target.png", 16, 16);
    for (Image& m : h.marker)
        m = loadimage("png/icon.png", 7, 7);
    recolor(h.marker[MARKER_OWN], 0x00FFFF);
    recolor(h.marker[MARKER_ENEMY], 0xFF0000);
}

void freeimages()
{
    HudImages& h = hudimages;
    freeimage(h.digits);
    for (const uint32_t*& g : h.digitglyph)
        g = nullptr;
    freeimage(h.crosshair);
    for (Image& m : h.marker)
        freeimage(m);
    for (Image& s : h.sight)
        freeimage(s);
}
