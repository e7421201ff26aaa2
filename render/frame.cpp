// The bound frame buffer with its depth block, the camera and its derived
// values, and the projection of a point to a screen square.
#include <cmath>
#include <cstdlib>

#include "platform/fatal.h"
#include "render/rounding.h"
#include "render/render.h"
#include "render/vec3math.h"

FrameTarget frametarget;
ViewCamera viewcamera;

void voxsetframebuffer(int pitch, void* pixels)
{
    FrameTarget& f = frametarget;
    int rows = yres < 0 ? 0 : (yres > MAX_YRES ? MAX_YRES : yres);
    f.pixels = static_cast<uint8_t*>(pixels);
    f.pitch = pitch;
    // The row offsets and the block depend on pitch and height only; a new
    // pixel address only moves the depth offset.
    if (!f.depthblock || f.rowoffset[1] != pitch || f.rowoffsetrows != rows) {
        f.rowoffset[0] = 0;
        for (int i = 1; i <= rows; i++)
            f.rowoffset[i] = f.rowoffset[i - 1] + pitch;
        f.rowoffsetrows = rows;
        size_t needed = size_t(std::abs(ptrdiff_t(pitch))) * size_t(rows) + 256;
        if (needed > f.depthsize) {
            free(f.depthblock);
            f.depthblock = static_cast<uint8_t*>(malloc(needed));
            if (!f.depthblock)
                fatalerror("voxsetframebuffer: allocation too big");
            f.depthsize = needed;
        }
    }
    // Depth of the top-left pixel lands in the first 256 bytes of the block's
    // part for row 0 (the block's end side when rows run downwards in memory).
    uint8_t* base = f.depthblock;
    if (pitch < 0)
        base += size_t(-ptrdiff_t(pitch)) * size_t(rows > 0 ? rows - 1 : 0);
    ptrdiff_t gap = base - f.pixels;
    f.zoffset = ((gap + 127) & ~ptrdiff_t(255)) + 128;
}

void setview(Vec3 pos, Vec3 right, Vec3 down, Vec3 forward, int halfwidth, int halfheight, int focal)
{
    ViewCamera& v = viewcamera;
    v.pos = pos;
    v.right = right;
    v.down = down;
    v.forward = forward;
    v.halfwidth = halfwidth;
    v.halfheight = halfheight;
    v.focal = focal;
    v.axisx = {right.x, down.x, forward.x};
    v.axisy = {right.y, down.y, forward.y};
    v.axisz = {right.z, down.z, forward.z};
    v.origin = {-dot(pos, right), -dot(pos, down), -dot(pos, forward)};
    Vec3 c0 = add(add(scale(forward, float(focal)), scale(right, -float(halfwidth))), scale(down, -float(halfheight)));
    Vec3 c1 = add(c0, scale(right, float(xres)));
    Vec3 c2 = add(c1, scale(down, float(yres)));
    Vec3 c3 = add(c0, scale(down, float(yres)));
    v.corner[0] = c0;
    v.corner[1] = c1;
    v.corner[2] = c2;
    v.corner[3] = c3;
    // Whichever way the caller's axes turn, each normal is made to point to
    // the side of its plane that holds the forward axis.
    const Vec3 edges[4][2] = {{c0, c3}, {c0, c1}, {c1, c2}, {c2, c3}};
    for (int i = 0; i < 4; i++) {
        Vec3 n = cross(edges[i][0], edges[i][1]);
        v.plane[i] = dot(n, forward) < 0 ? scale(n, -1.0f) : n;
    }
}

int viewfocal(int width, int height, bool zoomed)
{
    // The width of a 4:3 screen as high, when this one is wider.
    int projected = int64_t(width) * 3 > int64_t(height) * 4 ? int(int64_t(height) * 4 / 3) : width;
    return zoomed ? projected : projected / 2;
}

void projectsquare(Vec3 p, int* x0, int* y0, int* x1, int* y1)
{
    const ViewCamera& v = viewcamera;
    Vec3 d = {p.x - v.pos.x, p.y - v.pos.y, p.z - v.pos.z};
    float depth = dot(d, v.forward);
    if (!(depth >= 1.0f)) {
        *x0 = *y0 = *x1 = *y1 = -1;
        return;
    }
    float r = 1.0f / depth;
    float focal = float(v.focal);
    float sx = dot(d, v.right) * focal * r + float(v.halfwidth);
    float sy = dot(d, v.down) * focal * r + float(v.halfheight);
    float e = r * focal * 1.5f;
    *x0 = roundint(sx - e);
    *x1 = roundint(sx + e);
    *y0 = roundint(sy - e);
    *y1 = roundint(sy + e);
}
