// Floating-block detection on small hand-made scenes: what counts as support,
// the map edge, limits, both owners' reactions and the debris model layout.
#include <gtest/gtest.h>


#include "mapfixture.h"
#include "world/voxelmap.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/detach.h"
#include "world/edit.h"

namespace {

constexpr int GROUND = 60;

// Builds column (x, y) solid from z0 down to z1 inclusive, bottom first.
void stack(int x, int y, int z0, int z1)
{
    for (int z = z1; z >= z0; z--)
        mapbuild(x, y, z, 0x808080);
}

void serverframe()
{
    detachscan();
    detachserverhandle();
}

class Detach : public ::testing::Test {
protected:
    void SetUp() override { loadflatmap(GROUND); }
};

// A pillar at (100, 100) from the ground up to z = 40 and a 4 x 3 platform at
// z = 40 beside it, joined to the pillar's top only through (101, 100, 40).
void pillarandplatform()
{
    stack(100, 100, 40, GROUND - 1);
    for (int y = 99; y <= 101; y++)
        for (int x = 102; x <= 105; x++)
            mapbuild(x, y, 40, 0x4080C0);
    mapbuild(101, 100, 40, 0x4080C0);
}

TEST_F(Detach, DiggingThePlatformsOnlyJointFreesItInTheSameFrame)
{
    for (bool client : {false, true}) {
        loadflatmap(GROUND);
        pillarandplatform();
        serverframe();
        EXPECT_EQ(floatingchunkcount, 0);
        mapremoveone(101, 100, 40);
        detachscan();
        ASSERT_EQ(floatingchunkcount, 1);
        const FloatingChunk& c = floatingchunks[0];
        EXPECT_EQ(c.handled, 0);
        EXPECT_EQ(c.endnode - c.firstnode, 12); // one run per platform column
        // The platform's columns and the ring of columns the fill looked at.
        EXPECT_EQ(c.xmin, 101);
        EXPECT_EQ(c.xmax, 106);
        EXPECT_EQ(c.ymin, 98);
        EXPECT_EQ(c.ymax, 102);
        EXPECT_EQ(c.zmin, 40);
        EXPECT_EQ(c.zmax, 40);
        if (client) {
            ModelInstance made[DETACH_MAX_CHUNKS];
            ASSERT_EQ(detachclienthandle(0, made), 1);
            EXPECT_EQ(made[0].model->voxelcount, 12);
            kv6free(made[0].model);
        } else {
            detachserverhandle();
        }
        EXPECT_EQ(floatingchunkcount, 0);
        for (int y = 99; y <= 101; y++)
            for (int x = 102; x <= 105; x++) {
                EXPECT_EQ(mapsolidraw(x, y, 40), 0);
                EXPECT_EQ(mapsolidraw(x, y, GROUND), 1);
            }
        for (int z = 40; z < GROUND; z++)
            EXPECT_EQ(mapsolidraw(100, 100, z), 1) << "pillar voxel " << z;
    }
}

// A platform column above a neighbour's run: grounded only when they share a
// face, however small.
struct ContactCase {
    const char* name;
    int dx, dy;     // where the supporting pillar stands relative to the platform
    int pillartop;  // top z of the pillar
    bool grounded;
};

TEST_F(Detach, SupportNeedsAFaceContact)
{
    const ContactCase cases[] = {
        {"one voxel of overlap", 1, 0, 42, true},
        {"overlap on the -y side", 0, -1, 42, true},
        {"pillar starts just below the platform", 1, 0, 43, false},
        {"pillar only at a diagonal", 1, 1, 30, false},
    };
    for (const ContactCase& k : cases) {
        loadflatmap(GROUND);
        // Platform run z 40..42 at (200, 200), held up by a stem that is then dug.
        stack(200, 200, 40, GROUND - 1);
        stack(200 + k.dx, 200 + k.dy, k.pillartop, GROUND - 1);
        mapremovecolumn3(200, 200, 44); // removes z 43..45 of the stem
        serverframe();
        EXPECT_EQ(mapsolidraw(200, 200, 40), k.grounded ? 1 : 0) << k.name;
        EXPECT_EQ(mapsolidraw(200, 200, 46), 1) << k.name;
    }
}

TEST_F(Detach, OneChunkIsFoundOncePerScan)
{
    // A 5 x 5 slab at z = 30 on two legs; both legs are cut before one scan,
    // and a crater leaves many candidate runs of the same slab.
    for (int y = 300; y < 305; y++)
        for (int x = 300; x < 305; x++)
            mapbuild(x, y, 30, 0x30A030);
    stack(300, 300, 31, GROUND - 1);
    stack(304, 304, 31, GROUND - 1);
    mapremoveone(300, 300, 31);
    mapremoveone(304, 304, 31);
    mapremovebox3(302, 302, 30); // crater in the middle: the slab becomes a ring
    detachscan();
    ASSERT_EQ(floatingchunkcount, 1);
    EXPECT_EQ(floatingchunks[0].endnode - floatingchunks[0].firstnode, 25 - 9);
    detachserverhandle();
    for (int y = 300; y < 305; y++)
        for (int x = 300; x < 305; x++)
            EXPECT_EQ(mapsolidraw(x, y, 30), 0);
    EXPECT_EQ(mapsolidraw(300, 300, 40), 1); // the legs below the cuts stay
}

TEST_F(Detach, AtMost32ChunksPerScanAndTheRestOfThatFrameIsLost)
{
    // 40 stems; cutting each leaves a floating piece z 50..54.
    for (int i = 0; i < 40; i++)
        stack(10 + 3 * i, 10, 50, GROUND - 1);
    for (int i = 0; i < 40; i++)
        mapremoveone(10 + 3 * i, 10, 55);
    detachscan();
    EXPECT_EQ(floatingchunkcount, DETACH_MAX_CHUNKS);
    detachserverhandle();
    int left = 0;
    for (int i = 0; i < 40; i++)
        left += mapsolidraw(10 + 3 * i, 10, 52);
    EXPECT_EQ(left, 40 - DETACH_MAX_CHUNKS);
    serverframe(); // no new removals: the pieces missed stay hanging
    EXPECT_EQ(floatingchunkcount, 0);
    int stillleft = 0;
    for (int i = 0; i < 40; i++)
        stillleft += mapsolidraw(10 + 3 * i, 10, 52);
    EXPECT_EQ(stillleft, left);
}

TEST_F(Detach, TheFillDoesNotWrapAndTheOppositeEdgeIsRecompiled)
{
    // A wall at x = 510..511 up to z = 20; an overhang at (0, 200, 30) whose
    // only contact once its stem is cut is the wall across the map edge.
    for (int y = 195; y <= 205; y++) {
        stack(510, y, 20, GROUND - 1);
        stack(511, y, 20, GROUND - 1);
    }
    stack(0, 200, 30, GROUND - 1);
    ASSERT_EQ(mapcolorslot(511, 200, 30), nullptr) << "covered by the column across the edge";
    mapremoveone(0, 200, 31);
    detachscan();
    ASSERT_EQ(floatingchunkcount, 1);
    EXPECT_EQ(floatingchunks[0].xmin, 0);
    EXPECT_EQ(detachremove(0), 1);
    EXPECT_EQ(detachremove(0), 0);
    EXPECT_EQ(mapsolidraw(0, 200, 30), 0);
    EXPECT_EQ(mapcolorslot(511, 200, 30), nullptr) << "still hidden until the border pass";
    detachborders();
    EXPECT_EQ(floatingchunkcount, 0);
    EXPECT_EQ(mapsolidraw(511, 200, 30), 1);
    EXPECT_NE(mapcolorslot(511, 200, 30), nullptr);
}

TEST_F(Detach, TheDebrisModelIsLaidOutByXThenYThenDown)
{
    // Chunk: column (100, 100) z 40..42 and (101, 100) z 41.
    stack(100, 100, 40, GROUND - 1);
    mapbuild(101, 100, 41, 0xC08040);
    uint32_t words[4] = {*mapcolorslot(100, 100, 40), *mapcolorslot(100, 100, 41), *mapcolorslot(100, 100, 42),
                         *mapcolorslot(101, 100, 41)};
    mapremoveone(100, 100, 43);
    // Shades other than 127 show whether they were applied.
    words[1] = *mapcolorslot(100, 100, 41) = (words[1] & 0xFFFFFF) | 0x40000000;
    detachscan();
    ASSERT_EQ(floatingchunkcount, 1);
    ModelInstance made[DETACH_MAX_CHUNKS];
    ASSERT_EQ(detachclienthandle(5, made), 1);
    EXPECT_EQ(floatingchunkcount, 0);
    EXPECT_EQ(mapsolidraw(100, 100, 41), 0);
    EXPECT_EQ(mapsolidraw(101, 100, 41), 0);
    const ModelInstance& o = made[0];
    const KV6Model* m = o.model;
    ASSERT_NE(m, nullptr);
    // The box takes in the neighbour columns the fill looked at: x 99..102, y 99..101.
    EXPECT_EQ(m->xsize, 4);
    EXPECT_EQ(m->ysize, 3);
    EXPECT_EQ(m->zsize, 3);
    EXPECT_EQ(m->xpivot, 2.0f);
    EXPECT_EQ(m->ypivot, 1.5f);
    EXPECT_EQ(m->zpivot, 1.5f);
    EXPECT_EQ(o.pos.x, 101.0f);
    EXPECT_EQ(o.pos.y, 100.5f);
    EXPECT_EQ(o.pos.z, 41.5f);
    EXPECT_EQ(o.xaxis.x, 1.0f);
    EXPECT_EQ(o.yaxis.y, 1.0f);
    EXPECT_EQ(o.zaxis.z, 1.0f);
    EXPECT_EQ(o.xaxis.y + o.xaxis.z + o.yaxis.x + o.yaxis.z + o.zaxis.x + o.zaxis.y, 0.0f);
    ASSERT_EQ(m->voxelcount, 4);
    const int z[4] = {0, 1, 2, 1};
    const int faces[4] = {1 | 2 | 4 | 8 | 16, 1 | 4 | 8, 1 | 2 | 4 | 8 | 32, 2 | 4 | 8 | 16 | 32};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(m->voxels[i].z, z[i]) << i;
        EXPECT_EQ(m->voxels[i].faces, faces[i]) << i;
        EXPECT_EQ(m->voxels[i].normal, 0) << i;
        EXPECT_EQ(m->voxels[i].color, mapapplyshade(words[i])) << i;
        EXPECT_EQ(m->voxels[i].color >> 24, 0u) << i;
    }
    EXPECT_NE(m->voxels[1].color, words[1] & 0xFFFFFF);
    const int slices[4] = {0, 3, 1, 0};
    for (int x = 0; x < 4; x++) {
        EXPECT_EQ(m->slicecounts[x], slices[x]) << x;
        for (int y = 0; y < 3; y++)
            EXPECT_EQ(m->columncounts[x * 3 + y], y == 1 ? slices[x] : 0) << x << "," << y;
    }
    kv6free(made[0].model);
}

