// Images, lines and text on the bound frame buffer, clipped to the screen.
#include "render/draw2d.h"

#include <cstdlib>
#include <cstring>

#include "render/render.h"

namespace {

// Rows that can be drawn: the screen height, within the rows the frame
// target was bound for.
int screenrows()
{
    // Only rowoffsetrows entries of rowoffset belong to the bound frame, so a larger yres must not
    // reach past them.
    int rows = yres < frametarget.rowoffsetrows ? yres : frametarget.rowoffsetrows;
    return frametarget.pixels && rows > 0 ? rows : 0;
}

int screencolumns()
{
    return xres < 0 ? 0 : xres;
}

// Checks nothing: y must be below screenrows(), and callers keep x within the columns.
uint32_t* screenpixel(int x, int y)
{
    return reinterpret_cast<uint32_t*>(frametarget.pixels + frametarget.rowoffset[y]) + x;
}

inline uint32_t blendpixel(uint32_t source, uint32_t colour, uint32_t screen)
{
    // The common cases first: nothing left after any tint, and an opaque
    // pixel drawn as it is.
    if (!(source >> 24))
        return screen;
    if (colour == 0xFFFFFFFFu && (source >> 24) == 255)
        return source;
    uint32_t tinted[4];
    for (int i = 0; i < 4; i++) {
        uint32_t e = (colour >> (8 * i)) & 255;
        if (e == 255)
            e = 256;
        uint32_t t = (((source >> (8 * i)) & 255) * e) >> 8;
        tinted[i] = t > 255 ? 255 : t;
    }
    int32_t a = int32_t(tinted[3]);
    if (a == 255)
        return tinted[0] | tinted[1] << 8 | tinted[2] << 16 | tinted[3] << 24;
    if (a == 0)
        return screen;
    uint32_t out = 0;
    for (int i = 0; i < 4; i++) {
        int32_t d = i < 3 ? int32_t((screen >> (8 * i)) & 255) : 0;
        int32_t v = d + (((int32_t(tinted[i]) - d) * a) >> 8);
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        out |= uint32_t(v) << (8 * i);
    }
    return out;
}

int64_t maxof(int64_t a, int64_t b) { return a > b ? a : b; }
int64_t minof(int64_t a, int64_t b) { return a < b ? a : b; }

// Fills the pixels x0 <= x < x1, y0 <= y < y1 that lie on the screen.
void fillclipped(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour)
{
    int64_t xa = maxof(0, x0), xb = minof(screencolumns(), x1);
    int64_t ya = maxof(0, y0), yb = minof(screenrows(), y1);
    for (int64_t sy = ya; sy < yb; sy++) {
        uint32_t* out = screenpixel(0, int(sy));
        for (int64_t sx = xa; sx < xb; sx++)
            out[sx] = colour;
    }
}

// Fills the scale x scale square of glyph cell (column, row) of a glyph at
// (x, y), clipped to the screen.
void fillcell(int64_t x, int64_t y, int column, int row, int scale, uint32_t colour)
{
    int64_t x0 = x + int64_t(column) * scale, y0 = y + int64_t(row) * scale;
    fillclipped(x0, y0, x0 + scale, y0 + scale, colour);
}

// The glyph's column bytes moved down one row (so that row -1 is bit 0),
// with an empty column on either side: columns -1..6 as 0..7.
void glyphcolumns(unsigned char c, uint32_t columns[GLYPH_WIDTH + 2])
{
    columns[0] = columns[GLYPH_WIDTH + 1] = 0;
    for (int k = 0; k < GLYPH_WIDTH; k++)
        columns[k + 1] = uint32_t(fontglyphs[GLYPH_WIDTH * c + k]) << 1;
}

// Draws the cells set in columns (as glyphcolumns lays them out) of the
// glyph at (x, y).
void drawcells(int64_t x, int64_t y, const uint32_t columns[GLYPH_WIDTH + 2], int scale, uint32_t colour)
{
    for (int k = 0; k < GLYPH_WIDTH + 2; k++)
        for (uint32_t bits = columns[k]; bits; bits &= bits - 1)
            fillcell(x, y, k - 1, __builtin_ctz(bits) - 1, scale, colour);
}

// Glyph after glyph of text at scale; each pass draws what pass makes of
// the glyph's columns.
template <class Pass>
void eachglyph(int x, int y, int scale, const char* text, Pass pass)
{
    if (!text || scale < 1 || !screenrows() || !screencolumns())
        return;
    // Rows -1..8 of the glyphs, rings included.
    if (int64_t(y) + int64_t(GLYPH_HEIGHT + 1) * scale <= 0 || int64_t(y) - scale >= screenrows())
        return;
    const int64_t advance = int64_t(GLYPH_WIDTH) * scale;
    int64_t sx = x;
    // A glyph's ring reaches scale pixels before it.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c && sx - scale < screencolumns();
         c++, sx += advance) {
        if (sx + advance + scale <= 0)
            continue;
        uint32_t columns[GLYPH_WIDTH + 2];
        glyphcolumns(*c, columns);
        pass(sx, columns);
    }
}

} // namespace

