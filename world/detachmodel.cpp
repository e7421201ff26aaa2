// Debris models: a floating chunk's coloured voxels as an in-memory KV6 model,
// ordered by x, then y, then run from the top of the column down, and within a
// run the top colour list before the bottom colour list.
#include "world/detachinternal.h"

namespace {

// Exposed faces of voxel (x, y, z) of a run, read from the map before the
// chunk leaves it; outside the map counts as air.
uint8_t voxelfaces(int x, int y, int z, int topstart, bool lastofrun)
{
    uint8_t faces = 0;
    if (!mapsolidclip(x - 1, y, z))
        faces |= 1;
    if (!mapsolidclip(x + 1, y, z))
        faces |= 2;
    if (!mapsolidclip(x, y - 1, z))
        faces |= 4;
    if (!mapsolidclip(x, y + 1, z))
        faces |= 8;
    if (z == topstart)
        faces |= 16;
    if (lastofrun)
        faces |= 32;
    return faces;
}

// Number of colour words of the chunk's runs in column (x, y).
int columncolors(const FloatingChunk& chunk, int x, int y)
{
    int n = 0;
    for (const SlabHeader* s = mapcolumn(x, y); s->nextoffset; s = slabnext(s))
        if (chunkrun(chunk, s))
            n += s->nextoffset - 1;
    return n;
}

// Appends the voxels of column (x, y) to out; answers how many.
int columnvoxels(const FloatingChunk& chunk, int x, int y, KV6Voxel* out)
{
    int n = 0;
    for (SlabHeader* s = mapcolumn(x, y); s->nextoffset; s = slabnext(s)) {
        if (!chunkrun(chunk, s))
            continue;
        SlabHeader* next = slabnext(s);
        int top = s->topend - s->topstart + 1, bottom = slabbottomcount(s);
        const uint32_t* words = slabtopcolor(s, s->topstart);
        for (int i = 0; i < top + bottom; i++) {
            int z = i < top ? s->topstart + i : next->airstart - bottom + (i - top);
            out[n].color = mapapplyshade(words[i]);
            out[n].z = uint16_t(z - chunk.zmin);
            out[n].faces = voxelfaces(x, y, z, s->topstart, i == top + bottom - 1);
            out[n].normal = 0;
            n++;
        }
    }
    return n;
}

} // namespace

int detachmodel(int index, ModelInstance* object)
{
    const FloatingChunk& chunk = floatingchunks[index];
    if (chunk.endnode < 0)
        return 0;
    int count = 0;
    for (int x = chunk.xmin; x <= chunk.xmax; x++)
        for (int y = chunk.ymin; y <= chunk.ymax; y++)
            count += columncolors(chunk, x, y);
    if (count == 0)
        return 0;
    int xs = chunk.xmax - chunk.xmin + 1, ys = chunk.ymax - chunk.ymin + 1, zs = chunk.zmax - chunk.zmin + 1;
    KV6Model* model = kv6allocate(xs, ys, zs, count);
    if (!model)
        return 0;
    model->xpivot = float(xs) * 0.5f;
    model->ypivot = float(ys) * 0.5f;
    model->zpivot = float(zs) * 0.5f;
    KV6Voxel* out = model->voxels;
    for (int i = 0; i < xs; i++) {
        model->slicecounts[i] = 0;
        for (int j = 0; j < ys; j++) {
            int n = columnvoxels(chunk, chunk.xmin + i, chunk.ymin + j, out);
            model->columncounts[i * ys + j] = uint16_t(n);
            model->slicecounts[i] += n;
            out += n;
        }
    }
    *object = {};
    object->pos.x = float(chunk.xmin) + model->xpivot;
    object->pos.y = float(chunk.ymin) + model->ypivot;
    object->pos.z = float(chunk.zmin) + model->zpivot;
    object->xaxis.x = object->yaxis.y = object->zaxis.z = 1;
    object->model = model;
    detachremove(index);
    return 1;
}
