#pragma once
// Client-side effects: particles, grenade and tracer objects, falling chunks,
// and the placement and drawing of other players' part models.
#include <cstdint>

#include "render/render.h"

void spawnparticles(Vec3 point, float speed, uint32_t color, int n);
void updateparticles();
void drawparticles();
void spawngrenade(int player, float explodetime);
void updateobject(int index);
void shattermodel(int index);
// A random, unnormalised spin axis.
Vec3 randomaxis();
// Positions a visible player's part models and draws them.
void placeplayer(int slot);
// Removes object index (the last object moves into its record).
void removeobject(int index);
// The particles of a grenade explosion: grey smoke and earth, or spray in water.
void explosionparticles(Vec3 at, int water);
// The range, screen and part placement of placeplayer without the drawing:
// 1 when the player is to be drawn.
int placeparts(int slot);
