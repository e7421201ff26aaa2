#pragma once
// The camera a frame is drawn from: a player's eye and look, kept inside the
// map so that the renderer always takes it.
#include "render/render.h"
#include "simulation/player.h"

struct Camera {
    Vec3 pos;
    Vec3 right, down, forward;
};

// The eye and axes of p, the eye brought back over the map when it lies
// outside it (a server may put a player up to 64 voxels out): to the nearest
// column, and from below the map's bottom to the air over that column.
Camera playercamera(const PlayerState& p);
// Hands the camera to the renderer at the screen's size with the game's
// focal length (viewfocal); zoomed for the aimed sight.
void setcamera(const Camera& c, int zoomed);
