// Finding floating chunks: removals leave candidate runs near the removed
// voxels, and each scan flood-fills from them over linked runs until it either
// meets a bottom run (grounded) or runs out of runs (floating).
#include <algorithm>

#include "world/detachinternal.h"

FloatingChunk floatingchunks[DETACH_MAX_CHUNKS];
int floatingchunkcount;

namespace {

struct Candidate {
    int x, y, z;
};

struct CandidateList {
    Candidate entries[DETACH_MAX_CANDIDATES];
    int count;
};

CandidateList candidates;

struct FillEntry {
    int x, y;
    SlabHeader* run;
};

FillEntry fillstack[DETACH_STACK_LIMIT];

// Appends every non-last run of column (x, y) whose solid voxels meet z0..z1.
void seedcolumn(int x, int y, int z0, int z1)
{
    const SlabHeader* s = mapcolumn(x, y);
    while (s->nextoffset) {
        const SlabHeader* next = slabnext(s);
        if (s->topstart <= z1 && next->airstart - 1 >= z0) {
            if (candidates.count >= DETACH_MAX_CANDIDATES)
                return;
            candidates.entries[candidates.count++] = {x, y, s->topstart};
        }
        s = next;
    }
}

// The solid run of column (x, y) that holds z, or nullptr for air and the
// bottom run (which is grounded).
SlabHeader* runholding(int x, int y, int z)
{
    SlabHeader* p = mapcolumn(x, y);
    for (;;) {
        if (z < p->topstart || !p->nextoffset)
            return nullptr;
        if (z < slabnext(p)->airstart)
            return p;
        p = slabnext(p);
    }
}

// One past the run's lowest voxel for side contacts. A separator continues
// the solid run; when a hidden voxel follows it, that voxel counts too, so
// neighbours touching just below the separator link this run.
int runend(const SlabHeader* p)
{
    const SlabHeader* q = slabnext(p);
    int e = q->airstart;
    if (q->topend < q->airstart && (!q->nextoffset || q->airstart < slabnext(q)->airstart - slabbottomcount(q)))
        e++;
    return e;
}

const int NEIGHBOURX[4] = {-1, 0, 1, 0};
const int NEIGHBOURY[4] = {0, -1, 0, 1};

} // namespace

void detachseeds(const MapBox& box)
{
    if (candidates.count >= DETACH_MAX_CANDIDATES)
        return;
    int x0 = box.x0 - 1, y0 = box.y0 - 1, z0 = box.z0 - 1;
    int x1 = box.x1, y1 = box.y1, z1 = box.z1;
    for (int y = std::max(y0, 0); y <= std::min(y1, MAP_SIZE - 1); y++) {
        bool besiderow = y == y0 || y == y1;
        int xa = besiderow ? std::max(x0 + 1, 0) : std::max(x0, 0);
        int xb = besiderow ? std::min(x1 - 1, MAP_SIZE - 1) : std::min(x1, MAP_SIZE - 1);
        for (int x = xa; x <= xb; x++) {
            // Rows and columns beside the box meet the removed voxels only
            // through their sides, so only the removed layers count there.
            if (besiderow || x == x0 || x == x1)
                seedcolumn(x, y, z0 + 1, z1 - 1);
            else
                seedcolumn(x, y, z0, z1);
            if (candidates.count >= DETACH_MAX_CANDIDATES)
                return;
        }
    }
}

void detachclear()
{
    candidates.count = 0;
    floatingchunkcount = 0;
}

int detachfill(FloatingChunk* chunk)
{
    int x = chunk->seedx, y = chunk->seedy, z = chunk->seedz;
    if (unsigned(x) >= unsigned(MAP_SIZE) || unsigned(y) >= unsigned(MAP_SIZE))
        return 0;
    SlabHeader* p = runholding(x, y, z);
    if (!p || visitfind(slabword(p)) >= 0)
        return 0;
    int start = visitadd(slabword(p));
    if (start < 0)
        return 0;
    // The record changes only when the fill succeeds.
    FloatingChunk box = *chunk;
    box.xmin = box.xmax = x;
    box.ymin = box.ymax = y;
    box.zmin = box.zmax = z;
    int depth = 0;
    for (;;) {
        box.xmin = std::min(box.xmin, x);
        box.xmax = std::max(box.xmax, x);
        box.ymin = std::min(box.ymin, y);
        box.ymax = std::max(box.ymax, y);
        box.zmin = std::min(box.zmin, int(p->topstart));
        box.zmax = std::max(box.zmax, slabnext(p)->airstart - 1);
        int e = runend(p);
        for (int k = 0; k < 4; k++) {
            int nx = x + NEIGHBOURX[k], ny = y + NEIGHBOURY[k];
            if (unsigned(nx) >= unsigned(MAP_SIZE) || unsigned(ny) >= unsigned(MAP_SIZE))
                continue;
            // The box covers every column the fill looks at, so the border
            // recompiles and the debris model take in the chunk's whole surround.
            box.xmin = std::min(box.xmin, nx);
            box.xmax = std::max(box.xmax, nx);
            box.ymin = std::min(box.ymin, ny);
            box.ymax = std::max(box.ymax, ny);
            SlabHeader* r = mapcolumn(nx, ny);
            // Runs starting at or below e cannot touch p; neither can lower ones.
            while (r->topstart < e) {
                if (!r->nextoffset)
                    return 0; // touches a bottom run
                SlabHeader* below = slabnext(r);
                if (p->topstart < below->airstart) {
                    int n = visitfind(slabword(r));
                    if (n >= 0 && n < start)
                        return 0; // part of a region already judged in this scan
                    if (n < 0) {
                        if (depth + 1 >= DETACH_STACK_LIMIT || visitadd(slabword(r)) < 0)
                            return 0;
                        fillstack[depth++] = {nx, ny, r};
                    }
                }
                r = below;
            }
        }
        if (depth == 0)
            break;
        depth--;
        x = fillstack[depth].x;
        y = fillstack[depth].y;
        p = fillstack[depth].run;
    }
    box.firstnode = start;
    box.endnode = visitcount();
    *chunk = box;
    return 1;
}

void detachscan()
{
    visitreset();
    // Listed chunks first: one that got support since (a block was built
    // against it) is dropped.
    for (int i = floatingchunkcount - 1; i >= 0; i--)
        if (!detachfill(&floatingchunks[i]))
            floatingchunks[i] = floatingchunks[--floatingchunkcount];
    for (int i = candidates.count - 1; i >= 0 && floatingchunkcount < DETACH_MAX_CHUNKS; i--) {
        FloatingChunk& chunk = floatingchunks[floatingchunkcount];
        chunk = {};
        chunk.seedx = candidates.entries[i].x;
        chunk.seedy = candidates.entries[i].y;
        chunk.seedz = candidates.entries[i].z;
        if (detachfill(&chunk)) {
            chunk.handled = 0;
            floatingchunkcount++;
        }
    }
    candidates.count = 0;
}
