#pragma once
// The actions of the held tools inside the player update.
#include "render/render.h"

// |a - b| < 3 on each axis: within a player's reach.
int withinreach(const float a[3], Vec3 b);

// The tool action of slot h while usetool is set; t is its toolbusyuntil.
void usetool(int h, int tool);
// The button released: a pulled grenade leaves the hand, the spade stops.
void releasetool(int h, int tool);
