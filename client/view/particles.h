#pragma once
// Particles: sparks, smoke, blood and earth thrown from a point.
#include <cstdint>

#include "render/render.h"

void spawnparticles(Vec3 point, float speed, uint32_t color, int n);
void updateparticles();
void drawparticles();
// The particles of a grenade explosion: grey smoke and earth, or spray in water.
void explosionparticles(Vec3 at, int water);
// A random, unnormalised spin axis.
Vec3 randomaxis();
