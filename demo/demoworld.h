#pragma once
// The world of a demo at a moment, rebuilt with the world's own edit
// functions: the world chunk with the latest snapshot at or before the moment
// put in, then every block-changing message up to it, with the floating
// pieces taken out after each server tick as the server takes them out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "demo/demoread.h"

// The whole world as map file bytes (every column in index order), from the
// world now in memory.
void demoworldbytes(std::vector<uint8_t>* out);

// Where each column of map file bytes starts (index order, one past the end
// last); the bytes must be a valid map (mapvalidate).
std::vector<size_t> democolumnstarts(const std::vector<uint8_t>& world);
// Starts a snapshot's payload: the column count and every column of the world
// in memory that differs from start (columns: democolumnstarts of start).
void demosnapshotcolumns(const std::vector<uint8_t>& start, const std::vector<size_t>& columns,
                         std::vector<uint8_t>* raw);

// Map file bytes with the columns of a snapshot put in. 0 with the problem in
// why when the world bytes are not a map.
int demoapplysnapshot(const std::vector<uint8_t>& world, const DemoChunk& snapshot, std::vector<uint8_t>* out,
                      char* why, size_t whysize);

struct DemoWorldReplay {
    uint32_t reachedms; // time of the last message applied, or of the snapshot
    int blockmessages;  // block actions applied after the snapshot
    DemoReader reader;  // where and why reading stopped
};

// Loads the world of the demo at atms (UINT32_MAX: the end) into the map in
// memory. 1 when loaded; 0 with the reason in why when the file holds no
// usable world (reader.why then says where reading stopped).
int demoworldat(const uint8_t* bytes, size_t length, uint32_t atms, DemoWorldReplay* replay, char* why,
                size_t whysize);
