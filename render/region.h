#pragma once
// The four regions of a view as renderview plans them (regionplan.cpp) and
// the wedge drawers cast and draw them (wedgedraw.cpp).
#include <cstddef>
#include <cstdint>

#include "render/view.h"

inline int clampint(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The regions in the order in which they own the pixels where two of them
// meet: the later one's, as if they were drawn one after the other.
enum RegionName { TOP, RIGHT, BOTTOM, LEFT, REGIONS };

// The arguments of one scanray and where its entries start in the buffer.
struct PlannedRay {
    float x0, y0, x1, y1;
    int n;
    size_t at;
};

// One row of the top or bottom region: pixels k <= x < l, fan coordinate u
// at pixel k, its step du and the entry selector e.
struct RowSpan {
    int k, l;
    int32_t u, du, e;
};

// Pieces of work: wedges of at least this many neighbouring rays, unless
// the buffer holds fewer.
constexpr int MIN_WEDGE_RAYS = 8;

// A region's fan, the rays to cast for it and the pixels it draws: all of
// it is planned before any ray is cast, so that the wedges of all regions
// can share one job.
struct Region {
    Fan fan;
    bool live;      // has rays and a fan to draw with
    bool rows;      // top or bottom: drawn across the rays, row by row
    int dir;        // +1 or -1: the direction away from the vanishing point
    int sigma;      // orients the entry selector
    PlannedRay rays[MAX_RAYS]; // at: from the region's first entry
    int cast;       // the rays with room in the buffer
    size_t entries; // their entries
    int y0, y1;     // the rows drawn, y0 <= y < y1
    RowSpan spans[MAX_YRES];  // top and bottom: the pixels of each row
    int rowstart[MAX_YRES];   // left and right: the column of each row nearest the vanishing point
    // Top: the pixel on the vanishing point, a span of one on row
    // vanishingrow (-1 when off the screen).
    RowSpan vanishing;
    int vanishingrow;
    int64_t P, S;            // the fan's scale (fanscale)
    // Wedge w casts rays wedgefirst[w] up to wedgefirst[w + 1], the last
    // one's up to cast.
    int wedges;
    int wedgefirst[MAX_RAYS + 1];
    int vanishingwedge; // top: the wedge that draws the vanishing pixel, or -1
};
extern Region regions[REGIONS];

inline bool drawsrow(const Region& r, int y)
{
    return r.live && y >= r.y0 && y < r.y1;
}

// Plans the four regions of the view from the view state.
void planregions();
// The pixels x0 <= x < x1 of row y of a region.
void regionrow(const Region& r, int y, int* x0, int* x1);

// Casts and draws the planned regions, spread over the worker threads.
void drawregions();
