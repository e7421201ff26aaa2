// Map generator: the noise against a plain double-precision model, the world
// against the height field it promises, determinism, and the file round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/noise.h"
#include "world/random.h"
#include "world/voxelmap.h"

namespace {

uint32_t lcgstep(uint32_t state)
{
    return state * 214013u + 2531011u;
}

// The noise written out directly from its definition, in double precision.
struct ReferenceNoise {
    int p[512];

    void build(uint32_t seed)
    {
        uint32_t state = seed;
        for (int i = 0; i < 256; i++)
            p[i] = i;
        for (int i = 255; i > 0; i--) {
            state = lcgstep(state);
            int draw = int((state >> 16) & 0x7FFF);
            std::swap(p[i], p[(draw * (i + 1)) >> 15]);
        }
        for (int i = 0; i < 256; i++)
            p[256 + i] = p[i];
    }

    static double grad(int h, double u, double v, double w)
    {
        switch (h) {
        case 0: return u + v;
        case 1: return -u + v;
        case 2: return u - v;
        case 3: return -u - v;
        case 4: return u + w;
        case 5: return -u + w;
        case 6: return u - w;
        case 7: return -u - w;
        case 8: return v + w;
        case 9: return -v + w;
        case 10: return v - w;
        case 11: return -v - w;
        case 12: return u + v;
        case 13: return -u + v;
        case 14: return v - w;
        default: return -v - w;
        }
    }

