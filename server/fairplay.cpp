// Fair play: hits need a line of sight through the server's map within a
// shot's reach, at the weapon's fire rate and with rounds left; block actions
// need reach (a line of sight for a shot) and keep to their tool's pace;
// position reports may correct the server's own movement only a little each
// second. What a client saw lags what the server holds, so every test allows
// for it: the players' eyes over the last half second, blocks built in the
// last second, a jitter budget on every pace.
#include "server/fairplay.h"

#include "server/players.h"
#include "server/serverstate.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int TRAIL = 64;             // eyes of the last 64 ticks, about a second
constexpr int TRAIL_STEP = 4;         // the tests look at every fourth
constexpr int RECENT_BUILDS = 64;     // builds a shot may still pass
constexpr float RECENT_SECONDS = 1.0f;
constexpr float SHOT_REACH = 132.0f;  // the client's 128-voxel drawing range and a margin
// The client's 3 from its eye and what the server's movement of a player may
// differ from the client's between two position reports.
constexpr float BLOCK_REACH = 8.0f;
constexpr float PACE_JITTER = 1.0f;   // seconds a burst of claims may run ahead of its pace
constexpr float RELOAD_JITTER = 1.0f; // a reload gap may look this much shorter
constexpr float MOVE_SPEED = 4.0f;    // voxels a second that reports may add to the movement
constexpr float MOVE_SLACK = 3.0f;    // seconds of it that may come at once
constexpr int KICK_STRIKES = 20;      // refusals, each fading after a second, that kick
constexpr float NOTE_SECONDS = 10.0f; // one console line per player and kind in this time

const char* const KIND_NAMES[FAIR_KIND_COUNT] = {"hit through a wall", "hit beyond reach", "fire rate",
                                                 "rounds",             "block reach",      "block tool",
                                                 "dig rate",           "movement"};

struct FairPlayer {
    float trail[TRAIL][3];
    int trailnext, trailcount;
    float shotdue;             // pace of shots: hits and the gun's removals
    float tooldue[TOOL_COUNT]; // pace of each tool's block actions
    float movedue;             // pace of the corrections position reports make
    float lastshot;
    int clipshots, shots;      // since the last reload gap and since the last restock
    int strikes;
    float nextnote[FAIR_KIND_COUNT];
};

struct RecentBuild {
    int x, y, z;
    float time;
};

struct FairPlay {
    int on;
    FairPlayer players[MAX_PLAYERS];
    RecentBuild builds[RECENT_BUILDS];
    int nextbuild;
    long long hits, blocks, moves;
    long long refused[FAIR_KIND_COUNT];
};

FairPlay fair;

// The player's eye back ticks ago; its current eye beyond what the trail holds.
const float* eyeback(int slot, int back)
{
    const FairPlayer& f = fair.players[slot];
    if (back >= f.trailcount)
        return players[slot].eye;
    return f.trail[(f.trailnext - 1 - back + TRAIL) % TRAIL];
}

int builtrecently(int x, int y, int z)
{
    for (const RecentBuild& b : fair.builds)
        if (b.x == x && b.y == y && b.z == z && b.time > server.now - RECENT_SECONDS)
            return 1;
    return 0;
}

int solidforshots(int x, int y, int z)
{
    return mapsolidclip(x, y, z) && !builtrecently(x, y, z);
}

// 1 when the segment from a to b meets no solid voxel except its first, those
// within one voxel of its last, and recent builds.
int segmentclear(const float a[3], const float b[3])
{
    int v[3], end[3], step[3];
    float next[3], delta[3];
    int n = 0;
    for (int k = 0; k < 3; k++) {
        v[k] = int(floorf(a[k]));
        end[k] = int(floorf(b[k]));
        float d = b[k] - a[k];
        step[k] = d > 0 ? 1 : d < 0 ? -1 : 0;
        delta[k] = d != 0 ? fabsf(1.0f / d) : INFINITY;
        next[k] = d > 0 ? (float(v[k] + 1) - a[k]) / d : d < 0 ? (a[k] - float(v[k])) / -d : INFINITY;
        n += abs(end[k] - v[k]);
    }
    for (int i = 0; i < n; i++) {
        int k = next[0] <= next[1] && next[0] <= next[2] ? 0 : next[1] <= next[2] ? 1 : 2;
        v[k] += step[k];
        next[k] += delta[k];
        if (abs(v[0] - end[0]) <= 1 && abs(v[1] - end[1]) <= 1 && abs(v[2] - end[2]) <= 1)
            return 1;
        if (solidforshots(v[0], v[1], v[2]))
            return 0;
    }
    return 1;
}