TEST_F(Detach, AClientAtItsObjectLimitLeavesTheChunkHanging)
{
    stack(100, 100, 40, GROUND - 1);
    mapremoveone(100, 100, 45);
    detachscan();
    ASSERT_EQ(floatingchunkcount, 1);
    ModelInstance made[DETACH_MAX_CHUNKS];
    EXPECT_EQ(detachclienthandle(WORLD_OBJECT_LIMIT, made), 0);
    ASSERT_EQ(floatingchunkcount, 1);
    EXPECT_EQ(floatingchunks[0].handled, 1);
    EXPECT_EQ(mapsolidraw(100, 100, 42), 1);
    // Re-checked every frame, never handled again, even below the limit.
    detachscan();
    ASSERT_EQ(floatingchunkcount, 1);
    EXPECT_EQ(detachclienthandle(0, made), 0);
    EXPECT_EQ(mapsolidraw(100, 100, 42), 1);
    // Building it back onto its stem makes it grounded: the next scan drops it.
    mapbuild(100, 100, 45, 0x808080);
    detachscan();
    EXPECT_EQ(floatingchunkcount, 0);
}

TEST_F(Detach, ARunContinuesThroughASeparator)
{
    // A plus of five columns z 30..59 with the arms' z = 35 dug out: the
    // centre's colour lists end in a separator at z = 36, and the arms' upper
    // parts touch the centre only above it. They rest on the centre column and
    // must stay.
    const int arms[4][2] = {{99, 100}, {101, 100}, {100, 99}, {100, 101}};
    stack(100, 100, 30, GROUND - 1);
    for (const auto& a : arms)
        stack(a[0], a[1], 30, GROUND - 1);
    for (const auto& a : arms)
        mapremoveone(a[0], a[1], 35);
    const SlabHeader* centre = mapcolumn(100, 100);
    ASSERT_NE(centre->nextoffset, 0);
    const SlabHeader* separator = slabnext(centre);
    ASSERT_EQ(separator->airstart, 36);
    ASSERT_EQ(separator->topstart, 36);
    serverframe();
    for (int z = 30; z < GROUND; z++)
        EXPECT_EQ(mapsolidraw(100, 100, z), 1) << z;
    for (const auto& a : arms)
        EXPECT_EQ(mapsolidraw(a[0], a[1], 32), 1);
}

