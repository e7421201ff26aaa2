// The HUD's drawing at its scale: text with its outline, lines, and the
// DigitFont texts.
#include <cstring>

#include "client/hud/hudparts.h"
#include "render/draw2d.h"
#include "render/render.h"

int hudunit()
{
    return hudscale(yres, client.hudscale);
}

void hudtext(int x, int y, uint32_t colour, const char* text)
{
    drawtextoutlined(x, y, hudunit(), colour, text);
}

int hudtextwidth(const char* text)
{
    return textwidth(text, hudunit());
}

void hudline(int x0, int y0, int x1, int y1)
{
    // Parallel lines side by side, the given one in the middle.
    int unit = hudunit(), first = -(unit - 1) / 2;
    // Unit 3 gives offsets -1 to 1, unit 2 gives 0 and 1. Shifting in both directions thickens a
    // line of any slope, at unit * unit thin lines per call.
    for (int dy = first; dy < first + unit; dy++)
        for (int dx = first; dx < first + unit; dx++)
            drawscreenline(x0 + dx, y0 + dy, x1 + dx, y1 + dy);
}

int digitswidth(const char* text)
{
    // Counts every character, as drawdigits advances one full cell for each: "3-10" at unit 2 is
    // 192 wide.
    return DIGIT_WIDTH * hudunit() * int(strlen(text));
}

int digitsheight()
{
    return DIGIT_HEIGHT * hudunit();
}

void drawdigits(const char* text, int x, int y, uint32_t colour)
{
    const Image& font = hudimages.digits;
    // The glyph reads below rely on this check: all 11 cells must fit in the image.
    if (!font.pixels || font.width < DIGIT_WIDTH || font.height < DIGIT_HEIGHT * DIGIT_GLYPHS)
        return;
    int unit = hudunit();
    for (int i = 0; text[i]; i++) {
        int glyph = text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : DIGIT_GLYPHS - 1;
        // Glyphs are stacked downwards, so '2' starts at row 64. Stepping by font.width allows an
        // image wider than one glyph.
        const uint32_t* pixels = font.pixels + glyph * DIGIT_HEIGHT * font.width;
        drawimagescaled(x + DIGIT_WIDTH * unit * i, y, pixels, font.width * 4, DIGIT_WIDTH, DIGIT_HEIGHT, unit, colour);
    }
}
