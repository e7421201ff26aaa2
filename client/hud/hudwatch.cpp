// The watch's HUD: the clock line, the status and the players down the top
// left, the score at the top middle, the camera at the bottom left, the
// overhead map.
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
constexpr uint32_t WHITE = 0xFFFFFF, YELLOW = 0xFFFF40;
constexpr const char* TEAM_NAMES[2] = {"Blue", "Green"};
constexpr const char* KEYS_LINE =
    "Space pause  [ ] speed  Left/Right 10 s  Down/Up 60 s  1 free  2 eyes  3 behind  Q/E player  M map";

int line(int scale)
{
    return (GLYPH_HEIGHT + 3) * scale;
}

void text(int x, int y, int scale, uint32_t colour, const char* s)
{
    drawtextoutlined(x, y, scale, colour, s);
}

void playername(const PlayerState& p, char* out, size_t size)
{
    snprintf(out, size, "%.*s", int(sizeof p.name), p.name);
}

// The clock line and the status at the top left, the score in the middle.
// Answers the row under them.
int drawclock(int scale)
{
    int x = 4 * scale, y = 4 * scale;
    char s[96];
    snprintf(s, sizeof s, "Blue %d  Green %d  (to %d)", client.scores[0], client.scores[1], client.caplimit);
    text((xres - textwidth(s, scale)) / 2, y, scale, WHITE, s);
    if (watchhud.recording) {
        char now[16], end[16];
        watchtimetext(watchhud.ms, now, sizeof now);
        watchtimetext(watchhud.endms, end, sizeof end);
        snprintf(s, sizeof s, "%s / %s  %gx%s", now, end, watchhud.speed, watchhud.paused ? "  PAUSED" : "");
        text(x, y, scale, WHITE, s);
        y += line(scale);
    }
    if (watchhud.status[0]) {
        text(x, y, scale, YELLOW, watchhud.status);
        y += line(scale);
    }
    return y;
}

// Each team's players (slot and name) down the left, the followed one marked.
void drawplayers(int y, int scale)
{
    y += line(scale) / 2;
    for (int team = 0; team < 2; team++) {
        for (int i = 0; i < MAX_PLAYERS; i++) {
            const PlayerState& p = players[i];
            if (!p.connected || p.team != team)
                continue;
            char name[24], s[48];
            playername(p, name, sizeof name);
            snprintf(s, sizeof s, "%s%s %d %s", i == watchhud.followed ? "> " : "  ", TEAM_NAMES[team], i, name);
            text(4 * scale, y, scale, p.alive ? TEAM_TEXT[team] : 0x808080, s);
            y += line(scale);
        }
    }
}

void drawcamera(int scale)
{
    char s[64];
    if (watchhud.followed >= 0) {
        char name[24];
        playername(players[watchhud.followed], name, sizeof name);
        snprintf(s, sizeof s, "Following %s %s", name, watchhud.behind ? "from behind" : "through its eyes");
    } else {
        snprintf(s, sizeof s, "Free camera (W A S D, Shift faster)");
    }
    int y = yres - 2 * line(scale) - 4 * scale;
    text(4 * scale, y, scale, WHITE, s);
    text(4 * scale, y + line(scale), scale, 0xC0C0C0, KEYS_LINE);
}

// The map image with every living player in its team's colour, the followed
// one in the marker's own colour with its look.
void drawmap()
{
    int left = xres / 2 - MAP_IMAGE_SIZE / 2, top = yres / 2 - MAP_IMAGE_SIZE / 2;
    drawimageat({hudpictures.map, MAP_IMAGE_SIZE, MAP_IMAGE_SIZE}, left, top, 0);
    const Image& marker = hudimages.marker[MARKER_OWN];
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& p = players[i];
        if (!p.connected || !p.alive || (p.team != 0 && p.team != 1))
            continue;
        int x = left + int(p.eye[0]), y = top + int(p.eye[1]);
        if (i == watchhud.followed)
            drawscreenline(x, y, x + int(8.0f * p.forward[0]), y + int(8.0f * p.forward[1]));
        drawimageat(marker, x - marker.width / 2, y - marker.height / 2, i == watchhud.followed ? 0 : TEAM_TINT[p.team]);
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
    int scale = hudscale(yres, client.hudscale);
    if (watchhud.map)
        drawmap();
    drawplayers(drawclock(scale), scale);
    drawcamera(scale);
}
