// The HUD at the scale chosen from the screen height: every element covers
// the share of the screen it covers at 800 x 600, and every text carries its
// dark outline. Each case draws at 800 x 600 (scale 1), 1920 x 1080 (1),
// 2560 x 1440 (2) and 3840 x 2160 (3).
#include <cstdio>
#include <string>

#include "client/hud/hud.h"
#include "client/hud/hudchat.h"
#include "client/hud/hudpalette.h"
#include "client/hud/hudparts.h"
#include "client/play/keys.h"
#include "hudscreen.h"
#include "platform/input.h"
#include "render/draw2d.h"
#include "render/render.h"
#include "simulation/weapons.h"

namespace {

constexpr int SIZES[][2] = {{800, 600}, {1920, 1080}, {2560, 1440}, {3840, 2160}};

class HudScaled : public HudScreen {
protected:
    void SetUp() override
    {
        HudScreen::SetUp();
        // The tests below rely on this player: slot 0, on Blue, at map pixel (256, 256).
        spawnlocal(0, 256, 256, FLAT_TOP - 2);
    }
    // The own marker, 7 x 7 at the scale, centred on (x, y).
    bool ownmarkerat(int x, int y, int u) const
    {
        // The halves round down: 3, 7 and 10 for scales 1, 2 and 3. Callers pass the middle of a
        // scaled pixel, its start plus u / 2, so the marker starts exactly 3 * u before that
        // pixel. At scale 3 that is 1 - 10 = -9.
        int x0 = x - 7 * u / 2, y0 = y - 7 * u / 2;
        // The full count proves the square is filled; the pixel just left of its middle row proves
        // it is no wider on that side.
        return count(x0, y0, x0 + 7 * u, y0 + 7 * u, MARKER_COLOURS[MARKER_OWN]) == 49 * u * u &&
               at(x0 - 1, y0 + 3 * u) != MARKER_COLOURS[MARKER_OWN];
    }
    std::string where() const { return std::to_string(width) + "x" + std::to_string(height); }
};

TEST_F(HudScaled, ScaleFollowsTheHeightAndTheSetting)
{
    // Matches SIZES entry by entry.
    const int expected[] = {1, 1, 2, 3};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(usescaledscreen(SIZES[i]), expected[i]) << where();
    usescreen(800, 600);
    // The height of 600 alone would give scale 1. With 2 set, the margin of 4 doubles to 8, the
    // glyph width of 24 to 48 and the glyph height of 32 to 64.
    client.hudscale = 2;
    client.tool = TOOL_GRENADE;
    drawframe();
    EXPECT_EQ(digitsat(800 - 8 - 48, 600 - 64, 1, 2), "2") << "the key's scale wins";
}

TEST_F(HudScaled, CountsHealthCrosshairAndMiniMap)
{
    for (const auto& size : SIZES) {
        int u = usescaledscreen(size);
        client.tool = TOOL_GUN;
        drawframe();
        // Five glyphs of 24 * u end 4 * u short of the right edge: x is 676 at 800 x 600 and 3468
        // at 3840 x 2160.
        EXPECT_EQ(digitsat(width - 4 * u - 5 * 24 * u, height - 32 * u, 5, u), "10-50") << where();
        EXPECT_EQ(digitsat((width - 3 * 24 * u) / 2, height - 32 * u, 3, u), "100") << where();
        EXPECT_EQ(count(width / 2 - 8 * u, height / 2 - 8 * u, width / 2 + 8 * u, height / 2 + 8 * u, CROSSHAIR_COLOUR),
                  256 * u * u)
            << where();
        // The mini-map fills its corner square; the own marker sits in its middle.
        EXPECT_EQ(count(width - 128 * u, 0, width, 128 * u, BACKGROUND), 0) << where();
        // The column just outside the map must be untouched, or an oversized map would pass the
        // count above.
        EXPECT_EQ(at(width - 128 * u - 1, 64 * u), BACKGROUND) << where();
        EXPECT_TRUE(ownmarkerat(width - 64 * u + u / 2, 64 * u + u / 2, u)) << where();
        // With the block: the palette in the corner, the count beside it.
        client.tool = TOOL_BLOCK;
        drawframe();
        // One scaled pixel in from the corner, past the transparent border of cell 0.
        EXPECT_EQ(at(width - 64 * u + u, height - 64 * u + u), ColourPalette[0]) << where();
        EXPECT_EQ(digitsat(width - 64 * u - 2 * 24 * u, height - 32 * u, 2, u), "50") << where();
        EXPECT_TRUE(guardintact()) << where();
    }
}

TEST_F(HudScaled, TextsAreOutlinedInEveryColour)
{
    for (const auto& size : SIZES) {
        int u = usescaledscreen(size);
        addplayer(5, 0, 262, 256, "Mate");
        players[5].centred = 1;
        // The line added last takes the upper place, so Foe's is looked for 10 * u above Mate's.
        // Adding both again for each size keeps them in the top two places.
        addchatline("Mate:pure blue team chat", 2);
        addchatline("Foe:green chat", 1);
        client.weaponmenu = 1;
        drawframe();
        int y0 = height - 100 * u;
        EXPECT_TRUE(outlinedtextat(12 * u, y0 + 10 * u, "Foe:green chat", 0xCCFFCC, u)) << where();
        EXPECT_TRUE(outlinedtextat(12 * u, y0 + 20 * u, "Mate:pure blue team chat", 0x0000FF, u)) << where();
        // Four glyphs of 6 * u make the name 24 * u wide. Its height on the screen is a quarter of
        // the screen up from the bottom, not a multiple of u.
        EXPECT_TRUE(outlinedtextat((width - 24 * u) / 2, height - height / 4, "Mate", 0x0000FF, u)) << where();
        EXPECT_TRUE(outlinedtextat(width / 4 - 100 * u, height - height / 4, "Press 1 to select the Semi-Auto Rifle",
                                   0xFF0000, u))
            << where();
        // The sizes share one fixture, so what this pass switched on is switched off before the
        // next.
        client.weaponmenu = 0;
        players[5].connected = 0;
        EXPECT_TRUE(guardintact()) << where();
    }
}

TEST_F(HudScaled, ScoreboardRowsKeepEveryNameClearOfItsScore)
{
    for (const auto& size : SIZES) {
        int u = usescaledscreen(size);
        addplayer(1, 0, 100, 100, "WWWWWWWWWWWWWWW");
        addplayer(2, 1, 100, 100, "MMMMMMMMMMMMMMM");
        players[1].score = players[2].score = 999;
        client.scores[1] = 2;
        KeyLatch[KEY_TAB] = 1;
        drawframe();
        EXPECT_EQ(digitsat(width / 4 - 48 * u, height / 8, 4, u), "0-10") << where();
        EXPECT_EQ(digitsat(3 * width / 4 - 48 * u, height / 8, 4, u), "2-10") << where();
        const int columns[2] = {width / 4, width - width / 4};
        for (int team = 0; team < 2; team++) {
            // Blue's row is one lower because the local player in slot 0 takes the first. Rows
            // follow the slots, not the scores: 999 doesn't move slot 1 up.
            int x0 = columns[team], y = height / 4 + (team == 0 ? 10 * u : 0);
            uint32_t colour = team == 0 ? 0x0000FF : 0x00FF00;
            const char* name = players[1 + team].name;
            EXPECT_TRUE(outlinedtextat(x0 - 57 * u, y, team == 0 ? "1" : "2", colour, u)) << where();
            EXPECT_TRUE(outlinedtextat(x0 - 39 * u, y, name, colour, u)) << where();
            EXPECT_TRUE(outlinedtextat(x0 + 57 * u, y, "999", colour, u)) << where();
            // Between the name's outline and the score's: untouched ground.
            int gap0 = x0 - 39 * u + 15 * 6 * u + u, gap1 = x0 + 57 * u;
            // Fifteen glyphs of 6 * u from -39 * u, plus the outline, end at 52 * u, which leaves
            // 5 * u before the score. With no gap, the count below would compare 0 with 0 and
            // prove nothing.
            EXPECT_GT(gap1, gap0) << where();
            EXPECT_EQ(count(gap0, y - u, gap1, y + 9 * u, BACKGROUND), (gap1 - gap0) * 10 * u) << where();
        }
        KeyLatch[KEY_TAB] = 0;
        players[1].connected = players[2].connected = 0;
    }
}

TEST_F(HudScaled, FullMapCoversTheSameShare)
{
    for (const auto& size : SIZES) {
        int u = usescaledscreen(size);
        client.mapview = 1;
        drawframe();
        // The map is 512 * u square and centred: it starts at (144, 44) at 800 x 600.
        int left = width / 2 - 256 * u, top = height / 2 - 256 * u;
        EXPECT_EQ(count(left, top, left + 512 * u, top + 512 * u, BACKGROUND), 0) << where();
        // Row 130 * u falls between two of the labels beside the map, which stand 64 * u apart, so
        // only the map itself could colour this pixel.
        EXPECT_EQ(at(left - 1, top + 130 * u), BACKGROUND) << where();
        EXPECT_EQ(at(left + 512 * u, top + 130 * u), BACKGROUND) << where();
        // A grid square is 64 * u wide, so its middle less half a glyph is 32 - 3 = 29 * u from
        // the map's left edge, which is 227 * u left of the screen's middle. The row label "8" is
        // placed the same way, seven squares down.
        EXPECT_TRUE(outlinedtextat(width / 2 - 227 * u, height / 2 - 263 * u, "A", 0xFFFFFF, u)) << where();
        EXPECT_TRUE(outlinedtextat(width / 2 - 263 * u, height / 2 + (64 * 7 - 227) * u, "8", 0xFFFFFF, u))
            << where();
        // The own marker on map pixel (256, 256).
        EXPECT_TRUE(ownmarkerat(left + 256 * u + u / 2, top + 256 * u + u / 2, u)) << where();
        client.mapview = 0;
        EXPECT_TRUE(guardintact()) << where();
    }
}

} // namespace
