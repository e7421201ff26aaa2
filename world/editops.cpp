// The four edit operations: each chooses the colour source, edits span lists
// through the batch and flushes; removals then look for floating pieces.
#include <algorithm>

#include "world/damage.h"
#include "world/detach.h"
#include "world/edit.h"
#include "world/editinternal.h"
#include "world/voxelmap.h"

namespace {

// Digging never removes the two lowest layers: z0 = max(z - 1, 0), z1 = min(z + 2, 62).
void column3range(int z, int* z0, int* z1)
{
    *z0 = std::max(z - 1, 0);
    *z1 = std::min(z + 2, MAP_DEPTH - 2);
}

void removebox(const MapBox& box)
{
    editsetcolorsource(dirtcolor, 0);
    for (int y = box.y0; y < box.y1; y++)
        for (int x = box.x0; x < box.x1; x++)
            spanremove(editbegin(x, y), box.z0, box.z1);
    editflush();
    detachseeds(box);
}

} // namespace

void mapbuild(int x, int y, int z, uint32_t rgb)
{
    if (z < 0 || z >= MAP_DEPTH)
        return;
    x &= MAP_SIZE - 1;
    y &= MAP_SIZE - 1;
    damageforget(x, y, z);
    editsetcolorsource(buildcolor, rgb);
    spaninsert(editbegin(x, y), z, z + 1);
    editflush();
}

void mapremoveone(int x, int y, int z)
{
    if (z < 0 || z >= MAP_DEPTH - 1)
        return;
    x &= MAP_SIZE - 1;
    y &= MAP_SIZE - 1;
    removebox({x, y, z, x + 1, y + 1, z + 1});
}

void mapremovecolumn3(int x, int y, int z)
{
    int z0, z1;
    column3range(z, &z0, &z1);
    if (z0 >= z1)
        return;
    x &= MAP_SIZE - 1;
    y &= MAP_SIZE - 1;
    removebox({x, y, z0, x + 1, y + 1, z1});
}

void mapremovebox3(int x, int y, int z)
{
    int z0, z1;
    column3range(z, &z0, &z1);
    if (z0 >= z1)
        return;
    removebox({std::max(x - 1, 0), std::max(y - 1, 0), z0, std::min(x + 2, MAP_SIZE), std::min(y + 2, MAP_SIZE), z1});
}
