#pragma once
// The players and objects of a snapshot, as a joining client learns them:
// written the same way by the server's recorder and the client's.
#include <cstdint>
#include <vector>

#include "net/messages.h"
#include "simulation/player.h"

// Appends to a snapshot's payload (after its columns) a player record per
// joined player of slots, the game state, and each joined player's
// position, look and, for the dead, a kill without killer.
void demoappendsnapshotplayers(std::vector<uint8_t>* raw, uint32_t timems, const PlayerState* slots,
                               const GameStateMessage& state);
