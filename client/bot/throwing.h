#pragma once
// A bot's grenade: whether the enemies around its target make a group worth
// one, and the throw that lands it among them, found by flying the grenade
// with the flight step the server runs.
#include "simulation/player.h"

struct ThrowPlan {
    float heading; // radians, atan2 of y and x
    float pitch;   // radians, positive looking down
    float fuse;    // seconds from the throw to the explosion
    float at[3];   // where the grenade is expected to explode
};

// Enemies me sees within a few voxels of target, target included: two or
// more make a group worth a grenade.
int groupsize(const PlayerState& me, int target);
// 1 with the plan when two or more enemies that me sees stand close together
// around target, within throwing range, and a throw from me's eye (standing
// still) explodes among them, well away from me; else 0.
int planthrow(const PlayerState& me, int target, ThrowPlan* plan);
