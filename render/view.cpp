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
int32_t ucol[MAX_XRES], ducol[MAX_XRES];
int rowstart[MAX_YRES];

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

// The arguments of one scanray and where its entries start in the buffer.
struct PlannedRay {
    float x0, y0, x1, y1;
    int n;
    size_t at;
};
PlannedRay plannedrays[MAX_RAYS];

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

// Casts the fan of a region: n rays spread from start to end along its edge
// line. sigma orients the entry selector; rows says whether the edge line is
// horizontal (top, bottom) or vertical (left, right). The rays' places in the
// buffer are laid out first, so that the rays can be cast on any thread
// without two of them sharing an entry.
void castfan(int n, double start, double end, double edge, int sigma, bool rows)
{
    double stepv = (end - start) / n;
    double at = start;
    size_t used = 0;
    int cast = n;
    view.nrays = n;
    for (int j = 0; j < n; j++) {
        at += stepv;
        int a, b;
        PlannedRay& ray = plannedrays[j];
        if (rows)
            planrowray(view.vx, view.vy, at, edge, &a, &b, &ray);
        else
            plancolumnray(view.vx, view.vy, edge, at, &a, &b, &ray);
        if (size_t(ray.n) + 1 > raycapacity - used) {
            // Out of buffer: the remaining rays reuse the last one's entries.
            for (int k = j; k < n; k++)
                view.raytable[k + 1] = j ? view.raytable[j] : 0;
            cast = j;
            break;
        }
        int ej = view.dirsign < 0 ? a : b;
        view.raytable[j + 1] = int32_t(used) - sigma * ej;
        ray.at = used;
        used += size_t(ray.n) + 1;
    }
    view.raytable[0] = view.raytable[1];
    constexpr int RAYS_PER_CHUNK = 8;
    parallelchunks((cast + RAYS_PER_CHUNK - 1) / RAYS_PER_CHUNK, [cast](int chunk) {
        int last = std::min(cast, (chunk + 1) * RAYS_PER_CHUNK);
        for (int j = chunk * RAYS_PER_CHUNK; j < last; j++) {
            const PlannedRay& ray = plannedrays[j];
            scanray(ray.n, ray.x0, ray.y0, ray.x1, ray.y1, raybuffer + ray.at);
        }
    });
}

// One row of the top or bottom region: pixels k <= x < l, fan coordinate u
// at pixel k, its step du and the entry selector e.
struct RowSpan {
    int k, l;
    int32_t u, du, e;
};
RowSpan rowspans[MAX_YRES];

// Neighbouring pixels of a row use neighbouring rays, so a row touches one
// cache line per ray; drawing blocks of a few rows and a limited width
// keeps those lines in the cache from one row to the next. Each band of rows
// is one chunk of work; rows far from the vanishing point are the longest,
// and the bands are handed out from that side (ydir: the direction away
// from it) so that the short ones fill the gaps at the end.
void drawrowspans(int first, int last, int ydir)
{
    constexpr int BAND_ROWS = 8, BLOCK_COLUMNS = 128;
    if (first > last)
        return;
    // The selector changes by the same amount from row to row.
    int32_t ahead = last > first ? BAND_ROWS * (rowspans[first + 1].e - rowspans[first].e) : 0;
    int bands = (last - first) / BAND_ROWS + 1;
    parallelchunks(bands, [first, last, ahead, bands, ydir](int chunk) {
        int band = first + (ydir < 0 ? chunk : bands - 1 - chunk) * BAND_ROWS;
        int bandend = std::min(last + 1, band + BAND_ROWS);
        for (int x0 = 0; x0 < xres; x0 += BLOCK_COLUMNS) {
            int x1 = x0 + BLOCK_COLUMNS;
            for (int y = band; y < bandend; y++) {
                const RowSpan& s = rowspans[y];
                int a = std::max(s.k, x0), b = std::min(s.l, x1);
                if (a < b)
                    drawacrossrays(a, y, b, int32_t(uint32_t(s.u) + uint32_t(a - s.k) * uint32_t(s.du)), s.du, s.e, ahead);
            }
        }
    });
}

