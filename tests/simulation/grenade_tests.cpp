// Grenade flight: bounce rules on floors, walls, corners and the water layer;
// the fuse; explosion damage and crater decisions.
#include <gtest/gtest.h>

#include <climits>

#include "mapfixture.h"
#include "simulation/grenade.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

namespace {

// A grenade thrown by slot 0 and due at time 100. Stepping does not need the due time, and the
// damage tests rely on the owner being slot 0.
Grenade at(float x, float y, float z, float vx, float vy, float vz)
{
    return Grenade{{x, y, z}, {vx, vy, vz}, 100, 0};
}

// Dropped from rest 2.5 voxels above the ground, so x and y must stay exactly where they began and
// only z may change.
TEST(GrenadeFlight, DropOntoFlatGroundBouncesStraightUp)
{
    loadflatmap(40);
    const float dt = 1.0f / 64;
    Grenade g = at(100.5f, 100.5f, 37.5f, 0, 0, 0);
    int bounces = 0;
    for (int i = 0; i < 400; i++) {
        Grenade before = g;
        if (grenadestep(&g, dt)) {
            bounces++;
            EXPECT_EQ(g.pos[2], before.pos[2]); // back at the last free position
            // The step adds dt to the downward speed before it looks for a hit, so the bounce acts
            // on the sum. A speed of 31/64 before the step becomes 0.5 and leaves as -0.18.
            EXPECT_FLOAT_EQ(g.vel[2], -(before.vel[2] + dt) * 0.36f);
        }
        ASSERT_LT(g.pos[2], 40.0f);
        ASSERT_EQ(g.pos[0], 100.5f);
        ASSERT_EQ(g.pos[1], 100.5f);
    }
    EXPECT_GE(bounces, 3);
}

TEST(GrenadeFlight, BounceReflectsTheCrossedAxis)
{
    struct Box {
        int x0, y0, z0, x1, y1, z1;
    };
    // An axis turns round when undoing it alone leads back to air, or when its step alone runs
    // into solid. Moving (1, 0, 1) leads to voxel (110, 100, 34). With the full wall (110, 100,
    // 33) is solid, so x turns; with the step that voxel is air, so z turns. In the inner corner
    // neither x nor y helps, and the velocity only shrinks: (1, 1, 0) becomes (0.36, 0.36, 0).
    struct Case {
        const char* what;
        Box solid[3];
        float v[3];      // the move of one 1/32 s step, starting in voxel (109, 100, 33)
        float after[3];  // velocity after the bounce, before the 0.36 factor
    } cases[] = {
        {"straight into a wall", {{110, 95, 30, 110, 105, 39}}, {1, 0, 0}, {-1, 0, 0}},
        {"diagonally down into a wall: only the x step enters solid",
         {{110, 95, 30, 110, 105, 39}}, {1, 0, 1}, {-1, 0, 1}},
        {"diagonally down onto a step: going back in z alone is air",
         {{110, 95, 34, 120, 105, 39}}, {1, 0, 1}, {1, 0, -1}},
        {"three axes onto a step", {{110, 101, 34, 120, 105, 39}}, {1, 1, 1}, {1, 1, -1}},
        {"outer corner: x is tested before y", {{110, 101, 33, 110, 101, 33}}, {1, 1, 0}, {-1, 1, 0}},
        {"inner corner: no axis qualifies",
         {{110, 101, 33, 110, 101, 33}, {109, 101, 33, 109, 101, 33}, {110, 100, 33, 110, 100, 33}},
         {1, 1, 0}, {1, 1, 0}},
    };
    const float dt = 1.0f / 32; // one step moves the grenade by its velocity
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadflatmap(40);
        // Unused places in solid are all zero, and x1 of 0 marks them.
        for (const Box& b : c.solid)
            if (b.x1)
                buildbox(b.x0, b.y0, b.z0, b.x1, b.y1, b.z1);
        // The step adds dt to the z speed first. Taking it off here makes the move exactly c.v.
        Grenade g = at(109.5f, 100.5f, 33.5f, c.v[0], c.v[1], c.v[2] - dt);
        ASSERT_EQ(grenadestep(&g, dt), 1);
        // After a hit the grenade stays at the start of the step, not at the point of contact.
        EXPECT_EQ(g.pos[0], 109.5f);
        EXPECT_EQ(g.pos[1], 100.5f);
        EXPECT_EQ(g.pos[2], 33.5f);
        for (int a = 0; a < 3; a++)
            EXPECT_FLOAT_EQ(g.vel[a], c.after[a] * 0.36f) << "axis " << a;
    }
}

