/*
 * Renders the HUD into a plain vector of pixels and answers questions about it by colour. SetUp
 * puts the globals the HUD reads (hudimages, client, the players, the key arrays, tint) into a
 * known state and binds an 800 x 600 frame, which usescreen can replace with another size. A test
 * then spawns players, calls drawframe and asks at, count, digitsat, textat or outlinedtextat what
 * appeared, while guardintact tells whether drawing strayed outside. The made-up images carry
 * fixed colours or marks, so the readers need no real artwork.
 */
#include "hudscreen.h"

#include <cstring>

#include "client/hud/hud.h"
#include "client/hud/hudpalette.h"
#include "client/hud/images.h"
#include "client/view/models.h"
#include "mapfixture.h"
#include "platform/input.h"
#include "render/draw2d.h"
#include "render/kv6.h"
#include "render/pngwrite.h"
#include "render/render.h"

namespace {

// Glyphs 0..9 are the digits and glyph 10 is the minus sign, stacked downwards into one picture of
// 24 x 352 pixels.
constexpr int DIGIT_W = 24, DIGIT_H = 32, GLYPHS = 11;

// Stand-in images, alive for the whole test program.
std::vector<uint32_t> digitpixels, crosspixels, sightpixels[2], markerpixels[MARKER_COUNT];

// Glyph g: opaque white corners (0, 0) and (23, 31) and a bar in column
// 1 + 2g over rows 8..23; everything else transparent.
void makedigits()
{
    digitpixels.assign(DIGIT_W * DIGIT_H * GLYPHS, 0);
    for (int g = 0; g < GLYPHS; g++) {
        // Glyphs follow one another without a gap, 768 pixels apiece, so glyph 10 starts at pixel
        // 7680.
        uint32_t* glyph = &digitpixels[size_t(g * DIGIT_W * DIGIT_H)];
        glyph[0] = glyph[DIGIT_H * DIGIT_W - 1] = 0xFFFFFFFF;
        // The bar of glyph 10 lands in column 21, clear of the corner mark in column 23, and row
        // 16, where digitsat looks, lies inside every bar.
        for (int y = 8; y < 24; y++)
            glyph[y * DIGIT_W + 1 + 2 * g] = 0xFFFFFFFF;
    }
    hudimages.digits = {digitpixels.data(), DIGIT_W, DIGIT_H * GLYPHS};
}

// The sights: opaque outside a transparent window of half the picture's
// width and height around its centre.
void makesights()
{
    for (auto& pixels : sightpixels) {
        // For 800 x 600 the window spans columns 200..599 and rows 150..449.
        pixels.assign(800 * 600, 0);
        for (int y = 0; y < 600; y++)
            for (int x = 0; x < 800; x++)
                if (x < 200 || x >= 600 || y < 150 || y >= 450)
                    pixels[size_t(y * 800 + x)] = 0xFF000000 | SIGHT_COLOUR;
    }
    hudimages.sight[0] = {sightpixels[0].data(), 800, 600};
    hudimages.sight[1] = {sightpixels[1].data(), 800, 600};
    crosspixels.assign(16 * 16, 0xFF000000 | CROSSHAIR_COLOUR);
    hudimages.crosshair = {crosspixels.data(), 16, 16};
}

// Solid squares of 49 pixels, so a test can count a marker by its colour. The colours have 24
// bits; the top byte added here makes them opaque, and at() masks it off again.
void makemarkers()
{
    for (int m = 0; m < MARKER_COUNT; m++) {
        markerpixels[m].assign(7 * 7, 0xFF000000 | MARKER_COLOURS[m]);
        hudimages.marker[m] = {markerpixels[m].data(), 7, 7};
    }
}

} // namespace

