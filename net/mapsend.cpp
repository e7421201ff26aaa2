// The server's side of the join: the live map row by row, then the players
// and the game state.
#include <cstring>

#include "net/maptransfer.h"
#include "world/voxelmap.h"

namespace {

uint8_t staging[MAP_ROW_STAGING_BYTES];

} // namespace

int sendmap(NetPeer* peer)
{
    for (int y = 0; y < MAP_SIZE; y++) {
        staging[0] = MSG_MAPDATA;
        size_t length = 1;
        for (int x = 0; x < MAP_SIZE; x++) {
            uint32_t column = voxelmap.columntable[columnindex(x, y)];
            size_t bytes = size_t(mapcolumnbytes(column));
            // A row too long for the staging buffer is refused whole rather
            // than written past it or sent cut short.
            if (length + bytes > MAP_ROW_STAGING_BYTES)
                return -1;
            memcpy(staging + length, &voxelmap.columnheap[column], bytes);
            length += bytes;
        }
        if (sendreliableheld(peer, staging, length) != 0)
            return -1;
    }
    return 0;
}

int collectplayerrecords(const PlayerState* slots, int receiver, PlayerRecordMessage* out)
{
    int count = 0;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& p = slots[i];
        if (i == receiver || !p.connected || p.team < 0)
            continue;
        PlayerRecordMessage& r = out[count++];
        r = {i, p.team, p.weapon, p.tool, p.score, uint32_t(p.buildcolor), {}};
        memcpy(r.name, p.name, NAME_MAX_CHARS);
        r.name[NAME_MAX_CHARS] = 0;
    }
    return count;
}

int sendgamestate(NetPeer* peer, const PlayerRecordMessage* records, int count, const GameStateMessage& state)
{
    uint8_t bytes[MESSAGE_MAX_BYTES];
    for (int i = 0; i < count; i++)
        if (sendreliable(peer, bytes, encodeplayerrecord(records[i], bytes)) != 0)
            return -1;
    return sendreliable(peer, bytes, encodegamestate(state, bytes));
}
