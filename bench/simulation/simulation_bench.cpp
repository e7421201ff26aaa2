// Hot paths of the simulation: the movement step, the voxel ray cast and the
// line-of-sight test.
#include <benchmark/benchmark.h>

#include "mapfixture.h"
#include "simulation/player.h"
#include "simulation/raycast.h"
#include "simulation/weapons.h"

namespace {

void BM_playermove_flat(benchmark::State& state)
{
    loadflatmap(40);
    playerinit(0, TOOL_GUN, WEAPON_SEMI, 0, 0, SPAWN_BLOCK_COLOR, "bench");
    playerspawn(0, 100, 100);
    PlayerState& p = players[0];
    p.moveforward = 1;
    for (auto _ : state) {
        // Each step starts from the state the last one left; the wrap below resets only x, so the
        // rest of the player's state carries over.
        benchmark::DoNotOptimize(playermove(0, 1.0f / 60, 1));
        if (p.pos[0] > 400)
            p.pos[0] = 100; // stay on open ground
    }
}
BENCHMARK(BM_playermove_flat);

void BM_mapraycast_100(benchmark::State& state)
{
    loadflatmap(40);
    buildbox(200, 0, 0, 200, 511, 39); // a wall 100 voxels ahead
    // Over the 99.7 voxels to x = 200, y rises to about 121.5 and z to about 33.2, so the ray
    // meets the wall before the ground at 40.
    const float o[3] = {100.3f, 100.6f, 30.2f}, d[3] = {1, 0.21f, 0.03f};
    RayHit hit = mapraycast(o, d);
    if (hit.x != 200 || !hit.slot)
        state.SkipWithError("ray did not reach the wall");
    for (auto _ : state)
        benchmark::DoNotOptimize(mapraycast(o, d));
}
BENCHMARK(BM_mapraycast_100);

void BM_maplineclear_32(benchmark::State& state)
{
    loadflatmap(40);
    // The 45 is the voxel borders crossed, 20 in x, 15 in y and 10 in z; z stays above the ground
    // at 40.
    const float a[3] = {100.5f, 100.5f, 20.5f}, b[3] = {120.3f, 115.2f, 30.1f}; // 45 voxels, 32 tested
    if (!maplineclear(a, b))
        state.SkipWithError("line not clear");
    for (auto _ : state)
        benchmark::DoNotOptimize(maplineclear(a, b));
}
BENCHMARK(BM_maplineclear_32);

} // namespace
