// World objects in motion: grenades in flight, tracers and falling chunks.
#include "client/view/effects.h"

#include <cmath>

#include "client/hud/combat.h"
#include "client/play/localplayer.h"
#include "client/session/clientstate.h"
#include "client/view/models.h"
#include "client/view/particles.h"
#include "platform/sound.h"
#include "simulation/grenade.h"
#include "simulation/raycast.h"
#include "world/detach.h"
#include "world/voxelmap.h"

namespace {

constexpr float GRENADE_SCALE = 0.05f;
constexpr float CHUNK_BOUNCE_COST = 2; // seconds of life a bounce takes

// Lets functions that take float arrays change a Vec3 in place; relies on x, y and z lying next to
// each other.
float* v3(Vec3& v)
{
    return &v.x;
}

// One spawnparticles call. An explosion makes three, 12 + 8 + 4 = 24 particles, the fewer the
// slower.
struct Burst {
    int count;
    float speed;
    uint32_t color;
};
constexpr Burst GROUND_BURST[3] = {{12, 1.5f, 0x7F606060}, {8, 1, 0x7F404040}, {4, 0.5f, 0x7F663300}};
constexpr Burst WATER_BURST[3] = {{12, 1.5f, 0x7F99CCFF}, {8, 1, 0x7F6699CC}, {4, 0.5f, 0x7F336699}};

// The explosion as this client sees it; the server's block action digs the crater.
void explode(const WorldObject& o)
{
    // z grows downward: a grenade at 62.9 bursts on ground, one at 63.0 or deeper in water.
    int water = std::floor(o.place.pos.z) >= 63;
    playsound3d(water ? "wav/waterexplode.wav" : "wav/explode.wav", 0, &o.place.pos.x);
    noteexplosion(o.kind, &o.place.pos.x);
    explosionparticles(o.place.pos, water);
    const PlayerState* me = localstate();
    if (!me || !me->alive)
        return;
    // A grenade's kind is its thrower's slot. A teammate's grenade ends here without the hit
    // sound, but the player's own goes on to the distance test.
    int thrower = o.kind;
    if (!islocal(thrower) && players[thrower].team == me->team)
        return;
    float d[3] = {me->eye[0] - o.place.pos.x, me->eye[1] - o.place.pos.y, me->eye[2] - o.place.pos.z};
    // The reach is a box, not a sphere: 15.9 voxels off on all three axes still counts, 16 on one
    // does not. The negated test also turns away a NaN.
    for (float c : d)
        if (!(c > -16 && c < 16))
            return;
    if (maplineclear(me->eye, &o.place.pos.x))
        playsound2d("wav/hitplayer.wav", 0);
}

// The timer is a moment on client.now's clock. Motion is worked out on a Grenade built from the
// object and copied back. After removeobject the reference o may name another object, so the
// function returns at once.
void updategrenade(int index)
{
    WorldObject& o = client.objects[index];
    if (o.timer < client.now) {
        explode(o);
        removeobject(index);
        return;
    }
    Grenade g{{o.place.pos.x, o.place.pos.y, o.place.pos.z}, {o.vel.x, o.vel.y, o.vel.z}, o.timer, o.kind};
    grenadestep(&g, client.dt);
    o.place.pos = Vec3{g.pos[0], g.pos[1], g.pos[2]};
    o.vel = Vec3{g.vel[0], g.vel[1], g.vel[2]};
    // The tumble follows the horizontal speed, so a grenade that has almost stopped keeps its
    // attitude.
    if (std::fabs(o.vel.x) > 0.1f || std::fabs(o.vel.y) > 0.1f)
        rotateaxes(v3(o.place.xaxis), v3(o.place.yaxis), v3(o.place.zaxis), 0, -16 * client.dt * o.vel.y,
                   -16 * client.dt * o.vel.x);
}

// For a tracer the timer is the distance left to fly, not a time, so it is compared with 0 and not
// with client.now.
void updatetracer(int index)
{
    WorldObject& o = client.objects[index];
    if (o.timer <= 0) {
        removeobject(index);
        return;
    }
    // A velocity of length 1 flies 256 voxels a second. The timer pays for each axis separately:
    // with s = 4 and velocity (0.6, 0.8, 0) the tracer moves 4 voxels but uses up 2.4 + 3.2 = 5.6.
    float s = client.dt * 256;
    float* pos = v3(o.place.pos);
    const float* vel = v3(o.vel);
    for (int a = 0; a < 3; a++) {
        pos[a] += vel[a] * s;
        o.timer -= std::fabs(vel[a] * s);
    }
}

// A chunk owns its model, unlike a grenade, which points into the shared models table. At the end
// of its life the order matters: shattermodel still reads the model and position, then the model
// is freed, and removeobject comes last because it overwrites the record.
void updatechunk(int index)
{
    WorldObject& o = client.objects[index];
    if (o.timer < client.now) {
        playsound3d("wav/bounce.wav", -300, v3(o.place.pos));
        shattermodel(index);
        kv6free(o.place.model);
        o.place.model = nullptr;
        removeobject(index);
        return;
    }
    DebrisObject motion{{o.place.pos.x, o.place.pos.y, o.place.pos.z}, {o.vel.x, o.vel.y, o.vel.z}};
    int bounced = debrisstep(&motion, client.dt);
    o.place.pos = Vec3{motion.pos[0], motion.pos[1], motion.pos[2]};
    o.vel = Vec3{motion.vel[0], motion.vel[1], motion.vel[2]};
    if (bounced) {
        o.spin = randomaxis();
        playsound3d("wav/bounce.wav", -300, v3(o.place.pos));
        // The timer is the end time, so a chunk with 5 seconds left has 3 after a bounce, and one
        // with less than 2 left shatters at its next update.
        o.timer -= CHUNK_BOUNCE_COST;
    }
    rotateaboutaxis(v3(o.spin), client.dt, v3(o.place.xaxis));
    rotateaboutaxis(v3(o.spin), client.dt, v3(o.place.yaxis));
    rotateaboutaxis(v3(o.spin), client.dt, v3(o.place.zaxis));
}

} // namespace

