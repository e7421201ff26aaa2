// Taking a floating chunk out of the map. Each of its runs is cut out of its
// column in place: the slab takes over its successor's header and the rest of
// the column moves up over the run's colour words. No column is recompiled:
// every run that touched the chunk sideways inside the map belongs to it.
#include <cstring>

#include "world/detachinternal.h"

namespace {

void freewords(uint32_t start, uint32_t end)
{
    for (uint32_t w = start; w < end; w++)
        voxelmap.allocbits[w >> 5] &= ~(1u << (w & 31));
}

// Cuts run s (visit node n) out of the column starting at heap word column.
void cutrun(uint32_t column, SlabHeader* s, int n)
{
    uint32_t at = slabword(s);
    uint32_t length = s->nextoffset;
    uint32_t end = column + uint32_t(mapcolumnbytes(column)) / 4;
    // The following slabs move up by length words; in ascending order no new
    // key meets one that has not moved yet.
    visitrekey(n, 0);
    for (SlabHeader* t = slabnext(s); t->nextoffset; t = slabnext(t)) {
        int m = visitfind(slabword(t));
        if (m >= 0)
            visitrekey(m, slabword(t) - length);
    }
    SlabHeader* q = slabnext(s);
    s->nextoffset = q->nextoffset;
    s->topstart = q->topstart;
    s->topend = q->topend;
    memmove(&voxelmap.columnheap[at + 1], &voxelmap.columnheap[at + length + 1],
            (end - (at + length + 1)) * sizeof(uint32_t));
    freewords(end - length, end);
}

} // namespace

int detachremove(int index)
{
    FloatingChunk& chunk = floatingchunks[index];
    if (chunk.endnode < 0)
        return 0;
    for (int y = chunk.ymin; y <= chunk.ymax; y++)
        for (int x = chunk.xmin; x <= chunk.xmax; x++) {
            uint32_t column = voxelmap.columntable[columnindex(x, y)];
            SlabHeader* s = slabat(column);
            while (s->nextoffset) {
                int n = visitfind(slabword(s));
                if (n >= chunk.firstnode && n < chunk.endnode)
                    cutrun(column, s, n); // s now describes the next run
                else
                    s = slabnext(s);
            }
        }
    chunk.endnode = -1;
    return 1;
}
