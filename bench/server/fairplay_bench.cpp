// The fair-play check of one hit claim on a generated world: a target in the
// open (the first lines tried are clear) and one behind a hill (every line
// from every recent eye is walked until the ground stops it, the dearest
// claim), with the tick's trail filling around it.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "server/fairplay.h"
#include "server/serverstate.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/mapfile.h"
#include "world/mapgen.h"

namespace {

// Two joined players; the next claim starts a fresh second with full rounds.
int claim()
{
    server.now += 1.0f;
    server.newsecond = 1;
    fairplayrestock(0);
    fairplaytick();
    return fairplayhit(0, 1);
}

// A shooter and a target some 40 to 120 voxels east of it whose hit claim
// stands (seen) or is refused (behind the ground): 1 when such a pair is found.
int placepair(int seen)
{
    static bool made = false;
    if (!made) {
        mapgenerate(12345);
        mapload();
        made = true;
    }
    fairplaysetup(1);
    for (int slot = 0; slot < 2; slot++)
        playerinit(slot, TOOL_GUN, WEAPON_SMG, 0, 0, SPAWN_BLOCK_COLOR, "Bench");
    for (int y = 64; y < 448; y += 16)
        for (int d = 40; d <= 120; d += 8) {
            playerspawn(0, 64, y);
            playerspawn(1, 64 + d, y);
            for (int t = 0; t < 32; t++)
                fairplaytick();
            if (claim() == seen)
                return 1;
        }
    return 0;
}

void hitclaim(benchmark::State& state, int seen)
{
    // The refusals' console lines go nowhere while the claims are made.
    fflush(stdout);
    int console = dup(1), nothing = open("/dev/null", O_WRONLY);
    dup2(nothing, 1);
    int found = placepair(seen);
    long stood = 0;
    if (found)
        for (auto _ : state)
            stood += claim();
    fflush(stdout);
    dup2(console, 1);
    close(console);
    close(nothing);
    if (!found) {
        state.SkipWithError("no such pair on the map");
        return;
    }
    state.counters["stood"] = double(stood) / double(state.iterations());
}

void BM_FairPlayHitInSight(benchmark::State& state)
{
    hitclaim(state, 1);
}
BENCHMARK(BM_FairPlayHitInSight)->Unit(benchmark::kMicrosecond);

void BM_FairPlayHitBehindHill(benchmark::State& state)
{
    hitclaim(state, 0);
}
BENCHMARK(BM_FairPlayHitBehindHill)->Unit(benchmark::kMicrosecond);

} // namespace
