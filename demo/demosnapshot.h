#pragma once
// The players and objects of a snapshot, as a joining client learns them:
// written the same way by the server's recorder and the client's.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/messages.h"
#include "simulation/player.h"

// A snapshot's payload: the columns of the world in memory that differ from
// start (columns: democolumnstarts of start; none for the start itself,
// diff 0), then a player record per joined player of slots, the game state,
// and each joined player's position, look and, for the dead, a kill without
// killer.
void demosnapshotpayload(std::vector<uint8_t>* raw, const std::vector<uint8_t>& start,
                         const std::vector<size_t>& columns, int diff, uint32_t timems, const PlayerState* slots,
                         const GameStateMessage& state);