TEST_F(Detach, DebrisFallsAndBouncesOffTheFirstCrossedFace)
{
    stack(102, 100, 10, GROUND - 1); // a wall column beside the drop
    struct Step {
        const char* name;
        DebrisObject start;
        float dt;
        int bounced;
        DebrisObject end;
    };
    const Step steps[] = {
        {"free fall", {{100.5f, 100.5f, 50.5f}, {0, 0, 0}}, 0.125f, 0, {{100.5f, 100.5f, 51.0f}, {0, 0, 0.125f}}},
        {"onto the ground", {{100.5f, 100.5f, 59.5f}, {0, 0, 1}}, 0.25f, 1,
         {{100.5f, 100.5f, 59.5f}, {0, 0, -0.625f}}},
        {"into the wall", {{101.5f, 100.5f, 40.25f}, {1, 0, 0}}, 0.03125f, 1,
         {{101.5f, 100.5f, 40.25f}, {-0.5f, 0, 0.015625f}}},
        {"corner: z is reflected first", {{101.5f, 100.5f, 59.5f}, {1, 0, 1}}, 0.03125f, 1,
         {{101.5f, 100.5f, 59.5f}, {0.5f, 0, -0.515625f}}},
    };
    for (const Step& k : steps) {
        DebrisObject o = k.start;
        EXPECT_EQ(debrisstep(&o, k.dt), k.bounced) << k.name;
        for (int i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(o.pos[i], k.end.pos[i]) << k.name << " pos " << i;
            EXPECT_FLOAT_EQ(o.vel[i], k.end.vel[i]) << k.name << " vel " << i;
        }
    }
}

