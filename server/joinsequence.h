#pragma once
// The join sequence of a newly accepted player or spectator: the whole map,
// one message per row, then a record per joined player and the game state.
// 0 when queued.
#include "net/messages.h"
#include "net/transport.h"

// slot: the new player's, -1 for a spectator.
int sendjoinsequence(NetPeer* peer, int slot);
// The game state as the player in slot (-1: a spectator) learns it on joining.
GameStateMessage joingamestate(int slot);
