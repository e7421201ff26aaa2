#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "world/edit.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"

namespace {

// A rolling height field packed like a generated map: one slab per column with
// colours down to the lowest voxel a neighbour exposes.
std::vector<uint8_t>& hillbytes()
{
    static std::vector<uint8_t> bytes;
    if (!bytes.empty())
        return bytes;
    auto height = [](int x, int y) {
        double h = 40 + 12 * std::sin(x * 0.05) * std::cos(y * 0.07) + 6 * std::sin((x + 2 * y) * 0.013);
        return std::min(std::max(int(h), 1), 62);
    };
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++) {
            int t = height(x, y), e = t + 1;
            if (x > 0) e = std::max(e, height(x - 1, y));
            if (x < 511) e = std::max(e, height(x + 1, y));
            if (y > 0) e = std::max(e, height(x, y - 1));
            if (y < 511) e = std::max(e, height(x, y + 1));
            uint8_t h[4] = {0, uint8_t(t), uint8_t(e - 1), 0};
            bytes.insert(bytes.end(), h, h + 4);
            for (int z = t; z < e; z++) {
                uint8_t c[4] = {uint8_t(x), uint8_t(y), uint8_t(z * 4), 0x7F};
                bytes.insert(bytes.end(), c, c + 4);
            }
        }
    return bytes;
}

void loadhills()
{
    std::vector<uint8_t>& bytes = hillbytes();
    mapplace(bytes.data(), bytes.size(), nullptr);
    mapload();
}

void BM_mapload(benchmark::State& state)
{
    std::vector<uint8_t>& bytes = hillbytes();
    for (auto _ : state) {
        mapplace(bytes.data(), bytes.size(), nullptr);
        mapload();
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_mapload)->Unit(benchmark::kMillisecond);

void BM_mapremovebox3_solidground(benchmark::State& state)
{
    loadhills();
    int i = 0;
    for (auto _ : state) {
        // Fresh solid ground each time: walk along a row deep underground.
        int x = 20 + (i % 470), y = 20 + (i / 470) % 470;
        mapremovebox3(x, y, 61 - 3 * ((i / 220900) % 6));
        i += 3;
    }
}
BENCHMARK(BM_mapremovebox3_solidground)->Unit(benchmark::kMicrosecond);

// Random columns all over the map: mostly cache misses.
void BM_mapsolid(benchmark::State& state)
{
    loadhills();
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
    loadhills();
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
