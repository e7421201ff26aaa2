// Texts of the HUD in the digit font and the 6 x 8 font: the scoreboard, the
// help text while joining, and the DigitFont helpers.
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
};
constexpr uint32_t SCORE_DIGIT_COLOURS[2] = {0xFF0000FFu, 0xFF00FF00u};
constexpr uint32_t TEAM_TEXT_COLOURS[2] = {0x0000FF, 0x00FF00};

// The captures of one team against the limit, centred on x.
void drawteamscore(int team, int x)
{
    char text[32];
    snprintf(text, sizeof text, "%d-%d", client.scores[team], client.caplimit);
    drawdigits(text, x - digitswidth(text) / 2, yres / 8, SCORE_DIGIT_COLOURS[team]);
}

} // namespace

int digitswidth(const char* text)
{
    return DIGIT_WIDTH * int(strlen(text));
}

void drawdigits(const char* text, int x, int y, uint32_t colour)
{
    const Image& font = hudimages.digits;
    if (!font.pixels || font.width < DIGIT_WIDTH || font.height < DIGIT_HEIGHT * DIGIT_GLYPHS)
        return;
    for (int i = 0; text[i]; i++) {
        int glyph = text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : DIGIT_GLYPHS - 1;
        const uint32_t* pixels = font.pixels + glyph * DIGIT_HEIGHT * font.width;
        drawimage(int32_t(x + DIGIT_WIDTH * i) << 16, DIGIT_HEIGHT, pixels, font.width * 4, DIGIT_WIDTH, 0, 0,
                  int32_t(y) << 16, 65536, 65536, colour);
    }
}

void drawhelptext()
{
    int x = xres / 2 - 129, y = yres - 80;
    for (const char* line : HELP_LINES) {
        drawtext(x, y, 0xFFFFFF, line);
        y += 10;
    }
}

void drawscoreboard()
{
    drawteamscore(0, xres / 4);
    drawteamscore(1, 3 * xres / 4);
    int columnx[2] = {xres / 4, xres - xres / 4};
    int rowy[2] = {yres / 4, yres / 4};
    char text[16];
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& p = players[i];
        if (!p.connected)
            continue;
        int column = p.team == 0 ? 0 : 1;
        int x0 = columnx[column], y = rowy[column];
        uint32_t colour = TEAM_TEXT_COLOURS[column];
        snprintf(text, sizeof text, "%d", i);
        drawtext(x0 - 57, y, colour, text);
        char name[sizeof p.name + 1];
        memcpy(name, p.name, sizeof p.name);
        name[sizeof p.name] = 0;
        drawtext(x0 - 39, y, colour, name);
        snprintf(text, sizeof text, "%d", p.score);
        drawtext(x0 + 57, y, colour, text);
        rowy[column] += 10;
    }
}
