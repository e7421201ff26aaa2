#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mapfixture.h"
#include "world/edit.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"

namespace {

// Bytes of a world where every column is one slab with colours top..end-1.
std::vector<uint8_t> uniformfile(int top, int end)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < MAP_COLUMNS; i++) {
        uint8_t h[4] = {0, uint8_t(top), uint8_t(end - 1), 0};
        bytes.insert(bytes.end(), h, h + 4);
        for (int z = top; z < end; z++) {
            uint8_t c[4] = {uint8_t(i), uint8_t(i >> 8), uint8_t(z), 0x55};
            bytes.insert(bytes.end(), c, c + 4);
        }
    }
    return bytes;
}

TEST(MapFile, FlatFloorAtTheBottomLoadsAndSetsTheRover)
{
    std::vector<uint8_t> file = uniformfile(63, 64);
    ASSERT_EQ(file.size(), 2097152u);
    MapProblem problem;
    ASSERT_EQ(mapplace(file.data(), file.size(), &problem), 1) << problem.text;
    mapload();
    EXPECT_EQ(voxelmap.rover, 524289u);
    EXPECT_EQ(voxelmap.columntable[1], 3u);
    EXPECT_EQ(maptopz(300, 200), 63);
}

TEST(MapFile, SaveAfterLoadGivesTheSameBytesButShades)
{
    // Colours down to 62 on every column: nothing hidden above 63, so no repair.
    std::vector<uint8_t> file = uniformfile(50, 63);
    ASSERT_EQ(mapplace(file.data(), file.size(), nullptr), 1);
    mapload();
    std::vector<uint8_t> saved = savedbytes();
    ASSERT_EQ(saved.size(), file.size());
    EXPECT_TRUE(withoutshade(saved) == withoutshade(file));
    EXPECT_FALSE(saved == file); // the shade bytes were recomputed
}

TEST(MapFile, BorderColumnsFacingAirAcrossTheEdgeGainColours)
{
    // Flat ground at 40 with a pit in column (511, 100): the border column
    // (0, 100) faces the pit across the map edge and has hidden voxels there.
    std::vector<uint8_t> file;
    for (int i = 0; i < MAP_COLUMNS; i++) {
        int x = i & 511, y = i >> 9;
        int top = (x == 511 && y == 100) || (x == 300 && y == 100) ? 60 : 40;
        uint8_t h[4] = {0, uint8_t(top), uint8_t(top), 0};
        file.insert(file.end(), h, h + 4);
        uint8_t c[4] = {1, 2, 3, 0};
        file.insert(file.end(), c, c + 4);
    }
    ASSERT_EQ(mapplace(file.data(), file.size(), nullptr), 1);
    mapload();
    for (int z = 41; z < 60; z++) {
        EXPECT_NE(mapcolorslot(0, 100, z), nullptr) << "border column, z " << z;
        EXPECT_EQ(mapcolorslot(299, 100, z), nullptr) << "inner column keeps the file's colours, z " << z;
    }
    uint32_t* dirt = mapcolorslot(0, 100, 50);
    ASSERT_NE(dirt, nullptr);
    EXPECT_EQ(*dirt >> 24, uint32_t(mapshadeat(0, 100, 50)));
}

TEST(MapFile, LastSlabWithoutColoursIsFourBytes)
{
    loadflatmap(40);
    uint32_t at = mapalloc(12);
    // One coloured voxel at 10, air 11..19, then a slab whose top list is empty.
    voxelmap.columnheap[at] = 2 | 10 << 8 | 10 << 16;
    voxelmap.columnheap[at + 1] = 0x7F010101;
    voxelmap.columnheap[at + 2] = 0 | 20 << 8 | 19 << 16 | 11 << 24;
    EXPECT_EQ(mapcolumnbytes(at), 12);
    EXPECT_EQ(mapcolumnbytes(at + 2), 4);
}

