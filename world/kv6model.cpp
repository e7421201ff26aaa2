/*
 * Packs a model's header and its three arrays into one malloc block, so a single free releases
 * everything.
 */
#include "world/kv6model.h"

#include <cstdlib>

KV6Model* kv6allocate(int32_t xsize, int32_t ysize, int32_t zsize, int32_t voxelcount)
{
    if (xsize < 0 || ysize < 0 || zsize < 0 || voxelcount < 0)
        return nullptr;
    uint64_t columns = uint64_t(xsize) * uint64_t(ysize);
    // 64-bit sums cannot wrap here; 2 x 3 columns with 10 voxels add 80 + 8 + 12 bytes.
    uint64_t bytes = sizeof(KV6Model) + 8 * uint64_t(voxelcount) + 4 * uint64_t(xsize) + 2 * columns;
    if (bytes > (uint64_t(1) << 31))
        return nullptr;
    auto* m = static_cast<KV6Model*>(malloc(size_t(bytes)));
    if (!m)
        return nullptr;
    m->xsize = xsize;
    m->ysize = ysize;
    m->zsize = zsize;
    m->xpivot = m->ypivot = m->zpivot = 0;
    m->voxelcount = voxelcount;
    m->voxels = reinterpret_cast<KV6Voxel*>(m + 1);
    // Element sizes fall from 8 to 4 to 2 bytes, keeping each array aligned without padding.
    m->slicecounts = reinterpret_cast<int32_t*>(m->voxels + voxelcount);
    m->columncounts = reinterpret_cast<uint16_t*>(m->slicecounts + xsize);
    return m;
}

void kv6free(KV6Model* model)
{
    free(model);
}
