// The browser's rows, their order and the chosen row.
#include "client/menu/serverlist.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace {

// A null text becomes an empty string, and a text too long for the field is cut so that the
// closing zero still fits.
void copytext(char* to, size_t size, const char* text)
{
    snprintf(to, size, "%s", text ? text : "");
}

// Ping order: servers that answered by their round trip, then the others.
int pingkey(const ServerRow& r)
{
    // 1 << 30 lies above real round trips, which serverlistanswer keeps at 0 or more, and is small
    // enough that the difference of two keys stays within an int.
    return r.state == ROW_ANSWERED ? r.pingms : 1 << 30;
}

// Negative, zero or positive as a belongs before, beside or after b in ascending order.
int compare(const ServerRow& a, const ServerRow& b, int column)
{
    switch (column) {
    case COLUMN_NAME: return strcasecmp(a.name, b.name);
    case COLUMN_PLAYERS: return a.players - b.players;
    case COLUMN_SPECTATORS: return a.spectators - b.spectators;
    case COLUMN_MAP: return strcasecmp(a.map, b.map);
    default: return pingkey(a) - pingkey(b);
    }
}

} // namespace

void serverlistclear(ServerList* list)
{
    list->count = 0;
    list->column = COLUMN_PLAYERS;
    list->descending = 1;
    list->chosen = -1;
}

int serverlistfind(const ServerList* list, uint32_t address, uint16_t port)
{
    for (int i = 0; i < list->count; i++)
        if (list->rows[i].address == address && list->rows[i].port == port)
            return i;
    return -1;
}

int serverlistadd(ServerList* list, uint32_t address, uint16_t port, const char* name, int players, int limit,
                  const char* map)
{
    if (list->count >= SERVER_LIST_MAX || serverlistfind(list, address, port) >= 0)
        return -1;
    int i = list->count++;
    ServerRow& r = list->rows[i];
    r.address = address;
    r.port = port;
    copytext(r.name, sizeof r.name, name);
    copytext(r.map, sizeof r.map, map);
    r.players = players;
    r.limit = limit;
    r.spectators = r.places = -1;
    r.pingms = -1;
    r.state = ROW_LISTED;
    r.asks = 0;
    r.asked = 0;
    // The order must stay a permutation of the row indices 0 to count - 1; the new row goes last
    // until the next sort.
    list->order[i] = i;
    return i;
}

int serverrowplaces(const ServerRow& r)
{
    // Tested first, because -1 places is no count to compare spectators with.
    if (r.places < 0)
        return PLACES_UNKNOWN;
    if (r.places == 0)
        return PLACES_NONE;
    return r.spectators < r.places ? PLACES_FREE : PLACES_TAKEN;
}

int serverrowfull(const ServerRow& r)
{
    return r.players >= r.limit;
}

int serverlistanswer(ServerList* list, const QueryResult& result)
{
    int i = serverlistfind(list, result.address, result.port);
    if (i < 0)
        return -1;
    ServerRow& r = list->rows[i];
    const QueryAnswer& a = result.answer;
    copytext(r.name, sizeof r.name, a.servername);
    copytext(r.map, sizeof r.map, a.mapname);
    r.players = a.playercount;
    r.limit = a.maxplayers;
    r.spectators = a.spectators;
    r.places = a.spectatorlimit;
    // A negative round trip is stored as 0, since -1 in a row stands for no answer yet.
    r.pingms = result.roundtripms < 0 ? 0 : result.roundtripms;
    r.state = ROW_ANSWERED;
    return i;
}

void serverlistsort(ServerList* list, int column, int descending)
{
    // The choice is a position in the order, which the sort changes, so it is first turned into a
    // row index. With order 2, 0, 1 and position 0 chosen, row 2 is remembered; if the sort gives
    // 0, 1, 2, the choice becomes position 2.
    const ServerRow* chosen = serverlistchosen(list);
    int chosenrow = chosen ? int(chosen - list->rows) : -1;
    list->column = column;
    list->descending = descending;
    // Only the indices move, so row numbers held elsewhere stay valid. Both directions compare
    // strictly, which leaves equal rows in their earlier order even when descending.
    std::stable_sort(list->order, list->order + list->count, [&](int a, int b) {
        int c = compare(list->rows[a], list->rows[b], column);
        return descending ? c > 0 : c < 0;
    });
    list->chosen = -1;
    for (int p = 0; p < list->count && chosenrow >= 0; p++)
        if (list->order[p] == chosenrow)
            list->chosen = p;
}

void serverlistresort(ServerList* list)
{
    serverlistsort(list, list->column, list->descending);
}

void serverlistmove(ServerList* list, int step)
{
    // With no rows the clamp below would get an upper bound of -1, under its lower one.
    if (list->count == 0)
        return;
    // With 5 rows and position 3 chosen, a step of 10 gives 13, clamped to 4.
    int p = list->chosen < 0 ? 0 : list->chosen + step;
    list->chosen = std::clamp(p, 0, list->count - 1);
}

const ServerRow* serverlistchosen(const ServerList* list)
{
    if (list->chosen < 0 || list->chosen >= list->count)
        return nullptr;
    return &list->rows[list->order[list->chosen]];
}

void serverlistkeep(ServerList* fresh, const ServerList& old)
{
    for (int i = 0; i < fresh->count; i++) {
        ServerRow& r = fresh->rows[i];
        int o = serverlistfind(&old, r.address, r.port);
        // A row without an earlier answer keeps what the master just said of it.
        if (o < 0 || old.rows[o].state != ROW_ANSWERED)
            continue;
        const ServerRow& was = old.rows[o];
        copytext(r.name, sizeof r.name, was.name);
        copytext(r.map, sizeof r.map, was.map);
        r.players = was.players;
        r.limit = was.limit;
        r.spectators = was.spectators;
        r.places = was.places;
        r.pingms = was.pingms;
        // The request count stays that of the fresh row, so the scan still asks this server again.
        r.state = ROW_ANSWERED;
    }
    const ServerRow* chosen = serverlistchosen(&old);
    fresh->chosen = -1;
    // Looked up by address and port, as row indices differ between the lists. A server gone from
    // the fresh list gives -1, which matches no entry, so nothing is chosen.
    int row = chosen ? serverlistfind(fresh, chosen->address, chosen->port) : -1;
    for (int p = 0; p < fresh->count; p++)
        if (fresh->order[p] == row)
            fresh->chosen = p;
    // Sorted last, so that the order follows the values just copied and carries the choice along.
    serverlistsort(fresh, old.column, old.descending);
}
