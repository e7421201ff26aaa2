#pragma once
// State shared by the view regions (view.cpp) and the span drawers
// (spans.cpp) during one renderview.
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
    int nrays;                      // rays of the region being drawn
    int32_t raytable[MAX_RAYS];     // biased buffer position of each ray's entries
};
extern ViewState view;

extern RayEntry* raybuffer;
extern size_t raycapacity; // entries

// Per-column fan state of the left and right regions, and the first column
// of each row.
extern int32_t ucol[MAX_XRES], ducol[MAX_XRES];
extern int rowstart[MAX_YRES];

// Span drawers: pixels x0 <= x < x1 of row y. drawacrossrays keeps the entry
// selector e and steps the fan coordinate u by du, and asks the cache for
// the entries prefetch entries further along each ray (where the rows drawn
// next will read); drawalongrays takes each column's ray from ucol and steps
// the selector by de.
void drawacrossrays(int x0, int y, int x1, int32_t u, int32_t du, int32_t e, int32_t prefetch);
void drawalongrays(int x0, int y, int x1, int32_t e, int32_t de);
