// The HUD images: each loaded from png/ at its fixed size; a missing or
// broken file leaves its image empty and the HUD skips it.
#include "client/hud/images.h"

#include <cstdio>
#include <cstdlib>

#include "client/session/clientstate.h"
#include "render/draw2d.h"
#include "render/png.h"

HudImages hudimages;

namespace {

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
    freeimage(h.crosshair);
    for (Image& m : h.marker)
        freeimage(m);
    for (Image& s : h.sight)
        freeimage(s);
}

void drawimageat(const Image& image, int x, int y, int scale, uint32_t colour)
{
    drawimagescaled(x, y, image.pixels, image.width * 4, image.width, image.height, scale, colour);
}
