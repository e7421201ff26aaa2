// The per-frame update of every player the client follows: the physics step
// shared with the server, body sounds, tool actions, dead bodies, and the
// local player's look.
#include "client/play/playerupdate.h"

#include <cmath>

#include "client/play/localplayer.h"
#include "client/play/shots.h"
#include "client/play/toolactions.h"
#include "client/session/clientstate.h"
#include "client/view/particles.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "render/kv6.h"
#include "world/voxelmap.h"

namespace {

const char* const FOOTSTEPS[4] = {"wav/footstep1.wav", "wav/footstep2.wav", "wav/footstep3.wav",
                                  "wav/footstep4.wav"};
const char* const WADING[4] = {"wav/wade1.wav", "wav/wade2.wav", "wav/wade3.wav", "wav/wade4.wav"};

struct Look {
    float yaw, pitch;
};

// Factor from setlooksensitivity; 1 stands for a setting of 100.
float looksensitivity = 1.0f;

void bodysounds(int h)
{
    PlayerState& p = players[h];
    if (p.jump)
        playercue(h, p.wading ? "wav/waterjump.wav" : "wav/jump.wav", -500);
    int landed = playermove(h, client.dt, client.now);
    // The sign matters: any value but 0 is a landing, and only one above 0 adds the hurt sound.
    if (landed != 0) {
        playercue(h, p.wading ? "wav/waterland.wav" : "wav/land.wav", -500);
        if (landed > 0)
            playercue(h, "wav/fallhurt.wav", -500);
    }
    int moving = p.moveforward || p.moveback || p.moveleft || p.moveright;
    // Steps need both a held key and real horizontal speed, so a player pushing against a wall
    // makes no sound.
    if (moving && !p.walk && !p.airborne && client.now > p.nextfootstep &&
        (std::fabs(p.vel[0]) > 0.1f || std::fabs(p.vel[1]) > 0.1f)) {
        // The millisecond clock serves as a cheap pick among the four sounds.
        int k = client.clockms % 4;
        playercue(h, p.wading ? WADING[k] : FOOTSTEPS[k], -1000);
        p.nextfootstep = client.now + 0.512f;
    }
}

// Mouse look with this frame's recoil; the view cannot turn past straight
// up or down.
Look mouselook(PlayerState& p)
{
    float s = (client.aiming ? 0.002f : 0.004f) * looksensitivity;
    // The recoil of a shot fired in this frame is added to the mouse movement. At sensitivity 1,
    // ten counts turn 0.04 radians, or 0.02 while aiming.
    Look look{recoil.yaw + float(mousedx) * s, 0};
    float dy = float(mousedy) * s;
    look.pitch = client.inverty ? recoil.pitch - dy : recoil.pitch + dy;
    // The whole pitch is dropped, not shortened. Looking up with down[2] at 0.10, a pitch of -0.06
    // would leave 0.04, so the view stays where it is.
    if ((p.forward[2] < 0 && p.down[2] + look.pitch < 0.05f) ||
        (p.forward[2] > 0 && p.down[2] - look.pitch < 0.05f))
        look.pitch = 0;
    rotateaxes(p.right, p.down, p.forward, p.right[2] * client.dt * 8, look.pitch, look.yaw);
    return look;
}

void updateliving(int h)
{
    PlayerState& p = players[h];
    int local = islocal(h);
    bodysounds(h);
    // The local choice in client.tool can be ahead of the record, which sendtoolstate updates only
    // after the switch delay.
    int tool = local ? client.tool : p.tool;
    if (p.usetool)
        usetool(h, tool);
    else
        releasetool(h, tool);
}

// A body falls and bounces; the dead local camera tumbles until it rests.
void updatedead(int h)
{
    PlayerState& p = players[h];
    // Kept so that a body that ends up inside something can be put back.
    float old[3] = {p.eye[0], p.eye[1], p.eye[2]};
    p.vel[2] += client.dt * 0.5f;
    for (int a = 0; a < 3; a++)
        p.eye[a] += p.vel[a] * client.dt * 32;
    if (mapsolidpoint(p.eye[0], p.eye[1], p.eye[2]) || p.eye[2] >= 63) {
        // The vertical axis is tried first, and only the first axis that entered a new voxel is
        // reversed. A fall from z 40.9 to 41.1 with x still in its voxel flips just the vertical
        // speed.
        static constexpr int ORDER[3] = {2, 0, 1};
        for (int a : ORDER) {
            if (std::floor(p.eye[a]) != std::floor(old[a])) {
                p.vel[a] = -p.vel[a];
                break;
            }
        }
        // The body returns to its last free place with a quarter of its speed: 0.4 downwards
        // becomes 0.1 upwards.
        for (int a = 0; a < 3; a++) {
            p.eye[a] = old[a];
            p.vel[a] *= 0.25f;
        }
        if (islocal(h)) {
            // Tested after the damping. Once this is 0, updateplayers no longer calls here for the
            // local body, so the camera rests.
            if (std::fabs(p.vel[2]) < 0.01f)
                client.tumbling = 0;
            client.tumbleaxis = randomaxis();
            playsound2d("wav/bounce.wav", -300);
        }
    }
    if (islocal(h)) {
        const float* axis = &client.tumbleaxis.x;
        // All three axes get the same turn, which keeps them at right angles to each other.
        rotateaboutaxis(axis, client.dt, p.right);
        rotateaboutaxis(axis, client.dt, p.down);
        rotateaboutaxis(axis, client.dt, p.forward);
    }
}

// Coarser rays on a slow frame while the view turns, tilts or moves fast.
int coarseness(const PlayerState& p, Look look)
{
    if (client.dt < 0.02f)
        return 1;
    float k = (look.yaw * look.yaw + look.pitch * look.pitch) * 2000 + p.forward[2] * p.forward[2] * 5 +
              (p.vel[0] * p.vel[0] + p.vel[1] * p.vel[1]) * 32;
    // k is compared before the conversion, so a huge value is never cast to int. A yaw of 0.02 and
    // forward[2] of 0.5 at rest give 0.8 + 1.25 = 2.05, so step 3 on the ground, if the maximum
    // allows it.
    int step = (k < MAX_RAYSTEP ? int(k) : MAX_RAYSTEP) + p.airborne + 1;
    return step < MAX_RAYSTEP ? step : MAX_RAYSTEP;
}

} // namespace

void updateplayers()
{
    // Cleared before the loop because a local shot inside it sets the recoil, and mouselook below
    // must apply it once only.
    recoil = Recoil{0, 0};
    for (int h = 0; h < MAX_PLAYERS; h++) {
        PlayerState& p = players[h];
        // The local player is updated even when not marked in range.
        if (!p.connected || (!islocal(h) && !p.inrange))
            continue;
        if (p.alive)
            updateliving(h);
        else if (!islocal(h) || client.tumbling)
            updatedead(h);
    }
    PlayerState* me = localstate();
    if (!me)
        return;
    // A dead player keeps a zero look, so only tilt, speed and being airborne count towards the
    // ray step.
    Look look{0, 0};
    if (me->alive && me->connected)
        look = mouselook(*me);
    raystep = coarseness(*me, look);
}

void setlooksensitivity(int hundredths)
{
    looksensitivity = float(hundredths) / 100.0f;
}
