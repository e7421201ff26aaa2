#pragma once
// Small worlds for tests and benchmarks, written straight into the heap as
// one-slab columns and loaded like a map file.
#include <cstdint>
#include <vector>

// Top z of every column, index y * 512 + x. Each column is coloured from its
// top down to the lowest voxel an in-map neighbour exposes, as a generated map
// is. The column at index uncolored (if any) gets no colour words: a damaged map.
void loadtopsmap(const uint8_t* tops, int uncolored = -1);

using HeightFn = int (*)(int x, int y);
void loadheightmap(HeightFn height);
void loadflatmap(int topz);

// Gently rolling hills with heights 20..60.
int hillheight(int x, int y);

// Makes voxels x0..x1, y0..y1, z0..z1 (inclusive) solid.
void buildbox(int x0, int y0, int z0, int x1, int y1, int z1);

// The bytes mapsave writes, captured in memory.
std::vector<uint8_t> savedbytes();

// Map bytes with the shade byte of every colour word cleared.
std::vector<uint8_t> withoutshade(std::vector<uint8_t> bytes);