void HudScreen::SetUp()
{
    // SetUp runs before each test, but the map is loaded once per process, so a test that alters
    // the map alters it for those that follow.
    static bool mapready = false;
    if (!mapready) {
        loadflatmap(FLAT_TOP);
        mapready = true;
    }
    makedigits();
    makesights();
    makemarkers();
    buildpalette();
    // The resets come before the client fields below, which must hold the scripted values when the
    // test starts.
    playersreset();
    clientstatereset();
    placefixedobjects();
    client.localplayer = 0;
    client.caplimit = 10;
    // Both clocks name the same moment: 100.0 seconds is 100000 milliseconds.
    client.now = 100.0f;
    client.clockms = 100000;
    memset(KeyDown, 0, sizeof KeyDown);
    memset(KeyLatch, 0, sizeof KeyLatch);
    mousedx = mousedy = 0;
    tint = 0x7F7F7F;
    usescreen(800, 600);
}

void HudScreen::TearDown()
{
    // The picture shows the frame as the test left it, so after several drawframe calls it is the
    // last one. Names of parameterised tests contain '/', which would be taken for a folder in the
    // path.
    if (HasFailure()) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        printf("picture kept: %s\n", savepicture(name).c_str());
    }
}

void HudScreen::usescreen(int w, int h)
{
    width = w;
    height = h;
    // A row holds the guard on both sides: 800 pixels make 832 words, or 3328 bytes.
    pitchwords = w + 2 * GUARD_PIXELS;
    // Refilling restores the guard too, and may move the storage, so the frame buffer has to be
    // bound again afterwards.
    frame.assign(size_t(pitchwords) * size_t(h + 2 * GUARD_PIXELS), GUARD);
    xres = w;
    yres = h;
    // The renderer gets the address of screen pixel (0, 0), word 16 * 832 + 16 = 13328 at width
    // 800, and a pitch in bytes that steps over the guard.
    voxsetframebuffer(pitchwords * 4, &frame[size_t(GUARD_PIXELS * pitchwords + GUARD_PIXELS)]);
    clearscreen();
}

int HudScreen::usescaledscreen(const int size[2])
{
    usescreen(size[0], size[1]);
    return hudscale(height, 0);
}

void HudScreen::drawframe()
{
    // Clearing leaves the guard alone, so damage from one frame stays visible to guardintact
    // through later frames, until usescreen.
    clearscreen();
    drawhud(chooseview());
}

void HudScreen::clearscreen()
{
    // The depth a frame's world leaves where nothing is near: models in front
    // of it are drawn.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t* pixel = &frame[size_t((y + GUARD_PIXELS) * pitchwords + x + GUARD_PIXELS)];
            *pixel = BACKGROUND;
            *pixeldepth(reinterpret_cast<uint8_t*>(pixel)) = 1e30f;
        }
}

// Coordinates may reach at most GUARD_PIXELS outside the screen; there the answer is the guard's
// low bits, 0xADBEEF, which differ from BACKGROUND.
uint32_t HudScreen::at(int x, int y) const
{
    return frame[size_t((y + GUARD_PIXELS) * pitchwords + x + GUARD_PIXELS)] & 0xFFFFFF;
}

bool HudScreen::guardintact() const
{
    for (int y = 0; y < height + 2 * GUARD_PIXELS; y++)
        for (int x = 0; x < pitchwords; x++) {
            bool inside = y >= GUARD_PIXELS && y < height + GUARD_PIXELS && x >= GUARD_PIXELS &&
                          x < width + GUARD_PIXELS;
            if (!inside && frame[size_t(y * pitchwords + x)] != GUARD)
                return false;
        }
    return true;
}

std::string HudScreen::savepicture(const std::string& name) const
{
    std::string path = std::string(BUILD_DIR) + "/" + name + ".png";
    writepng(path.c_str(), &frame[size_t(GUARD_PIXELS * pitchwords + GUARD_PIXELS)], pitchwords * 4, width, height);
    return path;
}

std::string HudScreen::digitsat(int x, int y, int n, int s) const
{
    std::string text;
    for (int i = 0; i < n; i++) {
        // Cells lie 24 * s apart. At scale 2, glyph 3 has its bar at columns 14 and 15 of the
        // cell, and the probe reads (left + 14, y + 32). A cell with corner marks but no bar stays
        // '?'.
        int left = x + DIGIT_W * s * i;
        char c = '?';
        // The corner marks fill the first and last squares of the glyph.
        if (at(left, y) != BACKGROUND && at(left + s - 1, y + s - 1) != BACKGROUND &&
            at(left + DIGIT_W * s - 1, y + DIGIT_H * s - 1) != BACKGROUND)
            for (int g = 0; g < GLYPHS; g++)
                if (at(left + (1 + 2 * g) * s, y + 16 * s) != BACKGROUND)
                    c = g < 10 ? char('0' + g) : '-';
        text += c;
    }
    return text;
}