void explosionparticles(Vec3 at, int water)
{
    for (const Burst& b : water ? WATER_BURST : GROUND_BURST)
        spawnparticles(at, b.speed, b.color, b.count);
}

void spawngrenade(int player, float explodetime)
{
    // With a full table the grenade is silently not shown; a bad player slot is turned away before
    // it can index players.
    if (client.objectcount >= MAX_OBJECTS || player < 0 || player >= MAX_PLAYERS)
        return;
    const PlayerState& p = players[player];
    WorldObject& o = client.objects[client.objectcount++];
    o = WorldObject{};
    o.place.model = models[MODEL_GRENADE];
    o.kind = player;
    o.timer = explodetime;
    o.place.pos = Vec3{p.eye[0], p.eye[1], p.eye[2]};
    o.vel = Vec3{p.vel[0] + p.forward[0], p.vel[1] + p.forward[1], p.vel[2] + p.forward[2]};
    // The length of the axes is the model's scale: at 0.05, twenty model voxels span one world
    // voxel.
    o.place.xaxis = Vec3{GRENADE_SCALE, 0, 0};
    o.place.yaxis = Vec3{0, GRENADE_SCALE, 0};
    o.place.zaxis = Vec3{0, 0, GRENADE_SCALE};
}

// A kind of 0 or more is a thrower's slot and means a grenade; the other moving objects have their
// own kind values. The fixed objects at the front of the table are left alone.
void updateobject(int index)
{
    if (index < FIXED_OBJECTS || index >= client.objectcount)
        return;
    int kind = client.objects[index].kind;
    if (kind >= 0)
        updategrenade(index);
    else if (kind == KIND_TRACER)
        updatetracer(index);
    else if (kind == KIND_CHUNK)
        updatechunk(index);
}

// The table stays dense but loses its order, and an index held for the last object goes stale. No
// model is freed here, so a chunk's must be freed beforehand.
void removeobject(int index)
{
    if (index < 0 || index >= client.objectcount)
        return;
    client.objects[index] = client.objects[client.objectcount - 1];
    client.objectcount--;
}

void shattermodel(int index)
{
    const WorldObject& o = client.objects[index];
    const KV6Model* m = o.place.model;
    if (!m)
        return;
    // Voxels are stored column after column, y running inside x, with columncounts giving each
    // column's length. v therefore has to advance in step with the loops; the test against end
    // stops it should the counts add up to more than voxelcount.
    const KV6Voxel* v = m->voxels;
    const KV6Voxel* end = m->voxels + m->voxelcount;
    for (int x = 0; x < m->xsize; x++) {
        for (int y = 0; y < m->ysize; y++) {
            for (int n = m->columncounts[x * m->ysize + y]; n > 0 && v < end; n--, v++) {
                // The offset from the pivot in model voxels; the object's axes then turn and scale
                // it into the world.
                float u = float(x) - m->xpivot, w = float(y) - m->ypivot, h = float(v->z) - m->zpivot;
                Vec3 p{o.place.pos.x + o.place.xaxis.x * u + o.place.yaxis.x * w + o.place.zaxis.x * h + 0.5f,
                       o.place.pos.y + o.place.xaxis.y * u + o.place.yaxis.y * w + o.place.zaxis.y * h + 0.5f,
                       o.place.pos.z + o.place.xaxis.z * u + o.place.yaxis.z * w + o.place.zaxis.z * h};
                int cx = int(p.x), cy = int(p.y), cz = int(p.z);
                // A piece that lands inside the ground stays buried.
                if (unsigned(cx) < unsigned(MAP_SIZE) && unsigned(cy) < unsigned(MAP_SIZE) && mapsolid(cx, cy, cz))
                    continue;
                spawnparticles(p, 0.125f, v->color, 2);
            }
        }
    }
}

// Only chunks own their models. Freeing a grenade's would destroy the shared entry in the models
// table.
void objectsreset()
{
    for (int i = FIXED_OBJECTS; i < client.objectcount; i++)
        if (client.objects[i].kind == KIND_CHUNK)
            kv6free(client.objects[i].place.model);
    client.objectcount = FIXED_OBJECTS;
}
