#pragma once
// Turns a dense voxel grid into KV6 file bytes: only surface voxels are
// stored, each with its exposed faces and the normal nearest to the surface
// direction of its neighbourhood.
#include <cstdint>
#include <vector>

#include "tools/bake/modelsource.h"

// Bits of the exposed faces of a solid voxel: 1 -x, 2 +x, 4 -y, 8 +y,
// 16 -z, 32 +z; a face is exposed when the voxel beside it is empty or
// outside the box. 0 for interior voxels.
int exposedfaces(const VoxelGrid& grid, int x, int y, int z);

// The direction away from the solid around a voxel: the sum of the offsets
// to the empty cells around it (outside the box counts as empty), one step
// out or, where those cancel, two; failing both the sum of its exposed
// faces' directions.
void surfacedirection(const VoxelGrid& grid, int x, int y, int z, float out[3]);

// Index of the normal direction nearest to d, 255 (no direction) for a zero d.
// Needs the renderer's tables (renderinit).
int nearestnormal(const float d[3]);

// Voxel colours keep this fourth byte.
constexpr uint32_t KV6_COLOUR_TOP = 0x7F000000u;

std::vector<uint8_t> encodekv6(const VoxelGrid& grid);
