// Voxel ray cast: integer digital differential analysis through the columns.
// Distances are kept in 1/1024 of a step along the ray's major axis; each
// axis accumulator holds the distance to that axis's next voxel boundary, so
// each step is a compare and, on entering a column, a short slab walk.
#include <cmath>

#include "simulation/raycast.h"
#include "world/voxelmap.h"

namespace {

constexpr int32_t FAR_INCREMENT = 2097151; // an axis the ray (almost) does not move along

RayHit result(int x, int y, int z, int face, uint32_t* slot)
{
    return RayHit{x, y, z, face, slot};
}

// Colour word of z in the top list of h, if it is there.
uint32_t* topword(SlabHeader* h, int z)
{
    return z <= h->topend ? slabtopcolor(h, z) : nullptr;
}

// Colour word of z in the solid run of slab above, which ends where the gap
// of its successor h starts: in its top list or in its bottom list.
uint32_t* runword(SlabHeader* above, SlabHeader* h, int z)
{
    if (z <= above->topend)
        return slabtopcolor(above, z);
    if (z < h->airstart - slabbottomcount(above))
        return nullptr;
    return reinterpret_cast<uint32_t*>(h) - (h->airstart - z);
}

} // namespace

RayHit mapraycast(const float origin[3], const float direction[3])
{
    int v[3], step[3], inc[3], acc[3];
    float size[3];
    for (int a = 0; a < 3; a++) {
        v[a] = int(std::lrintf(origin[a] - 0.5f)); // nearest, ties to even: floor for non-whole values
        step[a] = direction[a] >= 0 ? 1 : -1;
        size[a] = std::fabs(direction[a]);
    }
    int major = size[0] >= size[1] && size[0] >= size[2] ? 0 : (size[1] >= size[2] ? 1 : 2);
    for (int a = 0; a < 3; a++) {
        if (a == major) {
            inc[a] = 1024;
        } else if (direction[a] == 0) {
            inc[a] = FAR_INCREMENT;
        } else {
            float f = std::fabs(direction[major] / direction[a]) * 1024.0f;
            inc[a] = f < float(FAR_INCREMENT) ? int(f) : FAR_INCREMENT;
        }
        acc[a] = int(float(inc[a]) * (origin[a] - float(v[a])));
        if (step[a] > 0)
            acc[a] = inc[a] - acc[a];
    }

    int x = v[0], y = v[1], z = v[2];
    if (unsigned(x) >= unsigned(MAP_SIZE) || unsigned(y) >= unsigned(MAP_SIZE))
        return result(x, y, z, -1, nullptr);
    int top = z < 0 ? z : 0; // the ray has left the world once it rises above this
    SlabHeader* h = mapcolumn(x, y);
    SlabHeader* above = nullptr; // slab before h, whose bottom colours face h's gap
    int gapfloor = h->topstart, gaptop = top;
    if (z >= h->topstart) {
        do {
            if (!h->nextoffset)
                return result(x, y, z, -1, nullptr); // inside the bottom solid
            above = h;
            h = slabnext(h);
        } while (z >= h->topstart);
        gapfloor = h->topstart;
        gaptop = h->airstart;
    }

    int face = -1;
    for (;;) {
        // Vertical steps win ties with both horizontal axes.
        while (acc[2] <= acc[0] && acc[2] <= acc[1]) {
            z += step[2];
            face = step[2] > 0 ? 4 : 5;
            if (z < gaptop) {
                if (z < top || !above)
                    return result(x, y, z, face, nullptr);
                return result(x, y, z, face, runword(above, h, z));
            }
            acc[2] += inc[2];
            if (z >= gapfloor)
                return result(x, y, z, face, topword(h, z));
        }
        if (acc[0] < acc[1]) {
            x += step[0];
            face = step[0] > 0 ? 0 : 1;
            acc[0] += inc[0];
        } else {
            y += step[1];
            face = step[1] > 0 ? 2 : 3;
            acc[1] += inc[1];
        }
        if (unsigned(x) >= unsigned(MAP_SIZE) || unsigned(y) >= unsigned(MAP_SIZE))
            return result(x, y, z, face, nullptr);

        h = mapcolumn(x, y);
        above = nullptr;
        if (z >= h->topstart) {
            for (;;) {
                if (z <= h->topend || !h->nextoffset)
                    return result(x, y, z, face, topword(h, z));
                above = h;
                h = slabnext(h);
                if (z < h->topstart)
                    break;
            }
            gaptop = h->airstart;
            if (z < gaptop)
                return result(x, y, z, face, runword(above, h, z));
        } else {
            gaptop = top;
        }
        gapfloor = h->topstart;
    }
}
