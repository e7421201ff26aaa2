// Each region is cut into wedges of neighbouring rays, and one piece of
// work casts a wedge's rays into the running thread's own part of the ray
// buffer and then draws the pixels whose nearest ray is one of them: a
// piece reads no entry that another thread writes, and a thread keeps
// reusing the same few megabytes of entries, which stay in the cache. The
// pool gives a thread the same pieces frame after frame, so the pixels it
// writes stay in its cache too.
#include <algorithm>
#include <cmath>

#include "render/region.h"
#include "render/scan.h"
#include "render/workers.h"

namespace {

// Whether the fan coordinate grows from left to right along row y.
bool coordinaterises(const Region& r, int y)
{
    if (r.rows)
        return r.spans[y].du >= 0;
    // u = P + S * Y / X, so du/dX has the sign of -S * Y.
    return double(r.S) * double(int64_t(y) * 65536 - view.vyf) < 0;
}

// The slot the span drawers take for pixel x of row y, in their own 32-bit
// arithmetic.
int32_t drawnslot(const Region& r, int x, int y)
{
    uint32_t u;
    if (r.rows) {
        const RowSpan& s = r.spans[y];
        u = uint32_t(s.u) + uint32_t(x - s.k) * uint32_t(s.du);
    } else {
        u = uint32_t(r.fan.ucol[x]) + uint32_t(y) * uint32_t(r.fan.ducol[x]);
    }
    return int32_t(u + uint32_t(RAY_ROUNDING)) >> 16;
}

// The edge before slot first: its pixels lie on one side of the screen line
// x = vx + slope * (y - vy) through the vanishing point (for the rows,
// u = P + S * X / Y where u = U, so X = (U - P) / S * Y; for the columns
// X = S * Y / (U - P)).
struct WedgeEdge {
    int32_t first;
    double slope;
    double A; // U - P
};

WedgeEdge wedgeedge(const Region& r, int32_t first)
{
    double A = double(int64_t(first) * 65536 - RAY_ROUNDING - r.P);
    double slope = r.rows ? (r.S ? A / double(r.S) : 0) : (A != 0 ? double(r.S) / A : 0);
    return {first, slope, A};
}

// Where on row y (x0 <= x < x1) the pixels of the edge's slot and later
// begin (the coordinate grows) or end (it falls). The exact fan geometry
// places the cut; the drawers' rounded coordinates can put it a pixel or
// more away, so it is moved to where their slots change.
int cutrow(const Region& r, const WedgeEdge& edge, int y, int x0, int x1, bool rises)
{
    const double Y = double(int64_t(y) * 65536 - view.vyf) / 65536;
    const double vx = double(view.vxf) / 65536;
    double at;
    if (r.rows) {
        if (r.spans[y].du == 0)
            return drawnslot(r, x0, y) >= edge.first ? x0 : x1;
        double x = vx + edge.slope * Y;
        at = r.spans[y].du > 0 ? std::ceil(x) : std::floor(x) + 1;
    } else if (Y == 0) {
        at = edge.A <= 0 ? x1 : x0;
    } else {
        // When the row never reaches the edge's coordinate, its coordinates
        // all lie on one side of it, and on the far side of the region its
        // coordinate tends to P.
        double X = edge.slope * Y;
        at = edge.A == 0 || (X > 0 ? 1 : -1) != r.dir ? (r.dir > 0 ? x1 : x0) : std::ceil(vx + X);
    }
    int x = at <= x0 ? x0 : (at >= x1 ? x1 : int(at));
    auto later = [&](int c) { return drawnslot(r, c, y) >= edge.first; };
    if (rises) {
        while (x < x1 && !later(x))
            x++;
        while (x > x0 && later(x - 1))
            x--;
    } else {
        while (x > x0 && !later(x - 1))
            x--;
        while (x < x1 && later(x))
            x++;
    }
    return x;
}

// A wedge's slots, its rays' (ray j is slot j + 1; the first wedge's from
// slot 0 and the last one's up to the fan's end), and its edges with the
// wedges before and after it.
struct Wedge {
    SlotRange slots;
    bool first, last;
    WedgeEdge from, to;
};

Wedge wedge(const Region& r, int w)
{
    Wedge d;
    d.first = w == 0;
    d.last = w + 1 == r.wedges;
    d.slots = {d.first ? 0 : r.wedgefirst[w] + 1, d.last ? r.fan.nrays : r.wedgefirst[w + 1]};
    if (!d.first)
        d.from = wedgeedge(r, d.slots.lo);
    if (!d.last)
        d.to = wedgeedge(r, d.slots.hi + 1);
    return d;
}

// The part a0 <= x < a1 of row y (x0 <= x < x1) that the wedge draws.
void wedgerow(const Region& r, const Wedge& d, int y, int x0, int x1, int* a0, int* a1)
{
    bool rises = coordinaterises(r, y);
    int from = d.first ? (rises ? x0 : x1) : cutrow(r, d.from, y, x0, x1, rises);
    int to = d.last ? (rises ? x1 : x0) : cutrow(r, d.to, y, x0, x1, rises);
    *a0 = rises ? from : to;
    *a1 = rises ? to : from;
}

// Neighbouring pixels of a top or bottom row use neighbouring rays, so a
// row touches one cache line per ray; drawing blocks of a few rows and a
// limited width keeps those lines in the cache from one row to the next.
constexpr int BAND_ROWS = 8, BLOCK_COLUMNS = 128;

void drawrowwedge(const Region& r, const Wedge& d)
{
    // The selector changes by the same amount from row to row.
    int32_t ahead = r.y1 - r.y0 > 1 ? BAND_ROWS * (r.spans[r.y0 + 1].e - r.spans[r.y0].e) : 0;
    for (int band = r.y0; band < r.y1; band += BAND_ROWS) {
        int rows = std::min(BAND_ROWS, r.y1 - band);
        int from[BAND_ROWS], to[BAND_ROWS];
        int left = xres, right = 0;
        for (int i = 0; i < rows; i++) {
            int x0, x1;
            regionrow(r, band + i, &x0, &x1);
            wedgerow(r, d, band + i, x0, x1, &from[i], &to[i]);
            if (from[i] < to[i]) {
                left = std::min(left, from[i]);
                right = std::max(right, to[i]);
            }
        }
        for (int b0 = left; b0 < right; b0 += BLOCK_COLUMNS)
            for (int i = 0; i < rows; i++) {
                const RowSpan& s = r.spans[band + i];
                int a = std::max(from[i], b0), b = std::min(to[i], b0 + BLOCK_COLUMNS);
                if (a < b)
                    drawacrossrays(r.fan, d.slots, a, band + i, b,
                                   int32_t(uint32_t(s.u) + uint32_t(a - s.k) * uint32_t(s.du)), s.du, s.e, ahead);
            }
    }
}

// The rows a wedge of a left or right region can reach: those of its rays
// and their neighbours (a pixel lies between the two rays nearest it); the
// first and last wedges take the pixels beyond the fan's ends too.
void wedgerows(const Region& r, const Wedge& d, int w, int* y0, int* y1)
{
    float top = float(r.y1), bottom = float(r.y0);
    int last = std::min(r.cast - 1, r.wedgefirst[w + 1]);
    for (int j = std::max(0, r.wedgefirst[w] - 1); j <= last; j++) {
        top = std::min(top, std::min(r.rays[j].y0, r.rays[j].y1));
        bottom = std::max(bottom, std::max(r.rays[j].y0, r.rays[j].y1));
    }
    *y0 = d.first ? r.y0 : std::max(r.y0, int(std::floor(top)) - 1);
    *y1 = d.last ? r.y1 : std::min(r.y1, int(std::ceil(bottom)) + 2);
}

// The entry selector of column x is sigma * x. On the right region's rows,
// the pixels the bottom region draws are left to it.
void drawcolumnwedge(const Region& r, const Wedge& d, int w)
{
    const Region* over = &r == &regions[RIGHT] ? &regions[BOTTOM] : nullptr;
    int y0, y1;
    wedgerows(r, d, w, &y0, &y1);
    for (int y = y0; y < y1; y++) {
        int x0, x1, a, b;
        regionrow(r, y, &x0, &x1);
        wedgerow(r, d, y, x0, x1, &a, &b);
        int h0 = b, h1 = b;
        if (over && drawsrow(*over, y)) {
            h0 = clampint(over->spans[y].k, a, b);
            h1 = clampint(over->spans[y].l, h0, b);
        }
        drawalongrays(r.fan, d.slots, a, y, h0, r.sigma * a, r.sigma);
        drawalongrays(r.fan, d.slots, h1, y, b, r.sigma * h1, r.sigma);
    }
}

// One piece of a job: a wedge of a region.
struct Work {
    uint8_t region;
    uint16_t index;
};
Work worklist[REGIONS * MAX_RAYS];
int workcount;
size_t threadentries; // each thread's part of the buffer

// Casts the wedge's rays into the running thread's part of the buffer (the
// wedge it cast there before is drawn already), moves its slots there and
// draws its pixels.
void castanddrawwedge(Work work)
{
    Region& r = regions[work.region];
    const int w = work.index;
    const Wedge d = wedge(r, w);
    const int32_t move = int32_t(size_t(workerindex()) * threadentries) - int32_t(r.rays[r.wedgefirst[w]].at);
    const int last = d.last ? r.cast : r.wedgefirst[w + 1];
    for (int j = r.wedgefirst[w]; j < last; j++) {
        const PlannedRay& ray = r.rays[j];
        scanray(ray.n, ray.x0, ray.y0, ray.x1, ray.y1, raybuffer + (int32_t(ray.at) + move));
    }
    for (int j = d.slots.lo; j <= d.slots.hi; j++)
        r.fan.slots[j].first += move;
    if (r.rows)
        drawrowwedge(r, d);
    else
        drawcolumnwedge(r, d, w);
    if (w == r.vanishingwedge)
        drawacrossrays(r.fan, d.slots, r.vanishing.k, r.vanishingrow, r.vanishing.l, r.vanishing.u, 0, r.vanishing.e,
                       0);
}

// Whether a region of the set draws pixel (x, y).
bool setdraws(unsigned set, int x, int y)
{
    for (int i = 0; i < REGIONS; i++) {
        const Region& r = regions[i];
        int x0, x1;
        if (!(set >> i & 1) || !drawsrow(r, y))
            continue;
        regionrow(r, y, &x0, &x1);
        if (x >= x0 && x < x1)
            return true;
    }
    return false;
}

// Cuts a region's rays into wedges of about target entries, none more than
// a thread's part of the buffer holds; false when a single ray is more.
bool cutwedges(Region& r, size_t target)
{
    r.wedges = 0;
    size_t held = 0;
    for (int j = 0; j < r.cast; j++) {
        size_t need = size_t(r.rays[j].n) + 1;
        if (need > threadentries)
            return false;
        if (j == 0 || held + need > threadentries ||
            (held >= target && j - r.wedgefirst[r.wedges - 1] >= MIN_WEDGE_RAYS)) {
            r.wedgefirst[r.wedges++] = j;
            held = 0;
        }
        held += need;
    }
    r.wedgefirst[r.wedges] = r.cast;
    return true;
}

// Casts and draws the regions in the set (one bit per region) in one job of
// wedges on the given number of threads; false, with nothing drawn, when
// their parts of the buffer are too small.
bool castanddraw(unsigned set, int threads)
{
    // A few pieces a thread, so that one that finishes early can help.
    constexpr int PIECES_PER_THREAD = 4;
    threadentries = raycapacity / size_t(threads);
    size_t entries = 0;
    for (int i = 0; i < REGIONS; i++)
        if (set >> i & 1)
            entries += regions[i].entries;
    const size_t target = threads > 1 ? entries / (PIECES_PER_THREAD * threads) : raycapacity;
    workcount = 0;
    for (int i = 0; i < REGIONS; i++) {
        Region& r = regions[i];
        if (!(set >> i & 1))
            continue;
        if (!cutwedges(r, target))
            return false;
        for (int w = 0; w < r.wedges; w++)
            worklist[workcount++] = {uint8_t(i), uint16_t(w)};
        r.vanishingwedge = -1;
    }
    // The pixel on the vanishing point, unless a region draws it, is drawn
    // by the wedge of its ray.
    Region& top = regions[TOP];
    if ((set & 1u << TOP) && top.vanishingrow >= 0 && !setdraws(set, top.vanishing.k, top.vanishingrow)) {
        int32_t slot = clampint(int32_t(uint32_t(top.vanishing.u) + uint32_t(RAY_ROUNDING)) >> 16, 0, top.fan.nrays);
        for (int w = 0; w < top.wedges; w++)
            if (wedge(top, w).slots.hi >= slot) {
                top.vanishingwedge = w;
                break;
            }
    }
    parallelchunks(workcount, [](int piece) { castanddrawwedge(worklist[piece]); });
    return true;
}

} // namespace

// Casts and draws the planned regions: on several threads all in one job,
// alone (or when a thread's part of the buffer cannot hold a ray) one
// region after the other, while its entries are still in the cache.
void drawregions()
{
    unsigned live = 0;
    for (int i = 0; i < REGIONS; i++)
        if (regions[i].live)
            live |= 1u << i;
    if (renderthreads() > 1 && castanddraw(live, renderthreads()))
        return;
    for (int i = 0; i < REGIONS; i++)
        if (live >> i & 1)
            castanddraw(1u << i, 1);
}
