// The column compiler: builds a column's slab chain from its solid spans and
// its four neighbours' spans. A voxel gets a colour when it is a span's top,
// faces air through a side, or is the bottom voxel above a gap; existing
// colours are kept, new ones come from the current colour source.
#include "world/edit.h"
#include "world/editinternal.h"
#include "world/voxelmap.h"

namespace {

// Colours of z0..z1-1 stored at words, in the column being replaced.
struct ColorRun {
    int z0, z1;
    const uint32_t* words;
};

// At most 64 coloured runs of one column, plus the end marker.
constexpr int MAX_COLOR_RUNS = 2 * MAP_DEPTH + 1;

int oldcolorruns(int x, int y, ColorRun* runs)
{
    int n = 0;
    SlabHeader* h = mapcolumn(x, y);
    for (;;) {
        if (h->topend >= h->topstart)
            runs[n++] = {h->topstart, h->topend + 1, slabtopcolor(h, h->topstart)};
        if (!h->nextoffset)
            break;
        int k = slabbottomcount(h);
        SlabHeader* next = slabnext(h);
        if (k > 0)
            runs[n++] = {next->airstart - k, next->airstart, reinterpret_cast<uint32_t*>(next) - k};
        h = next;
    }
    runs[n++] = {MAP_DEPTH, MAP_DEPTH, nullptr};
    return n;
}

SlabHeader* startslab(uint32_t* at, int topstart, int topend, int airstart)
{
    auto* s = reinterpret_cast<SlabHeader*>(at);
    s->nextoffset = 0;
    s->topstart = uint8_t(topstart);
    s->topend = uint8_t(topend);
    s->airstart = uint8_t(airstart);
    return s;
}

void linkslab(SlabHeader* s, const uint32_t* end)
{
    s->nextoffset = uint8_t(end - reinterpret_cast<uint32_t*>(s));
}

} // namespace

int compilecolumn(int x, int y, const int32_t* own, const int32_t* west, const int32_t* east,
                  const int32_t* north, const int32_t* south, uint32_t* out)
{
    ColorRun runs[MAX_COLOR_RUNS];
    oldcolorruns(x, y, runs);
    const ColorRun* run = runs;
    ColorSource source = editcolorsource();

    uint32_t* o = out;
    SlabHeader* current = startslab(o++, own[0], own[1] - 1, 0);
    int exempt = own[1] < MAP_DEPTH ? own[1] - 1 : -1;
    int mask = 15; // bit set: that neighbour is air at z (1 west, 2 east, 4 north, 8 south)
    const int32_t* cursor[4] = {west, east, north, south};

    for (int i = 0;; i += 2) {
        int top = own[i], bottom = own[i + 1];
        int z = top;
        bool inbottomlist = false;
        for (;;) {
            while (run->z1 <= z)
                run++;
            *o++ = run->z0 <= z ? run->words[z - run->z0] : source(x, y, z);
            if (++z >= bottom)
                break;
            for (int n = 0; n < 4; n++)
                while (*cursor[n] <= z) {
                    mask ^= 1 << n;
                    cursor[n]++;
                }
            if (mask || z == exempt)
                continue;
            // z is hidden: end the top list, or close the bottom list with a separator.
            if (!inbottomlist) {
                current->topend = uint8_t(z - 1);
                inbottomlist = true;
            } else {
                linkslab(current, o);
                current = startslab(o++, z, z - 1, z);
            }
            // Skip to the next voxel a neighbour exposes; later neighbours win ties.
            int next = *cursor[0], which = 0;
            for (int n = 1; n < 4; n++)
                if (*cursor[n] <= next) {
                    next = *cursor[n];
                    which = n;
                }
            if (next < bottom) {
                z = next;
                mask = 1 << which;
                cursor[which]++;
            } else {
                z = bottom - 1;
                mask = 0;
            }
            if (z == MAP_DEPTH - 1)
                return int(o - out) * 4;
        }
        if (bottom >= MAP_DEPTH)
            return int(o - out) * 4;
        linkslab(current, o);
        current = startslab(o++, own[i + 2], own[i + 3] - 1, bottom);
    }
}
