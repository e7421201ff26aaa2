#pragma once
// An independent picture of the world for comparison with renderview: one
// floating-point ray per pixel, walked column by column, stopping at the
// first voxel face within 128 units of horizontal distance.
#include <cstdint>

struct ReferencePixel {
    uint32_t color; // fogged 0x00RRGGBB
    bool sky;
    float depth;    // along the forward axis, 0 for sky
};

// The ray through screen point (x, y) of the current camera (setview).
ReferencePixel referencepixel(float x, float y);
