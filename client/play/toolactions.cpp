// Spade, pickaxe, block and grenade actions of every player in range; the
// local player's produce the block and grenade messages.
#include "client/play/toolactions.h"

#include <cmath>

#include "client/play/localplayer.h"
#include "client/play/buildsinflight.h"
#include "client/play/outgoing.h"
#include "client/play/shots.h"
#include "client/play/voxelpoints.h"
#include "client/session/clientstate.h"
#include "client/view/effects.h"
#include "client/view/particles.h"
#include "net/protocol.h"
#include "platform/sound.h"
#include "simulation/grenade.h"
#include "simulation/weapons.h"
#include "world/damage.h"

namespace {

constexpr int MAX_BLOCKS = 50;

// After the last of something is used the tool choice turns back in the
// key step of the same frame.
void usedlast()
{
    client.usedlast = 1;
}

// t is 0 while no dig is under way. The first call sets it one second ahead, later calls wait, and
// the dig zeroes it: begun at 10.0, the column goes in the first frame past 11.0.
void spade(int h, float& t)
{
    const PlayerState& p = players[h];
    if (t == 0) {
        t = client.now + 1;
        if (islocal(h))
            playsound2d("wav/woosh.wav", -2000);
        return;
    }
    if (!(client.now > t))
        return;
    if (islocal(h)) {
        RayHit hit = mapraycast(p.eye, p.forward);
        if (hit.slot && withinreach(p.eye, voxelcentre(hit.x, hit.y, hit.z)))
            sendblockaction(BLOCK_REMOVE_COLUMN3, hit.x, hit.y, hit.z);
    }
    t = 0;
}

void pickaxe(int h, float& t)
{
    if (!(client.now > t))
        return;
    // Set before the hit test, so a miss costs the same 0.2 s as a strike.
    t = client.now + 0.2f;
    PlayerState& p = players[h];
    RayHit hit = mapraycast(p.eye, p.forward);
    Vec3 face = facepoint(hit);
    if (!hit.slot || !withinreach(p.eye, face)) {
        if (islocal(h))
            playsound2d("wav/woosh.wav", -2000);
        return;
    }
    spawnparticles(face, 0.25f, *hit.slot, 2);
    // damagehit runs only for the local player; another player's strike gives just particles and
    // sound here.
    if (islocal(h) && damagehit(hit.x, hit.y, hit.z, client.now)) {
        sendblockaction(BLOCK_REMOVE_ONE, hit.x, hit.y, hit.z);
        if (p.blocks < MAX_BLOCKS)
            p.blocks++;
    }
    playsound3d("wav/hitground.wav", -300, &face.x);
}

// The cell beside the hit voxel across the face the ray came through.
void buildcell(const RayHit& hit, int cell[3])
{
    // Indexed by face, so hit.face must be 0..5; block turns away a negative one first. Face 4 of
    // voxel (10, 20, 30) gives (10, 20, 29), the cell above, as z grows downward.
    static constexpr int STEP[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    const int* s = STEP[hit.face];
    cell[0] = hit.x + s[0];
    cell[1] = hit.y + s[1];
    cell[2] = hit.z + s[2];
}

// A cell below the eye has a negative dz. Standing with the eye at z = 40, a cell underfoot at z =
// 42 gives -2.5, within the 2.75 down to the feet; crouched, the limit is 1.85 and the cell is
// free.
int insidebody(const PlayerState& p, const int cell[3])
{
    float dx = p.eye[0] - (float(cell[0]) + 0.5f);
    float dy = p.eye[1] - (float(cell[1]) + 0.5f);
    float dz = p.eye[2] - (float(cell[2]) + 0.5f);
    float feet = 1.85f + 0.9f * float(1 - p.crouch);
    return std::fabs(dx) < 0.95f && std::fabs(dy) < 0.95f && -feet < dz && dz < 0.95f;
}

void block(int h, float& t)
{
    PlayerState& p = players[h];
    if (!islocal(h)) {
        if (client.now > t)
            t = client.now + 0.5f;
        return;
    }
    if (p.blocks <= 0)
        return;
    RayHit hit = mapraycast(p.eye, p.forward);
    if (!hit.slot || hit.face < 0)
        return;
    int cell[3];
    buildcell(hit, cell);
    if (cell[2] < 0 || cell[2] > 61 || !withinreach(p.eye, voxelcentre(cell[0], cell[1], cell[2])) ||
        insidebody(p, cell))
        return;
    playsound2d("wav/switch.wav", -300);
    sendblockaction(BLOCK_BUILD, cell[0], cell[1], cell[2]);
    // Kept so that the echoed build gets the colour it was sent with, even if buildcolor has
    // changed since.
    notebuildsent(cell[0], cell[1], cell[2], p.buildcolor);
    if (--p.blocks == 0)
        usedlast();
    client.toolreadyat = client.now + 0.5f;
}

// t is the moment the fuse ends, 0 while no pin is pulled. The count drops at the throw or the
// blast, not at the pull.
void grenade(int h, float& t)
{
    PlayerState& p = players[h];
    if (t != 0) {
        if (islocal(h) && client.now > t) {
            // Held past its fuse: it goes off in the hand.
            client.toolreadyat = client.now + 0.5f;
            if (--p.grenades <= 0) {
                p.grenades = 0;
                usedlast();
            }
            sendgrenade(0);
            playsound3d("wav/explode.wav", 0, p.eye);
            explosionparticles(Vec3{p.eye[0], p.eye[1], p.eye[2]}, 0);
            // Cleared so that the later release finds no grenade to throw.
            t = 0;
        }
        return;
    }
    if (islocal(h) && p.grenades <= 0)
        return;
    t = client.now + GRENADE_FUSE;
    playercue(h, "wav/pin.wav", -300);
}

} // namespace

// A cube, not a sphere: 2.9 off on all three axes still passes, though that is about 5.0 in a
// straight line.
int withinreach(const float a[3], Vec3 b)
{
    return std::fabs(a[0] - b.x) < 3 && std::fabs(a[1] - b.y) < 3 && std::fabs(a[2] - b.z) < 3;
}

void usetool(int h, int tool)
{
    // The field means something else for each tool, so a tool change zeroes it; otherwise a gun's
    // interval would read as a pulled grenade.
    float& t = players[h].toolbusyuntil;
    switch (tool) {
    case TOOL_SPADE:
        spade(h, t);
        break;
    case TOOL_PICKAXE:
        pickaxe(h, t);
        break;
    case TOOL_BLOCK:
        block(h, t);
        break;
    case TOOL_GUN:
        if (islocal(h) && players[h].clipammo <= 0)
            break;
        if (client.now > t) {
            t = client.now + weaponfloat(players[h].weapon, WEAPON_FIRE_INTERVAL);
            fireshot(h);
        }
        break;
    case TOOL_GRENADE:
        grenade(h, t);
        break;
    }
}

void releasetool(int h, int tool)
{
    PlayerState& p = players[h];
    if (tool == TOOL_GRENADE && p.toolbusyuntil != 0) {
        if (islocal(h)) {
            // The throw happens even when no object is free to show it.
            spawngrenade(h, p.toolbusyuntil);
            playsound2d("wav/woosh.wav", -1000);
            client.toolreadyat = client.now + 0.5f;
            if (--p.grenades <= 0) {
                p.grenades = 0;
                usedlast();
            }
            // Must come before the field is cleared: the message carries the fuse left, so a
            // grenade held for 1 s has GRENADE_FUSE - 1 to go.
            sendgrenade(p.toolbusyuntil - client.now);
        }
        p.toolbusyuntil = 0;
    } else if (tool == TOOL_SPADE) {
        // Pickaxe, block and gun keep their time, so pressing again early cannot shorten their
        // interval.
        p.toolbusyuntil = 0;
    }
}
