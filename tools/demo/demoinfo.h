#pragma once
// What a demo file holds, gathered in one pass over it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/demoread.h"

struct DemoSummary {
    DemoReader reader;        // the header, and where and why reading stopped
    int chunkcount[5];        // by DemoChunkType
    long messages;
    uint32_t durationms;      // time of the last chunk or message read
    int wins;                 // winning captures
    int lastwinner;           // team of the latest win, -1 none
    int endedbywin;           // the last message read is a win
    std::vector<std::string> players; // names, in the order they appeared
};

// 0 when the file is not a demo this program reads (summary->reader.why says why).
int demosummarize(const uint8_t* bytes, size_t length, DemoSummary* summary);