// The rows r0 <= y < r1 of the right (xdir = +1) or left region, in strips
// of columns: each column's fan state in ucol is advanced by the rows in
// order, and no two strips share a column. The entry selector of column x
// is sigma * x. Columns far from the vanishing point hold the most rows:
// their strips are handed out first.
void drawcolumnrows(int r0, int r1, int xdir, int sigma)
{
    if (r0 >= r1)
        return;
    // Each strip costs a span set-up per row: one thread takes one strip.
    const int width = renderthreads() > 1 ? 64 : xres;
    const int strips = (xres + width - 1) / width;
    parallelchunks(strips, [r0, r1, xdir, sigma, strips, width](int chunk) {
        int strip = xdir > 0 ? strips - 1 - chunk : chunk;
        int c0 = strip * width, c1 = std::min(xres, c0 + width);
        for (int y = r0; y < r1; y++) {
            int x0 = xdir > 0 ? std::max(rowstart[y], c0) : c0;
            int x1 = xdir > 0 ? c1 : std::min(rowstart[y] + 1, c1);
            if (x0 < x1)
                drawalongrays(x0, y, x1, sigma * x0, sigma);
        }
    });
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
void rowregion(double lx, double rx, double edge, int ydir)
{
    const float vx = view.vx, vy = view.vy;
    int n = rayscount(rx - lx);
    if (n <= 0)
        return;
    int sigma = ydir < 0 ? view.dirsign : -view.dirsign;
    castfan(n, lx, rx, edge, sigma, true);

    double spread;
    int64_t P, Sfix;
    if (!fanscale(n, lx, rx, edge, vx, vy, &spread, &P, &Sfix))
        return;
    if (ydir < 0) {
        // The pixel on the vanishing point lies on the edge of every region,
        // and their guards against the fan's overflow can all leave it out:
        // it takes the entry of the ray straight up (or down) from it, and
        // any region that covers it draws it again.
        int px = roundint(vx), py = roundint(vy);
        if (px >= 0 && px < xres && py >= 0 && py < yres)
            drawacrossrays(px, py, px + 1, int32_t(P), 0, sigma * py, 0);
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
    int32_t e = sigma * y;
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
        RowSpan& span = rowspans[y];
        span = {k, l, int32_t(u), du, e};
        rowsfirst = std::min(rowsfirst, y);
        rowslast = std::max(rowslast, y);
    }
    drawrowspans(rowsfirst, rowslast, ydir);
}

// Right (xdir = +1) or left (xdir = -1) region: rays from ty to by on the
// vertical line at edge; columns are walked outwards from the vanishing point
// and the rows drawn afterwards, top to bottom.
void columnregion(double ty, double by, double edge, int xdir)
{
    const float vx = view.vx, vy = view.vy;
    int n = rayscount(by - ty);
    if (n <= 0)
        return;
    int sigma = xdir < 0 ? view.dirsign : -view.dirsign;
    castfan(n, ty, by, edge, sigma, false);

    double spread;
    int64_t P, Sfix;
    if (!fanscale(n, ty, by, edge, vy, vx, &spread, &P, &Sfix))
        return;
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
    for (; x >= 0 && x < xres; x += xdir) {
        int64_t X = int64_t(x) * 65536 - view.vxf;
        int32_t du = int32_t((Sfix * 65536) / X);
        int64_t u = fancoordinate(int64_t(r0) * 65536 - view.vyf, du, Sfix, X, P);
        while (r0 > 0 && u >= du) {
            r0--;
            u -= du;
            rowstart[r0] = x;
        }
        ucol[x] = int32_t(u);
        ducol[x] = du;
        if (r1 < yres) {
            int64_t ul = u + int64_t(r1 - r0) * du;
            while (ul < end && r1 < yres) {
                rowstart[r1] = x;
                r1++;
                ul += du;
            }
        }
    }
    drawcolumnrows(r0, r1, xdir, sigma);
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

    if (dT < 0)
        rowregion(tlx, trx, v.T, -1);
    if (dR > 0)
        columnregion(try_, bry, v.R, +1);
    if (dB > 0)
        rowregion(blx, brx, v.B, +1);
    if (dL < 0)
        columnregion(tly, bly, v.L, -1);
}
