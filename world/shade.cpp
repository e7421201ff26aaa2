// Static lighting of the world: light falls along (0, +1, +1), from the -y
// side and from above, so each voxel is darkened by the solid voxels on the
// diagonal up-slope from it.
#include <cmath>

#include "world/voxelmap.h"

int mapshadeat(int x, int y, int z)
{
    int s = 127;
    for (int w = 18; z > 0 && w > 0; w -= 2) {
        y--;
        z--;
        if (mapsolidraw(x, y & (MAP_SIZE - 1), z))
            s -= w;
    }
    return s;
}

namespace {

inline void setshade(uint32_t* word, int x, int y, int z)
{
    *word = (*word & 0x00FFFFFFu) | (uint32_t(mapshadeat(x, y, z)) << 24);
}

} // namespace

void mapshadecolumn(int x, int y)
{
    SlabHeader* h = mapcolumn(x, y);
    for (;;) {
        for (int z = h->topstart; z <= h->topend; z++)
            setshade(slabtopcolor(h, z), x, y, z);
        if (!h->nextoffset)
            return;
        int k = slabbottomcount(h);
        SlabHeader* next = slabnext(h);
        uint32_t* words = reinterpret_cast<uint32_t*>(next) - k;
        for (int i = 0; i < k; i++)
            setshade(words + i, x, y, next->airstart - k + i);
        h = next;
    }
}

void mapreshadestrip(int r, float ex, float ey, float fx, float fy)
{
    int half = int(std::sqrt(float(256 - r * r)));
    if (half <= 0)
        return;
    int y = int(16 * fy + ey + float(r)) & (MAP_SIZE - 1);
    int xe = int(16 * fx + ex + float(half)) & (MAP_SIZE - 1);
    int xs = (xe - 2 * half) & (MAP_SIZE - 1);
    for (int x = xs; x != xe; x = (x + 1) & (MAP_SIZE - 1))
        mapshadecolumn(x, y);
}
