/*
 * Steers what a watched game is seen from: a free flight, a player's eyes, or a place behind a
 * player. watchcamerainput turns keys and mouse into a mode, a slot and the free camera's
 * movement; watchcameraview then settles who is followed and sets watchedslot and freecamera.
 * chooseview reads those two, so watchcameraview has to run before it for a change to show. The
 * yaw and pitch in watchcamera are the lasting record of the free look, since following from
 * behind overwrites the axes in freecamera.
 */
#include "client/watch/watchcamera.h"

#include <cmath>

#include "client/play/keys.h"
#include "client/session/clientstate.h"
#include "client/view/view.h"
#include "simulation/player.h"
#include "world/voxelmap.h"

namespace {

constexpr float START_X = 256, START_Y = 256, START_Z = -8, START_YAW = -90.0f, START_PITCH = 14.0f;

constexpr int KEY_Q = 16, KEY_E = 18;
constexpr float DEGREES = 3.14159265f / 180.0f;
// 0.004 radians for one mouse count, about 0.23 degrees.
constexpr float MOUSE_DEGREES = 0.004f / DEGREES; // as much as a player's look turns
constexpr float FREE_SPEED = 12.0f, FAST_SPEED = 48.0f; // voxels a second
constexpr float BEHIND_DISTANCE = 4.0f, BEHIND_RAISE = 1.0f, BEHIND_STEP = 0.25f;

// The camera axes of a yaw and pitch in degrees.
void setaxes(Camera* c, float yaw, float pitch)
{
    // z grows downward, so a positive pitch looks down. Yaw -90 and pitch 14 give a forward of
    // about (0, -0.97, 0.24) and a right of (1, 0, 0). right has no z, which keeps the horizon
    // level.
    float cy = std::cos(yaw * DEGREES), sy = std::sin(yaw * DEGREES);
    float cp = std::cos(pitch * DEGREES), sp = std::sin(pitch * DEGREES);
    c->forward = {cp * cy, cp * sy, sp};
    c->right = {-sy, cy, 0};
    // down = forward x right
    c->down = {c->forward.y * c->right.z - c->forward.z * c->right.y,
               c->forward.z * c->right.x - c->forward.x * c->right.z,
               c->forward.x * c->right.y - c->forward.y * c->right.x};
}

void movefree(float seconds)
{
    Camera& c = freecamera;
    watchcamera.yaw = std::fmod(watchcamera.yaw + float(mousedx) * MOUSE_DEGREES, 360.0f);
    float dy = float(mousedy) * MOUSE_DEGREES;
    float pitch = watchcamera.pitch + (client.inverty ? -dy : dy);
    // Stopping short of the vertical leaves forward a horizontal part for the yaw to turn.
    watchcamera.pitch = pitch < -89.0f ? -89.0f : pitch > 89.0f ? 89.0f : pitch;
    setaxes(&c, watchcamera.yaw, watchcamera.pitch);
    float along = float(keyheld(KEY_W) - keyheld(KEY_S));
    float side = float(keyheld(KEY_D) - keyheld(KEY_A));
    // Scaled by the frame's time, so speed does not depend on the frame rate: 12 voxels a second
    // is 0.2 in a 1/60 s frame.
    float step = (keyheld(KEY_LSHIFT) ? FAST_SPEED : FREE_SPEED) * seconds;
    c.pos.x += (c.forward.x * along + c.right.x * side) * step;
    c.pos.y += (c.forward.y * along + c.right.y * side) * step;
    c.pos.z += (c.forward.z * along + c.right.z * side) * step;
    // The renderer draws from within the map's columns and above its bottom.
    c.pos.x = c.pos.x < 0 ? 0 : c.pos.x > MAP_SIZE - 0.01f ? MAP_SIZE - 0.01f : c.pos.x;
    c.pos.y = c.pos.y < 0 ? 0 : c.pos.y > MAP_SIZE - 0.01f ? MAP_SIZE - 0.01f : c.pos.y;
    c.pos.z = c.pos.z < -MAP_DEPTH ? float(-MAP_DEPTH) : c.pos.z > MAP_DEPTH - 1.5f ? MAP_DEPTH - 1.5f : c.pos.z;
}

// Behind the followed player's eye along its look, a little above, and no
// deeper into the ground than the first solid voxel on the way back.
void placebehind(const PlayerState& p)
{
    Camera& c = freecamera;
    c.right = {p.right[0], p.right[1], p.right[2]};
    c.down = {p.down[0], p.down[1], p.down[2]};
    c.forward = {p.forward[0], p.forward[1], p.forward[2]};
    // Subtracting raises the point, as z grows downward.
    Vec3 from = {p.eye[0], p.eye[1], p.eye[2] - BEHIND_RAISE};
    c.pos = from;
    // Sixteen steps of 0.25, which floats hold exactly, so the last one lands on 4.0. If the first
    // step is already solid, the camera stays above the eye.
    for (float d = BEHIND_STEP; d <= BEHIND_DISTANCE; d += BEHIND_STEP) {
        Vec3 at = {from.x - c.forward.x * d, from.y - c.forward.y * d, from.z - c.forward.z * d};
        if (mapsolidpoint(at.x, at.y, at.z))
            break;
        c.pos = at;
    }
}

// Leaving a followed player, the free camera starts where the view was.
void freefromview()
{
    // This is the view as the latest watchcameraview left it, so it must be read before the mode
    // changes.
    View v = chooseview();
    freecamera.pos = v.camera.pos;
    const Vec3& f = v.camera.forward;
    watchcamera.yaw = std::atan2(f.y, f.x) / DEGREES;
    // Rounding can push a unit vector's z slightly past 1, where asin gives NaN.
    watchcamera.pitch = std::asin(f.z < -1 ? -1 : f.z > 1 ? 1 : f.z) / DEGREES;
    watchcamera.mode = WATCH_FREE;
}

void choosemode()
{
    if (keytaken(KEY_1) && watchcamera.mode != WATCH_FREE)
        freefromview();
    if (keytaken(KEY_2))
        watchcamera.mode = WATCH_EYES;
    if (keytaken(KEY_3))
        watchcamera.mode = WATCH_BEHIND;
    // With both pressed, E wins and Q is not asked for in this frame.
    int step = keytaken(KEY_E) ? 1 : keytaken(KEY_Q) ? -1 : 0;
    int next = step ? watchnextplayer(watchcamera.slot, step) : -1;
    if (next >= 0) {
        watchcamera.slot = next;
        // Picking a player out of free flight goes to that player's eyes; the view from behind is
        // kept when changing players.
        if (watchcamera.mode == WATCH_FREE)
            watchcamera.mode = WATCH_EYES;
    }
    if (keytaken(KEY_M))
        watchcamera.map = !watchcamera.map;
}

} // namespace

