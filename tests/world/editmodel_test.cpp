// Randomized check of the editor against a plain dense occupancy array.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "mapfixture.h"
#include "world/edit.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"

namespace {

// Reference model with one byte per voxel. The test copies the loaded map into it once, then
// applies each edit to both sides, so a wrong slab edit shows up as a mismatch.
struct DenseWorld {
    std::vector<uint8_t> solid = std::vector<uint8_t>(size_t(MAP_COLUMNS) * 64);
    // A column owns 64 consecutive cells, so column 3 at z 5 is cell 3 * 64 + 5 = 197. z must stay
    // within 0..63 or the index leaves the column.
    uint8_t& at(int x, int y, int z) { return solid[(size_t(columnindex(x, y)) << 6) | size_t(z)]; }
    void fromMap()
    {
        for (int y = 0; y < MAP_SIZE; y++)
            for (int x = 0; x < MAP_SIZE; x++)
                for (int z = 0; z < 64; z++)
                    at(x, y, z) = uint8_t(mapsolidraw(x, y, z));
    }
    // Upper bounds are exclusive, and a range with z0 >= z1 changes nothing.
    void set(int x0, int x1, int y0, int y1, int z0, int z1, uint8_t v)
    {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                for (int z = z0; z < z1; z++)
                    at(x, y, z) = v;
    }
};

// Checks one column against the dense world: solids, colour words where air
// touches, survivors' colours unchanged (colours: snapshot before the edit).
void checkcolumn(DenseWorld& dense, const std::vector<uint32_t>& colours, int x, int y)
{
    for (int z = 0; z < 64; z++) {
        int solid = mapsolidraw(x, y, z);
        ASSERT_EQ(solid, dense.at(x, y, z)) << x << "," << y << "," << z;
        // Leaving at z 63 also keeps the z + 1 lookup below inside the column's cells.
        if (!solid || z == 63)
            continue;
        // z 0 counts as open to the air above, and testing it first avoids a lookup at z -1.
        bool exposed = (z == 0 || !dense.at(x, y, z - 1)) || !dense.at(x, y, z + 1) || !dense.at(x - 1, y, z) ||
                       !dense.at(x + 1, y, z) || !dense.at(x, y - 1, z) || !dense.at(x, y + 1, z);
        uint32_t* slot = mapcolorslot(x, y, z);
        if (exposed) {
            ASSERT_NE(slot, nullptr) << "exposed voxel without colour " << x << "," << y << "," << z;
        }
        uint32_t old = colours[(size_t(columnindex(x, y)) << 6) | size_t(z)];
        // A zero means there was no colour before the edit, as for air or a buried voxel, so newly
        // exposed or built voxels are not compared.
        if (slot && old) {
            ASSERT_EQ(*slot, old) << "survivor recoloured " << x << "," << y << "," << z;
        }
    }
}

void snapshotcolours(std::vector<uint32_t>& colours, int x, int y)
{
    for (int z = 0; z < 64; z++) {
        uint32_t* slot = mapcolorslot(x, y, z);
        colours[(size_t(columnindex(x, y)) << 6) | size_t(z)] = slot ? *slot : 0;
    }
}

// Every live column's words, and word 0, are marked; nothing else is.
void checkallocation()
{
    // One bit per heap word: word 37 is bit 5 of entry 1.
    std::vector<uint32_t> expected(HEAP_WORDS / 32, 0);
    expected[0] |= 1;
    for (int i = 0; i < MAP_COLUMNS; i++) {
        uint32_t c = voxelmap.columntable[i];
        uint32_t n = uint32_t(mapcolumnbytes(c)) / 4;
        for (uint32_t w = c; w < c + n; w++) {
            ASSERT_EQ(expected[w >> 5] >> (w & 31) & 1, 0u) << "columns overlap at word " << w;
            expected[w >> 5] |= 1u << (w & 31);
        }
    }
    // Comparing whole entries finds leaked words still marked as well as live words left unmarked.
    for (size_t i = 0; i < expected.size(); i++)
        ASSERT_EQ(voxelmap.allocbits[i], expected[i]) << "bitmap word " << i;
}

TEST(EditModel, RandomEditsMatchADenseWorld)
{
    loadheightmap(hillheight);
    DenseWorld dense;
    dense.fromMap();
    std::vector<uint32_t> colours(size_t(MAP_COLUMNS) * 64);
    // The fixed seed repeats the same edits on every run, so a failing step can be reproduced.
    std::mt19937 rng(1234);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // Edits gather near a few spots, the corners and edges included, so that
    // they pile up into caves, overhangs and towers.
    const int spots[][2] = {{0, 0}, {511, 511}, {0, 300}, {256, 511}, {128, 128}, {400, 200}};
    for (int step = 0; step < 3000; step++) {
        const int* spot = spots[pick(6)];
        // Offsets run from -4 to 4 and wrap at the map edge: 0 - 3 becomes 509.
        int x = (spot[0] + pick(9) - 4) & 511, y = (spot[1] + pick(9) - 4) & 511;
        int z = pick(64);
        int op = pick(4);
        // Must run before the edit. The largest edit changes columns up to 1 away and can expose
        // voxels 2 away; the third ring should stay as it was.
        for (int dy = -3; dy <= 3; dy++)
            for (int dx = -3; dx <= 3; dx++)
                snapshotcolours(colours, x + dx, y + dy);
        switch (op) {
        case 0:
            mapbuild(x, y, z, uint32_t(rng()) & 0xFFFFFF);
            dense.at(x, y, z) = 1;
            break;
        case 1:
            mapremoveone(x, y, z);
            // The bottom voxel cannot be removed, so the model keeps it solid.
            if (z < 63)
                dense.at(x, y, z) = 0;
            break;
        case 2: {
            mapremovecolumn3(x, y, z);
            // z1 is exclusive, so 62 and 63 survive: z 62 clears only 61, and z 63 gives the empty
            // range 62..62.
            int z0 = std::max(z - 1, 0), z1 = std::min(z + 2, 62);
            dense.set(x, x + 1, y, y + 1, z0, z1, 0);
            break;
        }
        default: {
            mapremovebox3(x, y, z);
            int z0 = std::max(z - 1, 0), z1 = std::min(z + 2, 62);
            // The box is clipped at the map edge, not wrapped: x 0 clears columns 0 and 1.
            dense.set(std::max(x - 1, 0), std::min(x + 2, 512), std::max(y - 1, 0), std::min(y + 2, 512), z0, z1, 0);
            break;
        }
        }
        for (int dy = -3; dy <= 3; dy++)
            for (int dx = -3; dx <= 3; dx++)
                checkcolumn(dense, colours, (x + dx) & 511, (y + dy) & 511);
        // A failed ASSERT in a helper returns only from that helper, so the loop has to stop
        // itself.
        if (HasFatalFailure())
            return;
        if (step % 1000 == 999) {
            checkallocation();
            std::vector<uint8_t> bytes = savedbytes();
            MapProblem problem{};
            ASSERT_EQ(mapvalidate(bytes.data(), bytes.size(), &problem), 1) << problem.text;
        }
    }
    // A reload of the edited world gives the same world.
    std::vector<uint8_t> bytes = savedbytes();
    ASSERT_EQ(mapplace(bytes.data(), bytes.size(), nullptr), 1);
    mapload();
    // Scans the whole map, including columns far from the spots that the checks after each edit do
    // not visit.
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++)
            for (int z = 0; z < 64; z++)
                ASSERT_EQ(mapsolidraw(x, y, z), dense.at(x, y, z));
}

} // namespace
