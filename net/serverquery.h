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
// name (a text and a NUL). Nothing follows the last player.
#include <cstddef>
#include <cstdint>

#include "net/protocol.h"

constexpr uint8_t QUERY_MAGIC[4] = {0xFF, 0xFF, 'B', 'F'};
constexpr uint8_t QUERY_VERSION = 1;
constexpr uint8_t QUERY_KIND_REQUEST = 1;
constexpr uint8_t QUERY_KIND_ANSWER = 2;
constexpr uint8_t QUERY_NO_TEAM = 255;
constexpr int QUERY_PLAYERS_MAX = 32;
constexpr int MAP_NAME_MAX_CHARS = 31;

constexpr size_t QUERY_HEADER_BYTES = 10; // magic, version, kind, token
constexpr size_t QUERY_ANSWER_MAX_BYTES = QUERY_HEADER_BYTES + 5 + (SERVER_NAME_MAX_CHARS + 1) +
                                          (MAP_NAME_MAX_CHARS + 1) + QUERY_PLAYERS_MAX * (2 + NAME_MAX_CHARS + 1);
constexpr size_t QUERY_REQUEST_BYTES = QUERY_ANSWER_MAX_BYTES;

struct QueryPlayer {
    int slot;
    int team; // 0, 1 or QUERY_NO_TEAM
    char name[NAME_MAX_CHARS + 1];
};

struct QueryAnswer {
    uint32_t token;
    int maxplayers; // 1..32
    int caplimit;
    int score[2];
    char servername[SERVER_NAME_MAX_CHARS + 1];
    char mapname[MAP_NAME_MAX_CHARS + 1];
    int playercount; // entries of players, at most maxplayers
    QueryPlayer players[QUERY_PLAYERS_MAX];
};

// 1 when the datagram starts with the query magic (whatever follows).
int isquerydatagram(const uint8_t* bytes, size_t length);

// Writes the QUERY_REQUEST_BYTES of a request; returns that length.
size_t encodequeryrequest(uint32_t token, uint8_t* out);
// 1 with the token for a request of this version, exactly QUERY_REQUEST_BYTES
// long, padding all zero; 0 for anything else.
int decodequeryrequest(const uint8_t* bytes, size_t length, uint32_t* token);

// Writes the answer (out holds QUERY_ANSWER_MAX_BYTES); returns its length,
// or 0 when the record is out of range (limit, count, slot, team or score).
// Texts are cut to their limits.
size_t encodequeryanswer(const QueryAnswer& answer, uint8_t* out);
// 1 with the record for a well-formed answer of this version: every field in
// range, slots distinct, every text ended within its limit, nothing after the
// last player; 0 for anything else (the record is then undefined).
int decodequeryanswer(const uint8_t* bytes, size_t length, QueryAnswer* answer);
