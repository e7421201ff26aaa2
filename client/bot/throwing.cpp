#include "client/bot/throwing.h"

#include <cmath>

#include "client/bot/sight.h"
#include "simulation/grenade.h"
#include "simulation/raycast.h"

namespace {

constexpr float GROUP_RADIUS = 8;     // voxels from the target an enemy counts as its group
constexpr float NEAREST_GROUP = 10;   // voxels, flat: nearer groups get the gun
constexpr float FARTHEST_GROUP = 36;  // about the farthest a throw reaches
constexpr float BELOW_EYES = 1.5f;    // the aim point lies this far below the group's eyes
constexpr float LARGEST_MISS = 2.5f;  // voxels from the aim point the explosion may be
// The thrower takes its own grenade's damage: 4096 / 10² = 40 at this distance.
constexpr float SAFE_DISTANCE = 10;
// The fuse a throw may carry: the pin is held at least a little (the server
// must have the final look direction), and a short flight is still a throw.
constexpr float SHORTEST_FUSE = 0.3f;
constexpr float LONGEST_FUSE = GRENADE_FUSE - 0.5f;
constexpr float FLIGHT_STEP = 1.0f / 60; // the server's tick
// The fuse is kept to a frame or so; a fast grenade is a little off the
// plan by the time it goes off, and enemies walk away from a long flight.
constexpr float FUSE_ERROR = 0.05f;   // seconds
constexpr float ENEMY_DRIFT = 1.0f;   // voxels a second
// The pitches tried: the first looks down, each next one a step higher.
constexpr float FIRST_PITCH = 0.5f;
constexpr float PITCH_STEP = 0.05f;
constexpr int PITCHES = 31;

// How far off the view may be at the throw (the mouse turns in steps, the
// server has the look of the last tenth of a second): a plan must hold for
// throws this much off in pitch and heading, which a run of bounces rarely
// does.
constexpr float AIM_SLACK = 0.01f;

struct Group {
    int members;
    float middle[3]; // the members' eyes, averaged
    int slot[MAX_PLAYERS];
};

Group groupof(const PlayerState& me, int target)
{
    Group g{};
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const float* eye = players[i].eye;
        if (!isenemy(me, i) || distance2(eye, players[target].eye) > GROUP_RADIUS * GROUP_RADIUS ||
            !cansee(me.eye, eye))
            continue;
        g.slot[g.members++] = i;
        for (int a = 0; a < 3; a++)
            g.middle[a] += eye[a];
    }
    for (int a = 0; a < 3 && g.members; a++)
        g.middle[a] /= float(g.members);
    return g;
}

// Members an explosion at point would reach: within its reach and in the
// open towards it, as the server decides.
int reached(const Group& g, const float point[3])
{
    int n = 0;
    for (int k = 0; k < g.members; k++) {
        const float* eye = players[g.slot[k]].eye;
        float far = 0;
        for (int a = 0; a < 3; a++)
            far = std::fmax(far, std::fabs(eye[a] - point[a]));
        n += far < 16 && maplineclear(eye, point);
    }
    return n;
}

void throwfrom(const float eye[3], float heading, float pitch, Grenade* g)
{
    *g = Grenade{};
    for (int a = 0; a < 3; a++)
        g->pos[a] = eye[a];
    g->vel[0] = std::cos(pitch) * std::cos(heading);
    g->vel[1] = std::cos(pitch) * std::sin(heading);
    g->vel[2] = std::sin(pitch);
}

// The throws a little off the plan still go off near the aim point.
int holdsoff(const float eye[3], float heading, float pitch, int steps, const float aim[3])
{
    static constexpr float OFF[4][2] = {{AIM_SLACK, 0}, {-AIM_SLACK, 0}, {0, AIM_SLACK}, {0, -AIM_SLACK}};
    for (const float* off : OFF) {
        Grenade g;
        throwfrom(eye, heading + off[0], pitch + off[1], &g);
        for (int step = 0; step < steps; step++)
            grenadestep(&g, FLIGHT_STEP);
        if (distance2(g.pos, aim) > LARGEST_MISS * LARGEST_MISS)
            return 0;
    }
    return 1;
}

} // namespace

int groupsize(const PlayerState& me, int target)
{
    return target >= 0 && target < MAX_PLAYERS && isenemy(me, target) ? groupof(me, target).members : 0;
}

int planthrow(const PlayerState& me, int target, ThrowPlan* plan)
{
    if (target < 0 || target >= MAX_PLAYERS || !isenemy(me, target))
        return 0;
    Group group = groupof(me, target);
    if (group.members < 2)
        return 0;
    float aim[3] = {group.middle[0], group.middle[1], group.middle[2] + BELOW_EYES};
    float dx = aim[0] - me.eye[0], dy = aim[1] - me.eye[1];
    float flat = std::sqrt(dx * dx + dy * dy);
    if (flat < NEAREST_GROUP || flat > FARTHEST_GROUP)
        return 0;

    float heading = std::atan2(dy, dx);
    float best = LARGEST_MISS + ENEMY_DRIFT * LONGEST_FUSE;
    int found = 0;
    for (int k = 0; k < PITCHES; k++) {
        float pitch = FIRST_PITCH - PITCH_STEP * float(k);
        Grenade g;
        throwfrom(me.eye, heading, pitch, &g);
        for (int step = 1; float(step) * FLIGHT_STEP <= LONGEST_FUSE; step++) {
            grenadestep(&g, FLIGHT_STEP);
            float fuse = float(step) * FLIGHT_STEP;
            if (fuse < SHORTEST_FUSE)
                continue;
            float miss = std::sqrt(distance2(g.pos, aim));
            float speed = std::sqrt(g.vel[0] * g.vel[0] + g.vel[1] * g.vel[1] + g.vel[2] * g.vel[2]) * 32;
            float score = miss + speed * FUSE_ERROR + ENEMY_DRIFT * fuse;
            if (miss > LARGEST_MISS || score >= best || distance2(g.pos, me.eye) < SAFE_DISTANCE * SAFE_DISTANCE ||
                reached(group, g.pos) < 2 || !holdsoff(me.eye, heading, pitch, step, aim))
                continue;
            best = score;
            found = 1;
            *plan = ThrowPlan{heading, pitch, fuse, {g.pos[0], g.pos[1], g.pos[2]}};
        }
    }
    return found;
}
