// One frame of the world. Vertical world lines meet in a vanishing point;
// every screen line through it shows one vertical plane of the world, so one
// cast ray serves a whole screen line. The screen is cut into four regions
// around that point (top, right, bottom, left), each covered by a fan of
// rays along its edge, and every pixel takes the entry of the nearest ray of
// its region, blended towards the fog colour by distance.
#include <algorithm>
#include <cmath>

#include "render/region.h"
#include "render/rounding.h"
#include "render/scan.h"

ViewState view;
RayEntry* raybuffer;
size_t raycapacity;
size_t regioncapacity;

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

void renderview()
{
    if (!raybuffer || !frametarget.pixels || xres < 1 || xres > MAX_XRES || yres < 1 || yres > MAX_YRES ||
        frametarget.rowoffsetrows < yres)
        return;
    if (!scanprepare())
        return;
    raystep = clampint(raystep, 1, MAX_RAYSTEP);
    // A region casts what it could with the buffer to itself whatever the
    // buffer's size, so the picture does not depend on how many threads
    // share it.
    regioncapacity = std::min(raycapacity, rayregionentries(xres, yres));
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

    float K = c.focal > 0 ? float(DEPTH_SCALE / c.focal) : float(DEPTH_SCALE);
    v.ax = K * c.right.x;
    v.ay = K * c.right.y;
    v.bx = K * c.down.x;
    v.by = K * c.down.y;
    v.cx0 = K * c.corner[0].x;
    v.cy0 = K * c.corner[0].y;

    planregions();
    drawregions();
}
