/*
 * Builds test worlds as slab data and turns worlds back into bytes for comparison. The height and
 * flat loaders fill a table of column tops for loadtopsmap, which writes one slab per column and
 * then calls mapload; buildbox edits the world after that. withoutshade walks saved bytes slab by
 * slab.
 */
#include "mapfixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "world/edit.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"

void loadtopsmap(const uint8_t* tops, int uncolored)
{
    auto top = [&](int x, int y) { return int(tops[y * MAP_SIZE + x]); };
    uint32_t at = 1;
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++) {
            // e is one past the last coloured voxel. With a top of 40 and the lowest neighbour top
            // at 43, z 40 to 42 are coloured and the column takes 4 words, header included.
            int t = top(x, y), e = t + 1;
            if (x > 0) e = std::max(e, top(x - 1, y));
            if (x < MAP_SIZE - 1) e = std::max(e, top(x + 1, y));
            if (y > 0) e = std::max(e, top(x, y - 1));
            if (y < MAP_SIZE - 1) e = std::max(e, top(x, y + 1));
            e = std::min(e, MAP_DEPTH);
            if (columnindex(x, y) == uncolored)
                e = t;
            SlabHeader* s = slabat(at);
            *s = {0, uint8_t(t), uint8_t(e - 1), 0};
            for (int z = t; z < e; z++)
                *slabtopcolor(s, z) = 0x7F000000u | uint32_t((x * 37 + y * 11 + z * 5) & 0xFFFFFF);
            at += uint32_t(std::max(e - t, 0) + 1);
        }
    mapload();
}

void loadheightmap(HeightFn height)
{
    std::vector<uint8_t> tops(MAP_COLUMNS);
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++)
            tops[size_t(y * MAP_SIZE + x)] = uint8_t(height(x, y));
    loadtopsmap(tops.data());
}

void loadflatmap(int topz)
{
    std::vector<uint8_t> tops(MAP_COLUMNS, uint8_t(topz));
    loadtopsmap(tops.data());
}

int hillheight(int x, int y)
{
    double h = 40 + 12 * std::sin(x * 0.05) * std::cos(y * 0.07) + 6 * std::sin((x + 2 * y) * 0.013);
    // The waves swing at most 18 around 40, so the clamp acts only if the constants change.
    return std::clamp(int(h), 20, 60);
}

void buildbox(int x0, int y0, int z0, int x1, int y1, int z1)
{
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            for (int z = z0; z <= z1; z++)
                mapbuild(x, y, z, 0x808080);
}

std::vector<uint8_t> savedbytes()
{
    char* data = nullptr;
    size_t size = 0;
    // data and size become valid once the stream is flushed or closed, which is left to mapsave.
    FILE* f = open_memstream(&data, &size);
    mapsave(f);
    std::vector<uint8_t> bytes(data, data + size);
    free(data);
    return bytes;
}

std::vector<uint8_t> withoutshade(std::vector<uint8_t> bytes)
{
    size_t at = 0;
    for (int i = 0; i < MAP_COLUMNS; i++)
        for (;;) {
            int next = bytes[at], top = bytes[at + 1], end = bytes[at + 2];
            // A last slab has next 0, so its length comes from its colours: top 40 and end 42 give
            // 4 words, and an uncoloured column, with end one less than top, gives 1.
            size_t words = next ? size_t(next) : size_t(end - top + 2);
            for (size_t w = 1; w < words; w++)
                bytes[at + 4 * w + 3] = 0;
            at += 4 * words;
            if (!next)
                break;
        }
    return bytes;
}
