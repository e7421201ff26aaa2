/*
 * Works out in software which pixels a voxel model covers, at what depth and in which colours.
 * referencemodel turns each visible solid voxel into at most one screen rectangle, coloured by
 * referencecolor, then goes over the rectangles twice: first for the nearest depth per pixel, then
 * for the colours at that depth. Geometry is in double, while fog and shading use integers whose
 * shifts drop the fraction. The camera, screen size and tint are globals, so they must be set
 * before a call.
 */
#include "modelreference.h"

#include <cmath>

namespace {

struct D3 {
    double x, y, z;
};
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
D3 d3(Vec3 v) { return {v.x, v.y, v.z}; }

struct Placed {
    D3 pos, X, Y, Z, pivot;
    // The pivot lands on pos, and the axes carry the scale: with X of length 0.5 a voxel is half a
    // unit wide.
    D3 world(double u, double v, double w) const
    {
        return pos + X * (u - pivot.x) + Y * (v - pivot.y) + Z * (w - pivot.z);
    }
};

// Fog grows in steps of 1/12 unit up to 32767. Distance 64 gives index 768 and weight 16383; from
// distance 128 on the weight is full.
int fogweight(double horizontal)
{
    double scaled = std::floor(horizontal * 12.0);
    int i = scaled > 2047 ? 2047 : int(scaled);
    // Must be unsigned: index 2047 gives 2861912747, too big for a signed int.
    uint32_t w = (uint32_t(i) * 1398101u) >> 16;
    return w > 32767 ? 32767 : int(w);
}

} // namespace

uint32_t referencecolor(uint32_t rgb, int normal, const ModelInstance& in, int fogged, const float* light)
{
    const ViewCamera& v = viewcamera;
    // Height does not count, and the distance is taken from the instance's position, so a model
    // has one fog weight throughout.
    int w = fogged ? fogweight(std::hypot(double(in.pos.x) - v.pos.x, double(in.pos.y) - v.pos.y)) : 0;
    double L[3] = {1, 1, 1};
    if (light)
        L[0] = light[0], L[1] = light[1], L[2] = light[2];
    // The light's y and z components meet the axes' z and y components.
    double l[3];
    const Vec3 axes[3] = {in.xaxis, in.yaxis, in.zaxis};
    for (int a = 0; a < 3; a++)
        l[a] = axes[a].x * L[0] + axes[a].y * L[2] + axes[a].z * L[1];
    // Fog takes light away: A falls from 8191 without fog to 0 at weight 32767.
    int A = 8191 - (w >> 2);
    int s = A >> 1;
    double len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    int fixed[3];
    for (int a = 0; a < 3; a++)
        fixed[a] = len > 0 ? int(std::trunc(s / len * l[a])) : 0;
    const int16_t* n = NormalDirectionsFixed[normal];
    // The last term is light that does not depend on the normal: without fog it alone gives
    // lightness 4096 * 8191 >> 16 = 511.
    int t = n[0] * fixed[0] + n[1] * fixed[1] + n[2] * fixed[2] + 4096 * A;
    int lightness = (t >> 16) & 0xFFFF;
    uint32_t out = 0;
    for (int c = 0; c < 3; c++) {
        int tintc = int(tint >> (8 * c) & 255), colc = int(rgb >> (8 * c) & 255), fogc = int(FOG_COLOR >> (8 * c) & 255);
        // With lightness 511 and a tint byte of 128 the shade is 255, which leaves a colour byte
        // of 200 at 199.
        int shade = (lightness * tintc * 256) >> 16;
        int value = ((colc * 256) * shade >> 16) + ((2 * fogc * w) >> 16);
        out |= uint32_t(value > 255 ? 255 : value) << (8 * c);
    }
    return out;
}

