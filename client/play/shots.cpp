// A shot: recoil and spread for the local shooter, the hit test against the
// world and the players, the hit report, and the tracer.
#include "client/play/shots.h"

#include <cmath>

#include "client/hud/combat.h"
#include "client/play/localplayer.h"
#include "client/play/outgoing.h"
#include "client/play/toolactions.h"
#include "client/play/voxelpoints.h"
#include "client/session/clientstate.h"
#include "client/view/models.h"
#include "client/view/particles.h"
#include "net/protocol.h"
#include "platform/sound.h"
#include "render/kv6.h"
#include "simulation/weapons.h"
#include "world/damage.h"
#include "world/random.h"

// Written by a local shot, read by mouselook later in the same update, and zeroed at the start of
// the next.
Recoil recoil;

namespace {

constexpr float NO_HIT_FLIGHT = 128;
constexpr uint32_t BLOOD_COLOR = 0xFF7F0000;

// Parts in the order they are tried, with the part each reports.
struct HitPartTest {
    int part;
    int kind;
};
// The first part hit ends the test, so a ray through both arms and torso reports the torso.
constexpr HitPartTest HIT_ORDER[] = {{PART_TORSO, HIT_TORSO}, {PART_HEAD, HIT_HEAD},
                                     {PART_ARMS, HIT_LIMB},   {PART_LEG_LEFT, HIT_LIMB},
                                     {PART_LEG_RIGHT, HIT_LIMB}};

struct PlayerHit {
    int slot; // -1 none
    int kind;
    Vec3 at;
};

// Sum of the distances along the three axes. Wall, player and tracer lengths all use this measure,
// so they can be compared with each other.
float manhattan(const float a[3], Vec3 b)
{
    return std::fabs(b.x - a[0]) + std::fabs(b.y - a[1]) + std::fabs(b.z - a[2]);
}

void localrecoil(PlayerState& p)
{
    float pitch = weaponfloat(p.weapon, WEAPON_RECOIL_VERTICAL);
    // The clock gives -255.5 to 255.5 and is never exactly 0, so there is always some sideways
    // factor.
    float yaw = (float(client.clockms % 512) - 255.5f) * weaponfloat(p.weapon, WEAPON_RECOIL_HORIZONTAL);
    // Turning the sign in every other 512 ms makes the factor sweep back and forth without a jump:
    // it is -255.5 at both 511 and 512.
    if (!(client.clockms & 512))
        yaw = -yaw;
    // The factors multiply: running in the air gives 4, crouching still on the ground 0.5.
    // Crouching does not help in the air.
    float scale = 1;
    if ((p.moveforward || p.moveback || p.moveleft || p.moveright) && !p.walk)
        scale *= 2;
    if (p.airborne)
        scale *= 2;
    else if (p.crouch)
        scale *= 0.5f;
    recoil.pitch = pitch * scale;
    recoil.yaw = yaw * scale;
}

void spread(float d[3], float amount)
{
    // A random value of 0 gives -1 and 32767 gives 1, times the amount. The direction is not
    // brought back to unit length.
    for (int a = 0; a < 3; a++)
        d[a] += (float(gamerandom()) / 16383.5f - 1) * amount;
}

int parthit(const PlayerState& target, const float eye[3], const float d[3], PlayerHit& hit)
{
    for (const HitPartTest& test : HIT_ORDER) {
        const PlayerPart& part = target.parts[test.part];
        // Parts without a loaded model cannot be hit; the index is checked before it is used.
        if (part.model < 0 || part.model >= MODEL_SLOT_COUNT || !models[part.model])
            continue;
        ModelInstance m{Vec3{part.pos[0], part.pos[1], part.pos[2]},
                        Vec3{part.xaxis[0], part.xaxis[1], part.xaxis[2]},
                        Vec3{part.yaxis[0], part.yaxis[1], part.yaxis[2]},
                        Vec3{part.zaxis[0], part.zaxis[1], part.zaxis[2]}, models[part.model]};
        float at[3];
        if (modelboxhit(d, m, at, eye)) {
            // hit is written only on success, so a miss leaves the caller's empty result as it
            // was.
            hit.kind = test.kind;
            hit.at = Vec3{at[0], at[1], at[2]};
            return 1;
        }
    }
    return 0;
}

// The first player the shot meets: the local shooter tests the players
// under the crosshair, a remote shooter those on screen near its aim line.
PlayerHit findplayer(int shooter, const float d[3])
{
    const PlayerState& s = players[shooter];
    PlayerHit hit{-1, 0, {}};
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& target = players[i];
        // The local player is never a target here, not even for remote shots.
        if (!target.connected || !target.alive || islocal(i))
            continue;
        if (islocal(shooter)) {
            if (!target.centred)
                continue;
        } else {
            // z grows downwards, so this aims one voxel below the eye.
            const float aim[3] = {target.eye[0], target.eye[1], target.eye[2] + 1};
            if (i == shooter || !target.onscreen || !playeraimfilter(shooter, aim))
                continue;
        }
        if (parthit(target, s.eye, d, hit)) {
            hit.slot = i;
            return hit;
        }
    }
    return hit;
}

