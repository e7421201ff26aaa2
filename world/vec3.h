#pragma once
// A point or direction in world units; the world, the renderer and the
// client share it.

struct Vec3 {
    float x, y, z;
};
