// The movement step: a 0.9 x 0.9 box, 2.7 tall standing and 1.8 crouched,
// moved axis by axis against the world at a few probe points. It climbs one
// voxel when walking into a ledge and reports hard landings as fall damage.
#include "simulation/player.h"
#include "world/voxelmap.h"

namespace {

constexpr float HALF_WIDTH = 0.45f;

// True when either of the two probe points at (x0, y0, z) and (x1, y1, z) is
// solid for one of the body heights zb + k, k = first, first - 0.9, ... >= last.
bool sideblocked(float x0, float y0, float x1, float y1, float zb, float first, float last)
{
    for (float k = first; k >= last; k -= 0.9f)
        if (mapsolidpoint(x0, y0, zb + k) || mapsolidpoint(x1, y1, zb + k))
            return true;
    return false;
}

// Body heights of the side test: soles down to the top of the head.
bool bodyblocked(float x0, float y0, float x1, float y1, float zb, float b)
{
    return sideblocked(x0, y0, x1, y1, zb, b, -1.36f);
}

// The same body one voxel higher, for stepping up onto a ledge.
bool raisedbodyblocked(float x0, float y0, float x1, float y1, float zb)
{
    return sideblocked(x0, y0, x1, y1, zb, 0.35f, -2.36f);
}

bool cornersolid(const PlayerState& p, float z)
{
    float x0 = p.pos[0] - HALF_WIDTH, x1 = p.pos[0] + HALF_WIDTH;
    float y0 = p.pos[1] - HALF_WIDTH, y1 = p.pos[1] + HALF_WIDTH;
    return mapsolidpoint(x0, y0, z) || mapsolidpoint(x0, y1, z) || mapsolidpoint(x1, y0, z) ||
           mapsolidpoint(x1, y1, z);
}

} // namespace

void playerclipmove(int slot, float dt, float now)
{
    if (unsigned(slot) >= unsigned(MAX_PLAYERS))
        return;
    PlayerState& p = players[slot];
    float s = dt * 32.0f;
    float a = p.crouch ? 0.45f : 0.9f; // pos.z to the middle of the body
    float b = p.crouch ? 0.9f : 1.35f; // middle of the body to the soles
    bool maystepup = !p.crouch && p.forward[2] < 0.5f;
    float nx = p.pos[0] + p.vel[0] * s;
    float ny = p.pos[1] + p.vel[1] * s;
    float zb = p.pos[2] + a;
    bool climbed = false;

    float sx = p.vel[0] < 0 ? -HALF_WIDTH : HALF_WIDTH;
    float px = nx + sx, py0 = p.pos[1] - HALF_WIDTH, py1 = p.pos[1] + HALF_WIDTH;
    if (!bodyblocked(px, py0, px, py1, zb, b)) {
        p.pos[0] = nx;
    } else if (maystepup && !raisedbodyblocked(px, py0, px, py1, zb)) {
        p.pos[0] = nx;
        climbed = true;
    } else {
        p.vel[0] = 0;
    }

    float sy = p.vel[1] < 0 ? -HALF_WIDTH : HALF_WIDTH;
    float py = ny + sy, px0 = p.pos[0] - HALF_WIDTH, px1 = p.pos[0] + HALF_WIDTH;
    if (!bodyblocked(px0, py, px1, py, zb, b)) {
        p.pos[1] = ny;
    } else if (climbed) {
        // already stepping up in x: y waits for the next step
    } else if (maystepup && !raisedbodyblocked(px0, py, px1, py, zb)) {
        p.pos[1] = ny;
        climbed = true;
    } else {
        p.vel[1] = 0;
    }

    float zt;
    if (climbed) {
        p.vel[0] *= 0.5f;
        p.vel[1] *= 0.5f;
        p.lastclimb = now;
        zb -= 1.0f;
        zt = zb - 1.35f; // top of the head after rising one voxel
    } else {
        zb += p.vel[2] * s;
        zt = p.vel[2] >= 0 ? zb + b : zb - b; // soles when falling, head when rising
    }
    p.airborne = 1;
    if (!cornersolid(p, zt)) {
        p.pos[2] = zb - a;
    } else {
        if (p.vel[2] > 0) {
            p.wading = p.pos[2] > 61.0f;
            p.airborne = 0;
        }
        p.vel[2] = 0;
    }

    p.eye[0] = p.pos[0];
    p.eye[1] = p.pos[1];
    p.eye[2] = p.pos[2];
    float d = p.lastclimb - now;
    if (d > -0.25f)
        p.eye[2] += (d + 0.25f) * 4.0f; // the camera follows a step-up over 0.25 s
}

int playermove(int slot, float dt, float now)
{
    if (unsigned(slot) >= unsigned(MAX_PLAYERS))
        return 0;
    PlayerState& p = players[slot];
    if (p.jump) {
        p.jump = 0;
        p.vel[2] = -0.36f;
    }
    float a = dt;
    if (p.airborne)
        a = dt * 0.1f;
    else if (p.crouch)
        a = dt * 0.3f;
    else if (p.walk)
        a = dt * 0.5f;
    if ((p.moveforward || p.moveback) && (p.moveleft || p.moveright))
        a *= 0.70710677f; // diagonal keys give the same speed as one key
    if (p.moveforward) {
        p.vel[0] += p.forward[0] * a;
        p.vel[1] += p.forward[1] * a;
    } else if (p.moveback) {
        p.vel[0] -= p.forward[0] * a;
        p.vel[1] -= p.forward[1] * a;
    }
    if (p.moveleft) {
        p.vel[0] -= p.right[0] * a;
        p.vel[1] -= p.right[1] * a;
    } else if (p.moveright) {
        p.vel[0] += p.right[0] * a;
        p.vel[1] += p.right[1] * a;
    }
    float m = p.vel[2] + dt;
    p.vel[2] = m / (dt + 1.0f);
    float f;
    if (p.wading)
        f = dt * 6.0f + 1.0f;
    else if (!p.airborne)
        f = dt * 4.0f + 1.0f;
    else
        f = dt + 1.0f;
    p.vel[0] /= f;
    p.vel[1] /= f;
    float v = p.vel[2];

    playerclipmove(slot, dt, now);

    if (p.vel[2] != 0 || v <= 0.24f)
        return 0;
    p.vel[0] *= 0.5f;
    p.vel[1] *= 0.5f;
    if (v > 0.48f) {
        int damage = int(256.0f * (v * v * v)) - 27;
        return damage < 1 ? 1 : damage;
    }
    return -1;
}

int playertryuncrouch(int slot)
{
    if (unsigned(slot) >= unsigned(MAX_PLAYERS))
        return 0;
    PlayerState& p = players[slot];
    // In the air the legs can stretch down instead of the head going up.
    if (p.airborne && !cornersolid(p, p.pos[2] + 2.25f))
        return 1;
    if (cornersolid(p, p.pos[2] - 1.35f))
        return 0;
    p.pos[2] -= 0.9f;
    return 1;
}
