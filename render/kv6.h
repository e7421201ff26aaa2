#pragma once
// Voxel models: the KV6 file loaded into one block, and the operations on a
// placed model (drawing, culling, ray-box hits, rotations) plus the drawing of
// single world points as depth-tested squares.
#include <cstdint>

#include "render/render.h"

// One surface voxel, 8 bytes in the file and in memory.
struct KV6Voxel {
    uint32_t color;  // bytes blue, green, red, unused
    uint16_t z;      // within its column, growing along the model's z axis
    uint8_t faces;   // exposed faces: 1 -x, 2 +x, 4 -y, 8 +y, 16 -z, 32 +z
    uint8_t normal;  // index into NormalDirections
};
static_assert(sizeof(KV6Voxel) == 8);

enum KV6Face { KV6_XMINUS = 1, KV6_XPLUS = 2, KV6_YMINUS = 4, KV6_YPLUS = 8, KV6_ZMINUS = 16, KV6_ZPLUS = 32 };

// The header and the three arrays in one block, arrays in file order right
// behind the header. The client may change the pivots and voxel colours.
struct KV6Model {
    int32_t xsize, ysize, zsize;
    float xpivot, ypivot, zpivot;
    int32_t voxelcount;
    KV6Voxel* voxels;       // slice by slice (x), column by column (y), top (small z) first
    int32_t* slicecounts;   // xsize entries
    uint16_t* columncounts; // xsize * ysize entries, column (x, y) at x * ysize + y
};

// A model placed in the world: model point (u, v, w) lies at
// pos + (u - xpivot) xaxis + (v - ypivot) yaxis + (w - zpivot) zaxis.
struct ModelInstance {
    Vec3 pos;
    Vec3 xaxis, yaxis, zaxis;  // one voxel step along the model's axes; lengths are the scale
    const KV6Model* model;     // none: nothing is drawn
};

// Colour drawmodel multiplies every voxel by (bytes blue, green, red): 0x7F7F7F
// is neutral. The client sets it around tinted models.
extern uint32_t tint;

// Reads a KV6 file. Answers the model, or none with problem describing why
// (cannot be opened, truncated, sizes that overflow or break the layout).
// A refused file never yields a model. freekv6 releases a model.
KV6Model* loadkv6(const char* path, char* problem, int problemsize);
// Checks an in-memory KV6 file the same way; answers a model block or none.
KV6Model* parsekv6(const uint8_t* bytes, size_t length, char* problem, int problemsize);
void freekv6(KV6Model* model);

// Draws the placed model with the bound camera and frame target. fogged: a
// world model (fog by distance); 0 for overlay models. light: a direction or
// none (the model's own axes light it).
void drawmodel(const ModelInstance& instance, int fogged, const float* light);
// 1 if the model's box may intersect the view volume, 0 if surely outside.
int modelvisible(const ModelInstance& instance);
// 1 and the point where the ray from origin along dir first touches the
// model's box (the origin itself when inside), or 0.
int modelboxhit(const float dir[3], const ModelInstance& instance, float out[3], const float origin[3]);
// Rotates v about axis by framedelta radians (right-handed); a zero axis changes nothing.
void rotateaboutaxis(const float axis[3], float v[3]);
// Rotates three vectors together: a turns A and B about C, b turns B and C
// about A, c turns A and C about B.
void rotateaxes(float A[3], float B[3], float C[3], float a, float b, float c);
// A fogged, depth-tested square of half-size size (world units) at a point.
void drawpointsquare(float x, float y, float z, float size, uint32_t color);