namespace {

// The font's pixel (column, row) of a text, both in font pixels.
bool fontpixel(const char* text, int column, int row)
{
    int n = int(strlen(text));
    if (column < 0 || row < 0 || row >= GLYPH_HEIGHT || column >= GLYPH_WIDTH * n)
        return false;
    // A glyph is one byte per column with row 0 in the lowest bit; column 8 of a text is column 2
    // of its second character. The cast keeps characters above 127 from giving a negative index.
    const unsigned char* glyph = fontglyphs + GLYPH_WIDTH * static_cast<unsigned char>(text[column / GLYPH_WIDTH]);
    return glyph[column % GLYPH_WIDTH] >> row & 1;
}

} // namespace

// Looks at the pixels the font sets and ignores those between them; an empty text passes.
bool HudScreen::textat(int x, int y, const char* text, uint32_t colour, int s) const
{
    int n = int(strlen(text));
    for (int py = 0; py < GLYPH_HEIGHT * s; py++)
        for (int px = 0; px < GLYPH_WIDTH * n * s; px++)
            if (fontpixel(text, px / s, py / s) && at(x + px, y + py) != colour)
                return false;
    return true;
}

bool HudScreen::outlinedtextat(int x, int y, const char* text, uint32_t colour, int s) const
{
    if (!textat(x, y, text, colour, s))
        return false;
    int n = int(strlen(text));
    // Negative offsets are refused before the division, because -1 / 2 is 0 in C++ and would count
    // as the first column.
    auto textpixel = [&](int px, int py) { return px >= 0 && py >= 0 && fontpixel(text, px / s, py / s); };
    for (int py = -s; py < (GLYPH_HEIGHT + 1) * s; py++)
        for (int px = -s; px < (GLYPH_WIDTH * n + 1) * s; px++) {
            // Text pixels were checked by textat, and an outline that runs off the screen is cut
            // there, so neither is looked at.
            if (textpixel(px, py) || x + px < 0 || y + py < 0 || x + px >= width || y + py >= height)
                continue;
            bool near = false;
            // Searches the square of 2s + 1 pixels a side around the pixel, 5 x 5 at scale 2, and
            // stops at the first text pixel.
            for (int dy = -s; dy <= s && !near; dy++)
                for (int dx = -s; dx <= s && !near; dx++)
                    near = textpixel(px + dx, py + dy);
            if (near && at(x + px, y + py) != TEXT_OUTLINE)
                return false;
        }
    return true;
}

// Pass colour without a top byte, since at() returns 24 bits and would never equal it otherwise.
int HudScreen::count(int x0, int y0, int x1, int y1, uint32_t colour) const
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            n += at(x, y) == colour;
    return n;
}

void HudScreen::spawnlocal(int team, float x, float y, float z)
{
    PlayerState& p = players[0];
    p.connected = p.alive = 1;
    p.team = team;
    p.health = 100;
    p.blocks = 50;
    p.clipammo = 10;
    p.reserveammo = 50;
    p.grenades = 2;
    p.eye[0] = x, p.eye[1] = y, p.eye[2] = z;
    // The player faces decreasing y, and z grows downwards, so a smaller z is higher up.
    p.right[0] = 1;
    p.down[2] = 1;
    p.forward[1] = -1;
    strcpy(p.name, "Self");
    client.tool = p.tool = 3;
    client.chosencolour = p.buildcolor = int(ColourPalette[3]);
}

// Sets no view direction, tool or block colour. The eye is two units above the surface, at z 38.
void HudScreen::addplayer(int slot, int team, float x, float y, const char* name)
{
    PlayerState& p = players[slot];
    p.connected = p.alive = 1;
    p.team = team;
    p.health = 100;
    p.eye[0] = x, p.eye[1] = y, p.eye[2] = FLAT_TOP - 2;
    strncpy(p.name, name, sizeof p.name - 1);
}
