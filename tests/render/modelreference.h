#pragma once
// An independent picture of a voxel model for comparison with drawmodel:
// every solid voxel of the grid is placed in the world in double precision,
// its exposed faces that look at the camera are projected exactly, and the
// screen rectangle around them is depth-tested per pixel with the depth of
// the voxel's (x, y + 1, z) corner. Voxels with a corner behind the camera
// are left out. Where several voxels are about equally near, each of their
// colours counts as right.
#include <cstdint>
#include <vector>

#include "kv6build.h"

struct ModelReference {
    int width, height;
    std::vector<double> depth;                // per pixel, HUGE_VAL where no voxel
    std::vector<std::vector<uint32_t>> colors; // per pixel: the acceptable colours
};

// Uses the bound camera (setview), xres, yres, tint and the tables of
// renderinit. pivots are those of the model drawn.
ModelReference referencemodel(const VoxelGrid& grid, const ModelInstance& instance, float xpivot, float ypivot,
                              float zpivot, int fogged, const float* light);
// The colour rule of a voxel, for the given light and fog.
uint32_t referencecolor(uint32_t rgb, int normal, const ModelInstance& instance, int fogged, const float* light);
