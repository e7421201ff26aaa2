// The server table, its free list, its indexes and its lists.
#include "master/servertable.h"

#include <cstdio>

namespace {

// Multiplies and keeps the top INDEX_BITS bits of the product, so that keys differing in few bits,
// such as neighbouring ports, tend to land far apart.
int home(uint64_t key)
{
    return int((key * 0x9E3779B97F4A7C15ull) >> (64 - INDEX_BITS));
}

int nextplace(int place)
{
    // The mask wraps the last place round to 0, which works only while INDEX_SIZE is a power of
    // two.
    return (place + 1) & (INDEX_SIZE - 1);
}

// The place of key, or the empty place where it would go.
int indexfind(const KeyIndex* index, uint64_t key)
{
    // Walks on from the home place until it meets the key or a place with value 0, which means
    // empty. So a stored value must not be 0, and at least one place must stay empty, or the
    // search for an absent key would never end.
    int place = home(key);
    while (index->places[place].value && index->places[place].key != key)
        place = nextplace(place);
    return place;
}

int32_t indexget(const KeyIndex* index, uint64_t key)
{
    // An absent key gives 0, the value of the empty place where the search stops.
    return index->places[indexfind(index, key)].value;
}

// Sets the value of key; 0 removes it, moving later entries of the same run
// back into the gap so that every key stays reachable from its home.
void indexset(KeyIndex* index, uint64_t key, int32_t value)
{
    int gap = indexfind(index, key);
    index->places[gap] = {key, value};
    if (value)
        return;
    // Walks to the end of the run. With the gap at 5, an entry at 6 whose home is 5 moves to 5 and
    // leaves the gap at 6; an entry at 7 whose home is 7 stays, because a search for it starts
    // beyond the gap.
    for (int place = nextplace(gap); index->places[place].value; place = nextplace(place)) {
        int want = home(index->places[place].key);
        // The entry may move into the gap when its home does not lie in the
        // cyclic range (gap, place].
        bool between = gap < place ? (want > gap && want <= place) : (want > gap || want <= place);
        if (!between) {
            index->places[gap] = index->places[place];
            index->places[place].value = 0;
            gap = place;
        }
    }
}

uint64_t endpoint(uint32_t address, uint16_t port)
{
    // The port fills the low 16 bits and the address lies above them, so two different pairs
    // cannot share a key: address 1, port 2 gives 65538.
    return uint64_t(address) << 16 | port;
}

// Threads slot into the list before the entry before (-1: at the end).
void insert(ServerTable* table, EntryList* list, int slot, int before)
{
    EntryLinks& l = table->entries[slot].links;
    l.next = before;
    l.prev = before >= 0 ? table->entries[before].links.prev : list->last;
    // The two references pick the fields that must now name slot: a neighbour's link, or the
    // list's own end where there is no neighbour. In an empty list they are first and last, and
    // both become slot.
    int32_t& fromprev = l.prev >= 0 ? table->entries[l.prev].links.next : list->first;
    int32_t& fromnext = before >= 0 ? table->entries[before].links.prev : list->last;
    fromprev = slot;
    fromnext = slot;
}

void unlink(ServerTable* table, EntryList* list, int slot)
{
    // The list passed must be the one that holds slot, since its first or last is rewritten when
    // slot stands at an end.
    EntryLinks& l = table->entries[slot].links;
    if (l.prev >= 0)
        table->entries[l.prev].links.next = l.next;
    else
        list->first = l.next;
    if (l.next >= 0)
        table->entries[l.next].links.prev = l.prev;
    else
        list->last = l.prev;
    l = {-1, -1};
}

} // namespace

void tablereset(ServerTable* table)
{
    for (int i = 0; i < MASTER_MAX_SERVERS; i++) {
        table->entries[i] = {};
        // Chains the free slots 0, 1, 2 and so on, with -1 after the last.
        table->entries[i].nextfree = i + 1 < MASTER_MAX_SERVERS ? i + 1 : -1;
        table->entries[i].links = {-1, -1};
    }
    table->firstfree = 0;
    table->used = 0;
    table->listed = 0;
    for (IndexPlace& p : table->addresses.places)
        p = {0, 0};
    for (IndexPlace& p : table->endpoints.places)
        p = {0, 0};
    table->waiting = {-1, -1};
    table->probes = {-1, -1};
    // Counted up, not cleared, so a reader comparing with an earlier count notices the reset.
    table->changes++;
}

TableRefusal tableadd(ServerTable* table, NetPeer* peer, uint32_t address, int64_t nowms, int* slot)
{
    // Both refusals come before the first write, so a refused link leaves the table as it was.
    if (table->firstfree < 0)
        return TABLE_FULL;
    int32_t links = indexget(&table->addresses, address);
    if (links >= MASTER_SERVERS_PER_ADDRESS)
        return TABLE_ADDRESS_FULL;
    indexset(&table->addresses, address, links + 1);
    int s = table->firstfree;
    ServerEntry& e = table->entries[s];
    // Must be read before the entry is cleared on the next line.
    table->firstfree = e.nextfree;
    e = {};
    e.peer = peer;
    e.address = address;
    e.joinedms = nowms;
    e.nextfree = -1;
    e.links = {-1, -1};
    table->used++;
    // Added at the end with the current time, which keeps the waiting list oldest first, as
    // tableoverdue needs.
    insert(table, &table->waiting, s, -1);
    *slot = s;
    return TABLE_OK;
}

