#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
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

// One-slab columns: colours from top to end - 1 (end = top: none), chosen per column.
using ColumnShape = void (*)(int x, int y, int* top, int* end);

std::vector<uint8_t> shapedfile(ColumnShape shape)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < MAP_COLUMNS; i++) {
        int top, end;
        shape(i & (MAP_SIZE - 1), i / MAP_SIZE, &top, &end);
        uint8_t h[4] = {0, uint8_t(top), uint8_t(end - 1), 0};
        bytes.insert(bytes.end(), h, h + 4);
        for (int z = top; z < end; z++) {
            uint8_t c[4] = {uint8_t(i), uint8_t(z), 0x40, 0x7F};
            bytes.insert(bytes.end(), c, c + 4);
        }
    }
    return bytes;
}

// Every coloured voxel of the world in memory has the shade of its place.
int misshaded()
{
    int wrong = 0;
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++)
            for (int z = maptopz(x, y); z < MAP_DEPTH; z++)
                if (const uint32_t* c = mapcolorslot(x, y, z))
                    wrong += int(*c >> 24) != mapshadeat(x, y, z);
    return wrong;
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
    // A name of this process's own: the same test may run in other builds at the same time.
    std::string path = testing::TempDir() + "broken-" + std::to_string(getpid()) + ".vxl";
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
    EXPECT_EQ(mapreadfile(path.c_str(), &problem), MAPREAD_OK);
    remove(path.c_str());
    mapload();
    EXPECT_EQ(maptopz(5, 5), 40);
}

// A heap filled to the brim by columns coloured from 48 down, and 100 border
// columns (0, 1..100) coloured only at their top 20 whose voxels face air across
// the map edge: their repairs need more heap than is left behind the data.
void brimfulshape(int x, int y, int* top, int* end)
{
    *top = 48, *end = 63;
    if (y >= 1 && y <= 100 && x == 0)
        *top = 20, *end = 21;
    if (y >= 1 && y <= 100 && x == MAP_SIZE - 1)
        *top = 62, *end = 63;
}

TEST(MapFile, AMapWhoseRepairsCouldExhaustTheHeapIsRefused)
{
    std::vector<uint8_t> file = shapedfile(brimfulshape);
    ASSERT_LE(file.size(), size_t(MAP_FILE_MAX_BYTES));
    MapProblem problem{};
    EXPECT_EQ(mapvalidate(file.data(), file.size(), &problem), 0);
    EXPECT_NE(std::string(problem.text).find("border repairs"), std::string::npos) << problem.text;

    // The same border with less filler loads, and the repairs colour what faces the edge.
    file = shapedfile([](int x, int y, int* top, int* end) {
        brimfulshape(x, y, top, end);
        if (*top == 48)
            *top = 56;
    });
    ASSERT_EQ(mapplace(file.data(), file.size(), &problem), 1) << problem.text;
    mapload();
    for (int z = 21; z < 62; z++)
        EXPECT_NE(mapcolorslot(0, 50, z), nullptr) << z;
}

// A column compiled from any spans stays within the bound the validator uses
// to reserve heap for loading.
TEST(MapFile, CompiledColumnsStayWithinOneWordPerVoxelFromTheTop)
{
    loadheightmap(hillheight);
    editsetcolorsource(dirtcolor, 0);
    srand(5);
    auto randomspans = [](int32_t* list) {
        int density = rand() % 8;
        int n = 0;
        bool solid = false;
        for (int z = 0; z < MAP_DEPTH; z++) {
            bool s = z == MAP_DEPTH - 1 || rand() % 8 < density;
            if (s != solid)
                list[n++] = z;
            solid = s;
        }
        list[n++] = MAP_DEPTH;
    };
    uint32_t out[512];
    int32_t own[SPAN_LIST_CAPACITY], around[4][SPAN_LIST_CAPACITY];
    int largest = 0;
    for (int i = 0; i < 20000; i++) {
        randomspans(own);
        for (auto& list : around)
            randomspans(list);
        int x = rand() % MAP_SIZE, y = rand() % MAP_SIZE;
        int words = compilecolumn(x, y, own, around[0], around[1], around[2], around[3], out) / 4;
        ASSERT_LE(words, 1 + MAP_DEPTH - own[0]) << i;
        largest = words > largest ? words : largest;
    }
    EXPECT_GT(largest, 40); // the bound was approached
}

