#pragma once
// Pieces of floating-block detection shared between its source files: the
// run visit index, keyed by a slab's heap word index.
#include <cstdint>

#include "world/detach.h"
#include "world/voxelmap.h"

// Visit number of the slab at heap word w, or -1 if not visited this scan.
int visitfind(uint32_t w);
// Adds the slab at w with the next visit number; -1 when the index is full.
int visitadd(uint32_t w);
// Number of nodes added this scan, the visit number of the next one.
int visitcount();
// The slab of node moved to heap word w (0: it no longer exists).
void visitrekey(int node, uint32_t w);
// Empties the index for a new scan.
void visitreset();

// True when slab s of a chunk's column is one of the chunk's runs.
inline bool chunkrun(const FloatingChunk& chunk, const SlabHeader* s)
{
    int n = visitfind(slabword(s));
    return n >= chunk.firstnode && n < chunk.endnode;
}
