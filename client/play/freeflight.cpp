/*
 * Turns and moves the shared freecamera in place, once per call, from the mouse counts and the
 * held movement actions. The turn comes first, so the step already follows the new look. Distances
 * scale with client.dt, which keeps the speed the same at any frame rate.
 */
#include "client/play/freeflight.h"

#include "client/play/bindings.h"
#include "platform/input.h"
#include "client/session/clientstate.h"
#include "client/view/view.h"
#include "render/kv6.h"

namespace {

constexpr float FLIGHT_SPEED = 16.0f; // voxels a second
constexpr float LOOK_PER_COUNT = 0.004f;

float clamp(float v, float low, float high)
{
    return v < low ? low : v > high ? high : v;
}

} // namespace

void steerfreecamera()
{
    Camera& c = freecamera;
    float yaw = float(mousedx) * LOOK_PER_COUNT;
    float pitch = float(mousedy) * LOOK_PER_COUNT * (client.inverty ? -1.0f : 1.0f);
    // Not past straight up or down; the roll back to level as a player's look has.
    if ((c.forward.z < 0 && c.down.z + pitch < 0.05f) || (c.forward.z > 0 && c.down.z - pitch < 0.05f))
        pitch = 0;
    // Feeding the tilt of the right axis back as roll levels the horizon gradually.
    rotateaxes(&c.right.x, &c.down.x, &c.forward.x, c.right.z * client.dt * 8, pitch, yaw);

    float step = FLIGHT_SPEED * client.dt * (actionheld(ACTION_WALK) ? 4.0f : 1.0f);
    // Opposite keys held together cancel out.
    float ahead = float(actionheld(ACTION_FORWARD) - actionheld(ACTION_BACK)) * step;
    float side = float(actionheld(ACTION_RIGHT) - actionheld(ACTION_LEFT)) * step;
    float lift = float(actionheld(ACTION_CROUCH) - actionheld(ACTION_JUMP)) * step; // z grows downwards
    c.pos.x = clamp(c.pos.x + c.forward.x * ahead + c.right.x * side, 0.5f, 511.5f);
    c.pos.y = clamp(c.pos.y + c.forward.y * ahead + c.right.y * side, 0.5f, 511.5f);
    // Lift is added to world z, not along the camera's down axis, so it stays vertical at any
    // pitch.
    c.pos.z = clamp(c.pos.z + c.forward.z * ahead + c.right.z * side + lift, -32.0f, 62.5f);
}