TEST(MapFile, GeneratedLikeWorldSurvivesSaveAndReload)
{
    loadheightmap(hillheight);
    std::vector<uint8_t> first = savedbytes();
    ASSERT_EQ(mapplace(first.data(), first.size(), nullptr), 1);
    mapload();
    std::vector<uint8_t> second = savedbytes();
    EXPECT_TRUE(first == second);
}

TEST(MapFile, SaveReportsAFailedWrite)
{
    loadflatmap(40);
    FILE* full = fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(mapsave(full), 0);
}

// Broken files, each built from a valid one; all must be refused without the
// world changing and without reading outside the data.
TEST(MapFile, BrokenFilesAreRefused)
{
    const std::vector<uint8_t> good = uniformfile(40, 42);
    struct Breakage {
        const char* name;
        void (*apply)(std::vector<uint8_t>&);
    } breakages[] = {
        {"empty", [](std::vector<uint8_t>& f) { f.clear(); }},
        {"truncated inside a word", [](std::vector<uint8_t>& f) { f.erase(f.end() - 14, f.end()); }},
        {"truncated after a header", [](std::vector<uint8_t>& f) { f.erase(f.end() - 8, f.end()); }},
        {"truncated by one word", [](std::vector<uint8_t>& f) { f.erase(f.end() - 4, f.end()); }},
        {"truncated half way", [](std::vector<uint8_t>& f) { f.resize(f.size() / 2); }},
        {"not whole words", [](std::vector<uint8_t>& f) { f.push_back(0); }},
        {"trailing word", [](std::vector<uint8_t>& f) { f.insert(f.end(), {0, 0, 0, 0}); }},
        {"too long", [](std::vector<uint8_t>& f) { f.resize(size_t(MAP_FILE_MAX_BYTES) + 4); }},
        {"top below the world", [](std::vector<uint8_t>& f) { f[1] = 64; }},
        {"top end before top start", [](std::vector<uint8_t>& f) { f[2] = 30; }},
        {"top end 255 at the top", [](std::vector<uint8_t>& f) { f[1] = 0; f[2] = 255; }},
        {"air start below top start", [](std::vector<uint8_t>& f) { f[3] = 41; }},
        {"next offset past the end", [](std::vector<uint8_t>& f) { f[f.size() - 12] = 200; }},
        {"next offset shorter than the colours", [](std::vector<uint8_t>& f) { f[0] = 2; }},
        {"next slab above the previous", [](std::vector<uint8_t>& f) {
             // Column 0 becomes two slabs whose second one starts above the first.
             f[0] = 3; // header + 2 top colours, then the next record's header acts as the next slab
         }},
    };
    for (const Breakage& b : breakages) {
        std::vector<uint8_t> file = good;
        b.apply(file);
        MapProblem problem{};
        EXPECT_EQ(mapvalidate(file.data(), file.size(), &problem), 0) << b.name;
        EXPECT_GT(strlen(problem.text), 0u) << b.name;
    }
    EXPECT_EQ(mapvalidate(good.data(), good.size(), nullptr), 1);
}

TEST(MapFile, ReadFileRefusesBadFilesAndKeepsTheWorld)
{
    loadflatmap(33);
    std::string path = testing::TempDir() + "broken.vxl";
    std::vector<uint8_t> file = uniformfile(40, 42);
    file.erase(file.end() - 8, file.end());
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    MapProblem problem{};
    EXPECT_EQ(mapreadfile(path.c_str(), &problem), MAPREAD_REFUSED);
    EXPECT_NE(std::string(problem.text).find("ends inside column"), std::string::npos) << problem.text;
    EXPECT_EQ(maptopz(5, 5), 33);
    EXPECT_EQ(mapreadfile((testing::TempDir() + "nothing-here.vxl").c_str(), &problem), MAPREAD_MISSING);

    file = uniformfile(40, 42);
    f = fopen(path.c_str(), "wb");
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    ASSERT_EQ(mapreadfile(path.c_str(), &problem), MAPREAD_OK);
    mapload();
    EXPECT_EQ(maptopz(5, 5), 40);
}

} // namespace
