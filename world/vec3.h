#pragma once

// Three 32-bit floats: a point or a direction in map units (z grows downwards).
struct Vec3 {
    float x, y, z;
};