// A pace of claims costing cost seconds each, which may run up to slack
// seconds ahead of the clock.
int paced(float& due, float cost, float slack)
{
    float start = due > server.now ? due : server.now;
    if (start + cost - server.now > slack)
        return 0;
    due = start + cost;
    return 1;
}

int refuse(int slot, FairKind kind)
{
    fair.refused[kind]++;
    FairPlayer& f = fair.players[slot];
    const PlayerState& p = players[slot];
    if (server.now >= f.nextnote[kind]) {
        f.nextnote[kind] = server.now + NOTE_SECONDS;
        printf("\nPlayer %d (%s): %s refused\n", slot, p.name, KIND_NAMES[kind]);
        consolereprint();
    }
    if (++f.strikes >= KICK_STRIKES) {
        printf("\nPlayer %d (%s): too many refused claims\n", slot, p.name);
        removeplayer(slot, 1, DISCONNECT_CHEATING);
    }
    return 0;
}

// The horizontal distance from the shooter's eye to the nearest of the
// target's recent eyes is within a shot's reach.
int inshotreach(int slot, int target)
{
    const float* e = players[slot].eye;
    for (int back = 0; back < TRAIL; back += TRAIL_STEP) {
        const float* t = eyeback(target, back);
        float dx = t[0] - e[0], dy = t[1] - e[1];
        if (dx * dx + dy * dy <= SHOT_REACH * SHOT_REACH)
            return 1;
    }
    return 0;
}

// Some part of the target (head, chest, legs; middle and both sides) seen
// from the shooter's eye, both as they are now and as they were.
int targetvisible(int slot, int target)
{
    static const float DOWN[] = {0.0f, 1.0f, 2.0f};
    static const float SIDE[] = {0.0f, 0.4f, -0.4f};
    for (int back = 0; back < TRAIL; back += TRAIL_STEP) {
        const float* t = eyeback(target, back);
        const float* eyes[2] = {players[slot].eye, eyeback(slot, back)};
        for (const float* e : eyes) {
            float dx = t[0] - e[0], dy = t[1] - e[1];
            float l = sqrtf(dx * dx + dy * dy);
            float sx = l > 0 ? -dy / l : 1.0f, sy = l > 0 ? dx / l : 0.0f;
            for (float down : DOWN)
                for (float side : SIDE) {
                    float point[3] = {t[0] + sx * side, t[1] + sy * side, t[2] + down};
                    if (segmentclear(e, point))
                        return 1;
                }
        }
    }
    return 0;
}

// Within reach of the voxel from one of the player's recent eyes.
int nearvoxel(int slot, int x, int y, int z)
{
    for (int back = 0; back < TRAIL; back += TRAIL_STEP) {
        const float* e = eyeback(slot, back);
        if (fabsf(float(x) + 0.5f - e[0]) <= BLOCK_REACH && fabsf(float(y) + 0.5f - e[1]) <= BLOCK_REACH &&
            fabsf(float(z) + 0.5f - e[2]) <= BLOCK_REACH)
            return 1;
    }
    return 0;
}

// The voxel's middle or one of its faces seen from one of the player's recent
// eyes or a voxel beside one: a far voxel can show just over a crest, and the
// server's eye of a player may be a voxel off the client's.
int voxelvisible(int slot, int x, int y, int z)
{
    static const float AROUND[7][3] = {{0, 0, 0},     {-0.6f, 0, 0}, {0.6f, 0, 0}, {0, -0.6f, 0},
                                       {0, 0.6f, 0}, {0, 0, -0.6f}, {0, 0, 0.6f}};
    for (int back = 0; back < TRAIL; back += TRAIL_STEP) {
        const float* e = eyeback(slot, back);
        for (const float* o : AROUND) {
            float eye[3] = {e[0] + o[0] / 0.6f, e[1] + o[1] / 0.6f, e[2] + o[2] / 0.6f};
            for (const float* f : AROUND) {
                float point[3] = {float(x) + 0.5f + f[0], float(y) + 0.5f + f[1], float(z) + 0.5f + f[2]};
                if (segmentclear(eye, point))
                    return 1;
            }
        }
    }
    return 0;
}

// A shot at the weapon's pace, with a round in the clip and in the stock.
// The client fires only from a loaded clip, and reloading takes the reload
// time: more shots than a clip holds need a pause as long between them.
int shotpaced(int slot)
{
    const PlayerState& p = players[slot];
    return paced(fair.players[slot].shotdue, weaponfloat(p.weapon, WEAPON_FIRE_INTERVAL),
                 PACE_JITTER + weaponfloat(p.weapon, WEAPON_FIRE_INTERVAL));
}

