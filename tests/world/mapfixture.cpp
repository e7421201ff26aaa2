/*
 * Builds small test worlds directly in the column heap and captures saved ones as bytes. Columns
 * are written back to back in row order, then mapload turns them into a usable world. Loading
 * replaces the current world.
 */
#include "mapfixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "world/mapfile.h"
#include "world/voxelmap.h"

namespace {
// HeightFn is a plain function pointer and cannot capture, so loadflatmap passes its level through
// this variable before loading.
int flattop = 0;
int flatheight(int, int)
{
    return flattop;
}
} // namespace

void loadheightmap(HeightFn height)
{
    uint32_t at = 1;
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++) {
            int t = height(x, y);
            // e is one past the last coloured z: top 40 beside a neighbour at 43 colours 40..42.
            int e = t + 1;
            if (x > 0) e = std::max(e, height(x - 1, y));
            if (x < MAP_SIZE - 1) e = std::max(e, height(x + 1, y));
            if (y > 0) e = std::max(e, height(x, y - 1));
            if (y < MAP_SIZE - 1) e = std::max(e, height(x, y + 1));
            e = std::min(e, MAP_DEPTH);
            auto* s = slabat(at);
            *s = {0, uint8_t(t), uint8_t(e - 1), 0};
            for (int z = t; z < e; z++)
                voxelmap.columnheap[at + 1 + (z - t)] = 0x7F000000u | uint32_t((x * 37 + y * 11 + z * 5) & 0xFFFFFF);
            at += 1 + uint32_t(e - t);
        }
    mapload();
}

void loadflatmap(int topz)
{
    flattop = topz;
    loadheightmap(flatheight);
}

std::vector<uint8_t> savedbytes()
{
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    mapsave(f);
    // The stream fills data and size only when flushed or closed, so this copy has to follow
    // mapsave.
    std::vector<uint8_t> bytes(data, data + size);
    free(data);
    return bytes;
}

int hillheight(int x, int y)
{
    double h = 40 + 12 * std::sin(x * 0.05) * std::cos(y * 0.07) + 6 * std::sin((x + 2 * y) * 0.013);
    return std::clamp(int(h), 20, 60);
}
