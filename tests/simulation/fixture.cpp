/*
 * Builds test worlds: heightworld writes one slab per column into the slab store and ends with
 * mapload, flatworld gives it one height throughout, and buildbox adds voxels to the loaded world.
 */
#include "fixture.h"

#include <algorithm>
#include <vector>

#include "world/edit.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"

void heightworld(const uint8_t* tops, int uncolored)
{
    uint32_t at = 1;
    for (int i = 0; i < MAP_COLUMNS; i++) {
        int x = i & (MAP_SIZE - 1), y = i >> 9;
        int top = tops[i];
        // The lowest neighbour decides: top 38 beside 40 gives deepest 39, so z 38 and 39 get
        // colours. On level ground the clamp keeps just the top.
        int deepest = std::max({int(tops[columnindex(x - 1, y)]), int(tops[columnindex(x + 1, y)]),
                                int(tops[columnindex(x, y - 1)]), int(tops[columnindex(x, y + 1)])}) -
                      1;
        int topend = std::clamp(deepest, top, MAP_DEPTH - 1);
        if (i == uncolored)
            topend = top - 1;
        SlabHeader* h = slabat(at);
        *h = SlabHeader{0, uint8_t(top), uint8_t(topend), 0};
        for (int z = top; z <= topend; z++)
            *slabtopcolor(h, z) = 0x7F000000u | uint32_t(0x203040 + z * 0x010101);
        // One header word plus topend - top + 1 colours; an uncolored column takes the header
        // alone.
        at += uint32_t(topend - top + 2);
    }
    mapload();
}

void flatworld(int topz)
{
    std::vector<uint8_t> tops(MAP_COLUMNS, uint8_t(topz));
    heightworld(tops.data());
}

void buildbox(int x0, int y0, int z0, int x1, int y1, int z1)
{
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            for (int z = z0; z <= z1; z++)
                mapbuild(x, y, z, 0x808080);
}
