/*
 * Builds a pixel's ray from the current view, scales it to unit horizontal length so that
 * distances along it are horizontal, and steps it from map column to map column. Walls, floors and
 * ceilings share one path from hit distance to fogged colour and depth. The view, fog ramp and
 * face darkening are globals that must be set up first.
 */
#include "reference.h"

#include <cmath>

#include "render/render.h"
#include "world/voxelmap.h"

namespace {

uint32_t fogged(uint32_t color, uint32_t distance)
{
    uint32_t index = distance >> 20;
    int w = fogramp[index > 2047 ? 2047 : index][0];
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int c = int((color >> shift) & 255), f = int((FOG_COLOR >> shift) & 255);
        // The shift rounds down, also for negative differences: at weight 32767 a red of 255 moves
        // by -56 to the fog's 199, but a red of 0 moves by 198 and stops one short.
        int v = c + ((2 * (f - c) * w) >> 16);
        out |= uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)) << shift;
    }
    return out;
}

uint32_t scaled(double s)
{
    double d = std::floor(s * DEPTH_SCALE + 0.5);
    // Converting a double beyond the uint32_t range is undefined, so the clamp comes first.
    if (d > 4294967295.0)
        d = 4294967295.0;
    return uint32_t(d) & 0xFFFF0000u;
}

// Solid test with the map's rules: above the top is air, below is solid.
bool solid(int x, int y, int z)
{
    if (z < 0)
        return false;
    if (z >= MAP_DEPTH)
        return true;
    return mapsolidraw(x & 511, y & 511, z);
}

uint32_t voxelcolor(int x, int y, int z)
{
    const uint32_t* slot = mapcolorslot(x & 511, y & 511, z);
    return slot ? *slot : 0;
}

} // namespace

ReferencePixel referencepixel(float px, float py)
{
    const ViewCamera& v = viewcamera;
    const Vec3 c0 = v.corner[0];
    double rx = double(c0.x) + double(v.right.x) * px + double(v.down.x) * py;
    double ry = double(c0.y) + double(v.right.y) * px + double(v.down.y) * py;
    double rz = double(c0.z) + double(v.right.z) * px + double(v.down.z) * py;
    double rh = std::sqrt(rx * rx + ry * ry);
    double K = double(DEPTH_SCALE / v.focal);
    ReferencePixel sky = {fogged(0, MAX_SCAN_DISTANCE), true, 0};
    if (rh < 1e-9)
        return sky;
    // Per unit of horizontal distance.
    double ux = rx / rh, uy = ry / rh, uz = rz / rh;
    double ox = v.pos.x, oy = v.pos.y, oz = v.pos.z;
    int x = int(std::floor(ox)), y = int(std::floor(oy));
    int stepx = ux < 0 ? -1 : 1, stepy = uy < 0 ? -1 : 1;
    double deltax = ux != 0 ? std::fabs(1 / ux) : INFINITY, deltay = uy != 0 ? std::fabs(1 / uy) : INFINITY;
    // From x 10.25 with ux 0.5, boundaries lie 2 apart and the first is (11 - 10.25) * 2 = 1.5
    // away. A zero component is never crossed.
    double nextx = ux != 0 ? (stepx > 0 ? (x + 1 - ox) : (ox - x)) * deltax : INFINITY;
    double nexty = uy != 0 ? (stepy > 0 ? (y + 1 - oy) : (oy - y)) * deltay : INFINITY;
    double near = 0;
    int walldark = 0;
    bool cameracolumn = true;
    auto hit = [&](uint32_t word, int darkening, double s) {
        uint32_t d = scaled(s);
        ReferencePixel p;
        p.color = fogged(facecolor(word, darkening), d);
        p.sky = false;
        // With focal 400 and rh 500, a hit at distance 10 has depth 10 * 400 / 500 = 8.
        p.depth = float(double(d) / (K * rh));
        return p;
    };
    for (;;) {
        bool crossx = nextx <= nexty;
        double far = crossx ? nextx : nexty;
        // Comes before the wall test, so a column left beyond the limit is sky even when its near
        // side is in range.
        if (!cameracolumn && far * DEPTH_SCALE > double(MAX_SCAN_DISTANCE))
            return sky;
        double zin = oz + uz * near, zout = oz + uz * far;
        if (!cameracolumn) {
            // Entering through a side face inside a solid voxel: a wall.
            int z = int(std::ceil(zin)) - 1;
            if (solid(x, y, z))
                return hit(voxelcolor(x, y, z), walldark, near);
        }
        if (uz > 0) {
            // Going down: the first solid voxel at or below the entry height.
            int z = int(std::ceil(zin)) - 1;
            if (z < -1)
                z = -1;
            // Entry at 4.3 and exit at 6.5 test voxels 5 and 6. MAP_DEPTH is included because
            // solid() counts it as ground.
            for (int k = z + 1; k < zout && k <= MAP_DEPTH; k++)
                if (solid(x, y, k))
                    return hit(voxelcolor(x, y, k), facedarkening[FACE_TOP], far);
        } else if (uz < 0) {
            int z = int(std::floor(zin));
            // The bottom face of k lies at k + 1: entry at 4.3 and exit at 1.5 test 3, 2 and 1.
            for (int k = z - 1; k >= 0 && k + 1 >= zout; k--)
                if (solid(x, y, k))
                    return hit(voxelcolor(x, y, k), facedarkening[FACE_BOTTOM], far);
        }
        near = far;
        cameracolumn = false;
        if (crossx) {
            x += stepx;
            nextx += deltax;
            walldark = facedarkening[FACE_X];
        } else {
            y += stepy;
            nexty += deltay;
            walldark = facedarkening[stepy > 0 ? FACE_YPLUS : FACE_YMINUS];
        }
    }
}
