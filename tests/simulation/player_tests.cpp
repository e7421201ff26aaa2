// Movement scenarios on small worlds: standing, walking speeds, the step-up
// onto a ledge and when it is refused, walls, ceilings, falls, diagonal keys
// and the map edge.
#include <gtest/gtest.h>

#include <cmath>

#include "mapfixture.h"
#include "simulation/modelslots.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/edit.h"
#include "world/voxelmap.h"

namespace {

constexpr float DT = 1.0f / 64; // exact in binary, so game times add up exactly
constexpr int FLOOR = 40;       // top z of the flat floor

float now = 1; // game time at the end of the last step

int step(int slot = 0)
{
    now += DT;
    return playermove(slot, DT, now);
}

void steps(int n, int slot = 0)
{
    for (int i = 0; i < n; i++)
        step(slot);
}

class PlayerMove : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadflatmap(FLOOR);
        now = 1;
    }

    // A Blue rifleman on column (x, y), settled on the ground.
    PlayerState& standing(int x, int y, int team = 0, int slot = 0)
    {
        playerinit(slot, TOOL_GUN, WEAPON_SEMI, team, 0, SPAWN_BLOCK_COLOR, "tester");
        playerspawn(slot, x, y);
        steps(64, slot);
        return players[slot];
    }
};

TEST_F(PlayerMove, StandingStillStaysGrounded)
{
    PlayerState& p = standing(100, 100);
    float z = p.pos[2];
    EXPECT_LT(z + 2.25f, float(FLOOR));
    EXPECT_GT(z + 2.25f, float(FLOOR) - 0.1f);
    for (int i = 0; i < 300; i++) {
        ASSERT_EQ(step(), 0);
        ASSERT_EQ(p.airborne, 0);
        ASSERT_EQ(p.vel[2], 0.0f);
        ASSERT_EQ(p.pos[2], z);
    }
    EXPECT_FLOAT_EQ(p.pos[0], 100.5f);
    EXPECT_FLOAT_EQ(p.pos[1], 100.5f);
}

