#pragma once
// The local player's slot record and the tool rules shared by the controls,
// the player update and the HUD.
#include "client/session/clientstate.h"
#include "simulation/player.h"

// The local player's record, or none before the download names the slot.
inline PlayerState* localstate()
{
    return client.localplayer >= 0 && client.localplayer < MAX_PLAYERS ? &players[client.localplayer] : nullptr;
}

inline int islocal(int slot)
{
    return slot == client.localplayer;
}

// Spade and pickaxe always; the block with blocks left; the gun with any
// rounds; the grenade with grenades left.
int toolusable(const PlayerState& p, int tool);

// Plays a cue of player slot: flat for the local player, at the eye for others.
void playercue(int slot, const char* name, int volumeoffset);
