// What the two programs do with the chunks a scan found: the server deletes
// them, the client turns them into falling debris. Either way the columns
// across the map edge are recompiled afterwards, since the chunk's voxels on
// the edge were the only thing covering theirs.
#include "world/detachinternal.h"

namespace {

// One edit batch over columns x0..x1 of rows y0..y1 without changing their
// spans, so they are compiled anew against their current neighbours.
void recompile(int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            editbegin(x, y);
    editflush();
}

} // namespace

void detachborders()
{
    constexpr int EDGE = MAP_SIZE - 1;
    for (int i = floatingchunkcount - 1; i >= 0; i--) {
        const FloatingChunk chunk = floatingchunks[i];
        if (chunk.endnode >= 0)
            continue;
        if (chunk.xmin == 0)
            recompile(EDGE, chunk.ymin, EDGE, chunk.ymax);
        if (chunk.xmax == EDGE)
            recompile(0, chunk.ymin, 0, chunk.ymax);
        if (chunk.ymin == 0)
            recompile(chunk.xmin, EDGE, chunk.xmax, EDGE);
        if (chunk.ymax == EDGE)
            recompile(chunk.xmin, 0, chunk.xmax, 0);
        floatingchunks[i] = floatingchunks[--floatingchunkcount];
    }
}

void detachserverhandle()
{
    for (int i = floatingchunkcount - 1; i >= 0; i--)
        if (!floatingchunks[i].handled) {
            floatingchunks[i].handled = 1;
            detachremove(i);
        }
    detachborders();
}

int detachclienthandle(int objectcount, ModelInstance* made)
{
    int n = 0;
    for (int i = floatingchunkcount - 1; i >= 0; i--) {
        if (floatingchunks[i].handled)
            continue;
        floatingchunks[i].handled = 1;
        if (objectcount + n < WORLD_OBJECT_LIMIT && detachmodel(i, &made[n]))
            n++;
    }
    detachborders();
    return n;
}

void detachsweep()
{
    for (int y = 0; y < MAP_SIZE; y++) {
        detachseeds({0, y, 0, MAP_SIZE, y + 1, MAP_DEPTH - 2});
        detachscan();
        detachserverhandle();
    }
}
