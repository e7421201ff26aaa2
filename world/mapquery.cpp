/*
 * Queries that walk a column's slab chain from the top, plus one colour write. Each starts at
 * mapcolumn, which wraps x and y, and follows nextoffset until it is 0. A slab's bottom colours
 * lie just before the next header, so reaching them takes that header's airstart.
 */
#include "world/voxelmap.h"

const uint32_t DIRT_COLORS[9] = {0x506050, 0x605848, 0x705040, 0x804838, 0x704030,
                                 0x603828, 0x503020, 0x402818, 0x302010};

uint32_t* mapcolorslot(int x, int y, int z)
{
    SlabHeader* h = mapcolumn(x, y);
    while (z > h->topend) {
        if (!h->nextoffset)
            return nullptr; // hidden voxel of the last slab
        SlabHeader* next = slabnext(h);
        // With airstart 20 and a bottom count of 3, z 17..19 have colours, and z = 19 is the word
        // right before the next header.
        if (z < next->airstart) {
            if (z >= next->airstart - slabbottomcount(h))
                return reinterpret_cast<uint32_t*>(next) - (next->airstart - z);
            return nullptr;
        }
        h = next;
    }
    if (z < h->topstart)
        return nullptr;
    return slabtopcolor(h, z);
}

uint32_t* mapsetcolor(int x, int y, int z, uint32_t rgb)
{
    uint32_t* slot = mapcolorslot(x, y, z);
    if (slot)
        *slot = (*slot & 0xFF000000u) | (rgb & 0x00FFFFFFu);
    return slot;
}

int mapfloorbelow(int x, int y, int z)
{
    const SlabHeader* h = mapcolumn(x, y);
    for (;;) {
        if (h->topstart >= z)
            return h->topstart;
        if (!h->nextoffset)
            return z;
        h = slabnext(h);
        if (z < h->airstart)
            return z;
    }
}

int maptopz(int x, int y)
{
    return mapcolumn(x, y)->topstart;
}

int mapspans(int x, int y, int32_t* out)
{
    const SlabHeader* h = mapcolumn(x, y);
    int n = 0;
    out[n++] = h->topstart;
    while (h->nextoffset) {
        h = slabnext(h);
        // An empty gap adds no values, so the slabs around it merge into one span.
        if (h->airstart < h->topstart) {
            out[n++] = h->airstart;
            out[n++] = h->topstart;
        }
    }
    out[n++] = MAP_DEPTH;
    return n;
}

int mapcolumnbytes(uint32_t column)
{
    const SlabHeader* start = slabat(column);
    const SlabHeader* h = start;
    while (h->nextoffset)
        h = slabnext(h);
    // The last slab has no nextoffset to measure it, so its header and top colours are counted
    // instead.
    return int(h - start) * 4 + 4 * (h->topend - h->topstart + 2);
}
