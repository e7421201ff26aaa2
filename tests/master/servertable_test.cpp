// The master's server table against a plain reference: caps, the free list,
// the address index through many removals and the info deadline.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "master/servertable.h"

namespace {

NetPeer* fakepeer(int i)
{
    return reinterpret_cast<NetPeer*>(uintptr_t(i + 1) * 64);
}

std::unique_ptr<ServerTable> emptytable()
{
    auto table = std::make_unique<ServerTable>();
    tablereset(table.get());
    return table;
}

TEST(MasterTable, HoldsItsCapInAllAndPerAddressAndReusesFreedEntries)
{
    // From here slot keeps the entry of the latest add, which the removals below rely on.
    auto table = emptytable();
    int slot = -1;
    for (int i = 0; i < MASTER_SERVERS_PER_ADDRESS; i++)
        ASSERT_EQ(tableadd(table.get(), fakepeer(i), 0x0100007f, 0, &slot), TABLE_OK);
    EXPECT_EQ(tableadd(table.get(), fakepeer(99), 0x0100007f, 0, &slot), TABLE_ADDRESS_FULL);
    EXPECT_EQ(tableaddresslinks(table.get(), 0x0100007f), MASTER_SERVERS_PER_ADDRESS);
    // The refused add was handed &slot too, so the next add succeeds only if slot still names an
    // entry of 0x0100007f.
    tableremove(table.get(), slot);
    EXPECT_EQ(tableadd(table.get(), fakepeer(99), 0x0100007f, 0, &slot), TABLE_OK);

    // Fill the rest from many addresses, MASTER_SERVERS_PER_ADDRESS each.
    for (int i = MASTER_SERVERS_PER_ADDRESS; i < MASTER_MAX_SERVERS; i++)
        ASSERT_EQ(tableadd(table.get(), fakepeer(i), uint32_t(0x0a000000 + i / MASTER_SERVERS_PER_ADDRESS), 0, &slot),
                  TABLE_OK)
            << i;
    EXPECT_EQ(table->used, MASTER_MAX_SERVERS);
    // This address has no links yet, so the refusal can only come from the cap on the whole table.
    EXPECT_EQ(tableadd(table.get(), fakepeer(0), 0x01010101, 0, &slot), TABLE_FULL);
    tableremove(table.get(), 77);
    EXPECT_EQ(tableadd(table.get(), fakepeer(0), 0x01010101, 0, &slot), TABLE_OK);
    // With every other entry taken, the freed one is the only place the add can use.
    EXPECT_EQ(slot, 77);
    // A second removal of a free entry changes nothing.
    tableremove(table.get(), 77);
    tableremove(table.get(), 77);
    // Counting the second removal as well would give MASTER_MAX_SERVERS - 2.
    EXPECT_EQ(table->used, MASTER_MAX_SERVERS - 1);
}

TEST(MasterTable, TheAddressIndexAgreesWithAReferenceThroughAddsAndRemovals)
{
    auto table = emptytable();
    std::map<uint32_t, int> expected;
    std::map<int, uint32_t> live; // slot -> address
    // The fixed seed repeats the same adds and removals in each run, so a failing step can be
    // reproduced.
    std::mt19937 random(7);
    // Few distinct addresses in a narrow range crowd the index's runs.
    for (int step = 0; step < 200000; step++) {
        // An empty table forces an add and a full one a removal, so TABLE_FULL never comes up
        // below and the address cap is the only refusal to expect.
        bool add = live.empty() || (live.size() < MASTER_MAX_SERVERS && random() % 2);
        if (add) {
            uint32_t address = uint32_t(random() % 6000) * 0x10000;
            int slot;
            TableRefusal r = tableadd(table.get(), fakepeer(step), address, 0, &slot);
            // Looking up a new address creates its count at 0. A refused add must leave both maps
            // alone, as slot has no value to record then.
            if (expected[address] >= MASTER_SERVERS_PER_ADDRESS) {
                ASSERT_EQ(r, TABLE_ADDRESS_FULL);
                continue;
            }
            ASSERT_EQ(r, TABLE_OK);
            expected[address]++;
            live[slot] = address;
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            tableremove(table.get(), it->first);
            // The address is read through the iterator, so the erase has to come last.
            expected[it->second]--;
            live.erase(it);
        }
        if (step % 1000 == 0) {
            // Counts that fell back to 0 stay in the map, so addresses whose links have all gone
            // are checked too.
            for (const auto& [address, links] : expected)
                ASSERT_EQ(tableaddresslinks(table.get(), address), links) << step;
        }
    }
    EXPECT_EQ(table->used, int(live.size()));
}

TEST(MasterTable, InfoListsAServerAndTheOverdueAreTheOldestWithout)
{
    auto table = emptytable();
    int a, b, c;
    ASSERT_EQ(tableadd(table.get(), fakepeer(0), 1, 0, &a), TABLE_OK);
    ASSERT_EQ(tableadd(table.get(), fakepeer(1), 2, 4000, &b), TABLE_OK);
    ASSERT_EQ(tableadd(table.get(), fakepeer(2), 3, 5000, &c), TABLE_OK);
    // The length is explicit because the zero after the name would end the string early: 1 + 5 + 1
    // + 2 = 9 bytes. The port is low byte first, 0x39 0x30 for 0x3039 = 12345. The literal is
    // split since "\x08A" would read the A as a hex digit.
    const std::string info("\x08" "Alpha\0\x39\x30", 9);
    uint32_t changes = table->changes;
    // Starts at 0 so that the -1 expected below has to be written by tableinfo.
    int displaced = 0;
    ASSERT_TRUE(tableinfo(table.get(), a, reinterpret_cast<const uint8_t*>(info.data()), info.size(), 0, &displaced));
    EXPECT_EQ(displaced, -1);
    EXPECT_EQ(table->listed, 1);
    EXPECT_NE(table->changes, changes);
    EXPECT_EQ(table->entries[a].info.port, 12345);
    // The refused info must leave b without one, which is why b still falls overdue below.
    EXPECT_FALSE(tableinfo(table.get(), b, reinterpret_cast<const uint8_t*>("\x08" "Al\tpha"), 8, 0, &displaced));

    const uint8_t three = 3, nine = 9;
    EXPECT_TRUE(tablecount(table.get(), a, &three, 1));
    EXPECT_FALSE(tablecount(table.get(), a, &nine, 1));
    // The refused count of nine has not replaced the accepted three.
    EXPECT_EQ(table->entries[a].players, 3);

    // a has its info; b is due at 14000 and c at 15000.
    EXPECT_EQ(tableoverdue(table.get(), 13999), -1);
    // The deadline is inclusive: b was added at 4000 and is overdue from exactly 4000 + 10000.
    EXPECT_EQ(tableoverdue(table.get(), 14000), b);
    tableremove(table.get(), b);
    EXPECT_EQ(tableoverdue(table.get(), 14999), -1);
    tableremove(table.get(), c);
    // Only a is left, and having its info it never falls overdue, however late the time.
    EXPECT_EQ(tableoverdue(table.get(), 99999), -1);
    tableremove(table.get(), a);
    EXPECT_EQ(table->listed, 0);
    EXPECT_EQ(table->used, 0);
}

TEST(MasterTable, ProbesComeRoundInTurnAndAServerAtTheSameEndpointDisplacesTheOld)
{
    auto table = emptytable();
    const std::string info("\x08" "Alpha\0\x39\x30", 9);
    const auto* bytes = reinterpret_cast<const uint8_t*>(info.data());
    int a, b, c, displaced;
    ASSERT_EQ(tableadd(table.get(), fakepeer(0), 1, 0, &a), TABLE_OK);
    ASSERT_EQ(tableadd(table.get(), fakepeer(1), 2, 0, &b), TABLE_OK);
    ASSERT_TRUE(tableinfo(table.get(), a, bytes, info.size(), 100, &displaced));
    ASSERT_TRUE(tableinfo(table.get(), b, bytes, info.size(), 200, &displaced));
    EXPECT_EQ(tablefind(table.get(), 1, 12345), a);
    EXPECT_EQ(tablefind(table.get(), 2, 12345), b);
    EXPECT_EQ(tablefind(table.get(), 1, 32887), -1);

    // A new server is probed at once; then every server once an interval.
    EXPECT_EQ(tableprobedue(table.get(), 200), b);
    tableprobed(table.get(), b, 200, 1000);
    EXPECT_EQ(tableprobedue(table.get(), 200), a);
    tableprobed(table.get(), a, 200, 1000);
    // Both were probed at 200 with an interval of 1000, so neither is due before 1200.
    EXPECT_EQ(tableprobedue(table.get(), 1199), -1);
    const int score[2] = {2, 1};
    tableanswered(table.get(), a, "hills", score, 3, 8);
    EXPECT_TRUE(table->entries[a].reachable);
    EXPECT_FALSE(table->entries[b].reachable);
    EXPECT_STREQ(table->entries[a].map, "hills");
    EXPECT_EQ(table->entries[a].spectators, 3);
    EXPECT_EQ(table->entries[a].spectatorlimit, 8);
    // Both are due again at 1200; b comes first because it was probed first in the last round.
    EXPECT_EQ(tableprobedue(table.get(), 1200), b);
    tableprobed(table.get(), b, 1200, 1000);
    EXPECT_EQ(tableprobedue(table.get(), 1200), a);
    // a answered its probe: it stays reachable for this round ...
    tableprobed(table.get(), a, 1200, 1000);
    EXPECT_TRUE(table->entries[a].reachable);
    // ... and loses it when a probe goes without an answer.
    EXPECT_EQ(tableprobedue(table.get(), 2200), b);
    tableprobed(table.get(), b, 2200, 1000);
    // The second probe of a since its only answer, so the mark kept at 1200 is dropped now.
    tableprobed(table.get(), a, 2200, 1000);
    EXPECT_FALSE(table->entries[a].reachable);

    // The same server again on a new link: the old entry is handed back to
    // be ended, and the new one is the one at that endpoint.
    ASSERT_EQ(tableadd(table.get(), fakepeer(2), 1, 3000, &c), TABLE_OK);
    ASSERT_TRUE(tableinfo(table.get(), c, bytes, info.size(), 3000, &displaced));
    EXPECT_EQ(displaced, a);
    EXPECT_EQ(tablefind(table.get(), 1, 12345), c);
    // Still two, b and c: a left the list when it was displaced, though its entry is in use until
    // removed.
    EXPECT_EQ(table->listed, 2);
    // Removing the displaced entry must neither lower listed again nor take c's endpoint out of
    // the lookup.
    tableremove(table.get(), a);
    EXPECT_EQ(table->listed, 2);
    EXPECT_EQ(tablefind(table.get(), 1, 12345), c);
    // b was last probed at 2200 and is not due until 3200, so the newly listed c is the only one
    // due.
    EXPECT_EQ(tableprobedue(table.get(), 3000), c);
}

} // namespace
