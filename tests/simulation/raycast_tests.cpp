// Ray casts, line of sight and the aim filter: the listed edge cases, and the
// fixed-point ray cast against a plain floating-point voxel walk on random
// rays over rough terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "mapfixture.h"
#include "simulation/player.h"
#include "simulation/raycast.h"
#include "world/edit.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/voxelmap.h"

namespace {

RayHit cast(float ox, float oy, float oz, float dx, float dy, float dz)
{
    const float o[3] = {ox, oy, oz}, d[3] = {dx, dy, dz};
    return mapraycast(o, d);
}

void expecthit(const RayHit& r, int x, int y, int z, int face)
{
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.z, z);
    EXPECT_EQ(r.face, face);
    EXPECT_NE(r.slot, nullptr);
    EXPECT_EQ(r.slot, mapcolorslot(x, y, z));
}

class RayCast : public ::testing::Test {
protected:
    void SetUp() override { loadflatmap(40); }
};

TEST_F(RayCast, VerticalRays)
{
    expecthit(cast(100.5f, 100.5f, 10.5f, 0, 0, 1), 100, 100, 40, 4);
    expecthit(cast(100.5f, 100.5f, -20.5f, 0, 0, 1), 100, 100, 40, 4); // from above the world
    buildbox(100, 100, 20, 100, 100, 22); // an overhang
    expecthit(cast(100.5f, 100.5f, 35.5f, 0, 0, -1), 100, 100, 22, 5);
    expecthit(cast(100.5f, 100.5f, 10.5f, 0, 0, 1), 100, 100, 20, 4);
    RayHit up = cast(101.5f, 100.5f, 35.5f, 0, 0, -1);
    EXPECT_EQ(up.slot, nullptr); // leaves the top of the world
    EXPECT_EQ(up.z, -1);
    EXPECT_EQ(up.face, 5);
}

TEST_F(RayCast, LeavesTheMapHorizontally)
{
    struct Case {
        float d[3];
        int x, y, face;
    } cases[] = {
        {{1, 0, 0}, 512, 100, 0},
        {{-1, 0, 0}, -1, 100, 1},
        {{0, 1, 0}, 100, 512, 2},
        {{0, -1, 0}, 100, -1, 3},
    };
    for (const Case& c : cases) {
        RayHit r = cast(100.5f, 100.5f, 20.5f, c.d[0], c.d[1], c.d[2]);
        EXPECT_EQ(r.slot, nullptr);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.z, 20);
        EXPECT_EQ(r.face, c.face);
    }
}

TEST_F(RayCast, StartInsideTheBottomSolidOrOffTheMap)
{
    for (RayHit r : {cast(100.5f, 100.5f, 45.5f, 1, 0, -1), cast(-3.5f, 100.5f, 20.5f, 1, 0, 0),
                     cast(100.5f, 600.5f, 20.5f, 0, 0, 1)}) {
        EXPECT_EQ(r.slot, nullptr);
        EXPECT_EQ(r.face, -1);
    }
}

TEST_F(RayCast, TiesGoVerticalFirstThenY)
{
    // From a voxel centre along a diagonal every boundary is met at once.
    buildbox(101, 100, 20, 101, 100, 20);
    buildbox(100, 101, 20, 100, 101, 20);
    buildbox(100, 100, 21, 100, 100, 21);
    expecthit(cast(100.5f, 100.5f, 20.5f, 1, 1, 1), 100, 100, 21, 4);
    expecthit(cast(100.5f, 100.5f, 20.5f, 1, 1, 0), 100, 101, 20, 2);
    expecthit(cast(100.5f, 100.5f, 20.5f, 1, 0.999f, 0), 101, 100, 20, 0);
}

TEST_F(RayCast, HitsTheBottomOfAnOverhangSideways)
{
    // A horizontal ray into the bottom-coloured run above a gap.
    buildbox(110, 90, 18, 110, 110, 25);
    mapremovebox3(110, 100, 23); // gap z 22..24 in columns 109..111
    expecthit(cast(100.5f, 100.5f, 21.5f, 1, 0, 0), 110, 100, 21, 0);
    expecthit(cast(100.5f, 100.5f, 25.5f, 1, 0, 0), 110, 100, 25, 0);
    expecthit(cast(110.5f, 100.5f, 23.5f, 0, 0, -1), 110, 100, 21, 5);
    expecthit(cast(110.5f, 100.5f, 23.5f, 0, 0, 1), 110, 100, 25, 4);
}

