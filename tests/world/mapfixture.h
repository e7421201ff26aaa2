#pragma once
// Small worlds for tests, built straight into the heap and loaded.
#include <cstdint>
#include <vector>

// Loads a world of one-slab columns whose top z comes from height(x, y); each
// column carries colours from its top down to the lowest voxel an in-map
// neighbour exposes, like a generated map. Colour = colorof(x, y).
using HeightFn = int (*)(int x, int y);
void loadheightmap(HeightFn height);

// Same with every column at top z.
void loadflatmap(int topz);

// The bytes mapsave writes, captured in memory.
std::vector<uint8_t> savedbytes();

// Gently rolling hills with heights 20..60, seeded by position only.
int hillheight(int x, int y);
