// One frame of the world. Vertical world lines meet in a vanishing point;
// every screen line through it shows one vertical plane of the world, so one
// cast ray serves a whole screen line. The screen is cut into four regions
// around that point (top, right, bottom, left), each covered by a fan of
// rays along its edge, and every pixel takes the entry of the nearest ray of
// its region, blended towards the fog colour by distance.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/rounding.h"
#include "render/scan.h"
#include "render/view.h"
#include "render/workers.h"

ViewState view;
RayEntry* raybuffer;
size_t raycapacity;

namespace {

int clampint(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

void setraybuffer(void* buffer, size_t bytes)
{
    uintptr_t at = reinterpret_cast<uintptr_t>(buffer);
    uintptr_t aligned = (at + 7) & ~uintptr_t(7);
    size_t skip = aligned - at;
    raybuffer = bytes > skip ? reinterpret_cast<RayEntry*>(aligned) : nullptr;
    raycapacity = bytes > skip ? (bytes - skip) / sizeof(RayEntry) : 0;
    if (!raycapacity)
        raybuffer = nullptr;
}

namespace {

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

// A region's fan, the rays to cast for it and the pixels it draws: all of
// it is planned before any ray is cast, so that the casts, and then the
// drawing, of several regions can share one job.
struct Region {
    Fan fan;
    bool live;      // has rays and a fan to draw with
    bool rows;      // top or bottom: drawn across the rays, row by row
    int dir;        // +1 or -1: the direction away from the vanishing point
    int sigma;      // orients the entry selector
    PlannedRay rays[MAX_RAYS];
    int cast;       // the rays with room in the buffer
    size_t entries; // their entries
    int y0, y1;     // the rows drawn, y0 <= y < y1
    RowSpan spans[MAX_YRES];  // top and bottom: the pixels of each row
    int rowstart[MAX_YRES];   // left and right: the column of each row nearest the vanishing point
    // Top: the pixel on the vanishing point, a span of one on row
    // vanishingrow (-1 when off the screen).
    RowSpan vanishing;
    int vanishingrow;
    int64_t P, S;            // left and right: the fan's scale (fanscale)
    int wedgerays, wedges;   // the pieces of work: wedges of this many rays
};
Region regions[REGIONS];

bool drawsrow(const Region& r, int y)
{
    return r.live && y >= r.y0 && y < r.y1;
}

// Rounds a line's crossing of a screen-edge line to a row or column; m is the
// line's slope relative to the crossed axis. The fan geometry is worked out
// in double precision: the vanishing point may lie millions of pixels away,
// where the float differences of on-screen points and the vanishing point
// would be off by whole pixels.
int crossing(double origin, double along, double offset, double m)
{
    double c = std::nearbyint(origin + (along - offset) / m);
    return c > -1e9 && c < 1e9 ? int(c) : (c > 0 ? 1000000000 : -1000000000);
}

// Plans the ray of the screen line from the vanishing point through (x, yedge)
// on the top or bottom line. a and b are its rows at the vanishing-point end
// and the screen-edge end.
void planrowray(double vx, double vy, double x, double yedge, int* a, int* b, PlannedRay* ray)
{
    double m = (x - vx) / (yedge - vy);
    int ra = view.L > vx ? crossing(vy, view.L, vx, m) : (vx > view.R ? crossing(vy, view.R, vx, m) : roundint(float(vy)));
    int rb = x < view.L ? crossing(vy, view.L, vx, m) : (x > view.R ? crossing(vy, view.R, vx, m) : roundint(float(yedge)));
    ra = clampint(ra, view.Ti, view.Bi);
    rb = clampint(rb, view.Ti - MAX_YRES, view.Bi + MAX_YRES);
    *a = ra;
    *b = rb;
    *ray = {float(x + m * (ra - yedge)), float(ra), float(x + m * (rb - yedge)), float(rb), std::abs(rb - ra), 0};
}

// The same for a screen line through (xedge, y) on the left or right line; a
// and b are columns.
void plancolumnray(double vx, double vy, double xedge, double y, int* a, int* b, PlannedRay* ray)
{
    double m = (y - vy) / (xedge - vx);
    int ca = view.T > vy ? crossing(vx, view.T, vy, m) : (vy > view.B ? crossing(vx, view.B, vy, m) : roundint(float(vx)));
    int cb = y < view.T ? crossing(vx, view.T, vy, m) : (y > view.B ? crossing(vx, view.B, vy, m) : roundint(float(xedge)));
    ca = clampint(ca, view.Li, view.Ri);
    cb = clampint(cb, view.Li - MAX_XRES, view.Ri + MAX_XRES);
    *a = ca;
    *b = cb;
    *ray = {float(ca), float(y + m * (ca - xedge)), float(cb), float(y + m * (cb - xedge)), std::abs(cb - ca), 0};
}

// Plans the fan of a region: n rays spread from start to end along its edge
// line, laid out in the buffer from its start as if the region had it to
// itself (placefan moves them), so that the rays can be cast on any thread
// without two of them sharing an entry.
void planfan(Region& r, int n, double start, double end, double edge)
{
    double stepv = (end - start) / n;
    double at = start;
    size_t used = 0;
    int cast = n;
    r.fan.nrays = n;
    int32_t* table = r.fan.raytable;
    for (int j = 0; j < n; j++) {
        at += stepv;
        int a, b;
        PlannedRay& ray = r.rays[j];
        if (r.rows)
            planrowray(view.vx, view.vy, at, edge, &a, &b, &ray);
        else
            plancolumnray(view.vx, view.vy, edge, at, &a, &b, &ray);
        if (size_t(ray.n) + 1 > raycapacity - used) {
            // Out of buffer: the remaining rays reuse the last one's entries.
            for (int k = j; k < n; k++)
                table[k + 1] = j ? table[j] : 0;
            cast = j;
            break;
        }
        int ej = view.dirsign < 0 ? a : b;
        table[j + 1] = int32_t(used) - r.sigma * ej;
        ray.at = used;
        used += size_t(ray.n) + 1;
    }
    table[0] = table[1];
    r.cast = cast;
    r.entries = used;
}

// Moves a planned fan's entries to start at base.
void placefan(Region& r, size_t base)
{
    for (int j = 0; j < r.cast; j++)
        r.rays[j].at += base;
    for (int j = 0; j <= r.fan.nrays; j++)
        r.fan.raytable[j] += int32_t(base);
}

// Fan coordinate of a pixel whose offset from the vanishing point (16.16)
// is X along the edge line's axis and Y across it: P + S * X / Y, as
// P + du * X with du = S / Y stepped from pixel to pixel. For a vanishing
// point far off the screen the truncation of du, multiplied by a large X,
// would move the pixel to another ray: there the product is formed exactly.
inline int64_t fancoordinate(int64_t X, int64_t du, int64_t Sfix, int64_t Y, int64_t P)
{
    constexpr int64_t NEAR = int64_t(1) << 32;
    if (X > -NEAR && X < NEAR)
        return ((du * X) >> 16) + P;
    return int64_t((__int128(Sfix) * X) / Y) + P;
}

// The fan's spread S' (65536 times the distance from the vanishing point to
// the edge line, per ray spacing) and its coordinate P of the vanishing
// point's own line; from the float geometry, in double precision because
// both grow with the vanishing point's distance. False when they do not fit.
bool fanscale(int n, double from, double to, double edge, double vfrom, double vacross, double* spread, int64_t* P,
              int64_t* Sfix)
{
    double inv = 1.0 / (edge - vacross);
    *spread = n * 65536.0 / (inv * (to - from));
    double p = inv * (vfrom - from) * *spread;
    constexpr double LIMIT = 70368744177664.0; // 2^46: S' * 65536 stays in 64 bits
    if (!(std::fabs(*spread) < LIMIT) || !(std::fabs(p) < LIMIT))
        return false;
    *P = std::llrint(p);
    *Sfix = std::llrint(*spread);
    return true;
}

int rayscount(double extent)
{
    double rounded = std::nearbyint(extent / raystep);
    if (!(rounded > 0))
        return 0;
    return rounded < MAX_RAYS ? int(rounded) : MAX_RAYS;
}

// Top (ydir = -1) or bottom (ydir = +1) region: rays from lx to rx on the
// horizontal line at edge; rows are filled outwards from the vanishing point.
void planrowregion(Region& r, double lx, double rx, double edge, int ydir)
{
    const float vx = view.vx, vy = view.vy;
    int n = rayscount(rx - lx);
    if (n <= 0)
        return;
    r.rows = true;
    r.dir = ydir;
    r.sigma = ydir < 0 ? view.dirsign : -view.dirsign;
    planfan(r, n, lx, rx, edge);

    double spread;
    int64_t P, Sfix;
    if (!fanscale(n, lx, rx, edge, vx, vy, &spread, &P, &Sfix))
        return;
    r.live = true;
    if (ydir < 0) {
        // The pixel on the vanishing point lies on the edge of every region,
        // and their guards against the fan's overflow can all leave it out:
        // it takes the entry of the ray straight up (or down) from it, and
        // any region that covers it draws it again.
        int px = roundint(vx), py = roundint(vy);
        if (px >= 0 && px < xres && py >= 0 && py < yres) {
            r.vanishing = {px, px + 1, int32_t(P), 0, r.sigma * py};
            r.vanishingrow = py;
        }
    }
    int l = clampint(roundint(vx), 0, xres);
    int k = clampint(roundint(vx) + 1, 0, xres);

    // First row: far enough from the vanishing point that du and u fit.
    int y = roundint(vy);
    if (ydir < 0 && y > yres - 1)
        y = yres - 1;
    if (ydir > 0 && y < 0)
        y = 0;
    // The first row lies on the region's side of the vanishing point. (The
    // fan coordinate is formed in 64 bits, so rows near the vanishing point
    // need no further room for a large horizontal offset.)
    float G = float(spread * 4.656612873077393e-10 + double(vy));
    if (ydir < 0) {
        while (float(y) > G) {
            if (y < 0)
                return;
            y--;
        }
        if (y < 0)
            return;
    } else {
        while (float(y) < G) {
            if (y >= yres)
                return;
            y++;
        }
        if (y >= yres)
            return;
    }
    int64_t limit = (-std::llabs(Sfix)) >> 14;
    while (y >= 0 && y < yres && !(-std::llabs(int64_t(y) * 65536 - view.vyf) < limit))
        y += ydir;

    const int64_t end = int64_t(n) * 65536;
    int32_t e = r.sigma * y;
    int rowsfirst = yres, rowslast = -1;
    for (; y >= 0 && y < yres; y += ydir, e -= view.dirsign) {
        int64_t Y = int64_t(y) * 65536 - view.vyf;
        int32_t du = int32_t((Sfix * 65536) / Y);
        int64_t u = fancoordinate(int64_t(k) * 65536 - view.vxf, du, Sfix, Y, P);
        while (k > 0 && u >= du) {
            k--;
            u -= du;
        }
        if (l < xres) {
            int64_t ul = u + int64_t(l - k) * du;
            while (ul < end && l < xres) {
                l++;
                ul += du;
            }
        }
        r.spans[y] = {k, l, int32_t(u), du, e};
        rowsfirst = std::min(rowsfirst, y);
        rowslast = std::max(rowslast, y);
    }
    if (rowsfirst <= rowslast) {
        r.y0 = rowsfirst;
        r.y1 = rowslast + 1;
    }
}

// Right (xdir = +1) or left (xdir = -1) region: rays from ty to by on the
// vertical line at edge; columns are walked outwards from the vanishing point
// (and the rows drawn afterwards, top to bottom).
void plancolumnregion(Region& r, double ty, double by, double edge, int xdir)
{
    const float vx = view.vx, vy = view.vy;
    int n = rayscount(by - ty);
    if (n <= 0)
        return;
    r.rows = false;
    r.dir = xdir;
    r.sigma = xdir < 0 ? view.dirsign : -view.dirsign;
    planfan(r, n, ty, by, edge);

    double spread;
    int64_t P, Sfix;
    if (!fanscale(n, ty, by, edge, vy, vx, &spread, &P, &Sfix))
        return;
    r.live = true;
    r.P = P;
    r.S = Sfix;
    int r1 = clampint(roundint(vy), 0, yres);
    int r0 = clampint(roundint(vy) + 1, 0, yres);

    int x = roundint(vx);
    if (xdir > 0 && x < 0)
        x = 0;
    if (xdir < 0 && x > xres - 1)
        x = xres - 1;
    float G = float(spread * 4.656612873077393e-10 + double(vx));
    if (xdir > 0) {
        while (float(x) < G) {
            if (x >= xres)
                return;
            x++;
        }
    } else {
        while (float(x) > G) {
            if (x < 0)
                return;
            x--;
        }
    }
    int64_t limit = (-std::llabs(Sfix)) >> 14;
    while (x >= 0 && x < xres && !(-std::llabs(int64_t(x) * 65536 - view.vxf) < limit))
        x += xdir;

    const int64_t end = int64_t(n) * 65536;
    const int first = x;
    for (; x >= 0 && x < xres; x += xdir) {
        int64_t X = int64_t(x) * 65536 - view.vxf;
        int32_t du = int32_t((Sfix * 65536) / X);
        int64_t u = fancoordinate(int64_t(r0) * 65536 - view.vyf, du, Sfix, X, P);
        while (r0 > 0 && u >= du) {
            r0--;
            u -= du;
            r.rowstart[r0] = x;
        }
        r.fan.ucol[x] = int32_t(u);
        r.fan.ducol[x] = du;
        if (r1 < yres) {
            int64_t ul = u + int64_t(r1 - r0) * du;
            while (ul < end && r1 < yres) {
                r.rowstart[r1] = x;
                r1++;
                ul += du;
            }
        }
    }
    if (r0 >= r1)
        return;
    r.y0 = r0;
    r.y1 = r1;
    // A column is drawn on one run of rows, from the first row that reaches
    // it (rowstart falls and then rises again); its fan coordinate is for
    // that row, and the run steps it once a row. Moved back to row 0, any
    // row can be drawn on its own.
    int y = r0;
    for (int c = xdir > 0 ? xres - 1 : 0; c != first - xdir; c -= xdir) {
        while (y < r1 && (xdir > 0 ? r.rowstart[y] > c : r.rowstart[y] < c))
            y++;
        r.fan.ucol[c] = int32_t(uint32_t(r.fan.ucol[c]) - uint32_t(y) * uint32_t(r.fan.ducol[c]));
    }
}

// Where a top or bottom row meets a left or right region drawn after it,
// the row gives up its pixels there: its span starts after the left
// region's part of the row and ends where the right region's begins. (The
// right region, drawn before the bottom one, leaves the bottom rows' pixels
// alone.)
void yieldtolaterregions(RegionName name)
{
    Region& r = regions[name];
    const Region& right = regions[RIGHT];
    const Region& left = regions[LEFT];
    for (int y = r.y0; y < r.y1; y++) {
        RowSpan& s = r.spans[y];
        if (name < RIGHT && drawsrow(right, y))
            s.l = std::min(s.l, right.rowstart[y]);
        if (drawsrow(left, y) && left.rowstart[y] + 1 > s.k) {
            int k = left.rowstart[y] + 1;
            s.u = int32_t(uint32_t(s.u) + uint32_t(k - s.k) * uint32_t(s.du));
            s.k = k;
        }
    }
}

// The pixels x0 <= x < x1 of row y of a region.
void regionrow(const Region& r, int y, int* x0, int* x1)
{
    if (r.rows) {
        *x0 = r.spans[y].k;
        *x1 = std::max(r.spans[y].k, r.spans[y].l);
    } else {
        *x0 = r.dir > 0 ? r.rowstart[y] : 0;
        *x1 = r.dir > 0 ? xres : r.rowstart[y] + 1;
    }
}

// Each region is cut into wedges of neighbouring rays, and one piece of
// work casts a wedge's rays and another draws the pixels that take their
// entries (nearly: any cut of the rows into pieces draws the same
// picture). The pool gives a thread the same pieces frame after frame, so
// the entries it reads are mostly the ones it wrote, still in its cache.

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

// Casts and draws the planned regions, as many at a time as the buffer
// holds the rays of; one at a time when drawing alone, while its entries
// are still in the cache.
void drawregions()
{
    yieldtolaterregions(TOP);
    yieldtolaterregions(BOTTOM);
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

} // namespace

void renderview()
{
    if (!raybuffer || !frametarget.pixels || xres < 1 || xres > MAX_XRES || yres < 1 || yres > MAX_YRES ||
        frametarget.rowoffsetrows < yres)
        return;
    if (!scanprepare())
        return;
    raystep = clampint(raystep, 1, MAX_RAYSTEP);
    const ViewCamera& c = viewcamera;
    ViewState& v = view;
    v.dirsign = scancontext.dirsign;

    // A level view has its vanishing point at infinity; held at a distance
    // where the screen's vertical lines lean by less than a hundredth of a
    // pixel, the fans still draw it exactly.
    constexpr float MAX_VANISHING_DISTANCE = 67108864.0f; // 2^26 pixels
    float t = c.forward.z != 0 ? float(c.focal) / c.forward.z : MAX_VANISHING_DISTANCE;
    if (!(t <= MAX_VANISHING_DISTANCE))
        t = MAX_VANISHING_DISTANCE;
    if (t < -MAX_VANISHING_DISTANCE)
        t = -MAX_VANISHING_DISTANCE;
    v.vx = t * c.right.z + float(c.halfwidth);
    v.vy = t * c.down.z + float(c.halfheight);
    if (!std::isfinite(v.vx) || !std::isfinite(v.vy))
        return;
    v.vxf = roundint64(v.vx * 65536.0f);
    v.vyf = roundint64(v.vy * 65536.0f);
    v.L = -float(raystep);
    v.T = -float(raystep);
    v.R = float(xres + raystep - 1);
    v.B = float(yres + raystep - 1);
    v.Li = roundint(v.L);
    v.Ti = roundint(v.T);
    v.Ri = roundint(v.R);
    v.Bi = roundint(v.B);
    const double vx = v.vx, vy = v.vy;
    const double dL = v.L - vx, dT = v.T - vy, dR = v.R - vx, dB = v.B - vy;

    float K = c.focal > 0 ? float(DEPTH_SCALE / c.focal) : float(DEPTH_SCALE);
    v.ax = K * c.right.x;
    v.ay = K * c.right.y;
    v.bx = K * c.down.x;
    v.by = K * c.down.y;
    v.cx0 = K * c.corner[0].x;
    v.cy0 = K * c.corner[0].y;

    // Region limits on the four edge lines: neighbouring fans meet where
    // their ray spacings are equal.
    double tlx = v.L, blx = v.L, trx = v.R, brx = v.R;
    double tly = v.T, try_ = v.T, bly = v.B, bry = v.B;
    if (dT < 0) {
        if (dL < 0) {
            double j = std::sqrt(dL * dT);
            tlx = vx - j;
            tly = vy - j;
        }
        if (dR > 0) {
            double j = std::sqrt(dT * -dR);
            trx = vx + j;
            try_ = vy - j;
        }
    }
    if (dB > 0) {
        if (dR > 0) {
            double j = std::sqrt(dR * dB);
            brx = vx + j;
            bry = vy + j;
        }
        if (dL < 0) {
            double j = std::sqrt(dB * -dL);
            blx = vx - j;
            bly = vy + j;
        }
    }
    // With the vanishing point off screen the meeting points move to where
    // the rays through the extended screen's corners cross the edge lines.
    if (trx < tlx) {
        if (dL < 0)
            tly = vy + dT * (dL / dR);
        else
            try_ = vy + dT * (dR / dL);
    }
    if (bry < try_) {
        if (dT < 0)
            trx = vx + dR * (dT / dB);
        else
            brx = vx + dR * (dB / dT);
    }
    if (blx > brx) {
        if (dL < 0)
            bly = vy + dB * (dL / dR);
        else
            bry = vy + dB * (dR / dL);
    }
    if (tly > bly) {
        if (dT < 0)
            tlx = vx + dL * (dT / dB);
        else
            blx = vx + dL * (dB / dT);
    }

    for (Region& r : regions) {
        r.live = false;
        r.y0 = r.y1 = 0;
        r.vanishingrow = -1;
    }
    if (dT < 0)
        planrowregion(regions[TOP], tlx, trx, v.T, -1);
    if (dR > 0)
        plancolumnregion(regions[RIGHT], try_, bry, v.R, +1);
    if (dB > 0)
        planrowregion(regions[BOTTOM], blx, brx, v.B, +1);
    if (dL < 0)
        plancolumnregion(regions[LEFT], tly, bly, v.L, -1);
    drawregions();
}