ModelReference referencemodel(const VoxelGrid& g, const ModelInstance& in, float xpivot, float ypivot, float zpivot,
                              int fogged, const float* light)
{
    const ViewCamera& v = viewcamera;
    ModelReference r;
    r.width = xres;
    r.height = yres;
    r.depth.assign(size_t(xres) * yres, HUGE_VAL);
    r.colors.assign(size_t(xres) * yres, {});
    Placed p = {d3(in.pos), d3(in.xaxis), d3(in.yaxis), d3(in.zaxis), {xpivot, ypivot, zpivot}};
    D3 cam = d3(v.pos), right = d3(v.right), down = d3(v.down), forward = d3(v.forward);
    // The camera in model coordinates.
    double det = dot(p.X, cross(p.Y, p.Z));
    D3 q = cam - p.pos;
    // Cramer's rule, so the axes need not be perpendicular or of unit length, but they must not
    // lie in one plane, where det is 0.
    D3 c = {dot(q, cross(p.Y, p.Z)) / det + p.pivot.x, dot(p.X, cross(q, p.Z)) / det + p.pivot.y,
            dot(p.X, cross(p.Y, q)) / det + p.pivot.z};

    struct Rect {
        int x0, y0, x1, y1;
        double depth;
        uint32_t color;
    };
    std::vector<Rect> rects;
    for (int x = 0; x < g.xsize; x++)
        for (int y = 0; y < g.ysize; y++)
            for (int z = 0; z < g.zsize; z++) {
                if (!g.solid(x, y, z))
                    continue;
                double depths[8];
                double sx[8], sy[8];
                bool behind = false;
                for (int k = 0; k < 8; k++) {
                    D3 d = p.world(x + (k & 1), y + (k >> 1 & 1), z + (k >> 2 & 1)) - cam;
                    depths[k] = dot(d, forward);
                    behind = behind || depths[k] < 0;
                    sx[k] = v.focal * dot(d, right) / depths[k];
                    sy[k] = v.focal * dot(d, down) / depths[k];
                }
                if (behind)
                    continue;
                int open = g.exposed(x, y, z);
                // Corner k here is model point (x + (k & 1), y + (k >> 1 & 1), z + (k >> 2 & 1)).
                const struct {
                    int face;
                    bool facing;
                    int bit, value;
                } faces[6] = {
                    {KV6_XMINUS, c.x < x, 0, 0},     {KV6_XPLUS, c.x > x + 1, 0, 1},
                    {KV6_YMINUS, c.y < y, 1, 0},     {KV6_YPLUS, c.y > y + 1, 1, 1},
                    {KV6_ZMINUS, c.z < z, 2, 0},     {KV6_ZPLUS, c.z > z + 1, 2, 1},
                };
                double minx = HUGE_VAL, maxx = -HUGE_VAL, miny = HUGE_VAL, maxy = -HUGE_VAL;
                bool any = false;
                for (const auto& f : faces) {
                    if (!(open & f.face) || !f.facing)
                        continue;
                    any = true;
                    for (int k = 0; k < 8; k++)
                        if ((k >> f.bit & 1) == f.value) {
                            minx = std::fmin(minx, sx[k]);
                            maxx = std::fmax(maxx, sx[k]);
                            miny = std::fmin(miny, sy[k]);
                            maxy = std::fmax(maxy, sy[k]);
                        }
                }
                if (!any)
                    continue;
                // A corner at depth 0 can project to infinity; the limit keeps the conversion to
                // int defined. Truncation pulls towards the screen centre: -3.7 becomes -3.
                auto clampt = [](double s) { return std::trunc(std::fmax(-1e6, std::fmin(1e6, s))); };
                Rect rect;
                rect.x0 = std::max(0, v.halfwidth + int(clampt(minx)));
                rect.x1 = std::min(xres, v.halfwidth + int(clampt(maxx)));
                rect.y0 = std::max(0, v.halfheight + int(clampt(miny)));
                rect.y1 = std::min(yres, v.halfheight + int(clampt(maxy)));
                rect.depth = depths[2]; // model point (x, y + 1, z)
                size_t i = g.index(x, y, z);
                rect.color = referencecolor(g.color[i], g.normal[i], in, fogged, light);
                // Right and bottom edges are exclusive, so a voxel whose edges truncate to the
                // same column or row covers no pixel.
                if (rect.x0 < rect.x1 && rect.y0 < rect.y1)
                    rects.push_back(rect);
            }
    // Depths must be final before colours are gathered, or a farther voxel handled early would
    // leave its colour behind.
    for (const Rect& rect : rects)
        for (int y = rect.y0; y < rect.y1; y++)
            for (int x = rect.x0; x < rect.x1; x++) {
                double& d = r.depth[size_t(y) * xres + x];
                d = std::fmin(d, rect.depth);
            }
    for (const Rect& rect : rects)
        for (int y = rect.y0; y < rect.y1; y++)
            for (int x = rect.x0; x < rect.x1; x++) {
                size_t i = size_t(y) * xres + x;
                // The tolerance is mostly relative: about 0.001 at depth 100.
                if (rect.depth <= r.depth[i] * (1 + 1e-5) + 1e-6)
                    r.colors[i].push_back(rect.color);
            }
    return r;
}
