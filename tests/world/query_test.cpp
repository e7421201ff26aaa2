#include <gtest/gtest.h>

#include <cstring>

#include "mapfixture.h"
#include "world/edit.h"
#include "world/voxelmap.h"

namespace {

// Replaces column (x, y) with the given words, placed behind the loaded data.
void setcolumn(int x, int y, std::initializer_list<uint32_t> words)
{
    uint32_t at = mapalloc(int(words.size()) * 4);
    memcpy(&voxelmap.columnheap[at], words.begin(), words.size() * 4);
    voxelmap.columntable[columnindex(x, y)] = at;
}

uint32_t header(int nextoffset, int topstart, int topend, int airstart)
{
    return uint32_t(nextoffset) | uint32_t(topstart) << 8 | uint32_t(topend) << 16 | uint32_t(airstart) << 24;
}

TEST(Query, SolidTestsFollowTheirEdgeRules)
{
    loadflatmap(40);
    // Column (511, 0) gets air down to 62 so that wrap-around shows.
    setcolumn(511, 0, {header(0, 62, 62, 0), 0x7F112233});
    EXPECT_EQ(mapsolid(511, 0, 61), 0);
    EXPECT_EQ(mapsolid(-1, 0, 61), 0);
    EXPECT_EQ(mapsolid(0, 0, 61), 1);
    EXPECT_EQ(mapsolidclip(-1, 0, 61), 0);
    EXPECT_EQ(mapsolidclip(-1, 0, 63), 0);
    EXPECT_EQ(mapsolidclip(511, 0, 62), 1);

    // z = 63 is tested as 62 by mapsolid only.
    setcolumn(5, 5, {header(0, 63, 63, 0), 0x7F010203});
    EXPECT_EQ(mapsolid(5, 5, 63), 0);
    EXPECT_EQ(mapsolidraw(5, 5, 63), 1);
    EXPECT_EQ(mapsolid(5, 5, -5), 0);
    EXPECT_EQ(mapsolidraw(5, 5, 64), 1);

    struct PointCase {
        float x, y, z;
        int solid;
    } cases[] = {
        {-0.5f, 10, 10, 1},   {10, 10, -0.1f, 0}, {10, 10, 64.5f, 1}, {512, 10, 10, 1},
        {10, 10, 39.9f, 0},   {10, 10, 40, 1},    {5.5f, 5.5f, 63.5f, 0},
        {__builtin_nanf(""), 10, 10, 1},
    };
    for (const PointCase& c : cases)
        EXPECT_EQ(mapsolidpoint(c.x, c.y, c.z), c.solid) << c.x << " " << c.y << " " << c.z;
}

TEST(Query, SingleSlabColumnWithHiddenVoxels)
{
    loadflatmap(40);
    // Flat ground: top colour at 40 only, 41..63 solid and hidden.
    for (int z = 0; z < 40; z++)
        EXPECT_EQ(mapsolid(100, 100, z), 0);
    EXPECT_NE(mapcolorslot(100, 100, 40), nullptr);
    EXPECT_EQ(mapcolorslot(100, 100, 41), nullptr);
    EXPECT_EQ(mapcolorslot(100, 100, 39), nullptr);
    EXPECT_EQ(mapsolid(100, 100, 50), 1);
    EXPECT_EQ(mapfloorbelow(100, 100, 10), 40);
    EXPECT_EQ(mapfloorbelow(100, 100, 50), 50);
    EXPECT_EQ(mapfloorbelow(100, 100, -3), 40);
    EXPECT_EQ(maptopz(100, 100), 40);
    int32_t spans[65];
    ASSERT_EQ(mapspans(100, 100, spans), 2);
    EXPECT_EQ(spans[0], 40);
    EXPECT_EQ(spans[1], 64);

    uint32_t* slot = mapsetcolor(100, 100, 40, 0xABCDEF);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot & 0xFFFFFF, 0xABCDEFu);
    EXPECT_EQ(mapsetcolor(100, 100, 41, 0x123456), nullptr);
}

