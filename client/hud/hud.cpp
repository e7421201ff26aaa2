// drawhud: the last drawing step of a frame, in its fixed order, and the
// small HUD elements (counts, health, name tag).
#include "client/hud/hud.h"

#include <cstdio>
#include <cstring>

#include "client/hud/hudparts.h"
#include "client/hud/hudwatch.h"
#include "client/menu/options.h"
#include "client/play/bindings.h"
#include "platform/window.h"
#include "render/draw2d.h"
#include "render/render.h"
#include "simulation/player.h"
#include "simulation/weapons.h"

namespace {

constexpr uint32_t TEAM_TEXT_COLOURS[2] = {0x0000FF, 0x00FF00};

// The palette's top-left corner on the screen, while the block is held.
int paletteleft() { return xres - PALETTE_IMAGE_SIZE * hudunit(); }
int palettetop() { return yres - PALETTE_IMAGE_SIZE * hudunit(); }

void drawpalette()
{
    int unit = hudunit();
    drawimageat(paletteimage(), paletteleft(), palettetop(), unit, 0xFFFFFFFFu);
    int index = client.paletteindex;
    if (index < 0 || index >= 64)
        return;
    // The frame blinks: white for the first half of every 512 ms, black after.
    int which = client.clockms % 512 < 255 ? FRAME_WHITE : FRAME_BLACK;
    drawimageat(frameimage(which), paletteleft() + PALETTE_CELL * unit * (index % 8),
                palettetop() + PALETTE_CELL * unit * (index / 8), unit, 0xFFFFFFFFu);
}

} // namespace

void drawcounts(const PlayerState& self)
{
    char text[32];
    switch (client.tool) {
    case TOOL_PICKAXE:
    case TOOL_BLOCK:
        snprintf(text, sizeof text, "%d", self.blocks);
        break;
    case TOOL_GUN:
        snprintf(text, sizeof text, "%d-%d", self.clipammo, self.reserveammo);
        break;
    case TOOL_GRENADE:
        snprintf(text, sizeof text, "%d", self.grenades);
        break;
    default:
        return;
    }
    int right = xres - 4 * hudunit();
    if (client.tool == TOOL_BLOCK) {
        drawpalette();
        right = paletteleft();
    }
    drawdigits(text, right - digitswidth(text), yres - digitsheight(), 0xFFFFFFFFu);
}

uint32_t healthcolour(int health)
{
    // White at 100; each point less takes one step off red and two off green and blue.
    return uint32_t(health) * 66050u - 6605001u;
}

void drawhealth(const PlayerState& self)
{
    char text[16];
    snprintf(text, sizeof text, "%d", self.health);
    drawdigits(text, (xres - digitswidth(text)) / 2, yres - digitsheight(), healthcolour(self.health));
}

void drawnametag(int slot)
{
    const PlayerState& self = players[slot];
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& p = players[i];
        if (i == slot || !p.connected || !p.centred || p.team != self.team)
            continue;
        if (p.team != 0 && p.team != 1)
            return; // a team the tag has no colour for
        char name[sizeof p.name + 1];
        memcpy(name, p.name, sizeof p.name);
        name[sizeof p.name] = 0;
        hudtext((xres - hudtextwidth(name)) / 2, yres - yres / 4, TEAM_TEXT_COLOURS[p.team], name);
        return;
    }
}

int scoreboardheld()
{
    return actionheld(ACTION_SCORES) && !client.chatmode;
}

void sethudcamera()
{
    setview({0, 0, -0.1f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, xres / 2, yres / 2, viewfocal(xres, yres, false));
}

void drawhud(const View& view)
{
    sethudcamera();
    // A player's own parts only from its eyes: a free camera has the full
    // map, chat, menus and the scoreboard.
    const PlayerState* self = view.slot >= 0 ? &players[view.slot] : nullptr;
    int own = self && islocal(view.slot) && !client.joining;
    if (self && self->alive && !client.joining) {
        drawfirstperson(*self);
        drawcounts(*self);
        drawhealth(*self);
        drawnametag(view.slot);
        if (client.mapview)
            drawfullmap(view);
        else
            drawminimap(view.slot);
        if (own) {
            drawhitmarker();
            drawdamageindicator(*self);
        }
    } else if (!self && client.mapview) {
        drawfullmap(view);
    }
    if (own && !self->alive)
        drawrespawncountdown();
    drawkillfeed();
    sethudcamera();
    drawmenus();
    int unit = hudunit();
    if (client.joining) {
        drawhelptext(yres - 80 * unit);
        drawscoreboard();
    } else {
        if (scoreboardheld())
            drawscoreboard();
        // The help key, and the first few seconds of the session's first life.
        if ((actionheld(ACTION_HELP) && !client.chatmode) || client.now < client.combat.helpuntil)
            drawhelptext(yres / 2 + 30 * unit);
    }
    drawchat();
    drawwatchhud();
    if (optionsshown())
        drawoptions();
    presentframe();
}
