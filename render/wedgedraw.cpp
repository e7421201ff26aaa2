// Each region is cut into wedges of neighbouring rays, and one piece of
// work casts a wedge's rays and another draws the pixels that take their
// entries (nearly: any cut of the rows into pieces draws the same
// picture). The pool gives a thread the same pieces frame after frame, so
// the entries it reads are mostly the ones it wrote, still in its cache.
#include <algorithm>
#include <cmath>

#include "render/region.h"
#include "render/scan.h"
#include "render/workers.h"

namespace {

// Fan coordinate where wedge w begins: the nearest ray changes from the
// wedge before's last to w's first.
int64_t wedgestart(const Region& r, int w)
{
    return int64_t(w * r.wedgerays + 1) * 65536 - RAY_ROUNDING;
}

// Whether the fan coordinate grows from left to right along row y.
bool coordinaterises(const Region& r, int y)
{
    if (r.rows)
        return r.spans[y].du >= 0;
    // u = P + S * Y / X, so du/dX has the sign of -S * Y.
    return double(r.S) * double(int64_t(y) * 65536 - view.vyf) < 0;
}

// Where on row y (x0 <= x < x1) the pixels of fan coordinate U and more
// begin (the coordinate grows) or end (it falls).
int cutrow(const Region& r, int y, int x0, int x1, int64_t U)
{
    double at;
    if (r.rows) {
        const RowSpan& s = r.spans[y];
        if (s.du == 0)
            return s.u >= U ? x0 : x1;
        double steps = double(U - s.u) / s.du;
        at = s.du > 0 ? std::ceil(steps) + s.k : std::floor(steps) + 1 + s.k;
    } else {
        // X = S * Y / (U - P) where the row reaches U; when it never does,
        // its coordinates all lie on one side of U, and on the far side of
        // the region its coordinate tends to P.
        double SY = double(r.S) * double(int64_t(y) * 65536 - view.vyf), A = double(U - r.P);
        if (SY == 0)
            return A <= 0 ? x1 : x0;
        if (A == 0 || (A > 0) != (r.dir * SY > 0))
            return r.dir > 0 ? x1 : x0;
        at = std::ceil((double(view.vxf) + SY / A) / 65536);
    }
    return at <= x0 ? x0 : (at >= x1 ? x1 : int(at));
}

// The part a0 <= x < a1 of row y (x0 <= x < x1) that wedge w draws.
void wedgerow(const Region& r, int w, int y, int x0, int x1, int* a0, int* a1)
{
    bool rises = coordinaterises(r, y);
    int from = w > 0 ? cutrow(r, y, x0, x1, wedgestart(r, w)) : (rises ? x0 : x1);
    int to = w + 1 < r.wedges ? cutrow(r, y, x0, x1, wedgestart(r, w + 1)) : (rises ? x1 : x0);
    *a0 = rises ? from : to;
    *a1 = rises ? to : from;
}

// Neighbouring pixels of a top or bottom row use neighbouring rays, so a
// row touches one cache line per ray; drawing blocks of a few rows and a
// limited width keeps those lines in the cache from one row to the next.
constexpr int BAND_ROWS = 8, BLOCK_COLUMNS = 128;

void drawrowwedge(const Region& r, int w)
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
            wedgerow(r, w, band + i, x0, x1, &from[i], &to[i]);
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
                    drawacrossrays(r.fan, a, band + i, b,
                                   int32_t(uint32_t(s.u) + uint32_t(a - s.k) * uint32_t(s.du)), s.du, s.e, ahead);
            }
    }
}

// The entry selector of column x is sigma * x. On the right region's rows,
// the pixels the bottom region draws are left to it.
void drawcolumnwedge(const Region& r, int w)
{
    const Region* over = &r == &regions[RIGHT] ? &regions[BOTTOM] : nullptr;
    for (int y = r.y0; y < r.y1; y++) {
        int x0, x1, a, b;
        regionrow(r, y, &x0, &x1);
        wedgerow(r, w, y, x0, x1, &a, &b);
        int h0 = b, h1 = b;
        if (over && drawsrow(*over, y)) {
            h0 = clampint(over->spans[y].k, a, b);
            h1 = clampint(over->spans[y].l, h0, b);
        }
        drawalongrays(r.fan, a, y, h0, r.sigma * a, r.sigma);
        drawalongrays(r.fan, h1, y, b, r.sigma * h1, r.sigma);
    }
}

// One piece of a job: a wedge of a region.
struct Work {
    uint8_t region;
    uint16_t index;
};
constexpr int MIN_WEDGE_RAYS = 8;
Work worklist[REGIONS * (MAX_RAYS / MIN_WEDGE_RAYS)];
int workcount;

void castwedge(Work w)
{
    const Region& r = regions[w.region];
    int last = std::min(r.cast, (w.index + 1) * r.wedgerays);
    for (int j = w.index * r.wedgerays; j < last; j++) {
        const PlannedRay& ray = r.rays[j];
        scanray(ray.n, ray.x0, ray.y0, ray.x1, ray.y1, raybuffer + ray.at);
    }
}

void drawwedge(Work w)
{
    const Region& r = regions[w.region];
    if (r.rows)
        drawrowwedge(r, w.index);
    else
        drawcolumnwedge(r, w.index);
}

// Casts the rays of the regions in the set (one bit per region), then draws
// their pixels: one job each, of the same pieces.
void castanddraw(unsigned set)
{
    // A few pieces a thread, so that one that finishes early can help.
    constexpr int PIECES_PER_THREAD = 4;
    int rays = 0;
    for (int i = 0; i < REGIONS; i++)
        if (set >> i & 1)
            rays += regions[i].cast;
    const int threads = renderthreads();
    const int wedgerays = threads > 1 ? std::max(MIN_WEDGE_RAYS, rays / (PIECES_PER_THREAD * threads)) : MAX_RAYS;
    workcount = 0;
    for (int i = 0; i < REGIONS; i++) {
        Region& r = regions[i];
        if (!(set >> i & 1))
            continue;
        r.wedgerays = wedgerays;
        r.wedges = std::max(1, (r.cast + wedgerays - 1) / wedgerays);
        for (int w = 0; w < r.wedges; w++)
            worklist[workcount++] = {uint8_t(i), uint16_t(w)};
    }
    parallelchunks(workcount, [](int piece) { castwedge(worklist[piece]); });
    const Region& top = regions[TOP];
    if ((set & 1u << TOP) && top.vanishingrow >= 0)
        drawacrossrays(top.fan, top.vanishing.k, top.vanishingrow, top.vanishing.l, top.vanishing.u, 0,
                       top.vanishing.e, 0);
    parallelchunks(workcount, [](int piece) { drawwedge(worklist[piece]); });
}

} // namespace

// Casts and draws the planned regions, as many at a time as the buffer
// holds the rays of; one at a time when drawing alone, while its entries
// are still in the cache.
void drawregions()
{
    unsigned set = 0;
    size_t base = 0;
    for (int i = 0; i < REGIONS; i++) {
        Region& r = regions[i];
        if (!r.live)
            continue;
        if (set && (renderthreads() == 1 || r.entries > raycapacity - base)) {
            castanddraw(set);
            set = 0;
            base = 0;
        }
        placefan(r, base);
        base += r.entries;
        set |= 1u << i;
    }
    if (set)
        castanddraw(set);
}
