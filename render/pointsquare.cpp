// Single world points (particles) as fogged, depth-tested screen squares.
#include <cmath>

#include "render/depthfill.h"
#include "render/kv6.h"
#include "render/rounding.h"

void drawpointsquare(float x, float y, float z, float size, uint32_t color)
{
    const ViewCamera& v = viewcamera;
    if (!frameready())
        return;
    float dx = x - v.pos.x, dy = y - v.pos.y, dz = z - v.pos.z;
    float depth = dx * v.forward.x + dy * v.forward.y + dz * v.forward.z;
    if (!(depth >= 1.0f))
        return;
    float r = 1.0f / depth;
    float focal = float(v.focal);
    float sx = (dx * v.right.x + dy * v.right.y + dz * v.right.z) * focal * r + float(v.halfwidth);
    float sy = (dx * v.down.x + dy * v.down.y + dz * v.down.z) * focal * r + float(v.halfheight);
    float e = r * focal * size;
    // roundint answers INT_MIN for values beyond int, which draws nothing.
    int x0 = roundint(sx - e), x1 = roundint(sx + e);
    int y0 = roundint(sy - e), y1 = roundint(sy + e);
    if (x0 < 0)
        x0 = 0;
    if (x1 > xres - 1)
        x1 = xres - 1;
    if (y0 < 0)
        y0 = 0;
    if (y1 > yres - 1)
        y1 = yres - 1;
    if (!(x0 < x1) || !(y0 < y1))
        return;

    int fogindex = roundint(std::sqrt(dx * dx + dy * dy) * 12.0f);
    int w = fogramp[fogindex < 0 || fogindex > 2047 ? 2047 : fogindex][0];
    uint32_t fogged = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int c = int((color >> shift) & 255), fog = int((FOG_COLOR >> shift) & 255);
        fogged |= uint32_t(c + (((fog - c) * w) >> 15)) << shift;
    }
    // Columns x0 .. x1 both drawn: the square is one column wider than tall.
    filldepthrect(x0, x1 + 1, y0, y1, depth, fogged);
}
