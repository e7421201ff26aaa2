#include "server/joinsequence.h"

#include "server/send.h"
#include "server/serverstate.h"
#include "simulation/player.h"
#include "world/voxelmap.h"

#include <cstring>
#include <enet/enet.h>

namespace {

// Room for a row of the largest columns: 64 colour words and 33 slab headers
// each, so no row is ever cut short.
constexpr int MAX_COLUMN_BYTES = (MAP_DEPTH + 33) * 4;
constexpr int ROW_BUFFER_BYTES = 1 + MAP_SIZE * MAX_COLUMN_BYTES;
uint8_t rowbuffer[ROW_BUFFER_BYTES];

unsigned packposition(const GameObject& o)
{
    return unsigned(o.x) | unsigned(o.y) << 9 | unsigned(o.z & 63) << 18;
}

void put24(unsigned char* at, unsigned value)
{
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
    at[2] = (unsigned char)(value >> 16);
}

void sendrecord(int slot, int i)
{
    const PlayerState& p = players[i];
    unsigned char m[7 + 16];
    unsigned word = 8u | unsigned(i) << 4 | unsigned(p.team & 1) << 9 | unsigned(p.weapon & 1) << 10 |
                    unsigned(p.tool & 7) << 11 | (unsigned(p.score) & 1023) << 14;
    put24(m, word);
    m[3] = (unsigned char)p.blockcolor;
    m[4] = (unsigned char)(p.blockcolor >> 8);
    m[5] = (unsigned char)(p.blockcolor >> 16);
    size_t n = strnlen(p.name, 15);
    memcpy(m + 6, p.name, n);
    m[6 + n] = 0;
    sendone(slot, m, int(n) + 7, SEND_RELIABLE);
}

} // namespace

void sendmap(int slot)
{
    for (int y = 0; y < MAP_SIZE; y++) {
        rowbuffer[0] = 15;
        int length = 1;
        for (int x = 0; x < MAP_SIZE; x++) {
            uint32_t column = voxelmap.columntable[columnindex(x, y)];
            int bytes = mapcolumnbytes(column);
            memcpy(rowbuffer + length, &voxelmap.columnheap[column], size_t(bytes));
            length += bytes;
        }
        sendone(slot, rowbuffer, length, SEND_RELIABLE);
        if (y % 64 == 63)
            enet_host_flush(server.host);
    }
}

void sendgamestate(int slot)
{
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (i != slot && players[i].connected && players[i].team >= 0)
            sendrecord(slot, i);
    unsigned char m[16] = {};
    unsigned word = 12u | unsigned(slot) << 5 | unsigned(server.teamscore[0] & 63) << 10 |
                    unsigned(server.teamscore[1] & 63) << 16 | unsigned(server.caplimit & 63) << 22;
    // carrier[0] is the Blue player holding the Green intel, and the other way round.
    if (server.carrier[0] >= 0) {
        word |= 1u << 30;
        m[4] = (unsigned char)server.carrier[0];
    } else {
        put24(m + 4, packposition(server.objects[OBJ_GREEN_INTEL]));
    }
    if (server.carrier[1] >= 0) {
        word |= 1u << 31;
        m[7] = (unsigned char)server.carrier[1];
    } else {
        put24(m + 7, packposition(server.objects[OBJ_BLUE_INTEL]));
    }
    put24(m + 10, packposition(server.objects[OBJ_BLUE_BASE]));
    put24(m + 13, packposition(server.objects[OBJ_GREEN_BASE]));
    putword(m, word);
    sendone(slot, m, 16, SEND_RELIABLE);
}
