// The server's test of a new connection: same release, a free slot, an
// address that is not refused.
#include "net/connection.h"

int admitslot(uint32_t connectdata, uint32_t release, const PlayerState* slots, int maxplayers, int refused)
{
    if (connectdata != release || refused)
        return -1;
    int slot = 0;
    while (slot < MAX_PLAYERS && slots[slot].connected)
        slot++;
    if (slot >= maxplayers || slot >= MAX_PLAYERS)
        return -1;
    return slot;
}

int admitconnection(const NetEvent& event, uint32_t release, const PlayerState* slots, int maxplayers, int refused)
{
    NetPeer* peer = event.peer;
    int slot = admitslot(event.data, release, slots, maxplayers, refused);
    if (slot < 0)
        netreset(peer);
    return slot;
}