void drawimage(int32_t x, int height, const void* pixels, int pitch, int width, int32_t anchorx, int32_t anchory,
               int32_t y, int32_t xscale, int32_t yscale, uint32_t colour)
{
    int rows = screenrows(), columns = screencolumns();
    // The scales are divisors further down, so zero has to be turned away here.
    if (!pixels || width <= 0 || height <= 0 || xscale <= 0 || yscale <= 0 || !rows || !columns)
        return;
    int64_t sx0 = int64_t(x) - ((int64_t(anchorx) * xscale) >> 16);
    int64_t sy0 = int64_t(y) - ((int64_t(anchory) * yscale) >> 16);
    // Both edges round up and the end is exclusive, so images that share an edge neither overlap
    // nor leave a gap: left edge 10.5, width 4 at scale 1 covers columns 11 to 14.
    int64_t xa = maxof(0, (sx0 + 65535) >> 16), xb = minof(columns, (int64_t(width) * xscale + sx0 + 65535) >> 16);
    int64_t ya = maxof(0, (sy0 + 65535) >> 16), yb = minof(rows, (int64_t(height) * yscale + sy0 + 65535) >> 16);
    if (xa >= xb || ya >= yb)
        return;
    // Image step per screen pixel in 16.16: scale 2.0 (131072) gives 32768, half an image pixel.
    int64_t ix = (int64_t(1) << 32) / xscale, iy = (int64_t(1) << 32) / yscale;
    // The step reaches 2^32 at the smallest scale, so its product with the position can outgrow 64
    // bits.
    int64_t ubase = int64_t((__int128(-sx0) * ix) >> 16), vbase = int64_t((__int128(-sy0) * iy) >> 16);
    const uint8_t* image = static_cast<const uint8_t*>(pixels);
    for (int64_t sy = ya; sy < yb; sy++) {
        int64_t v = (sy * iy + vbase) >> 16;
        v = v < 0 ? 0 : (v >= height ? height - 1 : v);
        const uint32_t* source = reinterpret_cast<const uint32_t*>(image + v * pitch);
        uint32_t* out = screenpixel(0, int(sy));
        for (int64_t sx = xa; sx < xb; sx++) {
            int64_t u = (sx * ix + ubase) >> 16;
            u = u < 0 ? 0 : (u >= width ? width - 1 : u);
            uint32_t s = source[u];
            out[sx] = colour ? blendpixel(s, colour, out[sx]) : s;
        }
    }
}

void drawscreenline(int x0, int y0, int x1, int y1)
{
    const uint32_t LINE_COLOR = 0x0000FFFF;
    int rows = screenrows(), columns = screencolumns();
    if (x0 == x1 && y0 == y1)
        return;
    auto onscreen = [&](int x, int y) { return x >= 0 && x < columns && y >= 0 && y < rows; };
    if (!onscreen(x0, y0) || !onscreen(x1, y1))
        return;
    // 12.20 fixed point, summed in 64 bits: screens reach past column 2047.
    if (std::abs(x1 - x0) >= std::abs(y1 - y0)) {
        int32_t s = int32_t((int64_t(y1 - y0) << 20) / (x1 - x0));
        for (int x = x0 < x1 ? x0 : x1, xe = x0 < x1 ? x1 : x0; x <= xe; x++) {
            int yy = int((int64_t(y0) * (1 << 20) + int64_t(x - x0) * s) >> 20);
            if (yy >= 0 && yy < rows)
                *screenpixel(x, yy) = LINE_COLOR;
        }
    } else {
        int32_t s = int32_t((int64_t(x1 - x0) << 20) / (y1 - y0));
        for (int y = y0 < y1 ? y0 : y1, ye = y0 < y1 ? y1 : y0; y <= ye; y++) {
            int xx = int((int64_t(x0) * (1 << 20) + int64_t(y - y0) * s) >> 20);
            if (xx >= 0 && xx < columns)
                *screenpixel(xx, y) = LINE_COLOR;
        }
    }
}