    double at(int m, double x, double y, double z) const
    {
        double fl[3] = {std::floor(x), std::floor(y), std::floor(z)};
        double f[3] = {x - fl[0], y - fl[1], z - fl[2]};
        int c[3][2];
        for (int a = 0; a < 3; a++) {
            c[a][0] = int(fl[a]) & m;
            c[a][1] = (c[a][0] + 1) & m;
        }
        double value[2][2][2];
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                for (int k = 0; k < 2; k++) {
                    int h = p[p[c[1][j] + p[c[0][i]]] + c[2][k]] & 15;
                    value[i][j][k] = grad(h, f[0] - i, f[1] - j, f[2] - k);
                }
        auto fade = [](double t) { return 3 * t * t - 2 * t * t * t; };
        double wx = fade(f[0]), wy = fade(f[1]), wz = fade(f[2]);
        double sum = 0;
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                for (int k = 0; k < 2; k++)
                    sum += value[i][j][k] * (i ? wx : 1 - wx) * (j ? wy : 1 - wy) * (k ? wz : 1 - wz);
        return sum;
    }
};

const int MASKS[] = {3, 7, 15, 31, 63, 127, 255};

void seednoise(uint32_t seed)
{
    gamerandomseed(seed);
    noisetables();
}

TEST(Noise, MatchesReferenceModel)
{
    static ReferenceNoise reference;
    for (uint32_t seed : {1u, 20261218u}) {
        seednoise(seed);
        reference.build(seed);
        srand(int(seed));
        for (int n = 0; n < 20000; n++) {
            int m = MASKS[n % 7];
            float x = float(rand() % 600000 - 300000) / 1000.0f;
            float y = float(rand() % 600000 - 300000) / 1000.0f;
            float z = float(rand() % 40000) / 1000.0f;
            ASSERT_NEAR(noise3(m, x, y, z), reference.at(m, x, y, z), 1e-5) << m << " " << x << " " << y << " " << z;
        }
    }
}

TEST(Noise, LatticeZeroPeriodicBoundedContinuous)
{
    seednoise(77);
    float largest = 0;
    for (int m : MASKS) {
        float period = float(m + 1);
        for (int n = 0; n < 2000; n++) {
            // Points on a 1/64 grid, so that shifting by a period is exact.
            float x = float(rand() % 65536 - 32768) / 64.0f;
            float y = float(rand() % 65536 - 32768) / 64.0f;
            float z = float(rand() % 4096) / 64.0f;
            float v = noise3(m, x, y, z);
            largest = std::max(largest, std::fabs(v));
            ASSERT_EQ(noise3(m, std::floor(x), std::floor(y), std::floor(z)), 0.0f);
            ASSERT_EQ(noise3(m, x + period, y, z), v);
            ASSERT_EQ(noise3(m, x, y - period, z), v);
            ASSERT_EQ(noise3(m, x, y, z + period), v);
            // Across the cell faces, including the face where the mask wraps
            // (lattice m + 1 is lattice 0), the noise has no step.
            float bx = std::floor(x), by = std::floor(y);
            for (float face : {bx, period}) {
                ASSERT_NEAR(noise3(m, face - 1e-3f, y, z), noise3(m, face + 1e-3f, y, z), 2e-2f);
                ASSERT_NEAR(noise3(m, x, face - 1e-3f, z), noise3(m, x, face + 1e-3f, z), 2e-2f);
            }
            ASSERT_NEAR(noise3(m, x, by, z - 1e-3f), noise3(m, x, by, z + 1e-3f), 2e-2f);
        }
    }
    EXPECT_LE(largest, 1.1f);
    EXPECT_GE(largest, 0.5f); // not flat
}

// What the generator should produce for one column, from the formulas in double precision.
struct ReferenceColumn {
    double h0, b0, t0; // sample 0: height, depth and sea term before clamping
    int top;
    int rgb[3];
};

ReferenceColumn referencecolumn(const ReferenceNoise& noise, int x, int y)
{
    ReferenceColumn out{};
    double h[3], b[3];
    for (int k = 0; k < 3; k++) {
        double px = (x * 0.5 + 0.1 * (k & 1)) / 64, py = (y * 0.5 + 0.1 * (k >> 1)) / 64;
        double s1 = 0, s2 = 0;
        for (int i = 0; i < 10; i++) {
            int m = std::min((4 << i) - 1, 255);
            double a = std::pow(0.4, i);
            s1 = noise.at(m, px, py, 9.5) * a * (s1 * 1.6 + 1) + s1;
            s2 += noise.at(m, px, py, 13.2) * a;
            px *= 2;
            py *= 2;
        }
        double hk = 28 - 20 * s1;
        double t = std::min(1.0, std::sin(x * 0.012271847 + 4 * s2) * 0.52 + 0.48);
        if (k == 0)
            out.t0 = t;
        double bk = hk * t;
        hk *= std::max(t, 0.0);
        if (bk < hk)
            bk = -std::log(1 - bk);
        h[k] = hk;
        b[k] = bk;
    }
    out.h0 = h[0];
    out.b0 = b[0];
    double d1 = b[1] - b[0], d2 = b[2] - b[0], e = -0.1, len = std::sqrt(d1 * d1 + d2 * d2 + e * e);
    double nx = d1 / len, ny = d2 / len, nz = e / len;
    double c[3] = {140, 125, 115};
    const double grass[3] = {72, 80, 32}, moss[3] = {68, 78, 40}, water[3] = {60, 100, 120};
    double w = std::clamp(noise.at(15, x / 64.0, y / 64.0, 0.3) * 0.3 + std::max(-nz, 0.0) * 1.4 - b[0] / 32, 0.0, 1.0);
    double q = (1 - 2 * std::fabs(w - 0.5)) * 0.7;
    double s = std::clamp((h[0] - b[0]) * 1.5, 0.0, 1.0), tint = 1 - 0.2 * s;
    for (int ch = 0; ch < 3; ch++) {
        c[ch] += (grass[ch] - c[ch]) * w;
        c[ch] += (moss[ch] - c[ch]) * q;
        c[ch] += (water[ch] * tint - c[ch]) * s;
    }
    int ambient[3], most = 0;
    for (int ch = 0; ch < 3; ch++) {
        ambient[ch] = int(std::clamp(c[ch] * 0.3, 0.0, 255.0));
        most = std::max(most, ambient[ch]);
    }
    double light = ((0.5 * nx + 0.25 * ny) - nz) * 1.2 / std::sqrt(1.3125);
    for (int ch = 0; ch < 3; ch++)
        out.rgb[ch] = ambient[ch] + int(std::clamp(c[ch] * light, 0.0, 255.0 - most));
    out.top = int(std::clamp(63 - h[0], 0.0, 63.0));
    return out;
}

struct GeneratedColumn {
    int top, topend;
    uint32_t color;
};

// Walks the generated heap from word 1, checking each column's shape as it goes.
void readgenerated(std::vector<GeneratedColumn>& columns, uint32_t* end)
{
    columns.assign(MAP_COLUMNS, {});
    uint32_t at = 1;
    for (int i = 0; i < MAP_COLUMNS; i++) {
        ASSERT_EQ(voxelmap.columntable[i], at) << i;
        const SlabHeader* s = slabat(at);
        ASSERT_EQ(s->nextoffset, 0) << i;
        ASSERT_EQ(s->airstart, 0) << i;
        ASSERT_LE(s->topstart, 63) << i;
        ASSERT_GE(s->topend, s->topstart) << i;
        ASSERT_LE(s->topend, 63) << i;
        uint32_t color = voxelmap.columnheap[at + 1];
        ASSERT_EQ(int(color >> 24), s->topstart) << i; // the top byte carries top z until mapload shades
        for (int z = s->topstart; z <= s->topend; z++)
            ASSERT_EQ(voxelmap.columnheap[at + 1 + z - s->topstart], color) << i;
        columns[i] = {s->topstart, s->topend, color & 0xFFFFFF};
        at += 2 + s->topend - s->topstart;
    }
    *end = at;
}

int lowestexposed(const std::vector<GeneratedColumn>& c, int x, int y)
{
    int lowest = c[y * MAP_SIZE + x].top;
    const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    for (int d = 0; d < 4; d++) {
        int nx = x + dx[d], ny = y + dy[d];
        if (nx >= 0 && nx < MAP_SIZE && ny >= 0 && ny < MAP_SIZE)
            lowest = std::max(lowest, c[ny * MAP_SIZE + nx].top - 1);
    }
    return lowest;
}

constexpr uint32_t SEED = 1766059200u;

TEST(MapGenerate, SameSeedSameBytesOtherSeedOther)
{
    mapgenerate(SEED);
    uint32_t end = voxelmap.rover;
    std::vector<uint32_t> first(voxelmap.columnheap, voxelmap.columnheap + end);
    std::vector<uint32_t> firstbits(voxelmap.allocbits, voxelmap.allocbits + HEAP_WORDS / 32);

    uint32_t state = SEED;
    for (int i = 0; i < 255; i++)
        state = lcgstep(state);
    EXPECT_EQ(gamerandomstate(), state); // 255 draws shuffled the table; later draws go on from here

    mapgenerate(SEED + 1);
    EXPECT_TRUE(voxelmap.rover != end || memcmp(first.data(), voxelmap.columnheap, end * 4) != 0);

    memset(voxelmap.columnheap, 0xAB, sizeof voxelmap.columnheap);
    mapgenerate(SEED);
    ASSERT_EQ(voxelmap.rover, end);
    EXPECT_EQ(memcmp(first.data() + 1, voxelmap.columnheap + 1, (end - 1) * 4), 0);
    EXPECT_EQ(memcmp(firstbits.data(), voxelmap.allocbits, firstbits.size() * 4), 0);
}

TEST(MapGenerate, ColumnsFollowTheHeightField)
{
    static ReferenceNoise noise;
    noise.build(SEED);
    mapgenerate(SEED);
    std::vector<GeneratedColumn> c;
    uint32_t end = 0;
    readgenerated(c, &end);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(voxelmap.rover, end);
    EXPECT_EQ(voxelmap.allocbits[(end - 1) / 32] >> ((end - 1) % 32) & 1, 1u);
    EXPECT_EQ(voxelmap.allocbits[end / 32] >> (end % 32) & 1, 0u);
    MapProblem problem{};
    EXPECT_EQ(mapvalidate(reinterpret_cast<const uint8_t*>(&voxelmap.columnheap[1]), (end - 1) * 4, &problem), 1)
        << problem.text;

    // Each check counts the columns that break it and remembers the first one.
    struct Tally {
        int count = 0, x = -1, y = -1;
        void check(bool ok, int cx, int cy)
        {
            if (!ok && count++ == 0)
                x = cx, y = cy;
        }
    } reach, top, color, seatop, seatint, seashore;
    int sea = 0, deepsea = 0, land = 0;
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++) {
            const GeneratedColumn& g = c[y * MAP_SIZE + x];
            reach.check(g.topend == lowestexposed(c, x, y), x, y);
            ReferenceColumn r = referencecolumn(noise, x, y);
            // Float and double differ in the last bits; skip tops that sit on a truncation edge.
            double edge = std::fabs((63 - r.h0) - std::round(63 - r.h0));
            top.check(edge < 1e-3 || g.top == r.top, x, y);
            for (int ch = 0; ch < 3; ch++)
                color.check(std::abs(int(g.color >> (16 - 8 * ch) & 255) - r.rgb[ch]) <= 2, x, y);
            if (r.t0 > 1e-3)
                land++;
            if (r.t0 >= -1e-3)
                continue;
            // Sea: flat at the bottom, tinted blue-grey, and its neighbours' sides end just above it.
            sea++;
            seatop.check(g.top == 63, x, y);
            if ((r.h0 - r.b0) * 1.5 >= 1) {
                deepsea++;
                int red = int(g.color >> 16 & 255), green = int(g.color >> 8 & 255), blue = int(g.color & 255);
                seatint.check(blue > green && green > red, x, y);
            }
            for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}})
                if (nx >= 0 && nx < MAP_SIZE && ny >= 0 && ny < MAP_SIZE && c[ny * MAP_SIZE + nx].top < 63)
                    seashore.check(c[ny * MAP_SIZE + nx].topend == 62, nx, ny);
        }
    for (auto [name, t] : {std::pair{"colour reach", reach}, {"top z", top}, {"colour", color}, {"sea top", seatop},
                           {"sea tint", seatint}, {"shore sides", seashore}})
        EXPECT_EQ(t.count, 0) << name << ", first at " << t.x << "," << t.y;
    // The seed is one with both land and a real sea, so the checks above bite.
    EXPECT_GT(land, 100000);
    EXPECT_GT(deepsea, 1000);
    EXPECT_GE(sea, deepsea);
}

