#pragma once
// The actions of the held tools inside the player update.
#include "render/render.h"
#include "simulation/raycast.h"

// The point on the face a ray crossed into the hit voxel.
Vec3 facepoint(const RayHit& hit);
// |a - b| < 3 on each axis: within a player's reach.
int withinreach(const float a[3], Vec3 b);

// The tool action of slot h while usetool is set; t is its toolbusyuntil.
void usetool(int h, int tool);
// The button released: a pulled grenade leaves the hand, the spade stops.
void releasetool(int h, int tool);
// One shot of slot h's gun (the fire interval already checked).
void fireshot(int h);

// Recoil of the local player's shot in this frame, read by the mouse look.
struct Recoil {
    float pitch, yaw;
};
extern Recoil recoil;
