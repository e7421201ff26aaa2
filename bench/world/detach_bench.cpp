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

void loadflat(int top)
{
    std::vector<uint32_t> flat(MAP_COLUMNS, (uint32_t(top) << 24) | 0x806040u);
    mapfromheights(flat.data());
    mapload();
}

// Digs below the surface of flat ground, times the scan that follows and
// fills the hole again; range(0) 0 is a one-voxel dig, 1 a 3 x 3 x 3 crater.
void BM_DetachScanAfterOneDig(benchmark::State& state)
{
    loadflat(40);
    bool crater = state.range(0) == 1;
    int i = 0;
    for (auto _ : state) {
        int x = 100 + 4 * (i % 80), y = 100 + 4 * ((i / 80) % 80);
        i++;
        if (crater)
            mapremovebox3(x, y, 43);
        else
            mapremoveone(x, y, 42);
        auto t0 = std::chrono::steady_clock::now();
        detachscan();
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (crater) {
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    for (int z = 42; z <= 44; z++)
                        mapbuild(x + dx, y + dy, z, 0x808080);
        } else {
            mapbuild(x, y, 42, 0x808080);
        }
    }
}
BENCHMARK(BM_DetachScanAfterOneDig)->Arg(0)->Arg(1)->UseManualTime();

void BM_DetachSweepOfAGeneratedWorld(benchmark::State& state)
{
    mapgenerate(1766000000);
    mapload();
    for (auto _ : state)
        detachsweep();
}
BENCHMARK(BM_DetachSweepOfAGeneratedWorld)->Unit(benchmark::kMillisecond);

} // namespace
