#pragma once
// VXL map files: the raw bytes of all 262,144 columns in index order, no
// header. Bytes are placed at heap word 1 and mapload rebuilds the rest.
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct MapProblem {
    int column;      // column index where the walk failed, -1 for the file as a whole
    long offset;     // byte offset of the failing record or header
    char text[128];  // what is wrong, for the operator
};

// Walks raw map bytes with bounds checks: 1 if they hold exactly 262,144
// complete columns that keep the column invariants, else 0 with the problem.
int mapvalidate(const uint8_t* bytes, size_t length, MapProblem* problem);

// Heap words that loading may need for its border repairs at most, given the
// top z of every column (index order). A map is accepted only when this many
// words stay free behind it.
long maprepairwordsbound(const uint8_t* tops);

// Validates and copies map bytes to heap word 1. 1 on success; 0 leaves the
// world as it was.
int mapplace(const uint8_t* bytes, size_t length, MapProblem* problem);

enum MapReadResult { MAPREAD_REFUSED = -1, MAPREAD_MISSING = 0, MAPREAD_OK = 1 };
// Reads a map file, validates it and places it at heap word 1 (no mapload).
// A missing file answers MAPREAD_MISSING, a bad one MAPREAD_REFUSED with the
// reason in problem; the world is untouched in both cases.
int mapreadfile(const char* path, MapProblem* problem);

// Rebuilds the column table, allocator, border repairs and shading from the
// bytes at heap word 1, and restarts the game clock.
void mapload();

// Writes every column in index order and closes the stream. 1 on success, 0
// when a write or the close failed.
int mapsave(FILE* stream);

// Sets the allocation bitmap and rover for columns packed from word 1 to end.
void mapsetallocation(uint32_t end);
