#include "client/view/camera.h"

#include <algorithm>
#include <cmath>

#include "world/voxelmap.h"

namespace {

// The renderer takes horizontal positions in [0, 512).
const float HORIZONTAL_END = std::nextafter(float(MAP_SIZE), 0.0f);

Vec3 vec(const float* v)
{
    return {v[0], v[1], v[2]};
}

} // namespace

Camera playercamera(const PlayerState& p)
{
    Camera c{vec(p.eye), vec(p.right), vec(p.down), vec(p.forward)};
    c.pos.x = std::clamp(c.pos.x, 0.0f, HORIZONTAL_END);
    c.pos.y = std::clamp(c.pos.y, 0.0f, HORIZONTAL_END);
    // Below the bottom of the map the nearest point the renderer can look
    // from is the air over the column.
    if (c.pos.z >= float(MAP_DEPTH))
        c.pos.z = float(maptopz(int(c.pos.x), int(c.pos.y))) - 0.5f;
    return c;
}

void setcamera(const Camera& c, int zoomed)
{
    setview(c.pos, c.right, c.down, c.forward, xres / 2, yres / 2, viewfocal(xres, yres, zoomed));
}
