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

// Rounds a line's crossing of a screen-edge line to a row or column; m is the
// line's slope relative to the crossed axis.
int crossing(float origin, float along, float offset, float m)
{
    return roundint(origin + (along - offset) / m);
}

// Casts the ray of the screen line from the vanishing point through (x, yedge)
// on the top or bottom line. a and b are its rows at the vanishing-point end
// and the screen-edge end. False when the buffer has no room for it.
bool castrowray(float vx, float vy, float x, float yedge, float inv, int* a, int* b, RayEntry* entries,
                size_t room)
{
    float m = (x - vx) * inv;
    int ra = view.L > vx ? crossing(vy, view.L, vx, m) : (vx > view.R ? crossing(vy, view.R, vx, m) : roundint(vy));
    int rb = x < view.L ? crossing(vy, view.L, vx, m) : (x > view.R ? crossing(vy, view.R, vx, m) : roundint(yedge));
    ra = clampint(ra, view.Ti, view.Bi);
    rb = clampint(rb, view.Ti - MAX_YRES, view.Bi + MAX_YRES);
    int n = std::abs(rb - ra);
    *a = ra;
    *b = rb;
    if (size_t(n) + 1 > room)
        return false;
    scanray(n, x + m * (float(ra) - yedge), float(ra), x + m * (float(rb) - yedge), float(rb), entries);
    return true;
}

// The same for a screen line through (xedge, y) on the left or right line; a
// and b are columns.
bool castcolumnray(float vx, float vy, float xedge, float y, float inv, int* a, int* b, RayEntry* entries,
                   size_t room)
{
    float m = (y - vy) * inv;
    int ca = view.T > vy ? crossing(vx, view.T, vy, m) : (vy > view.B ? crossing(vx, view.B, vy, m) : roundint(vx));
    int cb = y < view.T ? crossing(vx, view.T, vy, m) : (y > view.B ? crossing(vx, view.B, vy, m) : roundint(xedge));
    ca = clampint(ca, view.Li, view.Ri);
    cb = clampint(cb, view.Li - MAX_XRES, view.Ri + MAX_XRES);
    int n = std::abs(cb - ca);
    *a = ca;
    *b = cb;
    if (size_t(n) + 1 > room)
        return false;
    scanray(n, float(ca), y + m * (float(ca) - xedge), float(cb), y + m * (float(cb) - xedge), entries);
    return true;
}

