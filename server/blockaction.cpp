/*
 * Checks a player's block action against height, rate, life, reach and block stock, then relays it
 * and applies the same change to the map.
 */
#include "server/blockaction.h"

#include "server/players.h"
#include "server/rules.h"
#include "server/outbox.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/edit.h"


#include <cmath>

namespace {

constexpr int BLOCK_RATE_LIMIT = 10;
constexpr float REACH = 4.0f;

// Measures to the block's centre on each axis separately: from 10.0, block 13 (centre 13.5) is in
// reach and block 14 is not.
int inreach(const PlayerState& p, int x, int y, int z)
{
    return fabsf(float(x) + 0.5f - p.pos[0]) <= REACH && fabsf(float(y) + 0.5f - p.pos[1]) <= REACH &&
           fabsf(float(z) + 0.5f - p.pos[2]) <= REACH;
}

} // namespace

void blockaction(int slot, BlockActionMessage m)
{
    int x = m.x, y = m.y, z = m.z;
    if (z < 0 || z > 62)
        return;
    PlayerState& p = players[slot];
    // Counted before the tests below, so actions they refuse use up the rate too.
    if (p.blockrate++ > BLOCK_RATE_LIMIT) {
        removeplayer(slot, 1);
        return;
    }
    if (!p.alive)
        return;
    if (p.tool <= TOOL_BLOCK && !inreach(p, x, y, z))
        return;
    if (m.action == BLOCK_REMOVE_BOX3 || (m.action == BLOCK_BUILD && p.blocks < 1))
        return;
    // Overwrites whatever builder the message came with, so the relay names the slot that acted.
    m.builder = slot;
    uint8_t out[MESSAGE_MAX_BYTES];
    sendset(TO_ALL, -1, out, int(encodeblockactionrelay(m, out)), SEND_RELIABLE);
    switch (m.action) {
    case BLOCK_BUILD:
        p.blocks--;
        mapbuild(x, y, z, uint32_t(p.buildcolor));
        break;
    case BLOCK_REMOVE_ONE:
        if (p.tool == TOOL_PICKAXE && p.blocks < SPAWN_BLOCKS)
            p.blocks++;
        mapremoveone(x, y, z);
        ownhalfstamp(slot, x);
        break;
    default:
        mapremovecolumn3(x, y, z);
        ownhalfstamp(slot, x);
        break;
    }
}
