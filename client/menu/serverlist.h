#pragma once
// The server browser's list: one row per server the master listed, filled in
// by each server's own answer to the server query, shown in an order sorted
// by one column, with one row chosen. No window and no network: the browser
// feeds it and draws it.
#include <cstdint>

#include "net/queryclient.h"

constexpr int SERVER_LIST_MAX = 1024;

enum ServerColumn { COLUMN_NAME, COLUMN_PLAYERS, COLUMN_SPECTATORS, COLUMN_MAP, COLUMN_PING, COLUMN_COUNT };

// What is known of a row's server: only the master's entry, its answer, or
// no answer to the requests so far.
enum RowState { ROW_LISTED, ROW_ANSWERED, ROW_SILENT };

struct ServerRow {
    uint32_t address; // network byte order
    uint16_t port;
    char name[SERVER_NAME_MAX_CHARS + 1];
    char map[MAP_NAME_MAX_CHARS + 1];
    int players, limit;
    int spectators, places; // watching, and the spectator places; -1 unknown
    int pingms;     // the round trip of the latest answer, -1 before one
    int state;      // RowState
    int asks;       // requests sent since the list was last refreshed
    uint32_t asked; // millisecond counter of the latest request
};

struct ServerList {
    ServerRow rows[SERVER_LIST_MAX];
    int count;
    int order[SERVER_LIST_MAX]; // the rows as shown, top first
    int column;                 // ServerColumn the order follows
    int descending;
    int chosen; // position in order, -1 for none
};

void serverlistclear(ServerList* list);
// Adds a server (a second entry of the same address and port is dropped) at
// the end of the shown order, its spectators not known yet: the row's index,
// or -1 when it is a duplicate or the list is full.
int serverlistadd(ServerList* list, uint32_t address, uint16_t port, const char* name, int players, int limit,
                  const char* map);
// What watching a row's server would meet, as last heard: places free,
// every place taken, no places at all (spectators turned off, or a server
// older than them), or not known (an older master, before the answer).
enum WatchPlaces { PLACES_UNKNOWN, PLACES_FREE, PLACES_TAKEN, PLACES_NONE };
int serverrowplaces(const ServerRow& r);
// 1 when the row's server has every player slot taken.
int serverrowfull(const ServerRow& r);
// The row of a server, or -1.
int serverlistfind(const ServerList* list, uint32_t address, uint16_t port);
// Takes a server's answer into its row: name, map, players, limit, the
// spectators and their places (none from an answer of the first version)
// and the round trip. The row's index, or -1 for a server the list does not
// hold.
int serverlistanswer(ServerList* list, const QueryResult& result);
// Sorts the shown order by column (names and maps without regard to case;
// players and spectators by count, unknown spectators below none; ping with
// servers that never answered last), keeping the chosen row chosen. Equal
// rows keep their order.
void serverlistsort(ServerList* list, int column, int descending);
// The same order again after rows changed.
void serverlistresort(ServerList* list);
// Moves the choice by step rows, within the list (the first row when none
// was chosen).
void serverlistmove(ServerList* list, int step);
// The chosen row, or nullptr.
const ServerRow* serverlistchosen(const ServerList* list);
// A refreshed list keeps what the rows of the last one learnt: each row of
// fresh that old holds too takes its answer (name, map, counts, spectators,
// round trip), the order's column and direction and the chosen server.
void serverlistkeep(ServerList* fresh, const ServerList& old);