TEST(Query, SeparatorsAndGapsInSpanListsAndColourLookUp)
{
    loadflatmap(40);
    // Solid 10..19 (tops 10,11; bottom list 18,19 split by a separator at 15 whose
    // bottom list holds 17..19), air 20..29, then 30.. solid to the bottom.
    setcolumn(7, 7,
              {header(5, 10, 11, 0), 0x7F000010, 0x7F000011, 0x7F000013, 0x7F000014, // bottom list 13..14
               header(4, 15, 14, 15), 0x7F000017, 0x7F000018, 0x7F000019,            // separator, bottom 17..19
               header(0, 30, 30, 20), 0x7F000030});
    int32_t spans[65];
    ASSERT_EQ(mapspans(7, 7, spans), 4);
    EXPECT_EQ(spans[0], 10);
    EXPECT_EQ(spans[1], 20);
    EXPECT_EQ(spans[2], 30);
    EXPECT_EQ(spans[3], 64);
    struct ColourCase {
        int z;
        uint32_t word; // 0: no colour word
        int solid;
    } cases[] = {{9, 0, 0},           {10, 0x7F000010, 1}, {11, 0x7F000011, 1}, {12, 0, 1},
                 {13, 0x7F000013, 1}, {14, 0x7F000014, 1}, {15, 0, 1},          {16, 0, 1},
                 {17, 0x7F000017, 1}, {19, 0x7F000019, 1}, {20, 0, 0},          {29, 0, 0},
                 {30, 0x7F000030, 1}, {31, 0, 1}};
    for (const ColourCase& c : cases) {
        uint32_t* slot = mapcolorslot(7, 7, c.z);
        EXPECT_EQ(slot ? *slot : 0, c.word) << "z " << c.z;
        EXPECT_EQ(mapsolidraw(7, 7, c.z), c.solid) << "z " << c.z;
    }
    EXPECT_EQ(mapfloorbelow(7, 7, 25), 30);
    EXPECT_EQ(mapfloorbelow(7, 7, 15), 15);
    EXPECT_EQ(mapcolumnbytes(voxelmap.columntable[columnindex(7, 7)]), 4 * 11);
}

TEST(Query, ShadeCountsTheNineVoxelsUpSlope)
{
    loadflatmap(63);
    EXPECT_EQ(mapshadeat(10, 10, 0), 127);
    EXPECT_EQ(mapshadeat(10, 10, 63), 127);
    // Fill the nine diagonal voxels above (10, 20, 30): (10, 19, 29) .. (10, 11, 21).
    for (int k = 1; k <= 9; k++)
        mapbuild(10, 20 - k, 30 - k, 0x808080);
    EXPECT_EQ(mapshadeat(10, 20, 30), 37);
    // Only the first (weight 18) and the last (weight 2) solid.
    loadflatmap(63);
    mapbuild(10, 19, 29, 0x808080);
    mapbuild(10, 11, 21, 0x808080);
    EXPECT_EQ(mapshadeat(10, 20, 30), 127 - 18 - 2);
    // Near the top of the world fewer voxels count; y wraps.
    mapbuild(3, 511, 1, 0x808080);
    EXPECT_EQ(mapshadeat(3, 0, 2), 127 - 18);
}

TEST(Query, ApplyShadeScalesAndClamps)
{
    EXPECT_EQ(mapapplyshade(0x7F808080), 0x7F7F7Fu);
    EXPECT_EQ(mapapplyshade(0x00FFFFFF), 0u);
    EXPECT_EQ(mapapplyshade(0xFFFF0080), 0xFF00FFu); // shade 255 saturates
    EXPECT_EQ(mapapplyshade(0x40204080), 0x102040u);
}

TEST(Query, ReshadeStripRecomputesOneRowOfTheDisc)
{
    loadflatmap(40);
    // Spoil the shade bytes of a row ahead of the viewer, then re-shade it.
    int y = (int(16 * 0.0f + 200.0f + 0) & 511);
    for (int x = 190; x < 230; x++)
        *mapcolorslot(x, y, 40) &= 0x00FFFFFF;
    mapreshadestrip(0, 200.0f, 200.0f, 1.0f, 0.0f);
    // xe = 200 + 16 + 16 = 232, xs = 232 - 32 = 200: columns 200..231 are re-shaded.
    for (int x = 190; x < 230; x++) {
        uint32_t shade = *mapcolorslot(x, y, 40) >> 24;
        if (x >= 200)
            EXPECT_EQ(shade, uint32_t(mapshadeat(x, y, 40))) << x;
        else
            EXPECT_EQ(shade, 0u) << x;
    }
}

} // namespace
