#pragma once
// The gun's shots inside the player update: spread, hits on players and the
// world, tracers and the local player's recoil.

// One shot of slot h's gun (the fire interval already checked).
void fireshot(int h);

// Recoil of the local player's shot in this frame, read by the mouse look.
struct Recoil {
    float pitch, yaw;
};
extern Recoil recoil;
