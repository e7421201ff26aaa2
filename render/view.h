#pragma once
// State shared by the view set-up (view.cpp), the regions (regionplan.cpp,
// wedgedraw.cpp) and the span drawers (spans.cpp) during one renderview.
#include <cstddef>
#include <cstdint>

#include "render/render.h"

// Rays of one region's fan: its edge line can reach past the screen's sides.
constexpr int MAX_RAYS = 4 * MAX_XRES;

struct ViewState {
    float vx, vy;                   // vanishing point
    int64_t vxf, vyf;               // the same in 16.16
    float L, T, R, B;               // screen extended by raystep on every side
    int Li, Ti, Ri, Bi;
    float ax, ay, bx, by, cx0, cy0; // K times the horizontal ray vector of a pixel
    int dirsign;
};
extern ViewState view;

extern RayEntry* raybuffer;
extern size_t raycapacity;   // entries
extern size_t regioncapacity; // entries one region may use, at most raycapacity

// Where a ray's entries lie in the buffer: the entry for selector e is
// first + e + shift, with e + shift kept to 0..count, the ray's own entries
// (pixels at the ends of a ray can ask a step or two past them).
struct RaySlot {
    int32_t first;
    int16_t shift, count; // the screen's rows and columns, a ray's length
};
static_assert(sizeof(RaySlot) == 8 && 3 * (MAX_XRES > MAX_YRES ? MAX_XRES : MAX_YRES) + 2 * MAX_RAYSTEP < 32768);

// One region's fan of rays as the span drawers read it.
struct Fan {
    int nrays;
    // Ray j lies at fan coordinate (j + 1) * 65536 and sits in slot j + 1,
    // slot 0 repeats ray 0, so that the fan coordinate plus half a ray picks
    // the nearest ray.
    RaySlot slots[MAX_RAYS + 1];
    // Left and right regions: the fan coordinate of column x on row y is
    // ucol[x] + y * ducol[x] (modulo 2^32).
    int32_t ucol[MAX_XRES], ducol[MAX_XRES];
};

// Half a ray in fan coordinates: the span drawers look up slot
// (u + RAY_ROUNDING) >> 16 of the ray table.
constexpr int32_t RAY_ROUNDING = 0x8000;

// The slots a span drawer may read, lo <= slot <= hi: a piece of work
// drawn on one thread reads only the rays it cast itself.
struct SlotRange {
    int32_t lo, hi;
};

// Span drawers: pixels x0 <= x < x1 of row y. drawacrossrays keeps the entry
// selector e and steps the fan coordinate u by du, and asks the cache for
// the entries prefetch entries further along each ray (where the rows drawn
// next will read); drawalongrays takes each column's fan coordinate from
// fan.ucol and fan.ducol and steps the selector by de. A coordinate before
// the first slot or past the last takes the nearest of the range.
void drawacrossrays(const Fan& fan, SlotRange slots, int x0, int y, int x1, int32_t u, int32_t du, int32_t e,
                    int32_t prefetch);
void drawalongrays(const Fan& fan, SlotRange slots, int x0, int y, int x1, int32_t e, int32_t de);
