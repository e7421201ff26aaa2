// Connects, messages and disconnects of game servers' master links.
#include "master/intake.h"

#include "net/masterhost.h"

namespace {

int slotof(const ServerTable* table, const NetPeer* peer)
{
    // The peer's data points at its ServerEntry, so the distance from the start of entries is the
    // slot: &entries[3] gives 3. A peer with nothing attached gives -1.
    auto* e = static_cast<const ServerEntry*>(netpeerdata(peer));
    return e ? int(e - table->entries) : -1;
}

void endlink(ServerTable* table, int slot)
{
    // Read before tableremove, which sets the entry's peer to null. The pointer is detached too,
    // because the slot goes back to the free list and may soon belong to another link.
    NetPeer* peer = table->entries[slot].peer;
    netpeersetdata(peer, nullptr);
    netreset(peer);
    tableremove(table, slot);
}

} // namespace

void intakeevent(ServerTable* table, NetEvent* event, int64_t nowms, uint32_t timeoutms)
{
    int slot = slotof(table, event->peer);
    switch (event->type) {
    case NET_EVENT_CONNECT:
        // tableadd runs only once the connect data matches, so a wrong value takes no slot.
        if (event->data != MASTER_CONNECT_DATA ||
            tableadd(table, event->peer, netpeeraddress(event->peer), nowms, &slot) != TABLE_OK) {
            netreset(event->peer);
            return;
        }
        netpeersetdata(event->peer, &table->entries[slot]);
        masterpeertimeout(event->peer, timeoutms);
        return;
    case NET_EVENT_RECEIVE:
        if (slot >= 0) {
            if (!table->entries[slot].hasinfo) {
                int displaced;
                // On success displaced is -1 or the slot of the entry that held the same endpoint,
                // already moved to the waiting list, where tableremove expects it.
                if (!tableinfo(table, slot, event->bytes, event->length, nowms, &displaced))
                    endlink(table, slot);
                else if (displaced >= 0)
                    endlink(table, displaced);
            } else {
                tablecount(table, slot, event->bytes, event->length);
            }
        }
        neteventdone(event);
        return;
    case NET_EVENT_DISCONNECT:
        if (slot >= 0) {
            netpeersetdata(event->peer, nullptr);
            tableremove(table, slot);
        }
        return;
    case NET_EVENT_NONE:
        return;
    }
}

int intakeexpire(ServerTable* table, int64_t nowms)
{
    int ended = 0;
    // Ending a link takes it off the head of the waiting list, so the next call looks at the next
    // oldest.
    for (int slot; (slot = tableoverdue(table, nowms)) >= 0; ended++)
        endlink(table, slot);
    return ended;
}
