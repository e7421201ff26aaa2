// Span list edits: t0, b0, ..., tn, 64, span i solid from ti to bi - 1.
#include <cstring>

#include "world/edit.h"
#include "world/voxelmap.h"

namespace {

// Number of values in the list, the final 64 included.
int spanlength(const int32_t* list)
{
    int i = 1;
    while (list[i] < MAP_DEPTH)
        i += 2;
    return i + 1;
}

// Shifts the tail up by count values; the caller's array must have room for them.
void openvalues(int32_t* list, int at, int count, int length)
{
    memmove(list + at + count, list + at, sizeof(int32_t) * size_t(length - at));
}

void closevalues(int32_t* list, int at, int count, int length)
{
    memmove(list + at, list + at + count, sizeof(int32_t) * size_t(length - at - count));
}

} // namespace

void spaninsert(int32_t* list, int z0, int z1)
{
    if (z0 < 0)
        z0 = 0;
    if (z1 > MAP_DEPTH)
        z1 = MAP_DEPTH;
    if (z0 >= z1)
        return;
    int length = spanlength(list);
    // Finds the first span that ends at or after z0; one ending exactly at z0 counts, so touching
    // spans merge.
    int i = 0;
    while (list[i + 1] < z0)
        i += 2;
    if (z1 < list[i]) {
        openvalues(list, i, 2, length);
        list[i] = z0;
        list[i + 1] = z1;
        return;
    }
    if (z0 < list[i])
        list[i] = z0;
    if (list[i + 1] < MAP_DEPTH) {
        int j = i + 2;
        while (j < length && list[j] <= z1)
            j += 2;
        // Spans starting by z1 are absorbed and the last one's bottom is kept: inserting 15..35
        // into 10, 20, 30, 40, 50, 64 gives 10, 40, 50, 64.
        if (j > i + 2) {
            list[i + 1] = list[j - 1];
            closevalues(list, i + 2, j - (i + 2), length);
        }
    }
    if (list[i + 1] < z1)
        list[i + 1] = z1;
}

void spanremove(int32_t* list, int z0, int z1)
{
    // The bottom layer z = 63 is never removed.
    if (z0 < 0)
        z0 = 0;
    if (z1 > MAP_DEPTH - 1)
        z1 = MAP_DEPTH - 1;
    if (z0 >= z1)
        return;
    int length = spanlength(list);
    int i = 0;
    while (list[i + 1] <= z0)
        i += 2;
    if (list[i] < z0) {
        // A hole strictly inside one span splits it: removing 20..30 from 10, 64 gives 10, 20, 30,
        // 64.
        if (z1 < list[i + 1]) {
            openvalues(list, i + 1, 2, length);
            list[i + 1] = z0;
            list[i + 2] = z1;
            return;
        }
        list[i + 1] = z0;
        i += 2;
    }
    // Spans ending by z1 vanish whole. As z1 is at most 63, the final 64 stops the loop and the
    // last span survives.
    int j = i;
    while (list[j + 1] <= z1)
        j += 2;
    if (j > i)
        closevalues(list, i, j - i, length);
    if (list[i] < z1)
        list[i] = z1;
}
