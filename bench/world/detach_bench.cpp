// Floating-block detection costs: the scan after one dig into solid ground,
// and the server's start-up sweep of a generated world.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "world/detach.h"
#include "world/edit.h"
#include "world/mapfile.h"
#include "world/mapgen.h"
#include "world/voxelmap.h"

namespace {

void BM_DetachScanAfterOneDig(benchmark::State& state)
{
    std::vector<uint32_t> flat(MAP_COLUMNS, (40u << 24) | 0x806040u);
    mapfromheights(flat.data());
    mapload();
    int i = 0;
    for (auto _ : state) {
        // A fresh hole just below the surface, put back after the scan.
        int x = 100 + (i % 200), y = 100 + (i / 200) % 200;
        i++;
        mapremoveone(x, y, 42);
        auto t0 = std::chrono::steady_clock::now();
        detachscan();
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        mapbuild(x, y, 42, 0x808080);
    }
}
BENCHMARK(BM_DetachScanAfterOneDig)->UseManualTime();

void BM_DetachSweepOfAGeneratedWorld(benchmark::State& state)
{
    mapgenerate(1766000000);
    mapload();
    for (auto _ : state)
        detachsweep();
}
BENCHMARK(BM_DetachSweepOfAGeneratedWorld)->Unit(benchmark::kMillisecond);

} // namespace