TEST(RayCastDamagedMap, ExposedVoxelWithoutColourIsNoSlot)
{
    // A loaded map may leave a visible voxel uncoloured; the cast must not hand
    // out the word after that column's header.
    std::vector<uint8_t> tops(MAP_COLUMNS, 40);
    int column = columnindex(100, 100);
    tops[column] = 30;
    loadtopsmap(tops.data(), column);
    RayHit down = cast(100.5f, 100.5f, 10.5f, 0, 0, 1);
    EXPECT_EQ(down.z, 30);
    EXPECT_EQ(down.face, 4);
    EXPECT_EQ(down.slot, nullptr);
    RayHit side = cast(90.5f, 100.5f, 35.5f, 1, 0, 0);
    EXPECT_EQ(side.x, 100);
    EXPECT_EQ(side.face, 0);
    EXPECT_EQ(side.slot, nullptr);
}

// A plain floating-point voxel walk in double precision. neartie records
// whether some step was decided by a gap between two boundary crossings small
// enough for the fixed-point walk to decide it the other way: it measures in
// 1/1024 of a major-axis step and its increment per voxel along a minor axis
// is truncated, so after k steps along such an axis its distance to the next
// boundary may be short by up to k + 2 units.
struct Walk {
    int x, y, z, face;
    bool hit;
    bool neartie;
};

Walk referencewalk(const float* o, const float* d)
{
    int v[3], count[3] = {0, 0, 0};
    double tmax[3], tdelta[3], size[3];
    for (int a = 0; a < 3; a++)
        size[a] = std::fabs(double(d[a]));
    int major = size[0] >= size[1] && size[0] >= size[2] ? 0 : (size[1] >= size[2] ? 1 : 2);
    for (int a = 0; a < 3; a++) {
        // The cast gives an axis at most one voxel per 2,097,151 / 1024 major
        // steps, also an axis it does not move along (towards + then).
        double slowest = size[major] * 1024 / 2097151;
        if (size[a] < slowest)
            size[a] = slowest;
        v[a] = int(std::floor(o[a]));
        tmax[a] = d[a] >= 0 ? (v[a] + 1 - double(o[a])) / size[a] : (double(o[a]) - v[a]) / size[a];
        tdelta[a] = 1 / size[a];
    }
    auto slack = [&](int a) { return a == major ? 1.0 : count[a] + 2.0; };
    int top = std::min(v[2], 0);
    Walk w{v[0], v[1], v[2], -1, false, false};
    for (;;) {
        int axis = tmax[2] <= tmax[0] && tmax[2] <= tmax[1] ? 2 : (tmax[0] < tmax[1] ? 0 : 1);
        for (int other = 0; other < 3; other++)
            if (other != axis &&
                std::fabs(tmax[other] - tmax[axis]) * size[major] * 1024 < slack(axis) + slack(other))
                w.neartie = true;
        int s = d[axis] >= 0 ? 1 : -1;
        v[axis] += s;
        count[axis]++;
        tmax[axis] += tdelta[axis];
        w.x = v[0], w.y = v[1], w.z = v[2];
        w.face = axis * 2 + (s > 0 ? 0 : 1);
        if (axis == 2 && v[2] < top)
            return w;
        if (axis != 2 && (unsigned(v[0]) >= unsigned(MAP_SIZE) || unsigned(v[1]) >= unsigned(MAP_SIZE)))
            return w;
        if (mapsolidraw(v[0], v[1], v[2])) {
            w.hit = true;
            return w;
        }
    }
}

