// Fuzz entry point for what game servers send the master: the bytes are a
// run of messages (each a length byte and that many bytes) on links that
// come and go in the master's table. Whatever is listed must be well formed:
// a limit of 1..32, a count within it, a game port and a name of letters,
// digits and spaces. The table's books must balance at every step.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "master/servertable.h"

namespace {

void check(bool holds, const char* what)
{
    if (!holds) {
        fprintf(stderr, "master table: %s\n", what);
        abort();
    }
}

void checkentry(const ServerEntry& e)
{
    if (!e.peer || !e.hasinfo)
        return;
    check(e.info.maxplayers >= 1 && e.info.maxplayers <= 32, "a listed limit outside 1..32");
    check(e.players >= 0 && e.players <= e.info.maxplayers, "a listed count above the limit");
    check(e.info.port != 0, "a listed port 0");
    for (const char* c = e.info.name; *c; c++)
        check(isalnum(static_cast<unsigned char>(*c)) || *c == ' ', "a listed name with a forbidden character");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto table = std::make_unique<ServerTable>();
    tablereset(table.get());
    // Four links from two addresses; a message of length 0 ends the link it
    // would go to, which connects again at once.
    constexpr int LINKS = 4;
    int slot[LINKS];
    for (int i = 0; i < LINKS; i++)
        check(tableadd(table.get(), reinterpret_cast<NetPeer*>(uintptr_t(i + 1) * 64), uint32_t(i % 2), 0, &slot[i]) ==
                  TABLE_OK,
              "a link refused in an empty table");
    size_t at = 0;
    for (int turn = 0; at < size; turn++) {
        int link = turn % LINKS;
        size_t length = data[at++];
        if (length > size - at)
            length = size - at;
        const uint8_t* bytes = data + at;
        at += length;
        ServerEntry& e = table->entries[slot[link]];
        bool end = length == 0;
        int displaced = -1;
        if (!end && !e.hasinfo)
            end = !tableinfo(table.get(), slot[link], bytes, length, int64_t(turn), &displaced);
        else if (!end)
            tablecount(table.get(), slot[link], bytes, length);
        // A link ends, or loses its place to another of the same address and
        // port, and connects again.
        for (int i = 0; i < LINKS; i++) {
            if (!(i == link && end) && slot[i] != displaced)
                continue;
            NetPeer* peer = table->entries[slot[i]].peer;
            tableremove(table.get(), slot[i]);
            check(tableadd(table.get(), peer, uint32_t(i % 2), int64_t(turn), &slot[i]) == TABLE_OK,
                  "a link refused after its entry was freed");
        }
        while (tableprobedue(table.get(), int64_t(turn)) >= 0)
            tableprobed(table.get(), tableprobedue(table.get(), int64_t(turn)), int64_t(turn), 3);
        int listed = 0;
        for (int i = 0; i < LINKS; i++) {
            checkentry(table->entries[slot[i]]);
            listed += table->entries[slot[i]].hasinfo;
        }
        check(listed == table->listed && table->used == LINKS, "the counts disagree with the entries");
        for (int i = 0; i < LINKS; i++) {
            const ServerEntry& x = table->entries[slot[i]];
            check(!x.hasinfo || tablefind(table.get(), x.address, x.info.port) == slot[i],
                  "a listed server missing from the endpoint index");
        }
        check(tableaddresslinks(table.get(), 0) == 2 && tableaddresslinks(table.get(), 1) == 2,
              "the address index lost a link");
    }
    return 0;
}
