#pragma once
// Thrown grenades: a point under gravity that bounces off voxels, losing most
// of its speed, until its fuse runs out. The server runs the flight and
// decides the outcome with these functions; it sends the messages and applies
// the damage and the crater itself. The client runs the same flight.
#include <cstdint>

constexpr int MAX_GRENADES = 16; // in flight on the server
// Seconds from pulling the pin to the explosion: a throw carries what is left.
constexpr float GRENADE_FUSE = 3.0f;

struct Grenade {
    float pos[3];    // voxels
    float vel[3];    // voxels per 1/32 s
    float explodeat; // game time of the explosion
    int owner;       // player id of the thrower
};

// A grenade leaving player's eye along its look direction plus its own
// velocity, exploding fuse seconds after the current game time. 0 when player
// is not a slot number.
int grenadethrow(int player, float fuse, float now, Grenade* out);

// One flight step of dt seconds: 1 if it bounced (back to its last free
// position, the crossed axis reflected, all speed times 0.36), else 0.
int grenadestep(Grenade* g, float dt);

// The fuse: 1 once the explosion time is earlier than now. A pass over the
// server's list explodes or steps each grenade in order; an exploded one is
// replaced by the last of the list (grenaderemove), which then waits for the
// next pass.
int grenadedue(const Grenade* g, float now);
void grenaderemove(Grenade* list, int* count, int index);

// Damage that player target takes from the explosion of g: 0 for the dead,
// empty slots, the thrower's team-mates (not the thrower), players 16 or more
// voxels away along some axis and players behind a wall; otherwise
// 4096 / (squared distance) truncated. A player at the very spot takes
// GRENADE_MAX_DAMAGE, as does anyone so close that the quotient does not fit.
constexpr int32_t GRENADE_MAX_DAMAGE = INT32_MAX;
int grenadedamage(const Grenade* g, int target);

// Voxel of the explosion and whether it digs a crater there: only inside the
// map horizontally and for z -1..62 (not in the bottom water layer).
int grenadecrater(const Grenade* g, int voxel[3]);
