// The scoreboard and the help text while joining.
#include <cstdio>
#include <cstring>

#include "client/hud/hudparts.h"
#include "render/draw2d.h"
#include "render/render.h"
#include "simulation/player.h"

namespace {

constexpr const char* HELP_LINES[] = {
    "Controls...",
    "Change Team: COMMA  Change Weapon: PERIOD",
    "Movement: W,S,A,D  Jump: SPACE  Crouch: CTRL",
    "Walk: SHIFT  Fire: L.MOUSE  Gunsight: R.MOUSE",
    "Reload: R  Scores: TAB  Allchat: T  Teamchat: Y",
    "Color Select: ARROWS  Color Sample: R.MOUSE",
    "Weapons: 1-5 or MOUSEWHEEL  Map: M  Quit: ESC",
    "Show these controls: H",
};
constexpr uint32_t SCORE_DIGIT_COLOURS[2] = {0xFF0000FFu, 0xFF00FF00u};
constexpr uint32_t TEAM_TEXT_COLOURS[2] = {0x0000FF, 0x00FF00};

// The captures of one team against the limit, centred on x, top at y.
void drawteamscore(int team, int x, int y)
{
    char text[32];
    snprintf(text, sizeof text, "%d-%d", client.scores[team], client.caplimit);
    drawdigits(text, x - digitswidth(text) / 2, y, SCORE_DIGIT_COLOURS[team]);
}

// The rows of one column (Blue: team 0; Green: every other player) in slot
// order, around x0, the first row's top at y. Answers the top of the next.
int drawrows(int column, int x0, int y)
{
    char text[16];
    int unit = hudunit();
    uint32_t colour = TEAM_TEXT_COLOURS[column];
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& p = players[i];
        if (!p.connected || (p.team == 0 ? 0 : 1) != column)
            continue;
        snprintf(text, sizeof text, "%d", i);
        hudtext(x0 - 57 * unit, y, colour, text);
        char name[sizeof p.name + 1];
        memcpy(name, p.name, sizeof p.name);
        name[sizeof p.name] = 0;
        hudtext(x0 - 39 * unit, y, colour, name);
        snprintf(text, sizeof text, "%d", p.score);
        hudtext(x0 + 57 * unit, y, colour, text);
        y += 10 * unit;
    }
    return y;
}

} // namespace

void drawhelptext(int y)
{
    int unit = hudunit();
    int x = xres / 2 - 129 * unit;
    for (const char* line : HELP_LINES) {
        hudtext(x, y, 0xFFFFFF, line);
        y += 10 * unit;
    }
}

void drawscoreboard()
{
    int unit = hudunit();
    if (!client.teammenu && !client.weaponmenu) {
        // Blue a quarter in from the left, Green from the right.
        int columnx[2] = {xres / 4, xres - xres / 4};
        for (int column = 0; column < 2; column++) {
            drawteamscore(column, columnx[column], yres / 8);
            drawrows(column, columnx[column], yres / 4);
        }
        return;
    }
    // The menus' models stand where the columns would be: both teams go into
    // one column down the middle between them, each under its score.
    int x0 = xres / 2 - 9 * unit, y = yres / 8;
    for (int column = 0; column < 2; column++) {
        drawteamscore(column, xres / 2, y);
        y = drawrows(column, x0, y + (DIGIT_HEIGHT + 4) * unit) + 6 * unit;
    }
}
