// Map generation: the whole world from a seed, one noise evaluation, and
// loading a generated world.
#include <benchmark/benchmark.h>

#include <vector>

#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/noise.h"
#include "world/random.h"
#include "world/voxelmap.h"

static void BM_mapgenerate(benchmark::State& state)
{
    uint32_t seed = 1766059200u;
    for (auto _ : state)
        mapgenerate(seed++);
}
BENCHMARK(BM_mapgenerate)->Unit(benchmark::kMillisecond);

static void BM_noise3(benchmark::State& state)
{
    gamerandomseed(5);
    noisetables();
    float x = 0.37f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(noise3(255, x, 17.3f, 9.5f));
        x += 0.731f;
        if (x > 200)
            x -= 200;
    }
}
BENCHMARK(BM_noise3);

// mapload of a generated world, placed afresh each time as the server's file
// read or the client's download would.
static void BM_mapload_generated(benchmark::State& state)
{
    mapgenerate(1766059200u);
    const auto* first = reinterpret_cast<const uint8_t*>(&voxelmap.columnheap[1]);
    std::vector<uint8_t> bytes(first, first + size_t(voxelmap.rover - 1) * 4);
    for (auto _ : state) {
        mapplace(bytes.data(), bytes.size(), nullptr);
        mapload();
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_mapload_generated)->Unit(benchmark::kMillisecond);
