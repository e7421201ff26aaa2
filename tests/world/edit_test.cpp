/*
 * Checks voxel editing at two levels: span-list arithmetic on plain vectors, and whole edits on a
 * loaded map. The span cases run one insert or remove on a padded list and compare the part that
 * is in use. The map tests load a flat or hilly map, edit it, then read back solidity, colour
 * words or column table entries. They all work on the one global map, so each loads its own before
 * editing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mapfixture.h"
#include "world/edit.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"

namespace {

std::vector<int32_t> spansof(std::vector<int32_t> list)
{
    // An edit may lengthen the list, as when removing 20..22 from {10, 64} leaves four numbers, so
    // it gets full capacity; the padding is zeros.
    list.resize(SPAN_LIST_CAPACITY);
    return list;
}

std::vector<int32_t> trimmed(const std::vector<int32_t>& list)
{
    // Entries alternate between a span's first z and the z just past its end, so ends sit at odd
    // indexes. The list must contain an end of 64 or the loop runs on; {10, 20, 40, 64, 0, ...}
    // stops at index 3 and keeps four entries.
    size_t i = 1;
    while (list[i] < 64)
        i += 2;
    return {list.begin(), list.begin() + long(i + 1)};
}

TEST(Spans, InsertAndRemoveCases)
{
    struct Case {
        const char* name;
        bool insert;
        std::vector<int32_t> before;
        // z1 is exclusive: 10, 11 means voxel 10 alone, and 62, 62 means nothing.
        int z0, z1;
        std::vector<int32_t> after;
    } cases[] = {
        {"insert into air above", true, {40, 64}, 10, 11, {10, 11, 40, 64}},
        {"insert touching the top", true, {40, 64}, 39, 40, {39, 64}},
        {"insert touching a bottom", true, {10, 20, 40, 64}, 20, 21, {10, 21, 40, 64}},
        {"insert bridging a gap", true, {10, 20, 21, 30, 40, 64}, 20, 21, {10, 30, 40, 64}},
        {"insert bridging two gaps", true, {10, 20, 22, 30, 40, 64}, 15, 41, {10, 64}},
        {"insert inside solid", true, {10, 20, 40, 64}, 12, 13, {10, 20, 40, 64}},
        {"remove the top voxel", false, {40, 64}, 40, 41, {41, 64}},
        {"remove splits a span", false, {10, 64}, 20, 23, {10, 20, 23, 64}},
        {"remove the bottom of a span", false, {10, 20, 40, 64}, 18, 20, {10, 18, 40, 64}},
        {"remove a whole span", false, {10, 20, 40, 64}, 5, 30, {40, 64}},
        {"remove across spans", false, {10, 20, 30, 35, 40, 64}, 15, 42, {10, 15, 42, 64}},
        {"remove in air", false, {10, 20, 40, 64}, 25, 30, {10, 20, 40, 64}},
        {"remove never takes z 63", false, {60, 64}, 60, 64, {63, 64}},
        {"remove of nothing", false, {60, 64}, 62, 62, {60, 64}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> list = spansof(c.before);
        if (c.insert)
            spaninsert(list.data(), c.z0, c.z1);
        else
            spanremove(list.data(), c.z0, c.z1);
        EXPECT_EQ(trimmed(list), c.after) << c.name;
    }
}

TEST(Edit, RemovingTheTopOfFlatGroundExposesDirtAndSideColours)
{
    loadflatmap(40);
    mapremoveone(100, 100, 40);
    EXPECT_EQ(mapsolid(100, 100, 40), 0);
    uint32_t* below = mapcolorslot(100, 100, 41);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(*below >> 24, 63u); // newly exposed earth starts at shade 63
    // Dirt of depth 41 lies 1/8 of the way from entry 5 (z 40) to entry 6 (z 48);
    // column 100 adds no chequer in x or y, z 41 adds 3 * 4 to blue; noise adds 0..7 to each channel.
    uint32_t base = 0x5E3727 + 12;
    // A remainder of zero proves that all three channels got the same amount, for example 0x030303
    // for noise 3. A colour below base would wrap to a huge value and fail the limit of 7.
    uint32_t noise = (*below & 0xFFFFFF) - base;
    EXPECT_EQ(noise % 0x010101, 0u) << std::hex << *below;
    EXPECT_LE(noise / 0x010101, 7u) << std::hex << *below;
    // The four neighbours gain a side colour at 40, facing the hole; their 41 stays hidden.
    for (auto [x, y] : {std::pair{99, 100}, {101, 100}, {100, 99}, {100, 101}}) {
        EXPECT_NE(mapcolorslot(x, y, 40), nullptr);
        EXPECT_EQ(mapcolorslot(x, y, 41), nullptr);
    }
}

TEST(Edit, BuildingInMidAirMakesAColouredSlab)
{
    loadflatmap(40);
    mapbuild(50, 50, 20, 0x336699);
    EXPECT_EQ(mapsolid(50, 50, 20), 1);
    EXPECT_EQ(mapsolid(50, 50, 21), 0);
    uint32_t* c = mapcolorslot(50, 50, 20);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(*c >> 24, 127u);
    // The mask drops the low three bits of each channel, which vary from build to build.
    EXPECT_EQ(*c & 0xF8F8F8, 0x336699u & 0xF8F8F8);
    int32_t spans[65];
    // Two spans, the built voxel and the ground, with two bounds each.
    EXPECT_EQ(mapspans(50, 50, spans), 4);
    EXPECT_NE(mapcolorslot(50, 50, 40), nullptr);
}

TEST(Edit, TwoBuildsOfOneColourDifferInTheirLowBits)
{
    loadflatmap(40);
    mapbuild(10, 10, 39, 0x808080);
    mapbuild(12, 10, 39, 0x808080);
    uint32_t a = *mapcolorslot(10, 10, 39), b = *mapcolorslot(12, 10, 39);
    EXPECT_NE(a, b);
    EXPECT_EQ(a & 0xF8F8F8, b & 0xF8F8F8);
}

TEST(Edit, BoxAtTheCornerIsClippedButItsNeighboursWrap)
{
    loadflatmap(20);
    // Column 511 stays solid, so only a changed table entry and a new colour can show that it was
    // recompiled. The diagonal column (511, 511) shares no face with the hole and must keep its
    // entry.
    uint32_t beforewest = voxelmap.columntable[columnindex(511, 0)];
    uint32_t beforenorth = voxelmap.columntable[columnindex(0, 511)];
    uint32_t untouched = voxelmap.columntable[columnindex(511, 511)];
    mapremovebox3(0, 0, 30);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++)
            for (int z = 28; z <= 32; z++) {
                // The 3 x 3 x 3 box round (0, 0, 30) covers x and y from -1 to 1; clipping leaves
                // 0 and 1.
                bool removed = x < 2 && y < 2 && z >= 29 && z <= 31;
                EXPECT_EQ(mapsolid(x, y, z), removed ? 0 : 1) << x << "," << y << "," << z;
            }
    EXPECT_EQ(mapsolid(511, 0, 30), 1);
    EXPECT_NE(voxelmap.columntable[columnindex(511, 0)], beforewest);
    EXPECT_NE(voxelmap.columntable[columnindex(0, 511)], beforenorth);
    EXPECT_EQ(voxelmap.columntable[columnindex(511, 511)], untouched);
    // The recompiled neighbours across the edge now face the cave.
    EXPECT_NE(mapcolorslot(511, 0, 30), nullptr);
    EXPECT_NE(mapcolorslot(0, 511, 30), nullptr);
}

TEST(Edit, DiggingSpareTheTwoLowestLayers)
{
    struct Case {
        int z;
        // Digging at 61 aims at 60..62, but 62 must survive, so 60..61 is expected.
        int lo, hi; // removed range, inclusive; lo > hi for none
    } cases[] = {{61, 60, 61}, {0, 0, 1}, {30, 29, 31}, {62, 61, 61}, {63, 1, 0}};
    for (const Case& c : cases) {
        loadflatmap(0);
        mapremovecolumn3(200, 200, c.z);
        for (int z = 0; z < 64; z++)
            EXPECT_EQ(mapsolid(200, 200, z) || z == 63, !(z >= c.lo && z <= c.hi)) << "dig at " << c.z << " z " << z;
    }
    loadflatmap(0);
    // Centred above the map, the box covers z -2..0, so only layer 0 can go.
    mapremovebox3(100, 100, -1);
    EXPECT_EQ(mapsolid(100, 100, 0), 0);
    EXPECT_EQ(mapsolid(100, 100, 1), 1);
    mapremoveone(100, 100, 63);
    EXPECT_EQ(mapsolidraw(100, 100, 63), 1);
}

// Solid flags and colour words (0 = none) of a block of columns.
struct Snapshot {
    // Both vectors share one index, so equal positions in two snapshots of the same block are the
    // same voxel.
    std::vector<int> solid;
    std::vector<uint32_t> colour;
};

Snapshot snapshot(int x0, int y0, int size)
{
    Snapshot s;
    for (int y = y0; y < y0 + size; y++)
        for (int x = x0; x < x0 + size; x++)
            for (int z = 0; z < 64; z++) {
                uint32_t* slot = mapcolorslot(x, y, z);
                s.solid.push_back(mapsolidraw(x, y, z));
                // Stores the word, not the slot pointer, so the snapshot keeps its value through
                // later edits.
                s.colour.push_back(slot ? *slot : 0);
            }
    return s;
}

TEST(Edit, BuildThenRemoveRestoresLayoutAndKeepsSurvivorColours)
{
    loadheightmap(hillheight);
    Snapshot before = snapshot(250, 250, 12);
    int top = maptopz(256, 256);
    // z grows downward, so top - 1 is the voxel resting on the surface.
    mapbuild(256, 256, top - 1, 0xFF0000);
    Snapshot built = snapshot(250, 250, 12);
    mapremoveone(256, 256, top - 1);
    Snapshot after = snapshot(250, 250, 12);
    EXPECT_EQ(after.solid, before.solid);
    size_t kept = 0;
    // Only voxels coloured in all three snapshots are compared; one that the build covered may
    // lose its colour and get a new one on removal.
    for (size_t i = 0; i < before.colour.size(); i++)
        if (before.colour[i] && built.colour[i] && after.colour[i]) {
            EXPECT_EQ(after.colour[i], before.colour[i]) << "voxel " << i;
            kept++;
        }
    // Makes sure the loop really compared a good number of voxels.
    EXPECT_GT(kept, 100u);
}

} // namespace
