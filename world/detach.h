#pragma once
// Floating-block detection: pieces of the world that lost every connection to
// the ground are found after removals and taken out of the map. The search
// works on solid runs (one slab's solid interval in one column): runs in
// horizontally adjacent columns that overlap in z are linked, and a group is
// grounded as soon as one of its runs touches a column's bottom run. The map
// edge does not link: columns x = 0 and x = 511 (and y) are not neighbours here.
#include "world/edit.h"
#include "world/kv6model.h"

constexpr int DETACH_MAX_CHUNKS = 32;       // floating pieces listed per scan
constexpr int DETACH_MAX_CANDIDATES = 4096; // runs waiting for the next scan
constexpr int DETACH_MAX_NODES = 65535;     // runs visited per scan
constexpr int DETACH_STACK_LIMIT = 8192;    // a fill gives up at this depth
constexpr int WORLD_OBJECT_LIMIT = 128;     // the client's world objects

struct FloatingChunk {
    int seedx, seedy, seedz;       // where the fill started
    int firstnode, endnode;        // visit numbers of its runs; endnode -1 once removed
    int xmin, ymin, zmin;          // inclusive bounding box
    int xmax, ymax, zmax;
    int handled;                   // 0 when found, 1 once its owner acted on it
};

extern FloatingChunk floatingchunks[DETACH_MAX_CHUNKS];
extern int floatingchunkcount;

// Adds the non-bottom runs touching the removed box (or its six neighbours)
// as candidates for the next scan. The box has exclusive upper bounds.
void detachseeds(const MapBox& box);
// Forgets every pending candidate and chunk (after a map load).
void detachclear();
// Re-checks the listed chunks and fills from every candidate; new floating
// chunks are listed with handled = 0. Empties the candidate list.
void detachscan();
// Flood fill from the chunk's seed: 1 if floating (node range and box set),
// 0 if grounded or a limit was reached.
int detachfill(FloatingChunk* chunk);
// Deletes the chunk's runs from the map; 0 if it was already removed.
int detachremove(int chunk);
// Builds the chunk's debris model into object (identity orientation, placed
// where the chunk was), then removes the chunk; 0 if nothing was done. The
// model is the caller's, freed with kv6free.
int detachmodel(int chunk, ModelInstance* object);
// Recompiles the columns across the map edge from removed chunks and drops
// the removed chunks from the list.
void detachborders();

// The server's reaction after each scan: removes every new chunk.
void detachserverhandle();
// The client's reaction after each scan: each new chunk becomes a debris
// model while fewer than WORLD_OBJECT_LIMIT objects exist (objectcount now);
// a chunk met at the limit stays in the map and listed, marked handled. The
// new models go to made[0..n-1] (room for DETACH_MAX_CHUNKS); answers n.
int detachclienthandle(int objectcount, ModelInstance* made);
// The server's start-up pass over the whole map, row by row.
void detachsweep();

// A falling piece of debris: position and velocity (voxels per 1/32 s).
struct DebrisObject {
    float pos[3];
    float vel[3];
};
// One motion step of dt seconds with gravity; 1 if it bounced off the world.
int debrisstep(DebrisObject* object, float dt);
