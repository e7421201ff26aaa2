// HUD texts and digits: counts, health, the team-mate name tag, the menus,
// the help text while joining, and the scoreboard.
#include <cstdio>
#include <string>

#include "client/hud/hud.h"
#include "client/hud/hudparts.h"
#include "client/play/bindings.h"
#include "client/play/keynames.h"
#include "client/play/keys.h"
#include "hudscreen.h"
#include "platform/input.h"
#include "render/render.h"
#include "simulation/weapons.h"

namespace {

// Tab's index in KeyLatch; holding the scoreboard open means setting that entry to 1.
constexpr int KEY_TAB = 15;

class HudText : public HudScreen {
protected:
    void SetUp() override
    {
        HudScreen::SetUp();
        spawnlocal(0, 256, 256, FLAT_TOP - 2);
    }
    // Draws a fresh frame.
    void draw()
    {
        // Without clearing, pixels of an earlier draw would remain, and the checks for absent
        // things would see them.
        clearscreen();
        drawhud(chooseview());
    }
};

TEST_F(HudText, CountsPerToolAreRightAligned)
{
    struct Case {
        int tool, blocks, clip, reserve, grenades;
        const char* text;
        int right; // screen column after the last glyph
    };
    // The right edge is 800 - 4 except for the block tool, whose count ends at 800 - 64, where the
    // palette begins. The pickaxe shows the block count too, but without the palette.
    const Case cases[] = {
        {TOOL_PICKAXE, 37, 10, 50, 2, "37", 796},
        {TOOL_BLOCK, 5, 10, 50, 2, "5", 736},
        {TOOL_GUN, 50, 7, 45, 2, "7-45", 796},
        {TOOL_GUN, 50, 0, 0, 2, "0-0", 796},
        {TOOL_GRENADE, 50, 10, 50, 1, "1", 796},
    };
    for (const Case& c : cases) {
        PlayerState& self = players[0];
        client.tool = c.tool;
        self.blocks = c.blocks, self.clipammo = c.clip, self.reserveammo = c.reserve, self.grenades = c.grenades;
        draw();
        // Glyphs are 24 wide, so "7-45" starts at 796 - 96 = 700.
        int n = int(strlen(c.text));
        EXPECT_EQ(digitsat(c.right - 24 * n, 600 - 32, n), c.text) << "tool " << c.tool;
        EXPECT_EQ(at(c.right - 24 * n - 1, 600 - 32), BACKGROUND) << "tool " << c.tool;
    }
    // The spade shows no count.
    client.tool = TOOL_SPADE;
    draw();
    // The area starts at x = 500 to leave out the health, whose white digits end at 436.
    EXPECT_EQ(count(500, 560, 800, 600, 0xFFFFFF), 0);
}

TEST_F(HudText, HealthIsCentredAndRedderAsItFalls)
{
    struct Case {
        int health;
        uint32_t modulate, pixel;
    };
    // A white glyph pixel comes out as each modulate byte times 255/256.
    const Case cases[] = {{100, 0xFFFFFFFF, 0xFFFFFF}, {50, 0xFFCD9B9B, 0xCC9A9A}, {1, 0xFF9C3939, 0x9B3838}};
    // At 50 health the red byte is 0xCD, or 205, and 205 * 255 / 256 rounds down to 204, the 0xCC
    // of the pixel. Green and blue drop faster than red, which is what turns the digits red; full
    // health stays pure white.
    for (const Case& c : cases) {
        EXPECT_EQ(healthcolour(c.health), c.modulate) << c.health;
        players[0].health = c.health;
        draw();
        std::string text = std::to_string(c.health);
        // The start moves with the number of digits: 364 for "100", 376 for "50", 388 for "1".
        int n = int(text.size()), x = (800 - 24 * n) / 2;
        EXPECT_EQ(digitsat(x, 600 - 32, n), text);
        // Reads the first glyph's top left pixel, so the digit pictures must be filled there.
        EXPECT_EQ(at(x, 600 - 32), c.pixel) << c.health;
    }
}

TEST_F(HudText, NameTagOfTheFirstCentredTeamMate)
{
    addplayer(3, 1, 260, 256, "enemy");
    addplayer(5, 0, 262, 256, "Mate");
    addplayer(9, 0, 264, 256, "Other");
    // All three are centred at once, so only team and slot order can decide. Slot 3 comes first
    // but is on the other team, which leaves slot 5 ahead of slot 9.
    players[3].centred = players[5].centred = players[9].centred = 1;
    draw();
    EXPECT_TRUE(textat((800 - 24) / 2, 600 - 150, "Mate", 0x0000FF));
    // The enemy's name would be green and in these rows.
    EXPECT_EQ(count(0, 450, 800, 458, 0x00FF00), 0);
    players[5].centred = 0;
    draw();
    EXPECT_TRUE(textat((800 - 30) / 2, 600 - 150, "Other", 0x0000FF));
    // Moving the local player to Green makes slot 3 the team-mate, and slot 9, still centred on
    // Blue, loses its tag.
    spawnlocal(1, 256, 256, FLAT_TOP - 2);
    draw();
    EXPECT_TRUE(textat((800 - 30) / 2, 600 - 150, "enemy", 0x00FF00));
}

TEST_F(HudText, MenusShowTheirChoices)
{
    struct Case {
        int teammenu, weaponmenu;
        const char *first, *second;
    };
    const Case cases[] = {
        {1, 0, "Press 1 to join the Blue Team", "Press 2 to join the Green Team"},
        {1, 1, "Press 1 to join the Blue Team", "Press 2 to join the Green Team"},
        {0, 1, "Press 1 to select the Semi-Auto Rifle", "Press 2 to select the Submachine Gun"},
    };
    // The middle case opens both menus: the team menu must win.
    for (const Case& c : cases) {
        client.teammenu = c.teammenu, client.weaponmenu = c.weaponmenu;
        draw();
        EXPECT_TRUE(textat(800 / 4 - 100, 600 - 150, c.first, 0xFF0000)) << c.first;
        EXPECT_TRUE(textat(800 - 800 / 4 - 100, 600 - 150, c.second, 0xFF0000)) << c.second;
    }
    client.teammenu = client.weaponmenu = 0;
    players[0].alive = 0; // the menus show while dead too, nothing else does
    client.weaponmenu = 1;
    draw();
    EXPECT_TRUE(textat(800 / 4 - 100, 600 - 150, "Press 1 to select the Semi-Auto Rifle", 0xFF0000));
    // The menu text starts at row 450, well above this strip, so white here could only come from
    // the health or the counts.
    EXPECT_EQ(count(0, 560, 800, 600, 0xFFFFFF), 0) << "no health while dead";
}

TEST_F(HudText, JoiningShowsHelpAndScoresButNoPlayerLayer)
{
    // The controls with the keys bound now: the defaults, then one rebound.
    const char* lines[] = {
        "Controls...",
        "Change Team: COMMA  Change Weapon: PERIOD",
        "Movement: W,S,A,D  Jump: SPACE  Crouch: LCTRL",
        "Walk: LSHIFT  Fire: MOUSE1  Gunsight: MOUSE2",
        "Reload: R  Scores: TAB  Allchat: T  Teamchat: Y",
        "Color Select: UP,DOWN,LEFT,RIGHT  Color Sample: MOUSE2",
        "Tools: 1,2,3,4,5 or WHEELUP/WHEELDOWN",
        "Map: M  Options: O  Quit: ESCAPE  These controls: H",
    };
    client.joining = 1;
    client.teammenu = 1;
    players[0].alive = 0;
    // No team yet, as for a player who has just connected.
    players[0].team = -1;
    draw();
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(textat(400 - 129, 600 - 80 + 10 * i, lines[i], 0xFFFFFF)) << lines[i];
    bindaction(ACTION_JUMP, inputofname("X"));
    draw();
    // The bindings live outside the fixture, so they go back to the defaults before another test
    // can see the change. The frame is already drawn, so the check below still reads the rebound
    // key.
    resetbindings();
    EXPECT_TRUE(textat(400 - 129, 600 - 80 + 20, "Movement: W,S,A,D  Jump: X  Crouch: LCTRL", 0xFFFFFF));
    // With the team menu open the board runs down the middle, clear of the flags.
    EXPECT_EQ(digitsat(400 - 48, 600 / 8, 4), "0-10");
    // No one in Blue: Green's score follows, then the joining player, not yet on a team.
    EXPECT_EQ(digitsat(400 - 48, 600 / 8 + 36 + 6, 4), "0-10");
    // Each score takes 36 rows, and 6 more separate the teams, so Green's score starts at 75 + 42
    // = 117 and the first row under it at 153. The slot number and name keep their usual offsets,
    // from a centre 9 pixels left of the middle.
    EXPECT_TRUE(textat(400 - 9 - 57, 600 / 8 + 36 + 6 + 36, "0", 0x00FF00));
    EXPECT_TRUE(textat(400 - 9 - 39, 600 / 8 + 36 + 6 + 36, "Self", 0x00FF00));
    EXPECT_EQ(count(392, 292, 408, 308, CROSSHAIR_COLOUR), 0);
    // Alive but still joining: still no crosshair, counts or mini-map.
    players[0].alive = 1;
    draw();
    EXPECT_EQ(count(392, 292, 408, 308, CROSSHAIR_COLOUR), 0);
    EXPECT_EQ(count(672, 0, 800, 128, BACKGROUND), 128 * 128);
}

TEST_F(HudText, ScoreboardWithThirtyTwoPlayers)
{
    // Odd slots go to Green and even ones to Blue; with the local player in slot 0 that makes
    // sixteen a team.
    for (int i = 1; i < 32; i++) {
        char name[16];
        snprintf(name, sizeof name, "player%d", i);
        addplayer(i, i % 2, 100, 100, name);
        // Scores rise with the slot while the rows below are expected in slot order, so a board
        // sorted by score would fail.
        players[i].score = 3 * i;
    }
    players[0].score = 7;
    client.scores[0] = 0, client.scores[1] = 3;
    KeyLatch[KEY_TAB] = 1;
    draw();
    EXPECT_EQ(digitsat(200 - 48, 75, 4), "0-10");
    EXPECT_EQ(at(200 - 48, 75), 0x0000FFu);
    EXPECT_EQ(digitsat(600 - 48, 75, 4), "3-10");
    EXPECT_EQ(at(600 - 48, 75), 0x00FF00u);
    for (int i = 0; i < 32; i++) {
        // Two neighbouring slots share a row, one on each side: slots 30 and 31 are both at 150 +
        // 10 * 15 = 300.
        int x0 = i % 2 ? 600 : 200, y = 150 + 10 * (i / 2);
        uint32_t colour = i % 2 ? 0x00FF00 : 0x0000FF;
        std::string slot = std::to_string(i), score = std::to_string(players[i].score);
        EXPECT_TRUE(textat(x0 - 57, y, slot.c_str(), colour)) << i;
        EXPECT_TRUE(textat(x0 - 39, y, players[i].name, colour)) << i;
        EXPECT_TRUE(textat(x0 + 57, y, score.c_str(), colour)) << i;
    }
    // Tab while typing shows no scoreboard; nor does a free Tab key.
    client.chatmode = 1;
    strcpy(client.chatinput, "_");
    draw();
    // Tab is still latched here, so chat mode alone must hide the board. The strip is where Blue's
    // score digits would be.
    EXPECT_EQ(count(0, 75, 800, 75 + 32, 0x0000FF), 0);
    client.chatmode = 0;
    KeyLatch[KEY_TAB] = 0;
    draw();
    EXPECT_EQ(count(0, 75, 800, 75 + 32, 0x0000FF), 0);
}

} // namespace
