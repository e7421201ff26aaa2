// Map generation: the whole world from a seed, and one noise evaluation.
#include <benchmark/benchmark.h>

#include "world/mapgen.h"
#include "world/noise.h"
#include "world/random.h"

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
