#pragma once
// The master's table of game servers: a fixed array of entries with a free
// list, an index counting the links of each IPv4 address, and a list of the
// links that have not yet said who they are, oldest first. Adding, removing and expiring
// cost O(1) each; nothing grows after start-up.
#include <cstdint>

#include "net/master.h"
#include "net/transport.h"

constexpr int MASTER_MAX_SERVERS = 10240;
constexpr int MASTER_SERVERS_PER_ADDRESS = 16;
// A link must send its MASTER_INFO this soon after connecting.
constexpr int64_t MASTER_INFO_DEADLINE_MS = 10000;

struct ServerEntry {
    NetPeer* peer;      // nullptr: a free entry
    uint32_t address;   // IPv4, network byte order
    int hasinfo;        // MASTER_INFO has arrived: the server is listed
    MasterInfo info;
    int players;
    int reachable;      // the game port answered the last probe
    int64_t joinedms;   // when the link was made
    int32_t nextfree;
    // The waiting list: links without their info in the order they connected,
    // which is the order of their deadlines (-1 ends it).
    int32_t waitprev, waitnext;
};

// Open addressing with linear probing, at most a third full.
constexpr int ADDRESS_INDEX_BITS = 15;
constexpr int ADDRESS_INDEX_SIZE = 1 << ADDRESS_INDEX_BITS;
static_assert(ADDRESS_INDEX_SIZE >= 3 * MASTER_MAX_SERVERS);
struct AddressCount {
    uint32_t address;
    int32_t links; // 0: an empty place
};

struct ServerTable {
    ServerEntry entries[MASTER_MAX_SERVERS];
    int32_t firstfree;
    int used;   // entries with a link
    int listed; // of them, those with their info
    AddressCount addresses[ADDRESS_INDEX_SIZE];
    int32_t waitfirst, waitlast;
    uint32_t changes; // counts every change of what the list shows
};

enum TableRefusal { TABLE_OK, TABLE_FULL, TABLE_ADDRESS_FULL };

void tablereset(ServerTable* table);
// A new link from address: its entry index in *slot, or the refusal.
TableRefusal tableadd(ServerTable* table, NetPeer* peer, uint32_t address, int64_t nowms, int* slot);
void tableremove(ServerTable* table, int slot);
// The first message of a link: 1 when it is a MASTER_INFO and the server is
// listed from now on. Anything else ends the link (0).
int tableinfo(ServerTable* table, int slot, const uint8_t* bytes, size_t length);
// A later message: 1 when it is a MASTER_COUNT within the limit; 0 otherwise
// (ignored: the link stays, as a server may be newer than this master).
int tablecount(ServerTable* table, int slot, const uint8_t* bytes, size_t length);
// The oldest link still without its info when its deadline has passed: its
// entry index (the caller ends the link and removes it), or -1.
int tableoverdue(const ServerTable* table, int64_t nowms);
// The links of one address.
int tableaddresslinks(const ServerTable* table, uint32_t address);
