// Word allocator over the column heap: one bit per word in the allocation
// bitmap, and a rover that moves forward through the free space behind the
// loaded data. Word 0 is always in use, so backward scans always stop.
#include <cstdlib>

#include "world/edit.h"
#include "world/voxelmap.h"

namespace {

inline bool wordused(uint32_t w)
{
    return (voxelmap.allocbits[w >> 5] >> (w & 31)) & 1;
}

void markrange(uint32_t start, uint32_t n, bool used)
{
    uint32_t end = start + n;
    uint32_t w = start;
    while (w < end) {
        uint32_t bits = (end - w >= 32 && (w & 31) == 0) ? ~0u : 1u << (w & 31);
        if (used)
            voxelmap.allocbits[w >> 5] |= bits;
        else
            voxelmap.allocbits[w >> 5] &= ~bits;
        w += bits == ~0u ? 32 : 1;
    }
}

} // namespace

uint32_t mapalloc(int bytes)
{
    uint32_t n = uint32_t(bytes) / 4;
    uint32_t limit = HEAP_WORDS - n;
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1)
            voxelmap.rover = 0;
        uint32_t p = voxelmap.rover;
        while (p < limit) {
            if (wordused(p)) {
                p += n;
                continue;
            }
            uint32_t h = p - 1;
            while (!wordused(h))
                h--;
            uint32_t t = h + n;
            while (t > p && !wordused(t))
                t--;
            if (t > p) {
                p += n;
                continue;
            }
            uint32_t start = h + 1;
            voxelmap.rover = start + n;
            markrange(start, n, true);
            return start;
        }
    }
    exit(-1);
}

void mapfree(uint32_t column)
{
    markrange(column, uint32_t(mapcolumnbytes(column)) / 4, false);
}

void mapsetallocation(uint32_t end)
{
    for (uint32_t i = 0; i < HEAP_WORDS / 32; i++)
        voxelmap.allocbits[i] = 0;
    markrange(0, end, true);
    voxelmap.rover = end;
}
