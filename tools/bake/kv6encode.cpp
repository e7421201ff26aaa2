/*
 * Turns a voxel grid into the bytes of a kv6 model. One walk in x, y, z order keeps the solid
 * voxels that have an open face and gathers their records along with counts per x slice and per
 * column. The header holds the record total, so the output is put together only after that walk.
 * Each record's normal comes from summing the directions towards nearby empty cells and picking
 * the closest entry of NormalDirections, which must be filled beforehand; bake does so through
 * renderinit.
 */
#include "tools/bake/kv6encode.h"

#include <cmath>
#include <cstring>

#include "render/render.h"

namespace {

// The position in this table is the bit number in the face mask: bit 0 is -x, bit 5 is +z.
constexpr int FACE_OFFSETS[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Shifting puts the low byte first whatever the byte order of the host.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(v >> shift));
}

void putfloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    put32(out, bits);
}

} // namespace

// Asks for neighbours one step outside the grid too, so solid() has to accept such coordinates. A
// lone voxel gives 63.
int exposedfaces(const VoxelGrid& grid, int x, int y, int z)
{
    int faces = 0;
    for (int f = 0; f < 6; f++)
        if (!grid.solid(x + FACE_OFFSETS[f][0], y + FACE_OFFSETS[f][1], z + FACE_OFFSETS[f][2]))
            faces |= 1 << f;
    return faces;
}

void surfacedirection(const VoxelGrid& grid, int x, int y, int z, float out[3])
{
    // The nearest ring decides; the wider one only where the nearest is
    // balanced (the middle of a thin rod or plate); the faces last.
    int sum[3] = {0, 0, 0};
    // On a flat face with air at z - 1, the first ring sums to (0, 0, -9) and the wider one is
    // skipped.
    for (int radius = 1; radius <= 2 && !sum[0] && !sum[1] && !sum[2]; radius++)
        for (int dx = -radius; dx <= radius; dx++)
            for (int dy = -radius; dy <= radius; dy++)
                for (int dz = -radius; dz <= radius; dz++)
                    if (!grid.solid(x + dx, y + dy, z + dz)) {
                        sum[0] += dx;
                        sum[1] += dy;
                        sum[2] += dz;
                    }
    // Opposite open faces cancel here as well, so a lone voxel still ends with a zero vector.
    if (sum[0] == 0 && sum[1] == 0 && sum[2] == 0) {
        int faces = exposedfaces(grid, x, y, z);
        for (int f = 0; f < 6; f++)
            if (faces & (1 << f))
                for (int a = 0; a < 3; a++)
                    sum[a] += FACE_OFFSETS[f][a];
    }
    for (int a = 0; a < 3; a++)
        out[a] = float(sum[a]);
}

int nearestnormal(const float d[3])
{
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Also keeps the division below from dividing by zero; 255 lies outside the searched indices
    // 0..254.
    if (length == 0)
        return 255;
    int best = 0;
    float bestdot = -2;
    for (int i = 0; i < 255; i++) {
        float dot = (NormalDirections[i][0] * d[0] + NormalDirections[i][1] * d[1] + NormalDirections[i][2] * d[2]) / length;
        // The strict comparison keeps the lowest index on a tie.
        if (dot > bestdot) {
            bestdot = dot;
            best = i;
        }
    }
    return best;
}

std::vector<uint8_t> encodekv6(const VoxelGrid& grid)
{
    std::vector<uint8_t> voxels;
    std::vector<uint32_t> slicecounts(size_t(grid.xsize), 0);
    std::vector<uint16_t> columncounts(size_t(grid.xsize) * grid.ysize, 0);
    for (int x = 0; x < grid.xsize; x++)
        for (int y = 0; y < grid.ysize; y++)
            for (int z = 0; z < grid.zsize; z++) {
                if (!grid.solid(x, y, z))
                    continue;
                int faces = exposedfaces(grid, x, y, z);
                if (!faces)
                    continue; // hidden inside the model
                float direction[3];
                surfacedirection(grid, x, y, z, direction);
                // Each record must stay 8 bytes (colour 4, z 2, faces 1, normal 1), since the
                // header's total is the byte count divided by 8.
                put32(voxels, KV6_COLOUR_TOP | uint32_t(grid.at(x, y, z)));
                voxels.push_back(uint8_t(z));
                voxels.push_back(uint8_t(z >> 8));
                voxels.push_back(uint8_t(faces));
                voxels.push_back(uint8_t(nearestnormal(direction)));
                slicecounts[size_t(x)]++;
                // Same x-then-y order as the records, so running sums of these counts locate a
                // column's voxels.
                columncounts[size_t(x) * grid.ysize + y]++;
            }

    std::vector<uint8_t> out = {'K', 'v', 'x', 'l'};
    put32(out, uint32_t(grid.xsize));
    put32(out, uint32_t(grid.ysize));
    put32(out, uint32_t(grid.zsize));
    putfloat(out, grid.xpivot);
    putfloat(out, grid.ypivot);
    putfloat(out, grid.zpivot);
    put32(out, uint32_t(voxels.size() / 8));
    out.insert(out.end(), voxels.begin(), voxels.end());
    for (uint32_t count : slicecounts)
        put32(out, count);
    for (uint16_t count : columncounts) {
        out.push_back(uint8_t(count));
        out.push_back(uint8_t(count >> 8));
    }
    return out;
}
