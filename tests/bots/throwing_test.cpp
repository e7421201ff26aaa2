// A bot's grenade decision in process: which enemies make a group worth one,
// and whether the throw it plans, flown and exploded by the server's own
// rules, kills the group and spares the thrower.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/bot/throwing.h"
#include "client/session/clientstate.h"
#include "mapfixture.h"
#include "simulation/grenade.h"
#include "simulation/player.h"
#include "simulation/weapons.h"

namespace {

constexpr int THROWER = 0; // on Blue
constexpr int FULL_HEALTH = 100;
constexpr float MOUSE_STEP = 0.004f; // radians the view turns by one mouse count

int flatground(int, int)
{
    return 40;
}
// A trench 4 deep across x 106..135, wide enough to see into from the thrower.
int trench(int x, int)
{
    return x >= 106 && x <= 135 ? 44 : 40;
}

// The trench of the game test, 16 wide across x 200..215.
int widetrench(int x, int)
{
    return x >= 200 && x <= 215 ? 44 : 40;
}

struct Standing {
    int team;
    float x, y; // a place in a column, where its players stand
    int alive = 1;
};

struct Case {
    const char* what;
    HeightFn ground;
    std::vector<Standing> others; // slots 1.., the first one is the target
    int wall;                     // a wall 20 high across x = 110
    int throws;
    float from[3] = {100.5f, 256.5f, 37.6f}; // the thrower's eye
};

void place(const Case& c)
{
    loadheightmap(c.ground);
    if (c.wall)
        buildbox(110, 0, 20, 110, 511, 39);
    playersreset();
    client.localplayer = THROWER;
    playerinit(THROWER, TOOL_GUN, 0, 0, 0, SPAWN_BLOCK_COLOR, "Bot1");
    playerspawn(THROWER, int(c.from[0]), int(c.from[1]));
    PlayerState& me = players[THROWER];
    for (int a = 0; a < 3; a++)
        me.pos[a] = me.eye[a] = c.from[a];
    for (size_t k = 0; k < c.others.size(); k++) {
        int slot = int(k) + 1;
        playerinit(slot, TOOL_GUN, 0, c.others[k].team, 0, SPAWN_BLOCK_COLOR, "other");
        playerspawn(slot, int(c.others[k].x), int(c.others[k].y));
        players[slot].pos[0] = players[slot].eye[0] = c.others[k].x;
        players[slot].pos[1] = players[slot].eye[1] = c.others[k].y;
        players[slot].alive = c.others[k].alive;
    }
}

// The throw as the server carries it out, the look off the plan by pitchoff
// (the mouse turns the view in steps): the grenade leaves the thrower's eye
// along its look, flies a step each tick and goes off when its fuse ends.
Grenade thrown(const ThrowPlan& plan, float pitchoff)
{
    PlayerState& p = players[THROWER];
    float pitch = plan.pitch + pitchoff;
    float look[3] = {std::cos(pitch) * std::cos(plan.heading), std::cos(pitch) * std::sin(plan.heading),
                     std::sin(pitch)};
    playersetlook(THROWER, look);
    p.vel[0] = p.vel[1] = p.vel[2] = 0;
    Grenade g;
    EXPECT_TRUE(grenadethrow(THROWER, plan.fuse, 100, &g));
    for (float now = 100; !grenadedue(&g, now); now += 1.0f / 60)
        grenadestep(&g, 1.0f / 60);
    return g;
}

TEST(BotThrow, AtGroupsOfEnemiesInRangeOnly)
{
    const Case cases[] = {
        {"two enemies side by side 20 away", flatground, {{1, 120, 254}, {1, 120, 258}}, 0, 1},
        {"three enemies 30 away", flatground, {{1, 130, 256}, {1, 131, 260}, {1, 129, 252}}, 0, 1},
        {"two enemies 12 away", flatground, {{1, 112, 255}, {1, 112, 258}}, 0, 1},
        {"two enemies down in a trench", trench, {{1, 120, 254}, {1, 121, 258}}, 0, 1},
        {"two enemies in a narrower trench, seen over its edge", widetrench, {{1, 208.5f, 297.81f}, {1, 208.5f, 301.81f}}, 0, 1,
         {190.98f, 299.02f, 37.74f}},
        {"a lone enemy", flatground, {{1, 120, 256}}, 0, 0},
        {"two enemies 60 away, beyond a throw", flatground, {{1, 160, 254}, {1, 160, 258}}, 0, 0},
        {"two enemies 5 away, too close to the thrower", flatground, {{1, 105, 254}, {1, 105, 258}}, 0, 0},
        {"two team-mates", flatground, {{0, 120, 254}, {0, 120, 258}}, 0, 0},
        {"an enemy beside a team-mate", flatground, {{1, 120, 254}, {0, 120, 258}}, 0, 0},
        {"two enemies far apart", flatground, {{1, 120, 240}, {1, 120, 272}}, 0, 0},
        {"two enemies behind a wall", flatground, {{1, 120, 254}, {1, 120, 258}}, 1, 0},
        {"an enemy beside a dead one", flatground, {{1, 120, 254}, {1, 120, 258, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(c);
        ThrowPlan plan{};
        int throws = planthrow(players[THROWER], 1, &plan);
        ASSERT_EQ(throws, c.throws);
        if (!throws)
            continue;
        EXPECT_GT(plan.fuse, 0.0f);
        EXPECT_LT(plan.fuse, GRENADE_FUSE);
        for (float pitchoff : {0.0f, -MOUSE_STEP, MOUSE_STEP}) {
            Grenade g = thrown(plan, pitchoff);
            for (size_t k = 0; k < c.others.size(); k++)
                EXPECT_GE(grenadedamage(&g, int(k) + 1), FULL_HEALTH)
                    << "enemy " << k + 1 << " survives the grenade at (" << g.pos[0] << ", " << g.pos[1] << ", "
                    << g.pos[2] << "), the look " << pitchoff << " off the plan";
            EXPECT_LT(grenadedamage(&g, THROWER), FULL_HEALTH / 2) << "the thrower hurts itself";
            if (pitchoff == 0) {
                EXPECT_LT(std::hypot(g.pos[0] - plan.at[0], g.pos[1] - plan.at[1]), 1.0f)
                    << "the grenade went off elsewhere than planned";
            }
        }
    }
}

} // namespace
