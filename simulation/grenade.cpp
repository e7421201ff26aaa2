// Grenade flight, bounces, fuse and the explosion's damage and crater rules.
#include "simulation/grenade.h"

#include <cmath>

#include "simulation/player.h"
#include "simulation/raycast.h"
#include "world/voxelmap.h"

namespace {

// A grenade's path comes from a look direction a client sent, so its
// position may be huge or not a number: such values give a voxel far outside
// the world (NaN far above it) instead of an undefined conversion.
constexpr float FAR_VOXEL = 1073741824.0f;

void voxelof(const float* p, int* v)
{
    for (int a = 0; a < 3; a++) {
        float f = std::floor(p[a]);
        v[a] = f > -FAR_VOXEL && f < FAR_VOXEL ? int(f) : (f >= FAR_VOXEL ? int(FAR_VOXEL) : -int(FAR_VOXEL));
    }
}

bool solidat(const int* v)
{
    return mapsolid(v[0], v[1], v[2]);
}

} // namespace

int grenadethrow(int player, float fuse, float now, Grenade* out)
{
    if (unsigned(player) >= unsigned(MAX_PLAYERS))
        return 0;
    const PlayerState& p = players[player];
    for (int a = 0; a < 3; a++) {
        out->pos[a] = p.eye[a];
        out->vel[a] = p.forward[a] + p.vel[a];
    }
    out->explodeat = now + fuse;
    out->owner = player;
    return 1;
}

int grenadestep(Grenade* g, float dt)
{
    float old[3] = {g->pos[0], g->pos[1], g->pos[2]};
    g->vel[2] += dt;
    float s = dt * 32.0f;
    for (int a = 0; a < 3; a++)
        g->pos[a] += g->vel[a] * s;
    int n[3], o[3];
    voxelof(g->pos, n);
    if (!solidat(n))
        return 0;
    voxelof(old, o);
    int changed = (n[0] != o[0]) + (n[1] != o[1]) + (n[2] != o[2]);
    // The crossed face: the axis whose step alone leads from air into the
    // solid voxel, tested in the order z, x, y.
    static const int ORDER[3] = {2, 0, 1};
    for (int axis : ORDER) {
        if (n[axis] == o[axis])
            continue;
        int back[3] = {n[0], n[1], n[2]};
        back[axis] = o[axis];
        if (changed == 1 || !solidat(back)) {
            g->vel[axis] = -g->vel[axis];
            break;
        }
    }
    for (int a = 0; a < 3; a++) {
        g->pos[a] = old[a];
        g->vel[a] *= 0.36f;
    }
    return 1;
}

int grenadedue(const Grenade* g, float now)
{
    return g->explodeat < now;
}

void grenaderemove(Grenade* list, int* count, int index)
{
    if (index < 0 || index >= *count)
        return;
    list[index] = list[*count - 1];
    --*count;
}

int grenadedamage(const Grenade* g, int target)
{
    if (unsigned(target) >= unsigned(MAX_PLAYERS) || unsigned(g->owner) >= unsigned(MAX_PLAYERS))
        return 0;
    const PlayerState& t = players[target];
    if (!t.connected || !t.alive)
        return 0;
    if (target != g->owner && t.team == players[g->owner].team)
        return 0;
    float d[3];
    for (int a = 0; a < 3; a++) {
        d[a] = t.eye[a] - g->pos[a];
        if (!(d[a] > -16.0f && d[a] < 16.0f))
            return 0;
    }
    if (!maplineclear(t.eye, g->pos))
        return 0;
    float squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (squared == 0)
        return GRENADE_MAX_DAMAGE; // the very spot
    float q = 4096.0f / squared;
    return q < 2147483648.0f ? int(q) : GRENADE_MAX_DAMAGE;
}

int grenadecrater(const Grenade* g, int voxel[3])
{
    voxelof(g->pos, voxel);
    return unsigned(voxel[0]) < unsigned(MAP_SIZE) && unsigned(voxel[1]) < unsigned(MAP_SIZE) && voxel[2] >= -1 &&
           voxel[2] <= MAP_DEPTH - 2;
}
