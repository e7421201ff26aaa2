// Edits and solid tests on a generated world.
#include <benchmark/benchmark.h>

#include "world/edit.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/voxelmap.h"

namespace {

void loadgenerated()
{
    mapgenerate(1766059200u);
    mapload();
}

// Each crater lands in untouched ground: boxes march along rows, and once the
// rows are used up the next pass goes three voxels higher.
void BM_mapremovebox3_solidground(benchmark::State& state)
{
    loadgenerated();
    int i = 0;
    for (auto _ : state) {
        int x = 20 + (i % 470), y = 20 + (i / 470) % 470;
        mapremovebox3(x, y, 61 - 3 * ((i / 220900) % 6));
        i += 3;
    }
}
BENCHMARK(BM_mapremovebox3_solidground)->Unit(benchmark::kMicrosecond);

// Random columns all over the map: mostly cache misses.
void BM_mapsolid(benchmark::State& state)
{
    loadgenerated();
    uint32_t r = 12345;
    int sum = 0;
    for (auto _ : state) {
        r = r * 1664525u + 1013904223u;
        sum += mapsolid(int(r >> 7) & 511, int(r >> 16) & 511, int(r >> 26));
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_mapsolid);

// The pattern of player movement and grenades: points near one spot.
void BM_mapsolid_nearby(benchmark::State& state)
{
    loadgenerated();
    uint32_t r = 12345;
    int sum = 0;
    for (auto _ : state) {
        r = r * 1664525u + 1013904223u;
        sum += mapsolid(200 + int(r >> 28), 300 + int(r >> 24 & 15), 30 + int(r >> 16 & 31));
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_mapsolid_nearby);

} // namespace