// Height fields written straight to the builder: top z per column, colour 0x102030.
struct HeightCase {
    const char* name;
    int (*top)(int x, int y);
    uint32_t end; // expected end word
};

const HeightCase HEIGHT_CASES[] = {
    // Flat floor at the bottom: one colour per column, 262,144 x 8 bytes.
    {"flat floor", [](int, int) { return 63; }, 1 + 2 * MAP_COLUMNS},
    {"flat top", [](int, int) { return 0; }, 1 + 2 * MAP_COLUMNS},
    // A single pit ten deep: its four walls show nine more voxels each (z 31..39).
    {"one pit", [](int x, int y) { return x == 100 && y == 200 ? 40 : 30; }, 1 + 2 * MAP_COLUMNS + 4 * 9},
    // Pillars on a checkerboard would need twice the heap: the later columns
    // are cut to their top colour and the heap ends up full but for the room
    // loading needs for border repairs (0: that end).
    {"checkerboard", [](int x, int y) { return (x + y) % 2 ? 63 : 0; }, 0},
};

TEST(MapFromHeights, BuildsColumnsThatFitTheHeap)
{
    static uint32_t field[MAP_COLUMNS];
    for (const HeightCase& hc : HEIGHT_CASES) {
        for (int y = 0; y < MAP_SIZE; y++)
            for (int x = 0; x < MAP_SIZE; x++)
                field[y * MAP_SIZE + x] = uint32_t(hc.top(x, y)) << 24 | 0x102030;
        uint32_t end = mapfromheights(field);
        uint32_t expected = hc.end;
        if (!expected) {
            static uint8_t tops[MAP_COLUMNS];
            for (int i = 0; i < MAP_COLUMNS; i++)
                tops[i] = uint8_t(field[i] >> 24);
            expected = uint32_t(HEAP_WORDS - 1 - maprepairwordsbound(tops));
        }
        EXPECT_EQ(end, expected) << hc.name;
        MapProblem problem{};
        EXPECT_EQ(mapvalidate(reinterpret_cast<const uint8_t*>(&voxelmap.columnheap[1]), (end - 1) * 4, &problem), 1)
            << hc.name << ": " << problem.text;
        for (int i = 0; i < MAP_COLUMNS; i += 4099)
            EXPECT_EQ(mapcolumn(i % MAP_SIZE, i / MAP_SIZE)->topstart, field[i] >> 24) << hc.name;
    }
}

// Generated, loaded and saved; that file loaded and saved again gives the same bytes.
TEST(MapGenerate, SavedMapReloadsIdentically)
{
    mapgenerate(SEED);
    mapload();
    char* first = nullptr;
    size_t firstsize = 0;
    FILE* f = open_memstream(&first, &firstsize);
    ASSERT_TRUE(f);
    ASSERT_EQ(mapsave(f), 1);

    MapProblem problem{};
    ASSERT_EQ(mapplace(reinterpret_cast<const uint8_t*>(first), firstsize, &problem), 1) << problem.text;
    mapload();
    char* second = nullptr;
    size_t secondsize = 0;
    f = open_memstream(&second, &secondsize);
    ASSERT_TRUE(f);
    ASSERT_EQ(mapsave(f), 1);
    ASSERT_EQ(firstsize, secondsize);
    EXPECT_EQ(memcmp(first, second, firstsize), 0);
    free(first);
    free(second);
}

} // namespace
