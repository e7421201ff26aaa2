#pragma once
// Small KV6 models for tests, benchmarks and fuzz seeds: a dense grid of
// coloured voxels turned into the file layout (surface voxels only, their
// exposed faces worked out from the grid), and the file's parts kept apart
// so that a test can break one of them.
#include <cstdint>
#include <vector>

#include "render/kv6.h"

struct VoxelGrid {
    int xsize, ysize, zsize;
    std::vector<uint32_t> color;  // 0x00RRGGBB per cell
    std::vector<uint8_t> normal;  // NormalDirections index per cell
    std::vector<uint8_t> filled;

    VoxelGrid(int xs, int ys, int zs);
    size_t index(int x, int y, int z) const { return (size_t(x) * ysize + y) * zsize + z; }
    bool solid(int x, int y, int z) const;
    void set(int x, int y, int z, uint32_t rgb, uint8_t normalindex = 255);
    // Exposed faces of a solid cell (KV6Face bits): neighbours outside the
    // grid count as empty.
    int exposed(int x, int y, int z) const;
};

// The parts of a KV6 file before they are written out.
struct KV6File {
    uint32_t signature = 0x6C78764B; // "Kvxl"
    int32_t xsize, ysize, zsize;
    float xpivot, ypivot, zpivot;
    int32_t voxelcount;
    std::vector<KV6Voxel> voxels;
    std::vector<int32_t> slicecounts;
    std::vector<uint16_t> columncounts;
};

KV6File kv6file(const VoxelGrid& grid, float xpivot, float ypivot, float zpivot);
std::vector<uint8_t> kv6bytes(const KV6File& file);
// A loaded model of the grid; aborts the test program if the loader refuses it.
KV6Model* kv6model(const VoxelGrid& grid, float xpivot, float ypivot, float zpivot);

// The shapes the tests draw.
VoxelGrid singlevoxel(uint32_t rgb);
VoxelGrid hollowbox(int size);           // a shell, one voxel thick
VoxelGrid mushroom();                    // a cap wider than its stem: overhangs
VoxelGrid plate(int xs, int ys);         // one voxel thick in z
// A player-sized part: a filled box with colours and normals varying over it.
VoxelGrid solidbox(int xs, int ys, int zs);
