// Tool choice, reload and the block colour in the key step.
#include "client/play/toolchoice.h"

#include <algorithm>

#include "client/hud/hudpalette.h"
#include "client/play/bindings.h"
#include "client/play/localplayer.h"
#include "client/session/clientstate.h"
#include "platform/sound.h"
#include "simulation/raycast.h"
#include "simulation/weapons.h"

// choosetool takes ACTION_SPADE + k as the key of tool k, so a reordered enum would select the
// wrong tool.
static_assert(ACTION_PICKAXE - ACTION_SPADE == TOOL_PICKAXE && ACTION_BLOCK - ACTION_SPADE == TOOL_BLOCK &&
                  ACTION_GUN - ACTION_SPADE == TOOL_GUN && ACTION_GRENADE - ACTION_SPADE == TOOL_GRENADE,
              "the tool actions follow the tools");

namespace {

void selecttool(PlayerState& p, int tool)
{
    client.tool = tool;
    client.toolreadyat = client.now + 0.5f;
    // At 0 a release throws nothing, so a pulled grenade is put away and stays in the count.
    p.toolbusyuntil = 0;
    client.aiming = 0;
    // Drops a reload under way; no rounds are lost, as handlereload moves them only at the end.
    client.reloaddoneat = 0;
    playsound2d("wav/switch.wav", -300);
}

// The next usable tool in direction step (+1 or -1), wrapping; the spade and
// the pickaxe are always usable, so the walk ends.
int nexttool(const PlayerState& p, int tool, int step)
{
    // Adding TOOL_COUNT keeps the remainder from going negative: a step of -1 from tool 0 gives
    // TOOL_COUNT - 1.
    do
        tool = (tool + step + TOOL_COUNT) % TOOL_COUNT;
    while (!toolusable(p, tool));
    return tool;
}

void colourpicked(int colour, int index)
{
    client.chosencolour = colour;
    client.paletteindex = index;
    // choosecolour waits for this, so a held arrow moves at most about five times a second.
    client.toolreadyat = client.now + 0.2f;
    playsound2d("wav/switch.wav", -300);
}

// A colour key's move in the 8 x 8 palette; -1 when none is held.
int palettemove(int index)
{
    // Up and down wrap within a column: up from 5 gives 61, and down from 61 gives 69 % 64 = 5.
    // Without a palette index the move lands on 3.
    if (actiondown(ACTION_COLOURUP))
        return index < 0 ? 3 : (index + 56) % 64;
    if (actiondown(ACTION_COLOURDOWN))
        return index < 0 ? 3 : (index + 8) % 64;
    // Only the low three bits, the column, change: left from 8 gives 15, still in the same row.
    if (actiondown(ACTION_COLOURLEFT))
        return index < 0 ? 3 : (index & ~7) | ((index + 7) & 7);
    if (actiondown(ACTION_COLOURRIGHT))
        return index < 0 ? 3 : (index & ~7) | ((index + 1) & 7);
    return -1;
}

} // namespace

void choosetool()
{
    PlayerState& p = *localstate();
    int tool = client.tool;
    // The last of something used this frame turns the choice back, as the wheel does.
    int turn = client.usedlast || actionpressed(ACTION_PREVTOOL) ? -1 : actionpressed(ACTION_NEXTTOOL);
    if (turn < 0) {
        tool = nexttool(p, tool, -1);
    } else if (turn > 0) {
        tool = nexttool(p, tool, 1);
    } else {
        for (int k = 0; k < TOOL_COUNT; k++) {
            if (actiondown(ACTION_SPADE + k) && k != client.tool && toolusable(p, k)) {
                tool = k;
                break;
            }
        }
    }
    // An unchanged choice must not reach selecttool, which would restart the delay and cancel a
    // reload.
    if (tool != client.tool)
        selecttool(p, tool);
}

void handlereload()
{
    PlayerState& p = *localstate();
    int clip = weaponvalue(p.weapon, WEAPON_CLIP);
    if (actiondown(ACTION_RELOAD) && p.reserveammo > 0 && p.clipammo < clip && client.tool == TOOL_GUN &&
        client.reloaddoneat == 0) {
        playsound2d(weaponsoundname(weaponvalue(p.weapon, WEAPON_RELOAD_SOUND)), -300);
        client.reloaddoneat = client.now + weaponfloat(p.weapon, WEAPON_RELOAD_TIME);
        client.aiming = 0;
        client.toolreadyat = client.reloaddoneat;
    } else if (client.reloaddoneat != 0 && client.now >= client.reloaddoneat) {
        client.reloaddoneat = 0;
        // Both sums need the count from before the refill. With a clip of 10, 4 loaded and 20 in
        // reserve, it ends at 10 and 14; with 3 in reserve, at 7 and 0.
        int old = p.clipammo;
        p.clipammo = std::min(clip, old + p.reserveammo);
        p.reserveammo = std::max(0, p.reserveammo - clip + old);
    }
}

void choosecolour()
{
    if (client.tool != TOOL_BLOCK || client.now < client.toolreadyat)
        return;
    int index = palettemove(client.paletteindex);
    if (index >= 0) {
        colourpicked(int(ColourPalette[index] & 0xFFFFFF), index);
        return;
    }
    if (!actionpressed(ACTION_PICKCOLOUR))
        return;
    const PlayerState& p = *localstate();
    RayHit hit = mapraycast(p.eye, p.forward);
    // No reach test here: a colour can be sampled from any voxel the ray hits.
    if (hit.slot)
        colourpicked(int(*hit.slot & 0xFFFFFF), -1);
}
