// The run visit index: a hash from slab word to visit number. Node numbers
// grow across all fills of one scan, so each fill owns a contiguous range.
#include "world/detachinternal.h"

namespace {

constexpr int BUCKETS = 4096;
// Below this many used nodes a reset clears only their buckets.
constexpr int FULL_CLEAR_NODES = 2047;

struct VisitNode {
    uint32_t word; // heap word of the slab; 0 once the slab was removed
    int32_t next;  // next node of the same bucket, -1 at the end
};

struct VisitIndex {
    int32_t heads[BUCKETS];
    VisitNode nodes[DETACH_MAX_NODES];
    // Starts "full" so that the first reset clears every head.
    int count = DETACH_MAX_NODES;
};

VisitIndex visit;

inline int bucket(uint32_t w)
{
    return int((w * 2654435761u) >> 20);
}

void unlink(int node)
{
    int32_t* link = &visit.heads[bucket(visit.nodes[node].word)];
    while (*link != node)
        link = &visit.nodes[*link].next;
    *link = visit.nodes[node].next;
}

} // namespace

int visitfind(uint32_t w)
{
    for (int n = visit.heads[bucket(w)]; n >= 0; n = visit.nodes[n].next)
        if (visit.nodes[n].word == w)
            return n;
    return -1;
}

int visitadd(uint32_t w)
{
    if (visit.count >= DETACH_MAX_NODES)
        return -1;
    int n = visit.count++;
    int b = bucket(w);
    visit.nodes[n] = {w, visit.heads[b]};
    visit.heads[b] = n;
    return n;
}

int visitcount()
{
    return visit.count;
}

void visitrekey(int node, uint32_t w)
{
    unlink(node);
    visit.nodes[node].word = w;
    if (w) {
        int b = bucket(w);
        visit.nodes[node].next = visit.heads[b];
        visit.heads[b] = node;
    }
}

void visitreset()
{
    if (visit.count > FULL_CLEAR_NODES) {
        for (int& head : visit.heads)
            head = -1;
    } else {
        // A removed slab's node is unlinked; clearing bucket(0) for it is harmless.
        for (int n = 0; n < visit.count; n++)
            visit.heads[bucket(visit.nodes[n].word)] = -1;
    }
    visit.count = 0;
}
