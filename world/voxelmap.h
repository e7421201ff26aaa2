#pragma once
// The voxel world: 512 x 512 columns of 64 voxels, z = 0 at the top (sky side)
// and z growing downwards. Each column is a chain of slabs stored in one
// contiguous run of words of the column heap:
//   SlabHeader { nextoffset, topstart, topend, airstart } then colour words.
// Only voxels next to air carry a colour; buried voxels are "hidden".
#include <cstdint>

constexpr int MAP_SIZE = 512;                    // x and y run 0..511
constexpr int MAP_DEPTH = 64;                    // z runs 0..63
constexpr int MAP_COLUMNS = MAP_SIZE * MAP_SIZE; // 262,144
constexpr int HEAP_WORDS = 4194304;              // 16 MiB of 32-bit words
// Zero words past the end of the heap, so that a read that runs off the last
// column of a damaged world stays inside our memory.
constexpr int HEAP_GUARD_WORDS = 256;
// A map file fills the heap after its reserved word 0.
constexpr long MAP_FILE_MAX_BYTES = long(HEAP_WORDS - 1) * 4;

struct SlabHeader {
    uint8_t nextoffset; // words from this header to the next one; 0 = last slab
    uint8_t topstart;   // first solid z of the slab
    uint8_t topend;     // last z of the top colour list (topstart - 1: empty)
    uint8_t airstart;   // first air z of the gap above (0 in the first slab)
};
static_assert(sizeof(SlabHeader) == 4);

// VoxelColor: blue bits 0-7, green 8-15, red 16-23, shade 0..127 in bits 24-31.
using VoxelColor = uint32_t;

struct VoxelMap {
    uint32_t columntable[MAP_COLUMNS];                 // heap word of each column, index y * 512 + x
    uint32_t columnheap[HEAP_WORDS + HEAP_GUARD_WORDS]; // word 0 is reserved
    uint32_t allocbits[HEAP_WORDS / 32];               // one bit per heap word, set = in use
    uint32_t rover;                                    // where the allocator searches next
};

extern VoxelMap voxelmap;

// An empty map, as at program start (until the next load).
void mapreset();

inline int columnindex(int x, int y)
{
    return ((y & (MAP_SIZE - 1)) << 9) | (x & (MAP_SIZE - 1));
}

inline SlabHeader* slabat(uint32_t word)
{
    return reinterpret_cast<SlabHeader*>(&voxelmap.columnheap[word]);
}

// First slab of column (x, y); x and y are taken modulo 512.
inline SlabHeader* mapcolumn(int x, int y)
{
    return slabat(voxelmap.columntable[columnindex(x, y)]);
}

inline SlabHeader* slabnext(SlabHeader* s)
{
    return s + s->nextoffset;
}

inline const SlabHeader* slabnext(const SlabHeader* s)
{
    return s + s->nextoffset;
}

// Colour word of top-list voxel z of slab s (topstart <= z <= topend).
inline uint32_t* slabtopcolor(SlabHeader* s, int z)
{
    return reinterpret_cast<uint32_t*>(s) + 1 + (z - s->topstart);
}

// Length K of the bottom colour list of slab s, which has a successor.
inline int slabbottomcount(const SlabHeader* s)
{
    return s->nextoffset - 2 - (s->topend - s->topstart);
}

// Heap word index of a slab.
inline uint32_t slabword(const SlabHeader* s)
{
    return uint32_t(reinterpret_cast<const uint32_t*>(s) - voxelmap.columnheap);
}

// Solid test on one column: z < 0 is air, z >= 64 is solid.
inline int columnsolid(const SlabHeader* h, int z)
{
    if (z < h->topstart)
        return 0;
    while (h->nextoffset) {
        h = slabnext(h);
        if (z < h->airstart)
            return 1;
        if (z < h->topstart)
            return 0;
    }
    return 1;
}

// 1 if solid, x and y modulo 512; z = 63 is tested as 62, z < 0 is air.
inline int mapsolid(int x, int y, int z)
{
    return columnsolid(mapcolumn(x, y), z == 63 ? 62 : z);
}

inline int mapsolidraw(int x, int y, int z)
{
    return columnsolid(mapcolumn(x, y), z);
}

// Like mapsolidraw, but everything outside 0..511 in x or y is air.
inline int mapsolidclip(int x, int y, int z)
{
    if (unsigned(x) >= unsigned(MAP_SIZE) || unsigned(y) >= unsigned(MAP_SIZE))
        return 0;
    return mapsolidraw(x, y, z);
}

// Float point test: outside the map horizontally is solid, above z = 0 is air,
// z >= 64 is solid, z = 63 is tested as 62. A NaN coordinate counts as solid.
inline int mapsolidpoint(float fx, float fy, float fz)
{
    if (!(fx >= 0 && fx < MAP_SIZE && fy >= 0 && fy < MAP_SIZE))
        return 1;
    if (fz < 0)
        return 0;
    if (!(fz < MAP_DEPTH))
        return 1;
    int z = int(fz);
    return mapsolidraw(int(fx), int(fy), z == 63 ? 62 : z);
}

// Address of the voxel's colour word, or nullptr for air and hidden voxels.
uint32_t* mapcolorslot(int x, int y, int z);
// Same, for voxels known to have a colour.
inline uint32_t* mapcolorslotfast(int x, int y, int z)
{
    return mapcolorslot(x, y, z);
}
// Sets the low 24 bits of the voxel's colour word, keeping its shade byte.
uint32_t* mapsetcolor(int x, int y, int z, uint32_t rgb);
// z if solid, else the z of the first solid voxel below; z < 0 gives the top.
int mapfloorbelow(int x, int y, int z);
// z of the highest solid voxel of the column.
int maptopz(int x, int y);
// Writes the column's span list t0, b0, ..., tn, 64 (at most 65 values) and
// returns the number of values written.
int mapspans(int x, int y, int32_t* out);
// Byte length of the column starting at heap word column.
int mapcolumnbytes(uint32_t column);
// Shade 37..127 of a voxel, from the voxels diagonally up-slope towards -y.
int mapshadeat(int x, int y, int z);
// Displayed 0xRRGGBB of a colour word.
inline uint32_t mapapplyshade(uint32_t word)
{
    uint32_t shade = word >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t c = ((word >> shift) & 255) * shade >> 7;
        out |= (c > 255 ? 255 : c) << shift;
    }
    return out;
}
// Re-shades every coloured voxel of one row of the disc of radius 16 ahead of
// the viewer; r is the row offset -16..15.
void mapreshadestrip(int r, float ex, float ey, float fx, float fy);
// Sets the shade byte of every coloured voxel of column (x, y).
void mapshadecolumn(int x, int y);

// The nine dirt colours, entry k at z = 8k (0xRRGGBB).
extern const uint32_t DIRT_COLORS[9];
