// Floating-block detection against a dense reference: random structures and
// random removals in a 40 x 40 area that straddles both map edges; after each
// frame's scan and owner's handling, exactly the voxels not connected (through
// faces, without wrapping) to the bottom layer must have left the map, and the
// client's debris models must hold exactly the coloured ones among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>
#include <vector>

#include "mapfixture.h"
#include "world/voxelmap.h"
#include "world/mapfile.h"
#include "world/detach.h"
#include "world/edit.h"

namespace {

// z grows downward: the flat map is solid from this z on, and the random structures are built at
// smaller z.
constexpr int GROUND = 48;
constexpr int SIDE = 40;
constexpr int ORIGIN = MAP_SIZE - SIDE / 2; // area x, y: ORIGIN .. 511, 0 .. 19

inline int worldof(int l)
{
    return (ORIGIN + l) & (MAP_SIZE - 1);
}

// Inverse of worldof, and it wraps too: world 5 gives (5 - 492) & 511 = 25, while world 100 gives
// 120 and so lies outside. World 512 would come out as local 20, so code that must not wrap has to
// test the map bounds first.
inline int areaof(int w)
{
    return (w - ORIGIN) & (MAP_SIZE - 1); // >= SIDE outside the area
}

// Solid voxels of the area; everything outside it is flat ground.
struct Area {
    std::vector<uint8_t> solid = std::vector<uint8_t>(SIDE * SIDE * MAP_DEPTH);
    // z runs fastest, then lx, then ly. floatingpieces, expectmodels and the test compute the same
    // index by hand, so a new layout must be changed in all of them.
    uint8_t& at(int lx, int ly, int z) { return solid[(ly * SIDE + lx) * MAP_DEPTH + z]; }
    // Solidity at world coordinates, outside the map counting as air.
    int world(int x, int y, int z)
    {
        // The unsigned casts turn negatives into huge values, so one comparison rejects both ends.
        // It has to precede areaof, which would wrap x = -1 round to local 19.
        if (unsigned(x) >= unsigned(MAP_SIZE) || unsigned(y) >= unsigned(MAP_SIZE) || z < 0)
            return 0;
        if (z >= MAP_DEPTH)
            return 1;
        int lx = areaof(x), ly = areaof(y);
        // True only while no edit leaves the area. The test's removal centres lie in local 2..37,
        // so a 3-wide removal stays within 1..38.
        if (lx >= SIDE || ly >= SIDE)
            return z >= GROUND;
        return at(lx, ly, z);
    }
};

Area readarea()
{
    Area a;
    for (int ly = 0; ly < SIDE; ly++)
        for (int lx = 0; lx < SIDE; lx++)
            for (int z = 0; z < MAP_DEPTH; z++)
                a.at(lx, ly, z) = uint8_t(mapsolidraw(worldof(lx), worldof(ly), z));
    return a;
}

// Marks the voxels not connected to the bottom layer or to the ground around
// the area; answers the number of such pieces.
int floatingpieces(Area& a, std::vector<uint8_t>& floating)
{
    std::vector<uint8_t> grounded(a.solid.size());
    std::vector<int> todo;
    auto index = [](int lx, int ly, int z) { return (ly * SIDE + lx) * MAP_DEPTH + z; };
    // Takes world coordinates that must lie in the area. Marking a voxel before pushing it keeps
    // it from entering the stack twice.
    auto reach = [&](int x, int y, int z) {
        int lx = areaof(x), ly = areaof(y), i = index(lx, ly, z);
        if (a.solid[i] && !grounded[i]) {
            grounded[i] = 1;
            todo.push_back(i);
        }
    };
    const int dx[6] = {-1, 1, 0, 0, 0, 0}, dy[6] = {0, 0, -1, 1, 0, 0}, dz[6] = {0, 0, 0, 0, -1, 1};
    auto spread = [&](std::vector<uint8_t>& seen) {
        while (!todo.empty()) {
            int i = todo.back();
            todo.pop_back();
            // Undoes index: dividing by the depth leaves ly * 40 + lx, so a quotient of 85 means
            // lx 5, ly 2.
            int z = i % MAP_DEPTH, lx = (i / MAP_DEPTH) % SIDE, ly = i / MAP_DEPTH / SIDE;
            for (int k = 0; k < 6; k++) {
                int x = worldof(lx) + dx[k], y = worldof(ly) + dy[k], nz = z + dz[k];
                if (unsigned(x) >= unsigned(MAP_SIZE) || unsigned(y) >= unsigned(MAP_SIZE) || nz < 0 ||
                    nz >= MAP_DEPTH)
                    continue; // no wrapping across the map edge
                int nlx = areaof(x), nly = areaof(y);
                // Support coming from outside the area is not followed here; it enters through the
                // seeds chosen below.
                if (nlx >= SIDE || nly >= SIDE)
                    continue;
                int j = index(nlx, nly, nz);
                if (a.solid[j] && !seen[j]) {
                    seen[j] = 1;
                    todo.push_back(j);
                }
            }
        }
    };
    for (int ly = 0; ly < SIDE; ly++)
        for (int lx = 0; lx < SIDE; lx++)
            for (int z = 0; z < MAP_DEPTH; z++) {
                int x = worldof(lx), y = worldof(ly);
                bool edge = false;
                // Only the four sideways directions. Local 0 (world 492) borders world 491 and
                // local 39 (world 19) borders world 20, both flat ground, so their voxels at z >=
                // GROUND are supported. Local 19 and 20 meet at the map edge and give each other
                // nothing.
                for (int k = 0; k < 4; k++) {
                    int nx = x + dx[k], ny = y + dy[k];
                    if (unsigned(nx) < unsigned(MAP_SIZE) && unsigned(ny) < unsigned(MAP_SIZE) &&
                        (areaof(nx) >= SIDE || areaof(ny) >= SIDE) && z >= GROUND)
                        edge = true;
                }
                if (z == MAP_DEPTH - 1 || edge)
                    reach(x, y, z);
            }
    spread(grounded);
    floating.assign(a.solid.size(), 0);
    int pieces = 0;
    // Runs after the grounded fill is complete, so what is left is unsupported. Each fill marks a
    // whole piece before the loop moves on, hence one seed per piece. Parts that touch only across
    // the map edge count separately.
    for (size_t i = 0; i < a.solid.size(); i++)
        if (a.solid[i] && !grounded[i] && !floating[i]) {
            pieces++;
            floating[i] = 1;
            todo.push_back(int(i));
            spread(floating);
        }
    return pieces;
}

// Every voxel above the lowest layer with an air face neighbour (wrapping)
// has a colour word.
int uncoloured()
{
    int bad = 0;
    for (int ly = 0; ly < SIDE; ly++)
        for (int lx = 0; lx < SIDE; lx++) {
            int x = worldof(lx), y = worldof(ly);
            // Stopping one short of the lowest layer keeps z + 1 within the map.
            for (int z = 0; z < MAP_DEPTH - 1; z++)
                if (mapsolidraw(x, y, z) &&
                    (!mapsolidraw(x - 1, y, z) || !mapsolidraw(x + 1, y, z) || !mapsolidraw(x, y - 1, z) ||
                     !mapsolidraw(x, y + 1, z) || (z > 0 && !mapsolidraw(x, y, z - 1)) ||
                     !mapsolidraw(x, y, z + 1)) &&
                    !mapcolorslot(x, y, z))
                    bad++;
        }
    return bad;
}

// Heap words in use must be exactly word 0 and the words of every column.
void expectallocationexact()
{
    // Works from both sides: each word a column claims must be marked used, and the totals must
    // agree. A word left marked after its column moved raises used; two columns sharing words
    // raise columnwords.
    long columnwords = 0;
    for (int i = 0; i < MAP_COLUMNS; i++) {
        uint32_t c = voxelmap.columntable[i];
        int n = mapcolumnbytes(c) / 4;
        columnwords += n;
        // The upper bits of the word index pick the 32-bit group and the low five the bit: word 70
        // is bit 6 of group 2.
        for (int w = 0; w < n; w++)
            ASSERT_TRUE((voxelmap.allocbits[(c + w) >> 5] >> ((c + w) & 31)) & 1) << "column " << i;
    }
    long used = 0;
    for (uint32_t bits : voxelmap.allocbits)
        used += std::popcount(bits);
    EXPECT_EQ(used, columnwords + 1);
}

// Checks the client's models against the voxels that left the map.
void expectmodels(const ModelInstance* made, int n, Area& before, const std::vector<uint8_t>& floating,
                  const std::vector<uint32_t>& words, const std::vector<uint8_t>& colored)
{
    std::vector<uint8_t> seen(floating.size());
    long shown = 0;
    for (int m = 0; m < n; m++) {
        const KV6Model* model = made[m].model;
        ASSERT_NE(model, nullptr);
        // pos is where the pivot sits in the world, so subtracting the pivot gives the low corner
        // of the model's box, to which all its voxel offsets are relative.
        int xmin = int(made[m].pos.x - model->xpivot), ymin = int(made[m].pos.y - model->ypivot),
            zmin = int(made[m].pos.z - model->zpivot);
        // One pointer walks the flat voxel array through all columns and is never reset, so the
        // counts must match the voxel order exactly: x outermost, then y, then z.
        const KV6Voxel* v = model->voxels;
        long total = 0;
        for (int i = 0; i < model->xsize; i++) {
            int slice = 0;
            for (int j = 0; j < model->ysize; j++) {
                int count = model->columncounts[i * model->ysize + j];
                slice += count;
                int lastz = -1;
                for (int k = 0; k < count; k++, v++) {
                    int x = xmin + i, y = ymin + j, z = zmin + v->z;
                    ASSERT_GT(z, lastz) << "top down within a column";
                    lastz = z;
                    int lx = areaof(x), ly = areaof(y);
                    // These bounds must hold before the index is formed, or the lookups below
                    // would read the wrong voxel or run past the arrays.
                    ASSERT_LT(lx, SIDE);
                    ASSERT_LT(ly, SIDE);
                    size_t at = size_t((ly * SIDE + lx) * MAP_DEPTH + z);
                    ASSERT_TRUE(floating[at]) << x << " " << y << " " << z << " did not float";
                    ASSERT_TRUE(colored[at]);
                    ASSERT_FALSE(seen[at]) << "voxel in two models";
                    seen[at] = 1;
                    shown++;
                    EXPECT_EQ(v->color, mapapplyshade(words[at]));
                    // A bit is set where the neighbour is air: 1 and 2 for -x and +x, 4 and 8 for
                    // -y and +y. With only the +x neighbour solid the result is 1 | 4 | 8 = 13.
                    // Off the map counts as air, so sides on the map edge are open.
                    int faces = (before.world(x - 1, y, z) ? 0 : 1) | (before.world(x + 1, y, z) ? 0 : 2) |
                                (before.world(x, y - 1, z) ? 0 : 4) | (before.world(x, y + 1, z) ? 0 : 8);
                    EXPECT_EQ(v->faces & 15, faces);
                    EXPECT_EQ((v->faces & 16) != 0, !before.world(x, y, z - 1));
                    // Checked one way only: air beneath requires bit 32, while solid beneath
                    // demands nothing of it.
                    if (!before.world(x, y, z + 1)) {
                        EXPECT_TRUE(v->faces & 32);
                    }
                }
            }
            EXPECT_EQ(model->slicecounts[i], slice);
            total += slice;
        }
        EXPECT_EQ(total, model->voxelcount);
    }
    // Every voxel shown was floating, coloured and seen once, so equal counts prove that none is
    // missing.
    long expected = 0;
    for (size_t i = 0; i < floating.size(); i++)
        expected += floating[i] && colored[i];
    EXPECT_EQ(shown, expected);
}

TEST(DetachRandom, OnlyUnsupportedVoxelsLeaveAndDebrisHoldsThem)
{
    std::mt19937 rng(20261218);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    loadflatmap(GROUND);
    // Clips at the far sides of the area and at the ground, but not below local 0, so callers must
    // pass non-negative corners.
    auto box = [&](int lx, int ly, int z, int sx, int sy, int sz) {
        uint32_t rgb = uint32_t(rng()) & 0xFFFFFF;
        for (int j = 0; j < sy; j++)
            for (int i = 0; i < sx; i++)
                for (int k = 0; k < sz; k++)
                    if (lx + i < SIDE && ly + j < SIDE && z + k < GROUND)
                        mapbuild(worldof(lx + i), worldof(ly + j), z + k, rgb);
    };
    // Platforms on thin pillars, arms, and loose boxes: some stand, some hang,
    // some float from the start.
    struct Pillar {
        int lx, ly, top;
    };
    std::vector<Pillar> pillars;
    for (int t = 0; t < 24; t++) {
        int lx = pick(0, SIDE - 1), ly = pick(0, SIDE - 1), top = pick(18, 40);
        pillars.push_back({lx, ly, top});
        box(lx, ly, top, 1, 1, GROUND - top);
        int sx = pick(1, 6), sy = pick(1, 6);
        // The platform is shifted back by less than its own size, so it still covers the pillar's
        // column. Starting at top or top - 1, it always touches the pillar.
        box(std::max(lx - pick(0, sx - 1), 0), std::max(ly - pick(0, sy - 1), 0), top - pick(0, 1), sx, sy, pick(1, 2));
        if (pick(0, 1))
            box(lx, ly, top + pick(1, 6), pick(0, 1) ? pick(2, 8) : 1, 1, 1);
        else
            box(lx, ly, top + pick(1, 6), 1, pick(2, 8), 1);
    }
    for (int b = 0; b < 16; b++)
        box(pick(0, SIDE - 1), pick(0, SIDE - 1), pick(14, GROUND - 1), pick(1, 6), pick(1, 6), pick(1, 3));
    Area start = readarea();
    std::vector<uint8_t> floating;
    int pieces = floatingpieces(start, floating);
    EXPECT_GT(pieces, 0);
    detachsweep();
    Area swept = readarea();
    // Checks both directions at once: floating voxels must be gone and all others unchanged.
    for (size_t i = 0; i < floating.size(); i++)
        ASSERT_EQ(swept.solid[i], start.solid[i] && !floating[i]) << "after the sweep, voxel " << i;
    EXPECT_EQ(uncoloured(), 0);

    int found = 0, models = 0;
    Area now = swept;
    for (int frame = 0; frame < 120; frame++) {
        // Mostly aim at the structures above the ground, sometimes anywhere.
        int lx = pick(2, SIDE - 3), ly = pick(2, SIDE - 3), z = pick(16, 50);
        if (pick(0, 1)) {
            const Pillar& p = pillars[size_t(pick(0, int(pillars.size()) - 1))];
            lx = std::clamp(p.lx, 2, SIDE - 3), ly = std::clamp(p.ly, 2, SIDE - 3), z = pick(p.top, GROUND);
        } else
            for (int tries = 0; tries < 200 && pick(0, 4) && !(z < GROUND && now.at(lx, ly, z)); tries++)
            lx = pick(2, SIDE - 3), ly = pick(2, SIDE - 3), z = pick(16, GROUND - 1);
        int x = worldof(lx), y = worldof(ly), op = pick(0, 9);
        if (op < 4)
            mapremovebox3(x, y, z);
        else if (op < 6)
            mapremoveone(x, y, z);
        else if (op < 8)
            mapremovecolumn3(x, y, z);
        else {
            // Build only against in-map support, as the game does.
            for (int tries = 0; tries < 100; tries++) {
                x = worldof(pick(0, SIDE - 1)), y = worldof(pick(0, SIDE - 1)), z = pick(10, 61);
                // now is the map as the previous frame left it, still current because this frame
                // has edited nothing yet. z in 10..61 keeps both vertical neighbours inside the
                // map.
                if (!now.world(x, y, z) && (now.world(x - 1, y, z) || now.world(x + 1, y, z) ||
                                            now.world(x, y - 1, z) || now.world(x, y + 1, z) ||
                                            now.world(x, y, z - 1) || now.world(x, y, z + 1))) {
                    mapbuild(x, y, z, uint32_t(rng()) & 0xFFFFFF);
                    break;
                }
            }
        }
        // Read after the edit and before the scan, so the reference judges the same map as the
        // detector.
        Area before = readarea();
        pieces = floatingpieces(before, floating);
        // Colours are copied now because handling removes the voxels, and their words with them,
        // before the models are checked.
        std::vector<uint32_t> words(floating.size());
        std::vector<uint8_t> colored(floating.size());
        for (int j = 0; j < SIDE; j++)
            for (int i = 0; i < SIDE; i++)
                for (int k = 0; k < MAP_DEPTH; k++)
                    if (const uint32_t* w = mapcolorslot(worldof(i), worldof(j), k)) {
                        words[(j * SIDE + i) * MAP_DEPTH + k] = *w;
                        colored[(j * SIDE + i) * MAP_DEPTH + k] = 1;
                    }
        detachscan();
        // Equality also needs the previous frame to have left no chunk behind, and this frame to
        // stay within DETACH_MAX_CHUNKS.
        ASSERT_EQ(floatingchunkcount, pieces) << "frame " << frame;
        found += pieces;
        // Odd frames take the client's path and even ones the server's; both must leave the same
        // map, so the checks after the branch are shared.
        if (frame % 2) {
            ModelInstance made[DETACH_MAX_CHUNKS];
            int n = detachclienthandle(0, made);
            EXPECT_EQ(n, pieces);
            models += n;
            expectmodels(made, n, before, floating, words, colored);
            // The caller owns the models and frees them once they have been compared.
            for (int m = 0; m < n; m++)
                kv6free(made[m].model);
        } else {
            detachserverhandle();
        }
        EXPECT_EQ(floatingchunkcount, 0);
        Area after = readarea();
        now = after;
        for (size_t i = 0; i < floating.size(); i++)
            ASSERT_EQ(after.solid[i], before.solid[i] && !floating[i]) << "frame " << frame << " voxel " << i;
        // Taking a piece away exposes voxels that were hidden behind it, and these must have
        // received colours.
        ASSERT_EQ(uncoloured(), 0) << "frame " << frame;
    }
    // Without these minimums the test could pass by never cutting anything loose.
    EXPECT_GT(found, 20) << "the removals should have cut pieces loose";
    EXPECT_GT(models, 10);
    expectallocationexact();
    std::vector<uint8_t> bytes = savedbytes();
    MapProblem problem;
    EXPECT_EQ(mapvalidate(bytes.data(), bytes.size(), &problem), 1)
        << problem.text;
}

} // namespace
