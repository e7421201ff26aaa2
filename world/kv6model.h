#pragma once
// In-memory voxel models (KV6 layout): the loader of model files and the
// falling-debris builder both produce these; the model drawer reads them.
#include <cstdint>

#include "world/vec3.h"

struct KV6Voxel {
    uint32_t color; // blue, green, red, and a fourth byte drawing does not use
    uint16_t z;     // z within its column, growing along the model's z axis
    uint8_t faces;  // exposed faces: 1 -x, 2 +x, 4 -y, 8 +y, 16 -z, 32 +z
    uint8_t normal; // index into the renderer's normal directions
};
static_assert(sizeof(KV6Voxel) == 8);

// One block: this header, then voxels, slice counts and column counts.
struct KV6Model {
    int32_t xsize, ysize, zsize;
    float xpivot, ypivot, zpivot;
    int32_t voxelcount;
    KV6Voxel* voxels;       // voxelcount records, by x, then y, then z
    int32_t* slicecounts;   // xsize counts
    uint16_t* columncounts; // xsize * ysize counts, column (x, y) at x * ysize + y
};

// Allocates a model block with its arrays laid out behind the header; sizes
// and counts set, pivots 0, array contents uninitialised. nullptr when the
// sizes are negative, overflow, or memory ran out.
KV6Model* kv6allocate(int32_t xsize, int32_t ysize, int32_t zsize, int32_t voxelcount);
void kv6free(KV6Model* model);

// A model placed in the world: model point (u, v, w) lies at
// pos + (u - xpivot) xaxis + (v - ypivot) yaxis + (w - zpivot) zaxis.
struct ModelInstance {
    Vec3 pos;
    Vec3 xaxis, yaxis, zaxis; // one voxel step along the model's axes; lengths are the scale
    KV6Model* model;          // none: nothing is drawn
};
