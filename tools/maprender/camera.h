#pragma once
// Camera axes from compass yaw and pitch, as the tools and tests place them.
#include "render/render.h"

struct CameraAxes {
    Vec3 right, down, forward;
};

// yaw 0 looks along +x, 90 along +y; positive pitch looks down (+z). Degrees.
CameraAxes cameraaxes(float yawdegrees, float pitchdegrees);

// setview for a camera at pos looking along yaw and pitch, centred on a
// screen of xres x yres with the game's focal length (viewfocal).
void setcamera(Vec3 pos, float yawdegrees, float pitchdegrees);
