/*
 * Decides which tools still have something to use and picks flat or positioned sound for a
 * player's cue.
 */
#include "client/play/localplayer.h"

#include "platform/sound.h"
#include "simulation/weapons.h"

int toolusable(const PlayerState& p, int tool)
{
    switch (tool) {
    case TOOL_SPADE:
    case TOOL_PICKAXE:
        return 1;
    case TOOL_BLOCK:
        return p.blocks > 0;
    case TOOL_GUN:
        return p.clipammo > 0 || p.reserveammo > 0;
    case TOOL_GRENADE:
        return p.grenades > 0;
    }
    // A number that is none of the tools counts as unusable.
    return 0;
}

void playercue(int slot, const char* name, int volumeoffset)
{
    if (islocal(slot))
        playsound2d(name, volumeoffset);
    else
        playsound3d(name, volumeoffset, players[slot].eye);
}
