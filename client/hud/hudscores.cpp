// The scoreboard, and the controls with the keys bound to them.
#include <cstdio>
#include <cstring>

#include "client/hud/hudparts.h"
#include "client/play/bindings.h"
#include "render/draw2d.h"
#include "render/render.h"
#include "simulation/player.h"

namespace {

// The controls, one line each: every '@' takes the name of the key bound
// now to the next action of the line.
struct HelpLine {
    const char* text;
    int actions[7];
};
constexpr HelpLine HELP_LINES[] = {
    {"Controls...", {}},
    {"Change Team: @  Change Weapon: @", {ACTION_TEAMMENU, ACTION_WEAPONMENU}},
    {"Movement: @,@,@,@  Jump: @  Crouch: @",
     {ACTION_FORWARD, ACTION_BACK, ACTION_LEFT, ACTION_RIGHT, ACTION_JUMP, ACTION_CROUCH}},
    {"Walk: @  Fire: @  Gunsight: @", {ACTION_WALK, ACTION_FIRE, ACTION_AIM}},
    {"Reload: @  Scores: @  Allchat: @  Teamchat: @", {ACTION_RELOAD, ACTION_SCORES, ACTION_CHAT, ACTION_TEAMCHAT}},
    {"Color Select: @,@,@,@  Color Sample: @",
     {ACTION_COLOURUP, ACTION_COLOURDOWN, ACTION_COLOURLEFT, ACTION_COLOURRIGHT, ACTION_PICKCOLOUR}},
    {"Tools: @,@,@,@,@ or @/@",
     {ACTION_SPADE, ACTION_PICKAXE, ACTION_BLOCK, ACTION_GUN, ACTION_GRENADE, ACTION_NEXTTOOL, ACTION_PREVTOOL}},
    {"Map: @  Options: @  Quit: @  These controls: @", {ACTION_MAP, ACTION_OPTIONS, ACTION_QUIT, ACTION_HELP}},
};
constexpr int HELP_LINE_BYTES = 128;

// A help line with its keys' names filled in.
void helpline(const HelpLine& line, char out[HELP_LINE_BYTES])
{
    int n = 0, next = 0;
    for (const char* c = line.text; *c && n < HELP_LINE_BYTES - 1; c++) {
        if (*c != '@') {
            out[n++] = *c;
            continue;
        }
        const char* name = next < 7 ? actionkeyname(line.actions[next++]) : nullptr;
        for (const char* k = name ? name : "?"; *k && n < HELP_LINE_BYTES - 1; k++)
            out[n++] = *k;
    }
    out[n] = 0;
}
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
    char text[HELP_LINE_BYTES];
    for (const HelpLine& line : HELP_LINES) {
        helpline(line, text);
        hudtext(x, y, 0xFFFFFF, text);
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
