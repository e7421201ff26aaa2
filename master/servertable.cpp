// The server table, its free list, the address index and the info queue.
#include "master/servertable.h"

namespace {

int home(uint32_t address)
{
    return int((address * 2654435761u) >> (32 - ADDRESS_INDEX_BITS));
}

int next(int place)
{
    return (place + 1) & (ADDRESS_INDEX_SIZE - 1);
}

// The place of address, or the empty place where it would go.
int findaddress(const ServerTable* table, uint32_t address)
{
    int place = home(address);
    while (table->addresses[place].links && table->addresses[place].address != address)
        place = next(place);
    return place;
}

// Empties a place and moves later entries of the same run back into the
// gap, so that every address stays reachable from its home.
void clearplace(ServerTable* table, int gap)
{
    table->addresses[gap].links = 0;
    for (int place = next(gap); table->addresses[place].links; place = next(place)) {
        int want = home(table->addresses[place].address);
        // The entry may move into the gap when its home does not lie in the
        // cyclic range (gap, place].
        bool between = gap < place ? (want > gap && want <= place) : (want > gap || want <= place);
        if (!between) {
            table->addresses[gap] = table->addresses[place];
            table->addresses[place].links = 0;
            gap = place;
        }
    }
}

void waitappend(ServerTable* table, int slot)
{
    ServerEntry& e = table->entries[slot];
    e.waitprev = table->waitlast;
    e.waitnext = -1;
    if (table->waitlast >= 0)
        table->entries[table->waitlast].waitnext = slot;
    else
        table->waitfirst = slot;
    table->waitlast = slot;
}

void waitunlink(ServerTable* table, int slot)
{
    ServerEntry& e = table->entries[slot];
    if (e.waitprev >= 0)
        table->entries[e.waitprev].waitnext = e.waitnext;
    else
        table->waitfirst = e.waitnext;
    if (e.waitnext >= 0)
        table->entries[e.waitnext].waitprev = e.waitprev;
    else
        table->waitlast = e.waitprev;
    e.waitprev = e.waitnext = -1;
}

} // namespace

void tablereset(ServerTable* table)
{
    for (int i = 0; i < MASTER_MAX_SERVERS; i++)
        table->entries[i] = {nullptr, 0, 0, {}, 0, 0, 0, i + 1 < MASTER_MAX_SERVERS ? i + 1 : -1, -1, -1};
    table->firstfree = 0;
    table->used = 0;
    table->listed = 0;
    for (AddressCount& a : table->addresses)
        a = {0, 0};
    table->waitfirst = table->waitlast = -1;
    table->changes++;
}

TableRefusal tableadd(ServerTable* table, NetPeer* peer, uint32_t address, int64_t nowms, int* slot)
{
    if (table->firstfree < 0)
        return TABLE_FULL;
    int place = findaddress(table, address);
    if (table->addresses[place].links >= MASTER_SERVERS_PER_ADDRESS)
        return TABLE_ADDRESS_FULL;
    table->addresses[place].address = address;
    table->addresses[place].links++;
    int s = table->firstfree;
    ServerEntry& e = table->entries[s];
    table->firstfree = e.nextfree;
    e = {peer, address, 0, {}, 0, 0, nowms, -1, -1, -1};
    table->used++;
    waitappend(table, s);
    *slot = s;
    return TABLE_OK;
}

void tableremove(ServerTable* table, int slot)
{
    ServerEntry& e = table->entries[slot];
    if (!e.peer)
        return;
    int place = findaddress(table, e.address);
    if (--table->addresses[place].links == 0)
        clearplace(table, place);
    if (e.hasinfo) {
        table->listed--;
        table->changes++;
    } else {
        waitunlink(table, slot);
    }
    e.peer = nullptr;
    e.hasinfo = 0;
    e.nextfree = table->firstfree;
    table->firstfree = slot;
    table->used--;
}

int tableinfo(ServerTable* table, int slot, const uint8_t* bytes, size_t length)
{
    ServerEntry& e = table->entries[slot];
    if (!decodemasterinfo(bytes, length, &e.info))
        return 0;
    waitunlink(table, slot);
    e.hasinfo = 1;
    e.players = 0;
    table->listed++;
    table->changes++;
    return 1;
}

int tablecount(ServerTable* table, int slot, const uint8_t* bytes, size_t length)
{
    ServerEntry& e = table->entries[slot];
    if (!decodemastercount(bytes, length, e.info.maxplayers, &e.players))
        return 0;
    table->changes++;
    return 1;
}

int tableoverdue(const ServerTable* table, int64_t nowms)
{
    int s = table->waitfirst;
    return s >= 0 && nowms - table->entries[s].joinedms >= MASTER_INFO_DEADLINE_MS ? s : -1;
}

int tableaddresslinks(const ServerTable* table, uint32_t address)
{
    return table->addresses[findaddress(table, address)].links;
}
