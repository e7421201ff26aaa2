#pragma once
// Geometric tests on the world: the voxel ray cast, the bounded line-of-sight
// test and the aim filter of hit detection. None of them allocates.
#include <cstdint>

struct RayHit {
    int x, y, z; // voxel reached when the cast stopped (the hit voxel on a hit)
    int face;    // step that entered it: 0 +x, 1 -x, 2 +y, 3 -y, 4 +z (top face), 5 -z (bottom
                 // face); -1 when the ray starts inside the bottom solid or outside the map
    uint32_t* slot; // colour word of the hit voxel, nullptr when nothing was hit
};

// First solid voxel along the ray from origin in direction (need not be
// normalised). The cast ends at a hit, when x or y leaves 0..511, or when z
// rises above min(start z, 0). A hit voxel without a colour word of its own
// (possible only in a loaded map that leaves an exposed voxel uncoloured)
// answers nullptr rather than someone else's word.
RayHit mapraycast(const float origin[3], const float direction[3]);

// 1 if no solid voxel lies on the voxel line from the voxel of a towards the
// voxel of b, looking at no more than 32 voxels (the rest counts as clear).
int maplineclear(const float a[3], const float b[3]);

// 1 if point lies in front of the player's eye and within 1.2 voxels of its
// line of sight, measured along its right and down vectors; else 0.
int playeraimfilter(int player, const float point[3]);