TEST(GrenadeFlight, SinksThroughTheWaterLayerAndRestsInIt)
{
    loadflatmap(MAP_DEPTH - 1); // z 62 air, z 63 the bottom layer
    const float dt = 1.0f / 64;
    Grenade g = at(100.5f, 100.5f, 61.5f, 0, 0, 0);
    int inwater = 0, bounced = 0;
    for (int i = 0; i < 200 && !bounced; i++) {
        bounced = grenadestep(&g, dt);
        // Counts the steps that end inside z 63 without a bounce. The loop stops at the first
        // bounce.
        inwater += !bounced && g.pos[2] >= 63.0f;
    }
    ASSERT_TRUE(bounced);
    EXPECT_GT(inwater, 0); // entering z 63 finds air (tested as z 62)
    EXPECT_GE(g.pos[2], 63.0f);
    EXPECT_LT(g.pos[2], 64.0f);
    // Further steps must neither lift it out of the layer nor push it through the bottom of the
    // map.
    for (int i = 0; i < 200; i++) {
        grenadestep(&g, dt);
        ASSERT_GE(g.pos[2], 63.0f);
        ASSERT_LT(g.pos[2], 64.0f);
    }
    int voxel[3];
    // No crater in the water layer, yet the voxel is still filled in.
    EXPECT_EQ(grenadecrater(&g, voxel), 0);
    EXPECT_EQ(voxel[2], 63);
}

TEST(GrenadeFuse, ThrowDueAndRemove)
{
    playerinit(3, TOOL_GRENADE, WEAPON_SEMI, 0, 0, SPAWN_BLOCK_COLOR, "t");
    PlayerState& p = players[3];
    p.eye[0] = 10, p.eye[1] = 20, p.eye[2] = 30;
    p.forward[0] = 0.6f, p.forward[1] = 0, p.forward[2] = 0.8f;
    p.vel[0] = 0.1f, p.vel[1] = 0.2f, p.vel[2] = 0.3f;
    Grenade g;
    // Thrown at time 5 with 2.5 to run, so it is due at 7.5. Its velocity is the view direction
    // plus the player's own: 0.6 + 0.1 on x and 0.8 + 0.3 on z.
    ASSERT_EQ(grenadethrow(3, 2.5f, 5, &g), 1);
    EXPECT_EQ(g.owner, 3);
    EXPECT_EQ(g.pos[2], 30.0f);
    EXPECT_FLOAT_EQ(g.vel[0], 0.7f);
    EXPECT_FLOAT_EQ(g.vel[1], 0.2f);
    EXPECT_FLOAT_EQ(g.vel[2], 1.1f);
    EXPECT_EQ(g.explodeat, 7.5f);
    // Due only once the time has passed, not at the exact moment.
    EXPECT_EQ(grenadedue(&g, 7.5f), 0);
    EXPECT_EQ(grenadedue(&g, 7.51f), 1);
    EXPECT_EQ(grenadethrow(32, 1, 5, &g), 0);

    Grenade list[MAX_GRENADES] = {at(1, 0, 0, 0, 0, 0), at(2, 0, 0, 0, 0, 0), at(3, 0, 0, 0, 0, 0)};
    int count = 3;
    // Removal does not keep the order. A loop that removes while walking upwards has to look at
    // the same index again.
    grenaderemove(list, &count, 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list[0].pos[0], 3.0f); // the last one takes the freed slot
    EXPECT_EQ(list[1].pos[0], 2.0f);
}

// Slots 0 and 2 share a team and slot 1 is the enemy. The grenade hangs in open air, and players
// are placed relative to it by their eyes.
class GrenadeDamage : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadflatmap(40);
        // Players are global, so those left by an earlier test are cleared first.
        for (int i = 0; i < MAX_PLAYERS; i++)
            players[i] = PlayerState{};
        playerinit(0, TOOL_GRENADE, WEAPON_SEMI, 0, 0, SPAWN_BLOCK_COLOR, "thrower");
        playerinit(1, TOOL_GUN, WEAPON_SEMI, 1, 0, SPAWN_BLOCK_COLOR, "enemy");
        playerinit(2, TOOL_GUN, WEAPON_SEMI, 0, 0, SPAWN_BLOCK_COLOR, "mate");
        // Must come before place, which adds its offsets to this position.
        g = at(200.5f, 200.5f, 20.5f, 0, 0, 0);
        place(0, 30, 0, 0);
    }
    void place(int slot, float dx, float dy, float dz)
    {
        players[slot].eye[0] = g.pos[0] + dx;
        players[slot].eye[1] = g.pos[1] + dy;
        players[slot].eye[2] = g.pos[2] + dz;
    }
    Grenade g;
};