void tableremove(ServerTable* table, int slot)
{
    ServerEntry& e = table->entries[slot];
    // A null peer marks a free slot. Freeing it again would lower the counts twice and put the
    // slot into the free list twice.
    if (!e.peer)
        return;
    // When the address's last link goes, the count reaches 0, which removes the key from the
    // index.
    indexset(&table->addresses, e.address, indexget(&table->addresses, e.address) - 1);
    // hasinfo tells which list holds the entry: probes when set, waiting when not. The flag and
    // the list must change together.
    if (e.hasinfo) {
        indexset(&table->endpoints, endpoint(e.address, e.info.port), 0);
        unlink(table, &table->probes, slot);
        table->listed--;
        table->changes++;
    } else {
        unlink(table, &table->waiting, slot);
    }
    e.peer = nullptr;
    e.hasinfo = 0;
    e.nextfree = table->firstfree;
    table->firstfree = slot;
    table->used--;
}

int tableinfo(ServerTable* table, int slot, const uint8_t* bytes, size_t length, int64_t nowms, int* displaced)
{
    ServerEntry& e = table->entries[slot];
    *displaced = -1;
    if (!decodemasterinfo(bytes, length, &e.info))
        return 0;
    // The endpoint index stores slot + 1, because 0 means absent there: slot 0 is stored as 1, and
    // an absent key comes out as -1.
    uint64_t at = endpoint(e.address, e.info.port);
    *displaced = indexget(&table->endpoints, at) - 1;
    if (*displaced >= 0) {
        // The old entry leaves the index and the lists now; the caller ends its link.
        ServerEntry& old = table->entries[*displaced];
        unlink(table, &table->probes, *displaced);
        // With hasinfo cleared, the later tableremove of the old entry leaves the endpoint key
        // alone, which by then belongs to the new one.
        old.hasinfo = 0;
        table->listed--;
        insert(table, &table->waiting, *displaced, -1);
    }
    indexset(&table->endpoints, at, slot + 1);
    unlink(table, &table->waiting, slot);
    e.hasinfo = 1;
    e.players = 0;
    // Due now, so first: whatever else is due is due by now too.
    e.probedue = nowms;
    // In an empty list first is -1, which insert takes as the end, so the entry still goes in
    // correctly.
    insert(table, &table->probes, slot, table->probes.first);
    table->listed++;
    table->changes++;
    return 1;
}

int tablecount(ServerTable* table, int slot, const uint8_t* bytes, size_t length)
{
    ServerEntry& e = table->entries[slot];
    // Needs the maxplayers that tableinfo decoded, so the link must have sent its info first.
    if (!decodemastercount(bytes, length, e.info.maxplayers, &e.players))
        return 0;
    table->changes++;
    return 1;
}

int tableoverdue(const ServerTable* table, int64_t nowms)
{
    int s = table->waiting.first;
    // Looking at the head is enough, as it joined first.
    return s >= 0 && nowms - table->entries[s].joinedms >= MASTER_INFO_DEADLINE_MS ? s : -1;
}

int tableaddresslinks(const ServerTable* table, uint32_t address)
{
    return indexget(&table->addresses, address);
}

int tablefind(const ServerTable* table, uint32_t address, uint16_t port)
{
    return indexget(&table->endpoints, endpoint(address, port)) - 1;
}

int tableprobedue(const ServerTable* table, int64_t nowms)
{
    int s = table->probes.first;
    // The head is due earliest: tableinfo puts new servers in front, and tableprobed appends with
    // the time now plus the interval. That order holds while the interval stays the same from call
    // to call.
    return s >= 0 && table->entries[s].probedue <= nowms ? s : -1;
}

void tableprobed(ServerTable* table, int slot, int64_t nowms, int64_t intervalms)
{
    ServerEntry& e = table->entries[slot];
    unlink(table, &table->probes, slot);
    insert(table, &table->probes, slot, -1);
    // The first probe of a server finds it unreachable already.
    if (e.reachable && !e.answered) {
        e.reachable = 0;
        // Counted when the state flips, so a server that stays silent does not cause a new
        // publication at each probe.
        table->changes++;
    }
    // Cleared for the probe now going out. With a 30000 ms interval, a server that answers nothing
    // after the probe at 0 is marked unreachable at the one at 30000.
    e.answered = 0;
    e.probedue = nowms + intervalms;
}

void tableanswered(ServerTable* table, int slot, const char* map, const int score[2], int spectators,
                   int spectatorlimit)
{
    ServerEntry& e = table->entries[slot];
    e.answered = 1;
    e.reachable = 1;
    // Cuts a name that is too long for the field and still terminates it.
    snprintf(e.map, sizeof e.map, "%s", map);
    e.score[0] = score[0];
    e.score[1] = score[1];
    e.scored = 1;
    e.spectators = spectators;
    e.spectatorlimit = spectatorlimit;
    table->changes++;
}
