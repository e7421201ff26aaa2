#pragma once
// Voxel models: the KV6 file loaded into one block, and the operations on a
// placed model (drawing, culling, ray-box hits, rotations) plus the drawing of
// single world points as depth-tested squares.
#include <cstddef>
#include <cstdint>

#include "render/render.h"
#include "world/kv6model.h"

// KV6Voxel, KV6Model and ModelInstance are the world's records (the falling
// debris builder makes models too); this header adds what draws and uses them.
enum KV6Face { KV6_XMINUS = 1, KV6_XPLUS = 2, KV6_YMINUS = 4, KV6_YPLUS = 8, KV6_ZMINUS = 16, KV6_ZPLUS = 32 };

// Colour drawmodel multiplies every voxel by (bytes blue, green, red): 0x7F7F7F
// is neutral. The client sets it around tinted models.
extern uint32_t tint;

// Reads a KV6 file (a "\" in the path opens as "/"). Answers the model, or none
// with problem holding the whole message, naming the file and what is wrong
// (cannot be opened, truncated, sizes that overflow or data that breaks the
// layout). A refused file never yields a model. freekv6 releases a model.
KV6Model* loadkv6(const char* path, char* problem, int problemsize);
// Checks an in-memory KV6 file the same way; answers a model block or none
// with problem holding the reason alone.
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
// Rotates v about axis by angle radians (right-handed); a zero axis changes nothing.
void rotateaboutaxis(const float axis[3], float angle, float v[3]);
// Rotates three vectors together: a turns A and B about C, b turns B and C
// about A, c turns A and C about B.
void rotateaxes(float A[3], float B[3], float C[3], float a, float b, float c);
// A fogged, depth-tested square of half-size size (world units) at a point.
void drawpointsquare(float x, float y, float z, float size, uint32_t color);