TEST(RayCastCompare, AgreesWithAFloatingPointWalk)
{
    // A generated world with floating bars and caves added, so rays meet top
    // faces, sides, overhang bottoms and multi-slab columns.
    mapgenerate(20261218);
    mapload();
    std::mt19937 random(12345);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (int i = 0; i < 60; i++) {
        int x = int(uniform(160, 350)), y = int(uniform(160, 350)), z = int(uniform(10, 30));
        int length = int(uniform(3, 20));
        if (i % 2)
            buildbox(x, y, z, x + length, y, z + 1);
        else
            buildbox(x, y, z, x, y + length, z);
        mapremovebox3(int(uniform(160, 350)), int(uniform(160, 350)), int(uniform(25, 55)));
    }

    int rays = 0, hits = 0, hitdiffs = 0;
    while (rays < 20000) {
        float o[3] = {uniform(150, 360), uniform(150, 360), uniform(-5, 40)};
        if (mapsolidraw(int(std::floor(o[0])), int(std::floor(o[1])), int(std::floor(o[2]))))
            continue; // start in air
        float d[3] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        if (rays % 4 == 0)
            d[2] *= 0.05f; // many near-horizontal rays travel far
        rays++;
        RayHit r = mapraycast(o, d);
        Walk w = referencewalk(o, d);
        bool same = r.x == w.x && r.y == w.y && r.z == w.z && r.face == w.face && (r.slot != nullptr) == w.hit;
        if (same) {
            if (w.hit) {
                hits++;
                ASSERT_EQ(r.slot, mapcolorslot(r.x, r.y, r.z));
            }
            continue;
        }
        ASSERT_TRUE(w.neartie) << "ray " << o[0] << " " << o[1] << " " << o[2] << " dir " << d[0] << " " << d[1]
                               << " " << d[2] << ": cast " << r.x << " " << r.y << " " << r.z << " face " << r.face
                               << ", walk " << w.x << " " << w.y << " " << w.z << " face " << w.face;
        if (w.hit)
            hitdiffs++;
    }
    EXPECT_GT(hits, rays / 3);
    // Near-ties decided the other way come from long rays and stay rare.
    EXPECT_LT(hitdiffs, hits / 30);
    RecordProperty("hits", hits);
    RecordProperty("hits_differing_at_near_ties", hitdiffs);
}

TEST_F(RayCast, LineClear)
{
    const float a[3] = {100.2f, 100.7f, 20.5f}, same[3] = {100.9f, 100.1f, 20.1f};
    EXPECT_EQ(maplineclear(a, same), 1);
    const float b[3] = {110.5f, 105.5f, 25.5f};
    EXPECT_EQ(maplineclear(a, b), 1);
    EXPECT_EQ(maplineclear(b, a), 1);
    buildbox(105, 95, 15, 105, 110, 30);
    EXPECT_EQ(maplineclear(a, b), 0);
    EXPECT_EQ(maplineclear(b, a), 0);
    const float ground[3] = {130.5f, 100.5f, 45.5f};
    const float sky[3] = {130.5f, 100.5f, 20.5f};
    EXPECT_EQ(maplineclear(sky, ground), 0); // the end voxel counts when within reach
    EXPECT_EQ(maplineclear(ground, sky), 0);
}

TEST_F(RayCast, LineClearLooksAtNoMoreThan32Voxels)
{
    const float a[3] = {200.5f, 100.5f, 20.5f}, b[3] = {240.5f, 100.5f, 20.5f};
    buildbox(235, 95, 10, 235, 105, 30); // 35 voxels away
    EXPECT_EQ(maplineclear(a, b), 1);
    buildbox(231, 95, 10, 231, 105, 30); // 31 voxels away
    EXPECT_EQ(maplineclear(a, b), 0);
    // Diagonal: x and y steps alternate, so voxel (217, 117) is the 34th.
    loadflatmap(40);
    const float c[3] = {200.5f, 100.5f, 20.5f}, e[3] = {220.5f, 120.5f, 20.5f};
    buildbox(217, 117, 10, 217, 117, 30);
    EXPECT_EQ(maplineclear(c, e), 1);
    buildbox(210, 110, 10, 210, 110, 30); // the 20th
    EXPECT_EQ(maplineclear(c, e), 0);
}

TEST(AimFilter, SquareTubeAlongTheLineOfSight)
{
    playerinit(4, 3, 0, 0, 0, 0x7F7F7F, "aim");
    PlayerState& p = players[4];
    p.eye[0] = 100, p.eye[1] = 100, p.eye[2] = 30;
    p.forward[0] = 1, p.forward[1] = 0, p.forward[2] = 0;
    p.right[0] = 0, p.right[1] = 1, p.right[2] = 0;
    p.down[0] = 0, p.down[1] = 0, p.down[2] = 1;
    for (float distance : {0.5f, 3.0f, 40.0f, 300.0f}) {
        SCOPED_TRACE(distance);
        auto aim = [&](float side, float below) {
            const float point[3] = {100 + distance, 100 + side, 30 + below};
            return playeraimfilter(4, point);
        };
        EXPECT_EQ(aim(0, 0), 1);
        EXPECT_EQ(aim(1.1f, 0), 1);
        EXPECT_EQ(aim(-1.1f, 1.1f), 1); // a square, not a circle
        EXPECT_EQ(aim(1.3f, 0), 0);
        EXPECT_EQ(aim(0, -1.3f), 0);
        const float behind[3] = {100 - distance, 100, 30};
        EXPECT_EQ(playeraimfilter(4, behind), 0);
    }
}

} // namespace
