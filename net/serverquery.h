#pragma once
// The server query: a raw UDP datagram on the game port that asks a server for
// its name, limit, map, score and players without connecting, and the answer
// it gets. Both travel outside ENet: they begin with a magic that no ENet
// datagram begins with (an ENet header that names no peer, 0xFFF, never
// carries session bits, and these two bytes would be exactly that), so the
// game host takes them off its socket before ENet sees them and an older
// client, which speaks only ENet, never sends one.
//
// Request: magic, version, QUERY_KIND_REQUEST, the token (32 bits), then zero
// padding up to QUERY_REQUEST_BYTES exactly. The padding makes the request at
// least as long as the longest answer, so that a forged sender address gains
// nothing by pointing a server's answers at a third party.
// Answer: magic, version, QUERY_KIND_ANSWER, the token echoed, max players,
// caplimit, the two team scores, the number of players listed, the server
// name and the map name (each a text and a NUL), then per connected player its
// slot, its team (0 Blue, 1 Green, QUERY_NO_TEAM before it has chosen) and its
// name (a text and a NUL). In version 2 the spectators watching and the
// spectator places follow the last player, a byte each; nothing follows them.
// A version 1 answer ends with the last player.
//
// A server answers a request in the request's version, so that an older
// client, which asks in version 1 and reads nothing after the last player,
// gets the answer it knows. A version 2 request is as long as the longest
// version 2 answer, a version 1 request as the longest of version 1.
#include <cstddef>
#include <cstdint>

#include "net/protocol.h"

constexpr uint8_t QUERY_MAGIC[4] = {0xFF, 0xFF, 'B', 'F'};
constexpr uint8_t QUERY_VERSION = 2;       // asked and answered by this build
constexpr uint8_t QUERY_VERSION_FIRST = 1; // without the spectators
constexpr uint8_t QUERY_KIND_REQUEST = 1;
constexpr uint8_t QUERY_KIND_ANSWER = 2;
constexpr uint8_t QUERY_NO_TEAM = 255;
constexpr int QUERY_PLAYERS_MAX = 32;
constexpr int MAP_NAME_MAX_CHARS = 31;
constexpr int QUERY_SPECTATORS_MAX = 32;

constexpr size_t QUERY_HEADER_BYTES = 10; // magic, version, kind, token
constexpr size_t QUERY_FIRST_ANSWER_MAX_BYTES = QUERY_HEADER_BYTES + 5 + (SERVER_NAME_MAX_CHARS + 1) +
                                                (MAP_NAME_MAX_CHARS + 1) + QUERY_PLAYERS_MAX * (2 + NAME_MAX_CHARS + 1);
constexpr size_t QUERY_ANSWER_MAX_BYTES = QUERY_FIRST_ANSWER_MAX_BYTES + 2;
constexpr size_t QUERY_REQUEST_BYTES = QUERY_ANSWER_MAX_BYTES;
constexpr size_t QUERY_FIRST_REQUEST_BYTES = QUERY_FIRST_ANSWER_MAX_BYTES;

struct QueryPlayer {
    int slot;
    int team; // 0, 1 or QUERY_NO_TEAM
    char name[NAME_MAX_CHARS + 1];
};

struct QueryAnswer {
    int version; // QUERY_VERSION_FIRST or QUERY_VERSION
    uint32_t token;
    int maxplayers; // 1..32
    int caplimit;
    int score[2];
    char servername[SERVER_NAME_MAX_CHARS + 1];
    char mapname[MAP_NAME_MAX_CHARS + 1];
    int playercount; // entries of players, at most maxplayers
    QueryPlayer players[QUERY_PLAYERS_MAX];
    int spectators;     // watching now, at most spectatorlimit; version 1: 0
    int spectatorlimit; // 0..QUERY_SPECTATORS_MAX, 0: none taken; version 1: 0
};

// 1 when the datagram starts with the query magic (whatever follows).
int isquerydatagram(const uint8_t* bytes, size_t length);

// Writes a request of the version (out holds QUERY_REQUEST_BYTES); returns
// its length.
size_t encodequeryrequest(uint32_t token, uint8_t* out, uint8_t version = QUERY_VERSION);
// 1 with the token and the version for a request of either version, exactly
// as long as its version asks, padding all zero; 0 for anything else.
int decodequeryrequest(const uint8_t* bytes, size_t length, uint32_t* token, uint8_t* version);

// Writes the answer in its version (out holds QUERY_ANSWER_MAX_BYTES);
// returns its length, or 0 when the record is out of range (version, limit,
// count, slot, team, score or spectators). Texts are cut to their limits.
size_t encodequeryanswer(const QueryAnswer& answer, uint8_t* out);
// 1 with the record for a well-formed answer of either version: every field
// in range, slots distinct, every text ended within its limit, nothing after
// the last field of its version; 0 for anything else (the record is then
// undefined).
int decodequeryanswer(const uint8_t* bytes, size_t length, QueryAnswer* answer);