// Casts the fan of a region: n rays spread from start to end along its edge
// line. sigma orients the entry selector; rows says whether the edge line is
// horizontal (top, bottom) or vertical (left, right).
void castfan(int n, float start, float end, float edge, float inv, int sigma, bool rows)
{
    float stepv = (end - start) / float(n);
    float at = start;
    size_t used = 0;
    view.nrays = n;
    for (int j = 0; j < n; j++) {
        at += stepv;
        int a, b;
        bool cast = rows ? castrowray(view.vx, view.vy, at, edge, inv, &a, &b, raybuffer + used, raycapacity - used)
                         : castcolumnray(view.vx, view.vy, edge, at, inv, &a, &b, raybuffer + used, raycapacity - used);
        if (!cast) {
            // Out of buffer: the remaining rays reuse the last one's entries.
            for (int k = j; k < n; k++)
                view.raytable[k] = j ? view.raytable[j - 1] : 0;
            return;
        }
        int ej = view.dirsign < 0 ? a : b;
        view.raytable[j] = int32_t(used) - sigma * ej;
        used += size_t(std::abs(b - a)) + 1;
    }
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
// keeps those lines in the cache from one row to the next.
void drawrowspans(int first, int last)
{
    constexpr int BAND_ROWS = 8, BLOCK_COLUMNS = 128;
    // The selector changes by the same amount from row to row.
    int32_t ahead = last > first ? BAND_ROWS * (rowspans[first + 1].e - rowspans[first].e) : 0;
    for (int band = first; band <= last; band += BAND_ROWS) {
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
    }
}

int rayscount(float extent)
{
    int n = roundint(extent / float(raystep));
    return n > MAX_RAYS ? MAX_RAYS : n;
}

// Top (ydir = -1) or bottom (ydir = +1) region: rays from lx to rx on the
// horizontal line at edge; rows are filled outwards from the vanishing point.
void rowregion(float lx, float rx, float edge, int ydir)
{
    const float vx = view.vx, vy = view.vy;
    int n = rayscount(rx - lx);
    if (n <= 0)
        return;
    float inv = 1.0f / (edge - vy);
    int sigma = ydir < 0 ? view.dirsign : -view.dirsign;
    castfan(n, lx, rx, edge, inv, sigma, true);

    float spread = (float(n) * 65536.0f) / (inv * (rx - lx));
    if (!std::isfinite(spread))
        return;
    int64_t P = roundint64(inv * (vx - lx) * spread);
    int64_t Sfix = roundint64(spread);
    if (P == INT64_MIN || Sfix == INT64_MIN)
        return;
    int l = clampint(roundint(vx), 0, xres);
    int k = clampint(roundint(vx) + 1, 0, xres);

    // First row: far enough from the vanishing point that du and u fit.
    int y = roundint(vy);
    if (ydir < 0 && y > yres - 1)
        y = yres - 1;
    if (ydir > 0 && y < 0)
        y = 0;
    float G = (std::fabs(float(l) - vx) + 1.0f) * spread * 4.656612873077393e-10f + vy;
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
        int32_t du = int32_t((Sfix * 65536) / (int64_t(y) * 65536 - view.vyf));
        int64_t u = int64_t(int32_t(((int64_t(du) * (int64_t(k) * 65536 - view.vxf)) >> 16) + P));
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
    drawrowspans(rowsfirst, rowslast);
}

// Right (xdir = +1) or left (xdir = -1) region: rays from ty to by on the
// vertical line at edge; columns are walked outwards from the vanishing point
// and the rows drawn afterwards, top to bottom.
void columnregion(float ty, float by, float edge, int xdir)
{
    const float vx = view.vx, vy = view.vy;
    int n = rayscount(by - ty);
    if (n <= 0)
        return;
    float inv = 1.0f / (edge - vx);
    int sigma = xdir < 0 ? view.dirsign : -view.dirsign;
    castfan(n, ty, by, edge, inv, sigma, false);

    float spread = (float(n) * 65536.0f) / (inv * (by - ty));
    if (!std::isfinite(spread))
        return;
    int64_t P = roundint64(inv * (vy - ty) * spread);
    int64_t Sfix = roundint64(spread);
    if (P == INT64_MIN || Sfix == INT64_MIN)
        return;
    int r1 = clampint(roundint(vy), 0, yres);
    int r0 = clampint(roundint(vy) + 1, 0, yres);

    int x = roundint(vx);
    if (xdir > 0 && x < 0)
        x = 0;
    if (xdir < 0 && x > xres - 1)
        x = xres - 1;
    float G = (std::fabs(float(r1) - vy) + 1.0f) * spread * 4.656612873077393e-10f + vx;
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
        int32_t du = int32_t((Sfix * 65536) / (int64_t(x) * 65536 - view.vxf));
        int64_t u = int64_t(int32_t(((int64_t(du) * (int64_t(r0) * 65536 - view.vyf)) >> 16) + P));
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
    for (int y = r0; y < r1; y++) {
        if (xdir > 0)
            drawalongrays(rowstart[y], y, xres, sigma * rowstart[y], sigma);
        else
            drawalongrays(0, y, rowstart[y] + 1, 0, sigma);
    }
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

    float t = c.forward.z != 0 ? float(c.focal) / c.forward.z : 32000.0f;
    if (!(t <= 32000.0f))
        t = 32000.0f;
    if (t < -32000.0f)
        t = -32000.0f;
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
    float dL = v.L - v.vx, dT = v.T - v.vy, dR = v.R - v.vx, dB = v.B - v.vy;

    float K = c.focal > 0 ? float(DEPTH_SCALE / c.focal) : float(DEPTH_SCALE);
    v.ax = K * c.right.x;
    v.ay = K * c.right.y;
    v.bx = K * c.down.x;
    v.by = K * c.down.y;
    v.cx0 = K * c.corner[0].x;
    v.cy0 = K * c.corner[0].y;

    // Region limits on the four edge lines: neighbouring fans meet where
    // their ray spacings are equal.
    float tlx = v.L, blx = v.L, trx = v.R, brx = v.R;
    float tly = v.T, try_ = v.T, bly = v.B, bry = v.B;
    if (dT < 0) {
        if (dL < 0) {
            float j = std::sqrt(dL * dT);
            tlx = v.vx - j;
            tly = v.vy - j;
        }
        if (dR > 0) {
            float j = std::sqrt(dT * -dR);
            trx = v.vx + j;
            try_ = v.vy - j;
        }
    }
    if (dB > 0) {
        if (dR > 0) {
            float j = std::sqrt(dR * dB);
            brx = v.vx + j;
            bry = v.vy + j;
        }
        if (dL < 0) {
            float j = std::sqrt(dB * -dL);
            blx = v.vx - j;
            bly = v.vy + j;
        }
    }
    // With the vanishing point off screen the meeting points move to where
    // the rays through the extended screen's corners cross the edge lines.
    if (trx < tlx) {
        if (dL < 0)
            tly = v.vy + dT * (dL / dR);
        else
            try_ = v.vy + dT * (dR / dL);
    }
    if (bry < try_) {
        if (dT < 0)
            trx = v.vx + dR * (dT / dB);
        else
            brx = v.vx + dR * (dB / dT);
    }
    if (blx > brx) {
        if (dL < 0)
            bly = v.vy + dB * (dL / dR);
        else
            bry = v.vy + dB * (dR / dL);
    }
    if (tly > bly) {
        if (dT < 0)
            tlx = v.vx + dL * (dT / dB);
        else
            blx = v.vx + dL * (dB / dT);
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
