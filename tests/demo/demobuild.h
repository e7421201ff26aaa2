#pragma once
// A small demo made in memory with the format's own writer, over a flat
// world (top at z = 40): what the format tests and the fuzz corpus read.
#include <cstdint>
#include <vector>

#include "demo/demoformat.h"

constexpr int BUILDER_SLOT = 2;
constexpr uint32_t BUILDER_COLOR = 0x2050A0;
// The chunks of the sample, in order, with their times.
//   world 0, snapshot 0 (the builder's record and the game state), messages
//   1000 (a block built on top at (100, 100) and a pillar of three at
//   (200, 200)), messages 2000 (the pillar's foot removed: the rest floats),
//   snapshot 3000 (the same records), messages 4000 (a crater at
//   (100, 100, 39)), end 5000.
struct SampleDemo {
    std::vector<uint8_t> bytes;
    std::vector<size_t> chunkends; // file offset after each chunk
};
SampleDemo sampledemo();

// A header of the sample, any version.
std::vector<uint8_t> sampleheader(int version);
// One block action relayed by the server.
std::vector<uint8_t> blockmessage(int action, int x, int y, int z, int builder);
