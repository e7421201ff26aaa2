#pragma once
// Reading demo files, which are untrusted bytes: every length and offset is
// checked against the buffer, and the reader stops at the first fault with
// where and why. A stop after the end chunk with nothing behind it is a whole
// file; any other stop leaves the chunks read so far usable.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "demo/demoformat.h"

struct DemoMessage {
    uint32_t timems;
    uint32_t receivers;
    const uint8_t* bytes;
    size_t length;
};

struct DemoColumn {
    uint32_t index;
    const uint8_t* bytes;
    size_t length;
};

struct DemoChunk {
    int type;               // DemoChunkType
    uint32_t timems;
    size_t offset;          // of its header in the file
    std::vector<uint8_t> raw; // the inflated payload, checked
    size_t recordsat;       // where the message records begin in raw
    uint32_t columncount;   // snapshot only
};

struct DemoReader {
    const uint8_t* bytes;
    size_t length;
    size_t offset;       // of the next chunk
    DemoHeader header;
    int chunks;          // read so far
    uint32_t lasttime;   // of the latest chunk or message read
    int ended;           // the end chunk was read
    int stopped;         // no further chunk will be read
    int whole;           // stopped at the end of the file right after the end chunk
    char why[160];       // why it stopped: "whole", or where and what is wrong
};

// Reads the header. 1 when it is a demo of this format version; 0 with the
// reason in reader->why (another version is named beside this one).
int demoopen(DemoReader* reader, const uint8_t* bytes, size_t length);
// The next chunk, inflated and checked (its records walk within it, times do
// not go back, the world comes first and alone, the end last). 1 with the
// chunk; 0 once stopped, with reader->whole and reader->why set.
int demonext(DemoReader* reader, DemoChunk* chunk);

// Walks a checked chunk's records: start with at = 0, each call gives the
// next; 0 after the last.
int demochunkmessage(const DemoChunk& chunk, size_t* at, DemoMessage* message);
int demochunkcolumn(const DemoChunk& chunk, size_t* at, DemoColumn* column);

// Bytes of the VXL column starting at bytes, or 0 when it does not end
// within length.
size_t demovxlcolumnbytes(const uint8_t* bytes, size_t length);