void addtracer(const PlayerState& p, const float d[3], float flight)
{
    // With the object list full the tracer is left out; the shot itself has already been handled.
    if (client.objectcount >= MAX_OBJECTS)
        return;
    WorldObject& o = client.objects[client.objectcount++];
    o = WorldObject{};
    o.place.model = models[MODEL_TRACER];
    o.kind = KIND_TRACER;
    const float* f = p.forward;
    o.place.pos = Vec3{p.eye[0] + f[0] * 10, p.eye[1] + f[1] * 10, p.eye[2] + f[2] * 10};
    // The tracer starts ahead of the eye, so its time is shortened in the same axis-sum measure.
    // Along one axis, a flight of 50 leaves 42.
    o.timer = flight - 8 * (std::fabs(f[0]) + std::fabs(f[1]) + std::fabs(f[2]));
    o.place.xaxis = Vec3{-0.1f * p.right[0], -0.1f * p.right[1], 0};
    o.place.yaxis = Vec3{0.1f * f[0], 0.1f * f[1], 0.1f * f[2]};
    o.place.zaxis = Vec3{0.1f * p.down[0], 0.1f * p.down[1], 0.1f * p.down[2]};
    // It flies along the spread direction, while its place and shape follow the straight look.
    o.vel = Vec3{d[0], d[1], d[2]};
}

} // namespace

void fireshot(int h)
{
    PlayerState& p = players[h];
    int local = islocal(h);
    noteshot(h);
    float d[3] = {p.forward[0], p.forward[1], p.forward[2]};
    const char* sound = weaponsoundname(weaponvalue(p.weapon, WEAPON_FIRE_SOUND));
    if (local) {
        // d was copied before this, and the recoil only turns the view in mouselook, so a shot is
        // not moved by its own recoil.
        localrecoil(p);
        // The comparison sees the count before the decrement: firing with 1 in the clip and no
        // reserve sets usedlast. The end of the next handlekeys clears it.
        if (p.clipammo-- == 1 && p.reserveammo == 0)
            client.usedlast = 1;
        playsound2d(sound, -1000);
        float amount = weaponfloat(p.weapon, WEAPON_SPREAD);
        // Without the sight the spread is four times as wide.
        spread(d, client.aiming ? amount : 4 * amount);
    } else {
        playsound3d(sound, -1000, p.eye);
    }

    // A null slot means that no voxel was hit; otherwise it points at the voxel's colour, used for
    // the debris below.
    RayHit wall = mapraycast(p.eye, d);
    Vec3 face = facepoint(wall);
    float walldistance = wall.slot ? manhattan(p.eye, face) : 0;
    PlayerHit target = findplayer(h, d);
    float playerdistance = target.slot >= 0 ? manhattan(p.eye, target.at) : 0;

    float flight = NO_HIT_FLIGHT;
    // At equal distance the player is hit, not the wall. The 0 distances set above for a miss are
    // never compared, because the slots are tested first.
    if (target.slot >= 0 && (!wall.slot || playerdistance <= walldistance)) {
        playsound3d("wav/hitplayer.wav", 0, &target.at.x);
        spawnparticles(target.at, 0.25f, BLOOD_COLOR, 4);
        flight = playerdistance;
        // Remote shots only show their effects here; a hit is reported by the shooter's own
        // client.
        if (local) {
            sendhit(target.kind, target.slot);
            notelocalhit(target.slot);
        }
    } else if (wall.slot) {
        playsound3d("wav/hitground.wav", 0, &face.x);
        spawnparticles(face, 0.25f, *wall.slot, 4);
        flight = walldistance;
        // The test for local comes first, so remote shots never reach damagehit from here. Removal
        // is requested from the server only when damagehit answers nonzero.
        if (local && damagehit(wall.x, wall.y, wall.z, client.now))
            sendblockaction(BLOCK_REMOVE_ONE, wall.x, wall.y, wall.z);
    }
    addtracer(p, d, flight);
}
