// Fuzz entry point for the master's reply as the browser reads it: any bytes
// as /servers.json. Whatever is listed must be in range (a port, a limit of
// 1..32, a count within it, printable names), each server once, and every
// sort of the list a reordering of its rows that keeps the chosen server.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "client/menu/masterreply.h"

namespace {

void check(bool holds, const char* what)
{
    if (!holds) {
        fprintf(stderr, "master list: %s\n", what);
        abort();
    }
}

bool printable(const char* text, size_t limit)
{
    size_t n = 0;
    for (; n <= limit && text[n]; n++)
        if (text[n] < 0x20 || text[n] > 0x7E)
            return false;
    return n <= limit;
}

void checklist(const ServerList& list)
{
    check(list.count >= 0 && list.count <= SERVER_LIST_MAX, "a count outside the list");
    bool seen[SERVER_LIST_MAX] = {};
    for (int p = 0; p < list.count; p++) {
        int i = list.order[p];
        check(i >= 0 && i < list.count && !seen[i], "an order that is no reordering of the rows");
        seen[i] = true;
        const ServerRow& r = list.rows[i];
        check(r.port >= 1, "port 0");
        check(r.limit >= 1 && r.limit <= 32 && r.players >= 0 && r.players <= r.limit, "counts out of range");
        check(printable(r.name, SERVER_NAME_MAX_CHARS) && printable(r.map, MAP_NAME_MAX_CHARS), "a name unfit");
        check(serverlistfind(&list, r.address, r.port) == i, "a server listed twice");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ServerList list;
    int skipped = 0;
    MasterReplyStatus status = decodemasterreply(reinterpret_cast<const char*>(data), size, &list, &skipped);
    check(status == MASTER_REPLY_OK || list.count == 0, "rows from a refused reply");
    checklist(list);
    if (list.count == 0)
        return 0;
    serverlistmove(&list, list.count / 2);
    const ServerRow* chosen = serverlistchosen(&list);
    for (int column = 0; column < COLUMN_COUNT; column++)
        for (int descending = 0; descending < 2; descending++) {
            serverlistsort(&list, column, descending);
            checklist(list);
            check(serverlistchosen(&list) == chosen, "a sort lost the chosen server");
        }
    return 0;
}
