/*
 * Builds small voxel models from a dense grid and turns them into KV6 data. The shape functions at
 * the end fill a VoxelGrid; kv6file() collects the voxels with an exposed face and counts them by
 * slice and column, kv6bytes() lays these parts out as a byte stream, and kv6model() passes the
 * stream through parsekv6(), so a test model is loaded from file bytes. A test can stop after
 * kv6file(), change a part and still write it with kv6bytes().
 */
#include "kv6build.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

VoxelGrid::VoxelGrid(int xs, int ys, int zs)
    : xsize(xs), ysize(ys), zsize(zs), color(size_t(xs) * ys * zs), normal(size_t(xs) * ys * zs, 255),
      filled(size_t(xs) * ys * zs)
{
}

bool VoxelGrid::solid(int x, int y, int z) const
{
    return x >= 0 && y >= 0 && z >= 0 && x < xsize && y < ysize && z < zsize && filled[index(x, y, z)];
}

// The cell must lie inside the grid: index() maps an outside coordinate to another cell or beyond
// the vectors.
void VoxelGrid::set(int x, int y, int z, uint32_t rgb, uint8_t normalindex)
{
    size_t i = index(x, y, z);
    filled[i] = 1;
    color[i] = rgb;
    normal[i] = normalindex;
}

int VoxelGrid::exposed(int x, int y, int z) const
{
    return (solid(x - 1, y, z) ? 0 : KV6_XMINUS) | (solid(x + 1, y, z) ? 0 : KV6_XPLUS) |
           (solid(x, y - 1, z) ? 0 : KV6_YMINUS) | (solid(x, y + 1, z) ? 0 : KV6_YPLUS) |
           (solid(x, y, z - 1) ? 0 : KV6_ZMINUS) | (solid(x, y, z + 1) ? 0 : KV6_ZPLUS);
}

KV6File kv6file(const VoxelGrid& g, float xpivot, float ypivot, float zpivot)
{
    KV6File f;
    f.xsize = g.xsize;
    f.ysize = g.ysize;
    f.zsize = g.zsize;
    f.xpivot = xpivot;
    f.ypivot = ypivot;
    f.zpivot = zpivot;
    // The order matters: voxels run by x, then y, then z, and the counts divide that list into
    // slices and columns. A 3x3x3 box, solid or hollow, gives slices of 9, 8 and 9 voxels, with
    // columns of 3, 2 and 3 in the middle one, 26 voxels in all.
    for (int x = 0; x < g.xsize; x++) {
        int32_t slice = 0;
        for (int y = 0; y < g.ysize; y++) {
            uint16_t column = 0;
            for (int z = 0; z < g.zsize; z++) {
                int faces = g.solid(x, y, z) ? g.exposed(x, y, z) : 0;
                if (!faces)
                    continue;
                size_t i = g.index(x, y, z);
                f.voxels.push_back({g.color[i], uint16_t(z), uint8_t(faces), g.normal[i]});
                column++;
            }
            f.columncounts.push_back(column);
            slice += column;
        }
        f.slicecounts.push_back(slice);
    }
    f.voxelcount = int32_t(f.voxels.size());
    return f;
}

namespace {

void put(std::vector<uint8_t>& out, const void* data, size_t bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + bytes);
}

} // namespace

std::vector<uint8_t> kv6bytes(const KV6File& f)
{
    // The machine is little-endian like the file.
    std::vector<uint8_t> out;
    put(out, &f.signature, 4);
    put(out, &f.xsize, 4);
    put(out, &f.ysize, 4);
    put(out, &f.zsize, 4);
    put(out, &f.xpivot, 4);
    put(out, &f.ypivot, 4);
    put(out, &f.zpivot, 4);
    put(out, &f.voxelcount, 4);
    // KV6Voxel is copied as it lies in memory, so its layout has to match the file's record. The
    // lengths come from the vectors and not from voxelcount, so the two can disagree when a test
    // alters one.
    put(out, f.voxels.data(), f.voxels.size() * sizeof(KV6Voxel));
    put(out, f.slicecounts.data(), f.slicecounts.size() * 4);
    put(out, f.columncounts.data(), f.columncounts.size() * 2);
    return out;
}

KV6Model* kv6model(const VoxelGrid& grid, float xpivot, float ypivot, float zpivot)
{
    std::vector<uint8_t> bytes = kv6bytes(kv6file(grid, xpivot, ypivot, zpivot));
    char problem[200];
    KV6Model* m = parsekv6(bytes.data(), bytes.size(), problem, sizeof problem);
    if (!m) {
        fprintf(stderr, "test model refused: %s\n", problem);
        abort();
    }
    return m;
}

namespace {

// Colours that differ from each neighbour, so that a misplaced voxel shows.
uint32_t patterncolor(int x, int y, int z)
{
    // The remainders keep the channels from carrying into each other: red ends at 32 + 159 = 191,
    // green at 64 + 149 = 213 and blue at 96 + 139 = 235.
    return 0x204060u + uint32_t((x * 37 + y * 91 + z * 53) % 160) * 0x010000u + uint32_t((x * 13 + z * 29) % 150) * 0x000100u +
           uint32_t((y * 17 + z * 41) % 140);
}

uint8_t patternnormal(int x, int y, int z)
{
    return uint8_t((x * 71 + y * 29 + z * 113) % 256);
}

} // namespace

VoxelGrid singlevoxel(uint32_t rgb)
{
    VoxelGrid g(1, 1, 1);
    g.set(0, 0, 0, rgb, 255);
    return g;
}

VoxelGrid hollowbox(int n)
{
    // With n of 1 or 2 the box has no inside and comes out full.
    VoxelGrid g(n, n, n);
    for (int x = 0; x < n; x++)
        for (int y = 0; y < n; y++)
            for (int z = 0; z < n; z++)
                if (x == 0 || y == 0 || z == 0 || x == n - 1 || y == n - 1 || z == n - 1)
                    g.set(x, y, z, patterncolor(x, y, z), patternnormal(x, y, z));
    return g;
}

VoxelGrid mushroom()
{
    // z grows downwards: the cap on top (small z), the stem below it.
    VoxelGrid g(7, 7, 8);
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 7; y++)
            for (int z = 0; z < 2; z++)
                g.set(x, y, z, patterncolor(x, y, z), patternnormal(x, y, z));
    for (int z = 2; z < 8; z++)
        for (int x = 2; x < 5; x++)
            for (int y = 2; y < 5; y++)
                g.set(x, y, z, patterncolor(x, y, z), patternnormal(x, y, z));
    // A ledge sticking out of the stem half way down.
    for (int x = 5; x < 7; x++)
        g.set(x, 3, 5, patterncolor(x, 3, 5), patternnormal(x, 3, 5));
    return g;
}

VoxelGrid plate(int xs, int ys)
{
    VoxelGrid g(xs, ys, 1);
    for (int x = 0; x < xs; x++)
        for (int y = 0; y < ys; y++)
            g.set(x, y, 0, patterncolor(x, y, 0), patternnormal(x, y, 0));
    return g;
}

VoxelGrid solidbox(int xs, int ys, int zs)
{
    // Inner cells are filled too; kv6file() drops them, but solid() needs them to hide the faces
    // between neighbours.
    VoxelGrid g(xs, ys, zs);
    for (int x = 0; x < xs; x++)
        for (int y = 0; y < ys; y++)
            for (int z = 0; z < zs; z++)
                g.set(x, y, z, patterncolor(x, y, z), patternnormal(x, y, z));
    return g;
}
