#pragma once
// The master's table of game servers: a fixed array of entries with a free
// list, two hashed indexes (the links of each IPv4 address; the listed
// server at each address and game port), a list of the links that have not
// yet said who they are, oldest first, and the list of listed servers in the
// order their next reachability probe is due. Adding, removing, expiring and
// probing cost O(1) each; nothing grows after start-up.
#include <cstdint>

#include "net/master.h"
#include "net/transport.h"

constexpr int MASTER_MAX_SERVERS = 10240;
constexpr int MASTER_SERVERS_PER_ADDRESS = 16;
// A link must send its MASTER_INFO this soon after connecting.
constexpr int64_t MASTER_INFO_DEADLINE_MS = 10000;
constexpr int MAP_TEXT_CHARS = 31;

// Links of one list threaded through the entries (-1 ends it).
struct EntryLinks {
    int32_t prev, next;
};
struct EntryList {
    int32_t first, last;
};

struct ServerEntry {
    NetPeer* peer;      // nullptr: a free entry
    uint32_t address;   // IPv4, network byte order
    int hasinfo;        // MASTER_INFO has arrived: the server is listed
    MasterInfo info;
    int players;
    int64_t joinedms;   // when the link was made
    int32_t nextfree;
    EntryLinks links;   // in the waiting list (no info yet) or the probe list
    // Reachability: what the game port answered to the server query.
    int reachable;      // it answered the latest probe
    int answered;       // an answer came since the latest probe was sent
    int64_t probedue;   // when the next probe goes
    char map[MAP_TEXT_CHARS + 1]; // from the latest answer ("" before one)
    int score[2];
    int scored;         // score holds an answer's score
    int spectators, spectatorlimit; // from the latest answer (0, 0 before one)
};

// Open addressing with linear probing over 64-bit keys, at most a third full;
// a value of 0 marks an empty place.
constexpr int INDEX_BITS = 15;
constexpr int INDEX_SIZE = 1 << INDEX_BITS;
static_assert(INDEX_SIZE >= 3 * MASTER_MAX_SERVERS);
struct IndexPlace {
    uint64_t key;
    int32_t value;
};
struct KeyIndex {
    IndexPlace places[INDEX_SIZE];
};

struct ServerTable {
    ServerEntry entries[MASTER_MAX_SERVERS];
    int32_t firstfree;
    int used;   // entries with a link
    int listed; // of them, those with their info
    KeyIndex addresses; // IPv4 address -> links from it
    KeyIndex endpoints; // address and game port -> listed entry + 1
    EntryList waiting;  // links without their info, oldest first
    EntryList probes;   // listed servers, next probe soonest first
    uint32_t changes;   // counts every change of what the list shows
};

enum TableRefusal { TABLE_OK, TABLE_FULL, TABLE_ADDRESS_FULL };

void tablereset(ServerTable* table);
// A new link from address: its entry index in *slot, or the refusal.
TableRefusal tableadd(ServerTable* table, NetPeer* peer, uint32_t address, int64_t nowms, int* slot);
void tableremove(ServerTable* table, int slot);
// The first message of a link: 1 when it is a MASTER_INFO and the server is
// listed from now on (its first probe due at once). Anything else ends the
// link (0). A server listed before at the same address and game port (a
// server started again before its old link timed out) is displaced: its
// entry in *displaced, which the caller ends; else -1.
int tableinfo(ServerTable* table, int slot, const uint8_t* bytes, size_t length, int64_t nowms, int* displaced);
// A later message: 1 when it is a MASTER_COUNT within the limit; 0 otherwise
// (ignored: the link stays, as a server may be newer than this master).
int tablecount(ServerTable* table, int slot, const uint8_t* bytes, size_t length);
// The oldest link still without its info when its deadline has passed: its
// entry index (the caller ends the link and removes it), or -1.
int tableoverdue(const ServerTable* table, int64_t nowms);
// The links of one address.
int tableaddresslinks(const ServerTable* table, uint32_t address);
// The listed server at address and game port, or -1.
int tablefind(const ServerTable* table, uint32_t address, uint16_t port);

// The listed server whose probe is due soonest when it is due by nowms, or
// -1. tableprobed moves it to the end of the probe list, next due at
// nowms + intervalms, and marks it unreachable if the probe before got no
// answer.
int tableprobedue(const ServerTable* table, int64_t nowms);
void tableprobed(ServerTable* table, int slot, int64_t nowms, int64_t intervalms);
// An answer of the server's game port, with the map name, the score, the
// spectators watching and the spectator places.
void tableanswered(ServerTable* table, int slot, const char* map, const int score[2], int spectators,
                   int spectatorlimit);