TEST(DetachSweep, AGeneratedMapLosesNothing)
{
    mapgenerate(1766000000);
    mapload();
    std::vector<uint8_t> before = savedbytes();
    detachsweep();
    EXPECT_EQ(floatingchunkcount, 0);
    EXPECT_TRUE(savedbytes() == before);
}

TEST(DetachSweep, PlantedIslandsAreRemovedAndNothingElse)
{
    loadheightmap(hillheight);
    // A grounded overhang: a pillar from the hillside with an arm; it stays.
    int x0 = 260, y0 = 260, top = maptopz(x0, y0);
    stack(x0, y0, 5, top - 1);
    for (int x = x0 + 1; x <= x0 + 6; x++)
        mapbuild(x, y0, 5, 0x808080);
    std::vector<uint8_t> before = savedbytes();
    // Islands well above the hills: a single voxel, a slab, and a two-layer
    // block with a hole, in three different rows and one spanning many rows.
    mapbuild(40, 40, 3, 0xFF0000);
    for (int y = 100; y < 140; y++)
        for (int x = 50; x < 53; x++)
            mapbuild(x, y, 4, 0x00FF00);
    for (int z = 2; z <= 3; z++)
        for (int y = 400; y < 406; y++)
            for (int x = 400; x < 406; x++)
                if (x != 402 || y != 402)
                    mapbuild(x, y, z, 0x0000FF);
    detachsweep();
    EXPECT_EQ(floatingchunkcount, 0);
    EXPECT_EQ(mapsolidraw(x0 + 6, y0, 5), 1);
    EXPECT_TRUE(savedbytes() == before);
}

} // namespace