WatchCamera watchcamera = {WATCH_FREE, -1, START_YAW, START_PITCH, 0};

void watchcamerareset()
{
    watchcamera.slot = -1;
    watchcamera.map = 0;
    watchedslot = -1;
    watchcameraplace(START_X, START_Y, START_Z, START_YAW, START_PITCH);
}

void watchcameraplace(float x, float y, float z, float yawdegrees, float pitchdegrees)
{
    watchcamera.mode = WATCH_FREE;
    watchcamera.yaw = yawdegrees;
    watchcamera.pitch = pitchdegrees;
    freecamera.pos = {x, y, z};
    setaxes(&freecamera, yawdegrees, pitchdegrees);
}

// slot may be -1 when nobody can be followed yet: watchcameraview keeps looking for a player on
// later calls.
void watchcamerafollow(int slot, int eyes)
{
    watchcamera.slot = slot;
    watchcamera.mode = eyes ? WATCH_EYES : WATCH_BEHIND;
}

// Tries the slots in a ring, for a step of 1 or -1. From -1 it starts at slot 0 going up and at
// the last slot going down. The given slot is tried last, so a lone player is found again. Adding
// 2 * MAX_PLAYERS keeps the sum positive, as % would keep a minus sign.
int watchnextplayer(int slot, int step)
{
    for (int k = 1; k <= MAX_PLAYERS; k++) {
        int i = ((slot < 0 ? (step > 0 ? -1 : 0) : slot) + step * k + 2 * MAX_PLAYERS) % MAX_PLAYERS;
        if (players[i].connected && players[i].team >= 0)
            return i;
    }
    return -1;
}

void watchcamerainput(float seconds)
{
    choosemode();
    if (watchcamera.mode == WATCH_FREE)
        movefree(seconds);
}

int watchcamerafollowed()
{
    const WatchCamera& w = watchcamera;
    return w.mode != WATCH_FREE && w.slot >= 0 && players[w.slot].connected ? w.slot : -1;
}

void watchcameraview()
{
    WatchCamera& w = watchcamera;
    // A followed player who has left is replaced by the next one on a team. With none, slot
    // becomes -1 and the search repeats on the next call.
    if (w.mode != WATCH_FREE && watchcamerafollowed() < 0)
        w.slot = watchnextplayer(w.slot, 1);
    int followed = watchcamerafollowed();
    watchedslot = w.mode == WATCH_EYES ? followed : -1;
    // Nobody followed: the position stays, but the axes may still be those of a player last seen
    // from behind, so they are rebuilt.
    if (followed < 0)
        setaxes(&freecamera, w.yaw, w.pitch);
    else if (w.mode == WATCH_BEHIND)
        placebehind(players[followed]);
    // With no local player, the client's own tool and colour are filled from the player looked
    // through. The mask keeps the lower 24 bits of the colour.
    if (watchedslot >= 0) {
        client.tool = players[followed].tool;
        client.chosencolour = int(players[followed].buildcolor & 0xFFFFFF);
    }
    client.mapview = 0; // the watch draws its own overhead map
}
