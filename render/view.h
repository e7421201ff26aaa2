#pragma once
// State shared by the view set-up (view.cpp), the regions (regionplan.cpp,
// wedgedraw.cpp) and the span drawers (spans.cpp) during one renderview.
#include <cstddef>
#include <cstdint>

#include "render/render.h"

constexpr int MAX_RAYS = 5120;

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

// One region's fan of rays as the span drawers read it.
struct Fan {
    int nrays;
    // Biased buffer position of each ray's entries: ray j lies at fan
    // coordinate (j + 1) * 65536 and sits in slot j + 1, slot 0 repeats ray
    // 0, so that the fan coordinate plus half a ray picks the nearest ray.
    int32_t raytable[MAX_RAYS + 1];
    // Left and right regions: the fan coordinate of column x on row y is
    // ucol[x] + y * ducol[x] (modulo 2^32).
    int32_t ucol[MAX_XRES], ducol[MAX_XRES];
};

// Half a ray in fan coordinates: the span drawers look up slot
// (u + RAY_ROUNDING) >> 16 of the ray table.
constexpr int32_t RAY_ROUNDING = 0x8000;

// Span drawers: pixels x0 <= x < x1 of row y. drawacrossrays keeps the entry
// selector e and steps the fan coordinate u by du, and asks the cache for
// the entries prefetch entries further along each ray (where the rows drawn
// next will read); drawalongrays takes each column's fan coordinate from
// fan.ucol and fan.ducol and steps the selector by de.
void drawacrossrays(const Fan& fan, int x0, int y, int x1, int32_t u, int32_t du, int32_t e, int32_t prefetch);
void drawalongrays(const Fan& fan, int x0, int y, int x1, int32_t e, int32_t de);