// Damage is 4096 over the squared distance, cut to a whole number: 4096 / 16 = 256. The range is
// tested per axis, below 16 on each: (15, 15, 0) is over 21 away and still gets 4096 / 450 = 9,
// while (16, 0, 0) gets nothing. At 0.001 the quotient would pass INT_MAX, so it is held there.
TEST_F(GrenadeDamage, FallsWithTheSquareOfTheDistance)
{
    struct Case {
        float d[3];
        int damage;
    } cases[] = {
        {{4, 0, 0}, 256},         {{0, -8, 0}, 64},         {{0, 0, -15.9f}, 16}, {{11, 11, 3.5f}, 16},
        {{16, 0, 0}, 0},          {{0, 0, 16.5f}, 0},       {{15, 15, 0}, 9},     {{0, 0, 0}, INT_MAX},
        {{0.001f, 0, 0}, INT_MAX}, {{0.5f, 0, 0}, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d[0] << " " << c.d[1] << " " << c.d[2]);
        place(1, c.d[0], c.d[1], c.d[2]);
        EXPECT_EQ(grenadedamage(&g, 1), c.damage);
    }
}

TEST_F(GrenadeDamage, TeamWallsAndTheDead)
{
    place(0, 8, 0, 0);
    place(1, 4, 0, 0);
    place(2, 4, 0, 0);
    EXPECT_EQ(grenadedamage(&g, 0), 64); // the thrower is hurt by its own grenade
    EXPECT_EQ(grenadedamage(&g, 1), 256);
    EXPECT_EQ(grenadedamage(&g, 2), 0); // team-mates are not
    place(1, -6, 0, 0);
    // The wall at x 196 lies between the enemy's eye at 194.5 and the grenade at 200.5.
    buildbox(196, 195, 15, 196, 205, 25);
    EXPECT_EQ(grenadedamage(&g, 1), 0); // behind a wall
    place(1, 0, 6, 0);
    // Out from behind the wall, at distance 6: 4096 / 36 is 113.8, and the fraction is dropped.
    EXPECT_EQ(grenadedamage(&g, 1), 113);
    players[1].alive = 0;
    EXPECT_EQ(grenadedamage(&g, 1), 0);
    // Brought back to life so that the next check depends on connected alone.
    players[1].alive = 1;
    players[1].connected = 0;
    EXPECT_EQ(grenadedamage(&g, 1), 0);
    EXPECT_EQ(grenadedamage(&g, 7), 0); // an empty slot
}

// Voxels are rounded down and not towards zero, so x -0.1 is voxel -1 and outside. x and y must
// lie in 0 to 511. z may be from -1, one above the map, to 62. The voxel is reported even when
// there is no crater.
TEST(GrenadeCrater, OnlyInsideTheMapAndAboveTheWater)
{
    struct Case {
        float pos[3];
        int crater;
        int voxel[3];
    } cases[] = {
        {{10.5f, 20.5f, 30.5f}, 1, {10, 20, 30}},  {{10.5f, 20.5f, -0.5f}, 1, {10, 20, -1}},
        {{10.5f, 20.5f, -1.5f}, 0, {10, 20, -2}},  {{10.5f, 20.5f, 62.9f}, 1, {10, 20, 62}},
        {{10.5f, 20.5f, 63.2f}, 0, {10, 20, 63}},  {{-0.1f, 20.5f, 30.5f}, 0, {-1, 20, 30}},
        {{511.9f, 511.9f, 30.5f}, 1, {511, 511, 30}}, {{512.0f, 20.5f, 30.5f}, 0, {512, 20, 30}},
    };
    for (const Case& c : cases) {
        Grenade g = at(c.pos[0], c.pos[1], c.pos[2], 0, 0, 0);
        int voxel[3];
        EXPECT_EQ(grenadecrater(&g, voxel), c.crater) << c.pos[0] << " " << c.pos[1] << " " << c.pos[2];
        EXPECT_EQ(voxel[0], c.voxel[0]);
        EXPECT_EQ(voxel[1], c.voxel[1]);
        EXPECT_EQ(voxel[2], c.voxel[2]);
    }
}

} // namespace
