// The map generator: a height field of rolling hills with grassy slopes, bare
// rock and a lowland sea, lit from one side, written as one-slab columns.
#include "world/mapgen.h"

#include <cmath>

#include "world/detach.h"
#include "world/mapfile.h"
#include "world/noise.h"
#include "world/random.h"
#include "world/voxelmap.h"

namespace {

constexpr int OCTAVES = 10;

struct Octaves {
    int mask[OCTAVES];
    float amplitude[OCTAVES];
};

// Octave i has amplitude 0.4^i and repeats every min(2^(i+2), 256) units.
Octaves makeoctaves()
{
    Octaves o{};
    float a = 1.0f;
    for (int i = 0; i < OCTAVES; i++) {
        int period = 4 << i;
        o.mask[i] = (period > 256 ? 256 : period) - 1;
        o.amplitude[i] = a;
        a *= 0.4f;
    }
    return o;
}

const Octaves OCTAVE_TABLE = makeoctaves();

// Top z and colour of every column, index y * 512 + x.
uint32_t columnwords[MAP_COLUMNS];

inline float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

struct Sample {
    float height; // land height above the bottom, 0 at sea
    float depth;  // equals height on land, below 0 under the sea
};

// Height at noise point (px, py); x is the column's whole x, which bends the
// sea band.
Sample heightsample(int x, float px, float py)
{
    float s1 = 0, s2 = 0;
    for (int i = 0; i < OCTAVES; i++) {
        float a = OCTAVE_TABLE.amplitude[i];
        s1 = noise3(OCTAVE_TABLE.mask[i], px, py, 9.5f) * a * (s1 * 1.6f + 1.0f) + s1;
        s2 = s2 + noise3(OCTAVE_TABLE.mask[i], px, py, 13.2f) * a;
        px *= 2.0f;
        py *= 2.0f;
    }
    float h = 28.0f - 20.0f * s1;
    float t = sinf(float(x) * 0.012271847f + 4.0f * s2) * 0.52f + 0.48f;
    if (t > 1.0f)
        t = 1.0f;
    float b = h * t;
    if (t < 0.0f)
        t = 0.0f;
    h = h * t;
    // Below sea level the land is flat; the depth goes on softly under it.
    if (b < h)
        b = -logf(1.0f - b);
    return {h, b};
}

inline float mix(float from, float to, float weight)
{
    return from + (to - from) * weight;
}

uint32_t columnword(int x, int y)
{
    Sample s[3];
    for (int k = 0; k < 3; k++) {
        float px = (float(x) * 0.5f + 0.1f * float(k & 1)) / 64.0f;
        float py = (float(y) * 0.5f + 0.1f * float(k >> 1)) / 64.0f;
        s[k] = heightsample(x, px, py);
    }
    float h0 = s[0].height, b0 = s[0].depth;

    float d1 = s[1].depth - b0, d2 = s[2].depth - b0, e = -0.1f;
    float length = sqrtf(d1 * d1 + d2 * d2 + e * e);
    float nx = d1 / length, ny = d2 / length, nz = e / length;

    float r = 140, g = 125, b = 115; // rock
    float w = noise3(15, float(x) / 64.0f, float(y) / 64.0f, 0.3f) * 0.3f + (-nz > 0 ? -nz : 0.0f) * 1.4f -
              b0 / 32.0f;
    w = clampf(w, 0, 1);
    r = mix(r, 72, w);
    g = mix(g, 80, w);
    b = mix(b, 32, w);
    float q = (1.0f - 2.0f * fabsf(w - 0.5f)) * 0.7f;
    r = mix(r, 68, q);
    g = mix(g, 78, q);
    b = mix(b, 40, q);

    float sea = clampf((h0 - b0) * 1.5f, 0, 1);
    float c = 1.0f - 0.2f * sea;
    r = mix(r, 60.0f * c, sea);
    g = mix(g, 100.0f * c, sea);
    b = mix(b, 120.0f * c, sea);

    int ar = int(clampf(r * 0.3f, 0, 255)), ag = int(clampf(g * 0.3f, 0, 255)), ab = int(clampf(b * 0.3f, 0, 255));
    int most = ar > ag ? ar : ag;
    most = most > ab ? most : ab;
    // Cosine between the normal and the light direction (0.5, 0.25, -1).
    float light = ((0.5f * nx + 0.25f * ny) - nz) * 1.2f / sqrtf(1.3125f);
    float room = float(255 - most);
    int dr = int(clampf(r * light, 0, room)), dg = int(clampf(g * light, 0, room)), db = int(clampf(b * light, 0, room));

    // Extreme noise sums could put the top outside the world; keep it in 0..63.
    int top = int(clampf(63.0f - h0, 0, 63));
    return uint32_t(top) << 24 | uint32_t(ar + dr) << 16 | uint32_t(ag + dg) << 8 | uint32_t(ab + db);
}

inline int topz(const uint32_t* columns, int x, int y)
{
    return int(columns[y * MAP_SIZE + x] >> 24);
}

} // namespace

uint32_t mapfromheights(const uint32_t* columns)
{
    uint32_t* heap = voxelmap.columnheap;
    static uint8_t tops[MAP_COLUMNS];
    for (int i = 0; i < MAP_COLUMNS; i++)
        tops[i] = uint8_t(columns[i] >> 24);
    // Loading needs free heap behind the columns for its border repairs.
    uint32_t limit = uint32_t(HEAP_WORDS) - 1u - uint32_t(maprepairwordsbound(tops));
    uint32_t at = 1;
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++) {
            int index = y * MAP_SIZE + x;
            int top = topz(columns, x, y);
            // Colours reach down to the lowest voxel a lower neighbour exposes.
            int end = top + 1;
            if (x > 0 && topz(columns, x - 1, y) > end)
                end = topz(columns, x - 1, y);
            if (x < MAP_SIZE - 1 && topz(columns, x + 1, y) > end)
                end = topz(columns, x + 1, y);
            if (y > 0 && topz(columns, x, y - 1) > end)
                end = topz(columns, x, y - 1);
            if (y < MAP_SIZE - 1 && topz(columns, x, y + 1) > end)
                end = topz(columns, x, y + 1);
            // A pathological field (cliffs everywhere) would not fit the heap:
            // keep room for a header and a top colour for every later column.
            uint32_t room = limit - at - 2u * uint32_t(MAP_COLUMNS - 1 - index) - 1u;
            int colours = end - top;
            if (uint32_t(colours) > room)
                colours = int(room);
            voxelmap.columntable[index] = at;
            SlabHeader* slab = slabat(at);
            *slab = SlabHeader{0, uint8_t(top), uint8_t(top + colours - 1), 0};
            for (int i = 1; i <= colours; i++)
                heap[at + i] = columns[index];
            at += 1 + uint32_t(colours);
        }
    return at;
}

void mapgenerate(uint32_t seed)
{
    gamerandomseed(seed);
    noisetables();
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++)
            columnwords[y * MAP_SIZE + x] = columnword(x, y);
    mapsetallocation(mapfromheights(columnwords));
    detachclear();
}
