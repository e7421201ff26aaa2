// The colour palette, its picture and frames, the map arrows, and the
// palette with its blinking frame on the screen.
#include <string>

#include "client/hud/hud.h"
#include "client/hud/hudpalette.h"
#include "client/hud/hudparts.h"
#include "hudscreen.h"
#include "render/render.h"
#include "simulation/weapons.h"

namespace {

TEST(HudPalette, EntriesByHueAndShade)
{
    buildpalette();
    struct Case {
        int index;
        uint32_t colour;
    };
    // Eight shades make a hue. In the coloured entries listed, the first four shades raise the
    // hue's full channels through 0x1F, 0x5F, 0x9F and 0xDF; the last four hold them at 0xFF and
    // raise the empty ones by the same steps. Entry 41 is hue 5, shade 1, hence 0x005F5F.
    const Case cases[] = {
        {0, 0x0F0F0F},  {3, 0x6F6F6F},  {4, 0x8F8F8F},  {7, 0xEFEFEF},  {8, 0x1F0000},
        {15, 0xFFDFDF}, {16, 0x1F0F00}, {20, 0xFF8F1F}, {27, 0xDFDF00}, {38, 0x9FFF9F},
        {41, 0x005F5F}, {50, 0x00009F}, {63, 0xFFDFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColourPalette[c.index], c.colour) << "entry " << c.index;
}

TEST(HudPalette, PictureCellsShowTheirEntryInsideATransparentBorder)
{
    buildpalette();
    Image image = paletteimage();
    // The size is asserted, not just expected, because the loop below indexes the pixels as 64 x
    // 64 and would read past a smaller picture.
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            int cx = x % 8, cy = y % 8;
            bool border = cx == 0 || cx == 7 || cy == 0 || cy == 7;
            // Pixels are 0xAARRGGBB, so a border pixel of 0 is fully transparent. Pixel (17, 9)
            // has cx = 1 and cy = 1 and lies in column 2 of row 1, so it must be entry 10 at full
            // alpha.
            uint32_t want = border ? 0 : 0xFF000000 | ColourPalette[8 * (y / 8) + x / 8];
            ASSERT_EQ(image.pixels[y * 64 + x], want) << x << "," << y;
        }
}

// Turns an image into text, one line per row, so that a mismatch prints as a picture. A pixel that
// is neither the wanted colour nor 0 becomes '?', so a wrong shade or partial alpha can't pass.
std::string rows(const Image& image, uint32_t set)
{
    std::string out;
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) {
            uint32_t p = image.pixels[y * image.width + x];
            out += p == set ? 'X' : p == 0 ? '.' : '?';
        }
        out += '\n';
    }
    return out;
}

TEST(HudPalette, FramesAndArrows)
{
    buildpalette();
    const char* frame = "XXXXXXXX\nX......X\nX......X\nX......X\nX......X\nX......X\nX......X\nXXXXXXXX\n";
    EXPECT_EQ(rows(frameimage(FRAME_WHITE), 0xFFFFFFFF), frame);
    EXPECT_EQ(rows(frameimage(FRAME_BLACK), 0xFF000000), frame);
    EXPECT_EQ(rows(arrowimage(ARROW_HIGHER), 0xFFFFFFFF), "...X...\n..XXX..\n.XXXXX.\nXXXXXXX\n");
    EXPECT_EQ(rows(arrowimage(ARROW_LOWER), 0xFFFFFFFF), "XXXXXXX\n.XXXXX.\n..XXX..\n...X...\n");
}

class HudPaletteScreen : public HudScreen {};

TEST_F(HudPaletteScreen, BlockToolShowsThePaletteAndABlinkingFrame)
{
    spawnlocal(0, 256, 256, FLAT_TOP - 2);
    client.tool = TOOL_BLOCK;
    client.paletteindex = 42; // column 2, row 5
    const int left = 800 - 64, top = 600 - 64;
    // 2 * 8 and 5 * 8 pixels into the palette: (752, 576).
    const int framex = left + 16, framey = top + 40;
    // The frame is white for the first 255 ms of every 512 and black after.
    struct Case {
        int clockms;
        uint32_t frame;
    };
    // The times sit on either side of each change; 1023 is 511 ms into the second period, so
    // black.
    const Case cases[] = {{0, 0xFFFFFF}, {254, 0xFFFFFF}, {255, 0x000000},
                          {511, 0x000000}, {512, 0xFFFFFF}, {1023, 0x000000}};
    for (const Case& c : cases) {
        clearscreen();
        client.clockms = c.clockms;
        drawhud(chooseview());
        EXPECT_EQ(at(framex, framey), c.frame) << "clockms " << c.clockms;
        EXPECT_EQ(at(framex + 7, framey + 7), c.frame) << "clockms " << c.clockms;
        EXPECT_EQ(at(framex + 3, framey + 3), ColourPalette[42]) << "the chosen colour stays visible";
    }
    // Every cell shows its entry; the borders between cells let the view through.
    for (int i = 0; i < 64; i++) {
        int x = left + 8 * (i % 8), y = top + 8 * (i / 8);
        EXPECT_EQ(at(x + 1, y + 1), ColourPalette[i]) << "cell " << i;
        EXPECT_EQ(at(x + 6, y + 6), ColourPalette[i]) << "cell " << i;
        // The last case's frame still covers the chosen cell's border.
        if (i != 42) {
            EXPECT_EQ(at(x, y), BACKGROUND) << "cell " << i;
        }
    }
    // The block count sits left of the palette.
    EXPECT_EQ(digitsat(left - 48, 600 - 32, 2), "50");
}

TEST_F(HudPaletteScreen, SampledColourShowsNoFrame)
{
    spawnlocal(1, 256, 256, FLAT_TOP - 2);
    client.tool = TOOL_BLOCK;
    client.paletteindex = -1;
    client.chosencolour = 0x123456;
    // One time from the white phase and one from the black.
    for (int clockms : {0, 300}) {
        clearscreen();
        client.clockms = clockms;
        drawhud(chooseview());
        const int left = 800 - 64, top = 600 - 64;
        // The zero counts work because the palette's own greys stop short of both colours, running
        // from 0x0F0F0F to 0xEFEFEF.
        EXPECT_EQ(count(left, top, 800, 600, 0xFFFFFF), 0) << clockms;
        EXPECT_EQ(count(left, top, 800, 600, 0x000000), 0) << clockms;
    }
}

} // namespace