void drawtext(int x, int y, uint32_t colour, const char* text)
{
    drawtextscaled(x, y, 1, colour, text);
}

void drawimagescaled(int x, int y, const void* pixels, int pitch, int width, int height, int scale, uint32_t colour)
{
    int rows = screenrows(), columns = screencolumns();
    if (!pixels || width <= 0 || height <= 0 || scale < 1 || !rows || !columns)
        return;
    int64_t xa = maxof(0, x), xb = minof(columns, int64_t(x) + int64_t(width) * scale);
    int64_t ya = maxof(0, y), yb = minof(rows, int64_t(y) + int64_t(height) * scale);
    if (xa >= xb)
        return;
    const uint8_t* image = static_cast<const uint8_t*>(pixels);
    // The image column under the first screen column, and how many screen
    // columns of it are left there: no division per pixel.
    int64_t firstu = (xa - x) / scale, firstrun = scale - (xa - x) % scale;
    const uint32_t* copied = nullptr; // a plain copy repeats the row above for the same image row
    int64_t copiedv = -1;
    for (int64_t sy = ya; sy < yb; sy++) {
        int64_t v = (sy - y) / scale;
        uint32_t* out = screenpixel(0, int(sy));
        if (!colour && v == copiedv) {
            memcpy(out + xa, copied + xa, size_t(xb - xa) * sizeof *out);
            continue;
        }
        const uint32_t* source = reinterpret_cast<const uint32_t*>(image + v * pitch) + firstu;
        int64_t run = firstrun;
        for (int64_t sx = xa; sx < xb; sx++) {
            uint32_t p = *source;
            out[sx] = colour ? blendpixel(p, colour, out[sx]) : p;
            if (--run == 0) {
                run = scale;
                source++;
            }
        }
        copied = out;
        copiedv = v;
    }
}

void drawtextscaled(int x, int y, int scale, uint32_t colour, const char* text)
{
    eachglyph(x, y, scale, text, [&](int64_t sx, const uint32_t* columns) { drawcells(sx, y, columns, scale, colour); });
}

void drawtextoutlined(int x, int y, int scale, uint32_t colour, const char* text)
{
    // Every glyph's ring first, then all the text: a ring never covers a
    // neighbouring glyph's pixels.
    eachglyph(x, y, scale, text, [&](int64_t sx, const uint32_t* columns) {
        uint32_t ring[GLYPH_WIDTH + 2];
        for (int k = 0; k < GLYPH_WIDTH + 2; k++) {
            uint32_t around = 0;
            for (int j = k - 1; j <= k + 1; j++)
                if (j >= 0 && j < GLYPH_WIDTH + 2)
                    around |= columns[j] | columns[j] << 1 | columns[j] >> 1;
            ring[k] = around & ~columns[k];
        }
        drawcells(sx, y, ring, scale, TEXT_OUTLINE);
    });
    drawtextscaled(x, y, scale, colour, text);
}

void drawrectangle(int x, int y, int width, int height, uint32_t colour)
{
    if (width > 0 && height > 0)
        fillclipped(x, y, int64_t(x) + width, int64_t(y) + height, colour);
}

int textwidth(const char* text, int scale)
{
    int n = 0;
    while (text && text[n])
        n++;
    return n * GLYPH_WIDTH * scale;
}

int hudscale(int height, int setting)
{
    if (setting >= 1)
        return setting < MAX_HUD_SCALE ? setting : MAX_HUD_SCALE;
    int automatic = height / 600;
    return automatic < 1 ? 1 : (automatic > MAX_HUD_SCALE ? MAX_HUD_SCALE : automatic);
}
