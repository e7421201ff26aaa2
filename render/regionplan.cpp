// Plans the regions of a view: each region's fan of rays along its edge
// line, the rays to cast and the pixels of every row it draws, all before
// any ray is cast.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/region.h"
#include "render/rounding.h"

Region regions[REGIONS];

namespace {

// A ray that leaves the screen through a side line ends at most this many
// rows (row rays) or columns (column rays) beyond the screen: only its part
// on the screen is drawn, and the lengths it has always had keep every
// picture as it was whatever the screen size.
constexpr int ROW_RAY_OVERRUN = 1024, COLUMN_RAY_OVERRUN = 1280;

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
    rb = clampint(rb, view.Ti - ROW_RAY_OVERRUN, view.Bi + ROW_RAY_OVERRUN);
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
    cb = clampint(cb, view.Li - COLUMN_RAY_OVERRUN, view.Ri + COLUMN_RAY_OVERRUN);
    *a = ca;
    *b = cb;
    *ray = {float(ca), float(y + m * (ca - xedge)), float(cb), float(y + m * (cb - xedge)), std::abs(cb - ca), 0};
}

// Plans the fan of a region: n rays spread from start to end along its edge
// line, laid out one after the other as if the region had the buffer to
// itself (its wedges are moved to where they are cast).
void planfan(Region& r, int n, double start, double end, double edge)
{
    double stepv = (end - start) / n;
    double at = start;
    size_t used = 0;
    int cast = n;
    r.fan.nrays = n;
    RaySlot* slots = r.fan.slots;
    for (int j = 0; j < n; j++) {
        at += stepv;
        int a, b;
        PlannedRay& ray = r.rays[j];
        if (r.rows)
            planrowray(view.vx, view.vy, at, edge, &a, &b, &ray);
        else
            plancolumnray(view.vx, view.vy, edge, at, &a, &b, &ray);
        if (size_t(ray.n) + 1 > regioncapacity - used) {
            // Out of buffer: the remaining rays reuse the last one's entries.
            for (int k = j; k < n; k++)
                slots[k + 1] = slots[j];
            cast = j;
            break;
        }
        int ej = view.dirsign < 0 ? a : b;
        slots[j + 1] = {int32_t(used), int16_t(-r.sigma * ej), int16_t(ray.n)};
        ray.at = used;
        used += size_t(ray.n) + 1;
    }
    slots[0] = slots[1];
    r.cast = cast;
    r.entries = used;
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

// Plans a region's fan of rays from start to end on its edge line, drawn
// row by row (top, bottom) or along columns (right, left), dir away from the
// vanishing point, and its scale; false when it has nothing to draw: no ray,
// not one with room in the buffer, or a scale that does not fit.
bool startregion(Region& r, bool rows, int dir, double start, double end, double edge, double* spread)
{
    int n = rayscount(end - start);
    if (n <= 0)
        return false;
    r.rows = rows;
    r.dir = dir;
    r.sigma = dir < 0 ? view.dirsign : -view.dirsign;
    planfan(r, n, start, end, edge);
    if (!r.cast)
        return false;
    const double vfrom = rows ? view.vx : view.vy, vacross = rows ? view.vy : view.vx;
    if (!fanscale(n, start, end, edge, vfrom, vacross, spread, &r.P, &r.S))
        return false;
    r.live = true;
    return true;
}

// Top (ydir = -1) or bottom (ydir = +1) region: rays from lx to rx on the
// horizontal line at edge; rows are filled outwards from the vanishing point.
void planrowregion(Region& r, double lx, double rx, double edge, int ydir)
{
    const float vx = view.vx, vy = view.vy;
    double spread;
    if (!startregion(r, true, ydir, lx, rx, edge, &spread))
        return;
    const int64_t P = r.P, Sfix = r.S;
    const int n = r.fan.nrays;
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
    double spread;
    if (!startregion(r, false, xdir, ty, by, edge, &spread))
        return;
    const int64_t P = r.P, Sfix = r.S;
    const int n = r.fan.nrays;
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

} // namespace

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

// Plans the four regions of the view: neighbouring fans meet on the edge
// lines where their ray spacings are equal.
void planregions()
{
    const ViewState& v = view;
    const double vx = v.vx, vy = v.vy;
    const double dL = v.L - vx, dT = v.T - vy, dR = v.R - vx, dB = v.B - vy;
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
    yieldtolaterregions(TOP);
    yieldtolaterregions(BOTTOM);
}
