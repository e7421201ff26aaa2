#pragma once
// Test worlds built from a height field: one slab per column, solid from its
// top z down, coloured down to the lowest voxel a lower in-map neighbour
// exposes. The bytes go to heap word 1 and mapload does the rest (border
// repairs, shading, clock). Also used by the world benchmarks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "world/mapfile.h"
#include "world/voxelmap.h"

// A colour that differs from voxel to voxel, so misplaced colours show.
inline uint32_t heightfieldcolor(int x, int y, int z)
{
    return 0x3F000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ uint32_t(z) * 977u) & 0x00FFFFFFu);
}

template <class Height>
void heightfieldload(Height height)
{
    std::vector<int> top(MAP_COLUMNS);
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++)
            top[y * MAP_SIZE + x] = std::clamp(int(height(x, y)), 0, MAP_DEPTH - 1);
    uint32_t at = 1;
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++) {
            int t = top[y * MAP_SIZE + x], e = t + 1;
            if (x > 0)
                e = std::max(e, top[y * MAP_SIZE + x - 1]);
            if (x < MAP_SIZE - 1)
                e = std::max(e, top[y * MAP_SIZE + x + 1]);
            if (y > 0)
                e = std::max(e, top[(y - 1) * MAP_SIZE + x]);
            if (y < MAP_SIZE - 1)
                e = std::max(e, top[(y + 1) * MAP_SIZE + x]);
            auto* h = slabat(at);
            *h = {0, uint8_t(t), uint8_t(e - 1), 0};
            for (int z = t; z < e; z++)
                voxelmap.columnheap[at + 1 + (z - t)] = heightfieldcolor(x, y, z);
            at += 1 + uint32_t(e - t);
        }
    mapload();
}

inline void flatload(int top)
{
    heightfieldload([top](int, int) { return top; });
}

// Rolling hills without overhangs, between about z = 14 and z = 63.
inline void hillsload()
{
    heightfieldload([](int x, int y) {
        float h = 40 + 14 * std::sin(float(x) * 0.031f) * std::cos(float(y) * 0.027f) +
                  8 * std::sin(float(x + 2 * y) * 0.11f);
        return int(h);
    });
}

// The whole world as a map file would hold it ("" if the stream failed).
inline std::string worldbytes()
{
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    if (!f)
        return "";
    int ok = mapsave(f);
    std::string bytes = ok ? std::string(data, size) : "";
    free(data);
    return bytes;
}
