// The server's test of a new connection: same release, a free slot, not the
// last kicked address.
#include "net/connection.h"

int admitslot(uint32_t connectdata, uint32_t release, const PlayerState* slots, int maxplayers, uint32_t address,
              uint32_t lastkickedip)
{
    if (connectdata != release)
        return -1;
    int slot = 0;
    while (slot < MAX_PLAYERS && slots[slot].connected)
        slot++;
    if (slot >= maxplayers || slot >= MAX_PLAYERS)
        return -1;
    if (lastkickedip != 0 && address == lastkickedip)
        return -1;
    return slot;
}

int admitconnection(const NetEvent& event, uint32_t release, const PlayerState* slots, uint32_t lastkickedip)
{
    NetPeer* peer = event.peer;
    int slot = admitslot(event.data, release, slots, netpeerslots(peer), netpeeraddress(peer), lastkickedip);
    if (slot < 0)
        netreset(peer);
    return slot;
}
