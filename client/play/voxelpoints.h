#pragma once
// Points of a voxel that the tool actions and the shots aim at.
#include "client/play/toolactions.h"
#include "render/render.h"
#include "simulation/raycast.h"

// The centre of voxel (x, y, z).
Vec3 voxelcentre(int x, int y, int z);
// The point on the face a ray crossed into the hit voxel.
Vec3 facepoint(const RayHit& hit);