TEST_F(PlayerMove, SpeedsTendToTheirLimits)
{
    struct Case {
        const char* what;
        int floor, walk, crouch;
        float speed; // voxels per 1/32 s
        int wading;
    } cases[] = {
        {"running", FLOOR, 0, 0, 0.25f, 0},
        {"walking slowly", FLOOR, 1, 0, 0.125f, 0},
        {"crouched", FLOOR, 0, 1, 0.075f, 0},
        {"wading", MAP_DEPTH - 1, 0, 0, 1.0f / 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadflatmap(c.floor);
        PlayerState& p = standing(100, 100);
        EXPECT_EQ(p.wading, c.wading);
        playersetcrouch(0, c.crouch);
        p.walk = c.walk;
        p.moveforward = 1;
        steps(640);
        EXPECT_NEAR(p.vel[0], c.speed, 1e-4);
        EXPECT_EQ(p.vel[1], 0.0f);
        EXPECT_EQ(p.airborne, 0);
    }
}

TEST_F(PlayerMove, FallingSpeedTendsToOne)
{
    PlayerState& p = standing(100, 100);
    p.pos[2] = -400; // far above the world, where everything is open
    p.airborne = 1;
    steps(640);
    EXPECT_EQ(p.airborne, 1);
    EXPECT_NEAR(p.vel[2], 1.0f, 1e-3);
}

TEST_F(PlayerMove, ClimbsOneVoxelLedgeLookingLevel)
{
    buildbox(104, 90, FLOOR - 1, 120, 110, FLOOR - 1);
    PlayerState& p = standing(100, 100);
    p.moveforward = 1;
    float z0 = 0, vx0 = 0;
    int climbed = 0;
    for (int i = 0; i < 200 && !climbed; i++) {
        z0 = p.pos[2];
        vx0 = p.vel[0];
        step();
        climbed = p.pos[2] < z0 - 0.5f;
    }
    ASSERT_TRUE(climbed);
    EXPECT_FLOAT_EQ(p.pos[2], z0 - 1);
    // The key and friction act first, then the climb halves the speed.
    EXPECT_FLOAT_EQ(p.vel[0], (vx0 + DT) / (DT * 4 + 1) * 0.5f);
    EXPECT_EQ(p.lastclimb, now);
    // The camera starts at the old height and rises over 0.25 s.
    EXPECT_FLOAT_EQ(p.eye[2] - p.pos[2], 1.0f);
    p.moveforward = 0;
    steps(8);
    EXPECT_NEAR(p.eye[2] - p.pos[2], 0.5f, 1e-4);
    steps(9);
    EXPECT_EQ(p.eye[2], p.pos[2]);
    steps(64);
    EXPECT_EQ(p.airborne, 0);
    EXPECT_LT(p.pos[2] + 2.25f, float(FLOOR - 1));
    EXPECT_GT(p.pos[2] + 2.25f, float(FLOOR - 1) - 0.1f);
}

TEST_F(PlayerMove, ClimbsAlongYAndWaitsInYAfterAnXClimb)
{
    // Sideways (+y) into a ledge climbs it the same way.
    buildbox(90, 104, FLOOR - 1, 110, 120, FLOOR - 1);
    PlayerState& p = standing(100, 100);
    float z = p.pos[2];
    p.moveright = 1;
    steps(64);
    EXPECT_FLOAT_EQ(p.pos[2], z - 1);
    EXPECT_GT(p.pos[1], 104.45f);

    // Diagonally into a ledge along x: the x climb lifts the body and y keeps
    // its position and (halved) speed for this step instead of being stopped.
    loadflatmap(FLOOR);
    buildbox(104, 0, FLOOR - 1, 300, 511, FLOOR - 1);
    PlayerState& q = standing(100, 100);
    q.moveforward = 1;
    q.moveright = 1;
    for (int i = 0; i < 200; i++) {
        float y = q.pos[1];
        float z0 = q.pos[2];
        step();
        if (q.pos[2] < z0 - 0.5f) {
            EXPECT_EQ(q.pos[1], y);
            EXPECT_GT(q.vel[1], 0.05f);
            EXPECT_EQ(q.vel[1], q.vel[0]);
            return;
        }
    }
    ADD_FAILURE() << "no climb";
}

TEST_F(PlayerMove, LedgeRefusedWhenCrouchedOrLookingDown)
{
    struct Case {
        const char* what;
        int crouch;
        float forwardz;
        bool climbs;
    } cases[] = {
        {"looking level", 0, 0, true},
        {"looking a little down", 0, 0.45f, true},
        {"looking down at 30 degrees", 0, 0.5f, false},
        {"looking steeply down", 0, 0.8f, false},
        {"crouched", 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadflatmap(FLOOR);
        buildbox(104, 90, FLOOR - 1, 300, 110, FLOOR - 1);
        PlayerState& p = standing(100, 100);
        playersetcrouch(0, c.crouch);
        p.forward[0] = std::sqrt(1 - c.forwardz * c.forwardz);
        p.forward[2] = c.forwardz;
        float z = p.pos[2];
        p.moveforward = 1;
        steps(320);
        if (c.climbs) {
            EXPECT_LT(p.pos[2], z - 0.9f);
            EXPECT_GT(p.pos[0], 105.0f);
        } else {
            EXPECT_EQ(p.pos[2], z);
            EXPECT_LE(p.pos[0] + 0.45f, 104.0f);
            EXPECT_EQ(p.vel[0], 0.0f);
        }
    }
}

TEST_F(PlayerMove, TwoVoxelWallStops)
{
    buildbox(104, 90, FLOOR - 2, 104, 110, FLOOR - 1);
    PlayerState& p = standing(100, 100);
    float z = p.pos[2];
    p.moveforward = 1;
    steps(320);
    EXPECT_EQ(p.pos[2], z);
    EXPECT_LE(p.pos[0] + 0.45f, 104.0f);
    EXPECT_GT(p.pos[0] + 0.45f, 103.9f);
    EXPECT_EQ(p.vel[0], 0.0f);
    EXPECT_EQ(p.lastclimb, 0.0f);
}

TEST_F(PlayerMove, CeilingStopsAJump)
{
    // Without a ceiling the head rises past z = 36; with one at z = 35 it stops below it.
    for (int ceiling : {0, 1}) {
        SCOPED_TRACE(ceiling ? "under a ceiling" : "in the open");
        loadflatmap(FLOOR);
        PlayerState& p = standing(100, 100);
        if (ceiling)
            buildbox(95, 95, 35, 105, 105, 35);
        p.jump = 1;
        float highest = p.pos[2];
        int stoppedinair = 0;
        for (int i = 0; i < 128; i++) {
            float before = p.vel[2];
            step();
            highest = std::min(highest, p.pos[2]);
            stoppedinair |= before < -0.1f && p.vel[2] == 0 && p.airborne;
        }
        EXPECT_EQ(p.airborne, 0);
        if (ceiling) {
            EXPECT_GE(highest - 0.45f, 36.0f);
            EXPECT_TRUE(stoppedinair);
        } else {
            EXPECT_LT(highest - 0.45f, 36.0f);
            EXPECT_FALSE(stoppedinair);
        }
    }
}

TEST_F(PlayerMove, FallDamage)
{
    struct Case {
        float v; // vertical speed after gravity in the landing step
        int result;
    } cases[] = {{0.2f, 0}, {0.3f, -1}, {0.5f, 5}, {0.75f, 81}, {1.0f, 229}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        PlayerState& p = standing(100, 100);
        p.pos[2] = float(FLOOR) - 2.25f - 0.05f; // soles just above the floor
        p.airborne = 1;
        p.vel[0] = 0.1f;
        p.vel[2] = c.v * (1 + DT) - DT; // gravity and damping then give exactly v
        EXPECT_EQ(step(), c.result);
        EXPECT_EQ(p.airborne, 0);
        EXPECT_EQ(p.vel[2], 0.0f);
        float glide = 0.1f / (DT + 1);
        EXPECT_FLOAT_EQ(p.vel[0], c.result ? glide * 0.5f : glide); // hard landings halve the speed
    }
}

TEST_F(PlayerMove, DiagonalKeysAreScaled)
{
    struct Case {
        const char* what;
        int forward, back, left, right;
        float vx, vy; // Blue looks along +x with right = +y
    } cases[] = {
        {"forward", 1, 0, 0, 0, 1, 0},
        {"forward and right", 1, 0, 0, 1, 0.70710677f, 0.70710677f},
        {"back and left", 0, 1, 1, 0, -0.70710677f, -0.70710677f},
        {"forward and back", 1, 1, 0, 0, 1, 0},
        {"left and right", 0, 0, 1, 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerState& p = standing(100, 100);
        p.moveforward = c.forward;
        p.moveback = c.back;
        p.moveleft = c.left;
        p.moveright = c.right;
        step();
        float unit = DT / (DT * 4 + 1);
        EXPECT_FLOAT_EQ(p.vel[0], c.vx * unit);
        EXPECT_FLOAT_EQ(p.vel[1], c.vy * unit);
        EXPECT_NEAR(std::hypot(p.vel[0], p.vel[1]), unit, 1e-7);
    }
}

TEST_F(PlayerMove, CannotLeaveTheMapHorizontally)
{
    PlayerState& p = standing(1, 510, 1); // Green looks along -x, right = -y
    p.moveforward = 1;
    p.moveleft = 1; // towards +y
    for (int i = 0; i < 320; i++) {
        step();
        ASSERT_GE(p.pos[0] - 0.45f, 0.0f);
        ASSERT_LT(p.pos[1] + 0.45f, 512.0f);
    }
    EXPECT_EQ(p.vel[0], 0.0f);
    EXPECT_EQ(p.vel[1], 0.0f);
    EXPECT_EQ(p.airborne, 0);
}

TEST_F(PlayerMove, CrouchChangesMoveTheBody)
{
    PlayerState& p = standing(100, 100);
    float z = p.pos[2];
    playersetcrouch(0, 1);
    EXPECT_EQ(p.crouch, 1);
    EXPECT_FLOAT_EQ(p.pos[2], z + 0.9f);
    playersetcrouch(0, 1); // no change
    EXPECT_FLOAT_EQ(p.pos[2], z + 0.9f);
    playersetcrouch(0, 0);
    EXPECT_EQ(p.crouch, 0);
    EXPECT_FLOAT_EQ(p.pos[2], z);
    p.airborne = 1; // in the air the legs pull up and the head stays
    playersetcrouch(0, 1);
    EXPECT_FLOAT_EQ(p.pos[2], z);
}

TEST_F(PlayerMove, UncrouchNeedsHeadRoom)
{
    PlayerState& p = standing(100, 100);
    playersetcrouch(0, 1);
    steps(8);
    float z = p.pos[2];
    buildbox(99, 99, 37, 101, 101, 37); // standing, the head would reach into z = 37
    EXPECT_EQ(playertryuncrouch(0), 0);
    EXPECT_EQ(p.pos[2], z);
    buildbox(99, 99, 36, 101, 101, 36); // a ceiling at z = 36 leaves room
    for (int y = 99; y <= 101; y++)
        for (int x = 99; x <= 101; x++)
            mapremoveone(x, y, 37);
    EXPECT_EQ(playertryuncrouch(0), 1);
    EXPECT_FLOAT_EQ(p.pos[2], z - 0.9f);
    // Crouched in the air with nothing under the legs: stand by stretching them.
    playersetcrouch(0, 0);
    p.airborne = 1;
    p.crouch = 1;
    p.pos[2] = 20;
    EXPECT_EQ(playertryuncrouch(0), 1);
    EXPECT_EQ(p.pos[2], 20.0f);
}

} // namespace
