// Floating-block detection costs: the scan after one dig into solid ground,
// and the server's start-up sweep of a hilly world.
#include <benchmark/benchmark.h>

#include "../../tests/world/heightfield.h"
#include "world/detach.h"
#include "world/edit.h"

namespace {

void BM_DetachScanAfterOneDig(benchmark::State& state)
{
    flatload(40);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh hole below the surface each time, then put back.
        int x = 100 + (i % 200), y = 100 + (i / 200) % 200;
        i++;
        mapremoveone(x, y, 44);
        state.ResumeTiming();
        detachscan();
        state.PauseTiming();
        mapbuild(x, y, 44, 0x808080);
        detachscan();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DetachScanAfterOneDig);

void BM_DetachSweepOfAHillyWorld(benchmark::State& state)
{
    hillsload();
    for (auto _ : state)
        detachsweep();
}
BENCHMARK(BM_DetachSweepOfAHillyWorld)->Unit(benchmark::kMillisecond);

} // namespace