// Border columns (0..6, 0) are fully coloured, so none needs a repair at its
// turn, but (7, 0) does, and that trims (6, 0). The neighbour (6, 1) below it
// has more colours than its surface needs and is compiled only by a repair of
// (6, 0). Row 510 has a column that misses the colour of its top, which the
// repair of the border column below gives it after its shading turn.
void trimmedshape(int x, int y, int* top, int* end)
{
    *top = 40, *end = 41;
    if (y == 0 && x <= 6)
        *end = 63;
    if (y == 1 && x == 6)
        *end = 46;
    if (y == 510 && x == 9)
        *end = 40;
}

TEST(MapFile, ARepairedMapSavesToBytesThatLoadAndSaveUnchanged)
{
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"a border column trimmed after its turn", shapedfile(trimmedshape)},
        {"hills with scrambled border colours", [] {
             loadheightmap(hillheight);
             std::vector<uint8_t> f = savedbytes();
             // Drop or add colours at random along all four edges: one-slab
             // columns keep their layout when the top list changes length.
             std::vector<uint8_t> out;
             srand(9);
             size_t at = 0;
             for (int i = 0; i < MAP_COLUMNS; i++) {
                 int x = i & (MAP_SIZE - 1), y = i / MAP_SIZE;
                 int top = f[at + 1], end = f[at + 2] + 1;
                 size_t next = at + 4 * size_t(end - top + 1);
                 if (x <= 1 || y <= 1 || x >= MAP_SIZE - 2 || y >= MAP_SIZE - 2)
                     end = top + rand() % (MAP_DEPTH - top);
                 uint8_t h[4] = {0, uint8_t(top), uint8_t(end - 1), 0};
                 out.insert(out.end(), h, h + 4);
                 for (int z = top; z < end; z++) {
                     uint8_t c[4] = {uint8_t(z), 0x30, uint8_t(x), 0x7F};
                     out.insert(out.end(), c, c + 4);
                 }
                 at = next;
             }
             return out;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MapProblem problem{};
        ASSERT_EQ(mapplace(c.file.data(), c.file.size(), &problem), 1) << problem.text;
        mapload();
        EXPECT_EQ(misshaded(), 0);
        std::vector<uint8_t> first = savedbytes();
        EXPECT_FALSE(first == c.file); // repairs were made
        ASSERT_EQ(mapplace(first.data(), first.size(), &problem), 1) << problem.text;
        mapload();
        std::vector<uint8_t> second = savedbytes();
        EXPECT_TRUE(first == second);
    }
}

// Each refusal of a walk names the column and the header where it failed,
// inside the data.
TEST(MapFile, RefusalsNameTheFailingRecordInsideTheData)
{
    const std::vector<uint8_t> good = uniformfile(40, 42); // 12 bytes a column
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        int column;
        long offset;
    } cases[] = {
        {"a header linking far past an 8-byte file", {32, 40, 40, 0, 1, 2, 3, 4}, 0, 0},
        {"a last slab longer than the file", {0, 10, 40, 0, 1, 2, 3, 4}, 0, 0},
        {"the data ends between columns", std::vector<uint8_t>(good.begin(), good.begin() + 48), 4, 48},
        {"the second column's link leaves the data",
         [&] {
             std::vector<uint8_t> f(good.begin(), good.begin() + 64);
             f[12] = 100;
             return f;
         }(),
         1, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MapProblem problem{};
        ASSERT_EQ(mapvalidate(c.file.data(), c.file.size(), &problem), 0);
        EXPECT_EQ(problem.column, c.column);
        EXPECT_EQ(problem.offset, c.offset);
        EXPECT_NE(std::string(problem.text).find("column " + std::to_string(c.column)), std::string::npos)
            << problem.text;
    }
}

} // namespace