int roundleft(int slot)
{
    FairPlayer& f = fair.players[slot];
    int weapon = players[slot].weapon;
    if (server.now - f.lastshot >= weaponfloat(weapon, WEAPON_RELOAD_TIME) - RELOAD_JITTER)
        f.clipshots = 0;
    int clip = weaponvalue(weapon, WEAPON_CLIP);
    if (f.clipshots >= clip || f.shots >= clip + weaponvalue(weapon, WEAPON_RESERVE))
        return 0;
    f.clipshots++;
    f.shots++;
    f.lastshot = server.now;
    return 1;
}

// The spade digs a column of three, the pickaxe and the gun remove one
// voxel, the block builds.
int toolfits(int tool, int action)
{
    switch (action) {
    case BLOCK_BUILD:
        return tool == TOOL_BLOCK;
    case BLOCK_REMOVE_ONE:
        return tool == TOOL_PICKAXE || tool == TOOL_GUN;
    default:
        return tool == TOOL_SPADE;
    }
}

} // namespace

void fairplaysetup(int on)
{
    memset(&fair, 0, sizeof fair);
    fair.on = on;
    for (RecentBuild& b : fair.builds)
        b.time = -RECENT_SECONDS;
}

void fairplayrestock(int slot)
{
    fair.players[slot].clipshots = fair.players[slot].shots = 0;
}

void fairplaytick()
{
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& p = players[i];
        FairPlayer& f = fair.players[i];
        if (!p.connected || p.team < 0) {
            f = FairPlayer{};
            continue;
        }
        memcpy(f.trail[f.trailnext], p.eye, sizeof p.eye);
        f.trailnext = (f.trailnext + 1) % TRAIL;
        if (f.trailcount < TRAIL)
            f.trailcount++;
        if (server.newsecond && f.strikes > 0)
            f.strikes--;
    }
}

void fairplaybuilt(int x, int y, int z)
{
    fair.builds[fair.nextbuild] = RecentBuild{x, y, z, server.now};
    fair.nextbuild = (fair.nextbuild + 1) % RECENT_BUILDS;
}

int fairplayhit(int slot, int target)
{
    if (!fair.on)
        return 1;
    fair.hits++;
    if (!inshotreach(slot, target))
        return refuse(slot, FAIR_HIT_REACH);
    if (!targetvisible(slot, target))
        return refuse(slot, FAIR_HIT_WALL);
    if (!shotpaced(slot))
        return refuse(slot, FAIR_FIRE_RATE);
    if (!roundleft(slot))
        return refuse(slot, FAIR_ROUNDS);
    return 1;
}

int fairplayblock(int slot, const BlockActionMessage& m)
{
    if (!fair.on)
        return 1;
    fair.blocks++;
    int tool = players[slot].tool;
    if (!toolfits(tool, m.action))
        return refuse(slot, FAIR_BLOCK_TOOL);
    if (tool == TOOL_GUN) {
            if (!voxelvisible(slot, m.x, m.y, m.z))
            return refuse(slot, FAIR_BLOCK_REACH);
        if (!shotpaced(slot))
            return refuse(slot, FAIR_DIG_RATE);
        return roundleft(slot) ? 1 : refuse(slot, FAIR_ROUNDS);
    }
    if (!nearvoxel(slot, m.x, m.y, m.z))
        return refuse(slot, FAIR_BLOCK_REACH);
    float interval = toolinterval(tool, players[slot].weapon);
    if (!paced(fair.players[slot].tooldue[tool], interval, PACE_JITTER + interval))
        return refuse(slot, FAIR_DIG_RATE);
    return 1;
}

int fairplaymove(int slot, const float to[3])
{
    if (!fair.on)
        return 1;
    fair.moves++;
    const float* at = players[slot].pos;
    float d = 0;
    for (int k = 0; k < 3; k++)
        d = fmaxf(d, fabsf(to[k] - at[k]));
    if (!paced(fair.players[slot].movedue, d / MOVE_SPEED, MOVE_SLACK))
        return refuse(slot, FAIR_MOVE);
    return 1;
}

void fairplayreport()
{
    if (!fair.on) {
        printf("\nFair play is off (config.ini: fairplay 0)\n");
        return;
    }
    long long refused = 0;
    for (long long n : fair.refused)
        refused += n;
    printf("\nFair play: checked %lld hits, %lld block actions, %lld moves; refused %lld (", fair.hits, fair.blocks,
           fair.moves, refused);
    for (int k = 0; k < FAIR_KIND_COUNT; k++)
        printf("%s%s %lld", k ? ", " : "", KIND_NAMES[k], fair.refused[k]);
    printf(")\n");
    fflush(stdout);
}
