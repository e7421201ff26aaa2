/*
 * Turns yaw and pitch into three view axes, which setcamera passes on to setview.
 */
#include "tools/maprender/camera.h"

#include <cmath>

CameraAxes cameraaxes(float yawdegrees, float pitchdegrees)
{
    const float radians = 3.14159265358979f / 180.0f;
    float cy = std::cos(yawdegrees * radians), sy = std::sin(yawdegrees * radians);
    float cp = std::cos(pitchdegrees * radians), sp = std::sin(pitchdegrees * radians);
    // At yaw 0 and pitch 0 right is (0,1,0), down (0,0,1) and forward (1,0,0).
    return {{-sy, cy, 0}, {-sp * cy, -sp * sy, cp}, {cp * cy, cp * sy, sp}};
}

void setcamera(Vec3 pos, float yawdegrees, float pitchdegrees)
{
    CameraAxes a = cameraaxes(yawdegrees, pitchdegrees);
    setview(pos, a.right, a.down, a.forward, xres / 2, yres / 2, viewfocal(xres, yres, false));
}
