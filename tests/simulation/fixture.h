#pragma once
// Small worlds for the simulation tests, written as one-slab columns and
// loaded like a map file, then shaped with the edit operations.
#include <cstdint>

// Every column solid from topz down (topz 63: the water floor, where z 62 is
// the lowest air and 63 the bottom layer).
void flatworld(int topz);

// One-slab columns with the given top z per column (index y * 512 + x), each
// coloured from its top down to the deepest voxel its neighbours expose. A
// column listed in uncolored gets no colour words at all (a damaged map).
void heightworld(const uint8_t* tops, int uncolored = -1);

// Builds solid voxels x0..x1, y0..y1, z0..z1 (inclusive).
void buildbox(int x0, int y0, int z0, int x1, int y1, int z1);
