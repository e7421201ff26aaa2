#include "server/blockaction.h"

#include "server/players.h"
#include "server/rules.h"
#include "server/send.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/edit.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int BLOCK_RATE_LIMIT = 10;
constexpr float REACH = 4.0f;

int inreach(const PlayerState& p, int x, int y, int z)
{
    return fabsf(float(x) + 0.5f - p.pos[0]) <= REACH && fabsf(float(y) + 0.5f - p.pos[1]) <= REACH &&
           fabsf(float(z) + 0.5f - p.pos[2]) <= REACH;
}

} // namespace

void blockaction(int slot, const unsigned char* data, int length)
{
    if (length != 4)
        return;
    unsigned word = getword(data);
    int action = word >> 4 & 3;
    int x = word >> 6 & 511;
    int y = word >> 15 & 511;
    int z = int32_t(word) >> 24;
    if (z < 0 || z > 62)
        return;
    PlayerState& p = players[slot];
    if (p.blockrate++ > BLOCK_RATE_LIMIT) {
        removeplayer(slot, 1);
        return;
    }
    if (!p.alive)
        return;
    if (p.tool <= TOOL_BLOCK && !inreach(p, x, y, z))
        return;
    switch (action) {
    case 0: {
        if (p.blocks < 1)
            return;
        p.blocks--;
        unsigned char m[5];
        memcpy(m, data, 4);
        m[4] = (unsigned char)slot;
        sendset(TO_ALL, -1, m, 5, SEND_RELIABLE);
        mapbuild(x, y, z, uint32_t(p.blockcolor));
        break;
    }
    case 1:
        if (p.tool == TOOL_PICKAXE && p.blocks < SPAWN_BLOCKS)
            p.blocks++;
        sendset(TO_ALL, -1, data, 4, SEND_RELIABLE);
        mapremoveone(x, y, z);
        ownhalfstamp(slot, x);
        break;
    case 2:
        sendset(TO_ALL, -1, data, 4, SEND_RELIABLE);
        mapremovecolumn3(x, y, z);
        ownhalfstamp(slot, x);
        break;
    default:
        break;
    }
}
