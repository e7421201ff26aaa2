// The watch's HUD, at the HUD's scale with outlined text like the rest of it,
// laid out around the other elements: the clock line, the camera and the
// status at the top left with the players under them (narrow enough to stay
// left of the overhead map; not while the scoreboard lists them), the score
// at the top middle (between the left column and the mini-map), the keys at
// the bottom left (under the chat, left of the health), the overhead map in
// the middle.
#include "client/hud/hudwatch.h"

#include <cstdio>
#include <cstring>

#include "client/hud/hudparts.h"
#include "render/draw2d.h"
#include "render/render.h"
#include "simulation/player.h"

WatchHud watchhud;

namespace {

constexpr uint32_t TEAM_TEXT[2] = {0x4060FF, 0x30FF30};
constexpr uint32_t TEAM_TINT[2] = {0xFF0000FFu, 0xFF00FF00u};
constexpr uint32_t WHITE = 0xFFFFFF, YELLOW = 0xFFFF40, GREY = 0x808080, KEYS = 0xC0C0C0;
constexpr const char* TEAM_NAMES[2] = {"Blue", "Green"};
// A recording's own keys, then the cameras' of every watch.
constexpr const char* TIME_KEYS = "Space pause  [ ] speed  Left/Right 10 s  Down/Up 60 s";
constexpr const char* CAMERA_KEYS = "1 free  2 eyes  3 behind  Q/E player  M map  Tab scores";
constexpr int LEFT = 4, LINE = 10; // HUD pixels: the left margin, a line's step

void text(int x, int y, uint32_t colour, const char* s)
{
    hudtext(x * hudunit(), y * hudunit(), colour, s);
}

void playername(const PlayerState& p, char* out, size_t size)
{
    snprintf(out, size, "%.*s", int(sizeof p.name), p.name);
}

// The score at the top middle; the clock line, the camera and the status
// down the top left. Answers the line under them, in HUD pixels.
int drawtopleft()
{
    char s[96];
    int y = 4;
    snprintf(s, sizeof s, "Blue %d  Green %d  (to %d)", client.scores[0], client.scores[1], client.caplimit);
    hudtext((xres - hudtextwidth(s)) / 2, y * hudunit(), WHITE, s);
    if (watchhud.recording) {
        char now[16], end[16];
        watchtimetext(watchhud.ms, now, sizeof now);
        watchtimetext(watchhud.endms, end, sizeof end);
        snprintf(s, sizeof s, "%s / %s  %gx%s", now, end, watchhud.speed, watchhud.paused ? "  PAUSED" : "");
        text(LEFT, y, WHITE, s);
        y += LINE;
    }
    if (watchhud.followed >= 0) {
        char name[24];
        playername(players[watchhud.followed], name, sizeof name);
        snprintf(s, sizeof s, "Following %s %s", name, watchhud.behind ? "from behind" : "through its eyes");
    } else {
        snprintf(s, sizeof s, "Free camera (W A S D, Shift faster)");
    }
    text(LEFT, y, WHITE, s);
    y += LINE;
    if (watchhud.status[0]) {
        text(LEFT, y, YELLOW, watchhud.status);
        y += LINE;
    }
    return y;
}

// Each team under its name, slot and name a line, the followed one marked
// and the dead grey: at most 20 characters across.
void drawplayers(int y)
{
    for (int team = 0; team < 2; team++) {
        y += LINE / 2;
        text(LEFT, y, TEAM_TEXT[team], TEAM_NAMES[team]);
        y += LINE;
        for (int i = 0; i < MAX_PLAYERS; i++) {
            const PlayerState& p = players[i];
            if (!p.connected || p.team != team)
                continue;
            char name[24], s[32];
            playername(p, name, sizeof name);
            snprintf(s, sizeof s, "%s%2d %s", i == watchhud.followed ? "> " : "  ", i, name);
            text(LEFT, y, p.alive ? TEAM_TEXT[team] : GREY, s);
            y += LINE;
        }
    }
}

// The keys, their last line's bottom LEFT above the screen's.
void drawkeys()
{
    int unit = hudunit(), y = yres - (LEFT + GLYPH_HEIGHT) * unit;
    hudtext(LEFT * unit, y, KEYS, CAMERA_KEYS);
    if (watchhud.recording)
        hudtext(LEFT * unit, y - LINE * unit, KEYS, TIME_KEYS);
}

// The map image with every living player in its team's colour, the followed
// one in the marker's own colour with its look.
void drawmap()
{
    int unit = hudunit();
    int left = xres / 2 - MAP_IMAGE_SIZE / 2 * unit, top = yres / 2 - MAP_IMAGE_SIZE / 2 * unit;
    drawimageat({hudpictures.map, MAP_IMAGE_SIZE, MAP_IMAGE_SIZE}, left, top, unit, 0);
    const Image& marker = hudimages.marker[MARKER_OWN];
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& p = players[i];
        if (!p.connected || !p.alive || (p.team != 0 && p.team != 1))
            continue;
        // The middle of the player's map pixel.
        int x = left + int(p.eye[0]) * unit + unit / 2, y = top + int(p.eye[1]) * unit + unit / 2;
        if (i == watchhud.followed)
            hudline(x, y, x + int(8.0f * p.forward[0]) * unit, y + int(8.0f * p.forward[1]) * unit);
        drawimageat(marker, x - marker.width * unit / 2, y - marker.height * unit / 2, unit,
                    i == watchhud.followed ? 0 : TEAM_TINT[p.team]);
    }
}

} // namespace

void watchtimetext(uint32_t ms, char* out, int size)
{
    uint32_t s = ms / 1000;
    if (s >= 3600)
        snprintf(out, size_t(size), "%u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
    else
        snprintf(out, size_t(size), "%u:%02u", s / 60, s % 60);
}

void drawwatchhud()
{
    if (!watchhud.active)
        return;
    if (watchhud.map)
        drawmap();
    int y = drawtopleft();
    if (!scoreboardheld())
        drawplayers(y);
    drawkeys();
}
