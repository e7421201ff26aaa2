// Drawing a placed KV6 model: every stored voxel becomes one screen rectangle
// around the projection of its exposed faces that look at the camera, filled
// with one lit and fogged colour at one depth. Parts of the model are visited
// from the far side towards the camera, so with the strict depth test the
// nearer of two voxels wins and the first of two equally deep ones stays.
#include <algorithm>
#include <cmath>
#include <xmmintrin.h>

#include "render/depthfill.h"
#include "render/kv6.h"
#include "render/lanes.h"
#include "render/vec3math.h"

uint32_t tint = 0x7F7F7F;

namespace {

// A voxel's cube is spanned from its reference corner, model point
// (x, y + 1, z), by E1 = +x, E2 = +z and E3 = -y. Corner k adds (k & 1) E1,
// (k >> 1 & 1) E2 and (k >> 2 & 1) E3, i.e. it is model point
// (x + (k & 1), y + 1 - (k >> 2 & 1), z + (k >> 1 & 1)).
constexpr uint8_t cornersof(int faces)
{
    const uint8_t face[6] = {0x55, 0xAA, 0xF0, 0x0F, 0x33, 0xCC}; // -x +x -y +y -z +z
    uint8_t corners = 0;
    for (int b = 0; b < 6; b++)
        if (faces & (1 << b))
            corners |= face[b];
    return corners;
}

// For each face mask, all-ones lanes for the corners its faces touch.
struct CornerLanes {
    alignas(16) uint32_t lane[64][8];
    constexpr CornerLanes() : lane()
    {
        for (int f = 0; f < 64; f++)
            for (int k = 0; k < 8; k++)
                lane[f][k] = (cornersof(f) >> k & 1) ? 0xFFFFFFFFu : 0;
    }
};
constexpr CornerLanes CORNER_LANES;

constexpr int ZOFFSETS = 1024;

// Per-draw tables, filled at the start of every drawmodel.
alignas(16) float zoffsets[ZOFFSETS][4]; // z * E2 as (focal x, focal y, depth, 0)
alignas(16) uint16_t shades[256][4];     // per normal: factors for blue, green, red, fourth

struct Vec4 {
    float fx, fy, depth, pad;
};

// The camera's view of one world vector: (right, down, forward) components.
Vec3 tocamera(Vec3 a)
{
    const ViewCamera& v = viewcamera;
    return {dot(a, v.right), dot(a, v.down), dot(a, v.forward)};
}

// The slice, column or layer of the model that holds the camera, as the
// floor of its model coordinate, kept to -1 .. size: everything on one side
// of it faces the camera with the same faces.
int cameracell(float coordinate, int32_t size)
{
    if (!(coordinate >= -1.0f))
        return -1;
    if (coordinate >= float(size))
        return size;
    return int(std::floor(coordinate));
}

struct Draw {
    const KV6Model* m;
    __m128 origin;           // O: model point (0, 0, 0) in projection form
    __m128 xstep, ystep;     // X and Y in projection form
    __m128 cornerfx[2], cornerfy[2], cornerdepth[2]; // the eight corner offsets
    float near;
    int cx, cy, cz;
    __m128i fog;             // addend per channel, 16-bit lanes
    int halfwidth, halfheight;
};

Vec4 projectionform(Vec3 a, float focal)
{
    return {a.x * focal, a.y * focal, a.z, 0};
}

__m128 load(Vec4 v)
{
    return _mm_setr_ps(v.fx, v.fy, v.depth, 0);
}


void drawvoxel(const Draw& d, __m128 columnbase, const KV6Voxel& v, int mask)
{
    int faces = v.faces & mask;
    if (!faces || v.z >= d.m->zsize)
        return;
    __m128 r = _mm_add_ps(columnbase, _mm_load_ps(zoffsets[v.z]));
    float depth = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 2, 2, 2)));
    if (!(depth >= d.near))
        return;

    // Project the eight corners, four at a time. A corner on the camera plane
    // projects towards infinity on its side, which the clamp below turns
    // into the screen edge.
    const __m128 tiny = _mm_set1_ps(1e-20f);
    __m128 rfx = _mm_shuffle_ps(r, r, _MM_SHUFFLE(0, 0, 0, 0));
    __m128 rfy = _mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 1, 1));
    __m128 rd = _mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 2, 2, 2));
    __m128 inv0 = _mm_div_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_add_ps(rd, d.cornerdepth[0]), tiny));
    __m128 inv1 = _mm_div_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_add_ps(rd, d.cornerdepth[1]), tiny));
    __m128 sx0 = _mm_mul_ps(_mm_add_ps(rfx, d.cornerfx[0]), inv0);
    __m128 sx1 = _mm_mul_ps(_mm_add_ps(rfx, d.cornerfx[1]), inv1);
    __m128 sy0 = _mm_mul_ps(_mm_add_ps(rfy, d.cornerfy[0]), inv0);
    __m128 sy1 = _mm_mul_ps(_mm_add_ps(rfy, d.cornerfy[1]), inv1);

    // Bounding box of the corners of the selected faces: lanes of other
    // corners are pushed out of the way.
    const __m128 big = _mm_set1_ps(1e30f), small = _mm_set1_ps(-1e30f);
    __m128 lanes0 = _mm_load_ps(reinterpret_cast<const float*>(&CORNER_LANES.lane[faces][0]));
    __m128 lanes1 = _mm_load_ps(reinterpret_cast<const float*>(&CORNER_LANES.lane[faces][4]));
    __m128 minx = _mm_min_ps(pick(lanes0, sx0, big), pick(lanes1, sx1, big));
    __m128 miny = _mm_min_ps(pick(lanes0, sy0, big), pick(lanes1, sy1, big));
    __m128 maxx = _mm_max_ps(pick(lanes0, sx0, small), pick(lanes1, sx1, small));
    __m128 maxy = _mm_max_ps(pick(lanes0, sy0, small), pick(lanes1, sy1, small));
    __m128 negmaxx = _mm_sub_ps(_mm_setzero_ps(), maxx), negmaxy = _mm_sub_ps(_mm_setzero_ps(), maxy);
    _MM_TRANSPOSE4_PS(minx, miny, negmaxx, negmaxy);
    __m128 box = _mm_min_ps(_mm_min_ps(minx, miny), _mm_min_ps(negmaxx, negmaxy));
    // Relative to the screen centre, truncated toward zero; NaN lanes take
    // the lower bound.
    box = _mm_min_ps(_mm_max_ps(box, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
    alignas(16) int32_t edge[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(edge), _mm_cvttps_epi32(box));
    int x0 = d.halfwidth + edge[0], y0 = d.halfheight + edge[1];
    int x1 = d.halfwidth - edge[2], y1 = d.halfheight - edge[3];
    if (x0 < 0)
        x0 = 0;
    if (y0 < 0)
        y0 = 0;
    if (x1 > xres)
        x1 = xres;
    if (y1 > yres)
        y1 = yres;
    if (x0 >= x1 || y0 >= y1)
        return;

    __m128i channels = _mm_unpacklo_epi8(_mm_setzero_si128(), _mm_cvtsi32_si128(int(v.color))); // c * 256
    __m128i lit = _mm_mulhi_epu16(channels, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(shades[v.normal])));
    lit = _mm_adds_epu16(lit, d.fog);
    uint32_t color = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(lit, lit)));
    filldepthrect(x0, x1, y0, y1, depth, color);
}

// Voxels b .. e - 1 of one column: those above the camera's layer from the
// top down, those below it from the bottom up, then the one in its layer.
void drawcolumn(const Draw& d, int x, int y, int64_t b, int64_t e, int mask)
{
    const int64_t count = d.m->voxelcount;
    b = b < 0 ? 0 : (b > count ? count : b);
    e = e < b ? b : (e > count ? count : e);
    if (b == e)
        return;
    __m128 base = _mm_add_ps(_mm_add_ps(d.origin, _mm_mul_ps(_mm_set1_ps(float(x)), d.xstep)),
                             _mm_mul_ps(_mm_set1_ps(float(y + 1)), d.ystep));
    const KV6Voxel* voxels = d.m->voxels;
    int64_t i = b, j = e - 1;
    for (; i <= j && voxels[i].z < d.cz; i++)
        drawvoxel(d, base, voxels[i], mask | KV6_ZPLUS);
    for (; j >= i && voxels[j].z > d.cz; j--)
        drawvoxel(d, base, voxels[j], mask | KV6_ZMINUS);
    for (; i <= j; i++)
        drawvoxel(d, base, voxels[i], mask);
}

// Voxels b .. e - 1 of slice x, whose faces on the camera's side in x are
// xmask. Slices before the camera's walk their columns from y = 0 first, the
// others from the far end first; the camera's own column comes last.
void drawslice(const Draw& d, int x, int64_t b, int64_t e, int xmask, bool firstgroup)
{
    const int32_t ys = d.m->ysize;
    const uint16_t* counts = d.m->columncounts + size_t(x) * size_t(ys);
    const int low = d.cy < ys ? d.cy : ys; // columns 0 .. low - 1 come before the camera's
    const int high = d.cy + 1 > 0 ? d.cy + 1 : 0;
    int64_t ahead = b; // start of column low once the columns before it are walked
    auto forward = [&] {
        int64_t at = b;
        for (int y = 0; y < low; y++) {
            drawcolumn(d, x, y, at, at + counts[y], xmask | KV6_YPLUS);
            at += counts[y];
        }
        ahead = at;
    };
    auto backward = [&] {
        int64_t at = e;
        for (int y = ys - 1; y >= high; y--) {
            drawcolumn(d, x, y, at - counts[y], at, xmask | KV6_YMINUS);
            at -= counts[y];
        }
    };
    if (firstgroup) {
        forward();
        backward();
    } else {
        backward();
        forward();
    }
    if (d.cy >= 0 && d.cy < ys)
        drawcolumn(d, x, d.cy, ahead, ahead + counts[d.cy], xmask);
}

// The shade table for the light (fx, fy, fz) with ambient a and the tint.
// Parts of one player share their light, so an unchanged light keeps the table.
void buildshades(int32_t fx, int32_t fy, int32_t fz, int32_t a)
{
    static int32_t built[5];
    static bool valid = false;
    const int32_t key[5] = {fx, fy, fz, a, int32_t(tint)};
    if (valid && std::equal(key, key + 5, built))
        return;
    std::copy(key, key + 5, built);
    valid = true;
    // t = n . L + 4096 a with (nx, ny, nz, 4096) . (fx, fy, fz, a), two
    // normals per step; shade = ((t >> 16) & 0xFFFF) * (tint channel * 256) >> 16.
    const __m128i coefficients = _mm_setr_epi16(int16_t(fx), int16_t(fy), int16_t(fz), int16_t(a), int16_t(fx),
                                                int16_t(fy), int16_t(fz), int16_t(a));
    int16_t tints[8];
    for (int c = 0; c < 8; c++)
        tints[c] = int16_t(uint16_t((tint >> (8 * (c & 3)) & 255) << 8));
    const __m128i tintwords = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tints));
    for (int n = 0; n < 256; n += 2) {
        __m128i normals = _mm_loadu_si128(reinterpret_cast<const __m128i*>(NormalDirectionsFixed[n]));
        __m128i halves = _mm_madd_epi16(normals, coefficients);
        __m128i t = _mm_add_epi32(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
        __m128i lightness = _mm_and_si128(_mm_srai_epi32(t, 16), _mm_set1_epi32(0xFFFF));
        lightness = _mm_shuffle_epi32(lightness, _MM_SHUFFLE(2, 2, 0, 0));
        lightness = _mm_or_si128(lightness, _mm_slli_epi32(lightness, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(shades[n]), _mm_mulhi_epu16(lightness, tintwords));
    }
}

// Fog addend and shade table for this draw.
void prepareshading(const ModelInstance& in, int fogged, const float* light, Draw* d)
{
    const ViewCamera& v = viewcamera;
    int w = 0;
    if (fogged) {
        float dx = in.pos.x - v.pos.x, dy = in.pos.y - v.pos.y;
        float scaled = std::sqrt(dx * dx + dy * dy) * 12.0f;
        w = fogramp[scaled >= 0.0f && scaled < 2047.0f ? int(scaled) : 2047][0];
    }
    uint16_t fog[4];
    for (int c = 0; c < 4; c++)
        fog[c] = uint16_t(((2 * int((FOG_COLOR >> (8 * c)) & 255)) * w) >> 16);
    d->fog = _mm_setr_epi16(int16_t(fog[0]), int16_t(fog[1]), int16_t(fog[2]), int16_t(fog[3]), 0, 0, 0, 0);

    // The light in model axes; its second and third components pair
    // crosswise with the axes' y and z.
    Vec3 crosswise = light ? Vec3{light[0], light[2], light[1]} : Vec3{1, 1, 1};
    float lx = dot(in.xaxis, crosswise), ly = dot(in.yaxis, crosswise), lz = dot(in.zaxis, crosswise);
    int a = 8191 - (w >> 2);
    int s = a >> 1;
    float length = std::sqrt(lx * lx + ly * ly + lz * lz);
    float k = length > 0.0f ? float(s) / length : 0.0f;
    auto fixed = [](float f) {
        if (!(f > -32768.0f))
            return int32_t(f < 0 ? -32768 : 0);
        return int32_t(f < 32767.0f ? f : 32767.0f);
    };
    int32_t fx = fixed(k * lx), fy = fixed(k * ly), fz = fixed(k * lz);
    buildshades(fx, fy, fz, a);
}

} // namespace

void drawmodel(const ModelInstance& instance, int fogged, const float* light)
{
    const KV6Model* m = instance.model;
    if (!m || !m->voxels || m->xsize <= 0 || m->ysize <= 0 || m->zsize <= 0 || m->voxelcount <= 0 || !frameready())
        return;
    const ViewCamera& v = viewcamera;
    // The screen centre stays near the screen, so rectangle edges fit in int.
    constexpr int CENTRE_LIMIT = 1 << 24;
    if (v.halfwidth < -CENTRE_LIMIT || v.halfwidth > CENTRE_LIMIT || v.halfheight < -CENTRE_LIMIT ||
        v.halfheight > CENTRE_LIMIT)
        return;
    Vec3 X = tocamera(instance.xaxis), Y = tocamera(instance.yaxis), Z = tocamera(instance.zaxis);
    Vec3 P = tocamera(sub(instance.pos, v.pos));
    Vec3 O = {P.x - (m->xpivot * X.x + m->ypivot * Y.x + m->zpivot * Z.x),
              P.y - (m->xpivot * X.y + m->ypivot * Y.y + m->zpivot * Z.y),
              P.z - (m->xpivot * X.z + m->ypivot * Y.z + m->zpivot * Z.z)};

    Draw d;
    d.m = m;
    // The camera in model coordinates: O + a X + b Y + c Z = 0 by Cramer's rule.
    float det = dot(X, cross(Y, Z));
    if (det != 0.0f) {
        Vec3 n = {-O.x, -O.y, -O.z};
        d.cx = cameracell(dot(n, cross(Y, Z)) / det, m->xsize);
        d.cy = cameracell(dot(n, cross(Z, X)) / det, m->ysize);
        d.cz = cameracell(dot(n, cross(X, Y)) / det, m->zsize);
    } else {
        d.cx = d.cy = d.cz = -1;
    }
    if (m->zsize >= ZOFFSETS)
        return;

    // E1 = X, E2 = Z, E3 = -Y; a voxel whose nearest corner is behind the
    // camera is left out whole.
    d.near = std::fmax(0.0f, -X.z) + std::fmax(0.0f, -Z.z) + std::fmax(0.0f, Y.z);
    prepareshading(instance, fogged, light, &d);

    const float focal = float(v.focal);
    Vec4 e1 = projectionform(X, focal), e2 = projectionform(Z, focal);
    Vec4 e3 = projectionform({-Y.x, -Y.y, -Y.z}, focal);
    d.origin = load(projectionform(O, focal));
    d.xstep = load(e1);
    d.ystep = load(projectionform(Y, focal));
    alignas(16) float cfx[8], cfy[8], cd[8];
    for (int k = 0; k < 8; k++) {
        float a = float(k & 1), b = float(k >> 1 & 1), c = float(k >> 2 & 1);
        cfx[k] = a * e1.fx + b * e2.fx + c * e3.fx;
        cfy[k] = a * e1.fy + b * e2.fy + c * e3.fy;
        cd[k] = a * e1.depth + b * e2.depth + c * e3.depth;
    }
    for (int h = 0; h < 2; h++) {
        d.cornerfx[h] = _mm_load_ps(cfx + 4 * h);
        d.cornerfy[h] = _mm_load_ps(cfy + 4 * h);
        d.cornerdepth[h] = _mm_load_ps(cd + 4 * h);
    }
    for (int z = 0; z < m->zsize; z++) {
        float fz = float(z);
        zoffsets[z][0] = fz * e2.fx;
        zoffsets[z][1] = fz * e2.fy;
        zoffsets[z][2] = fz * e2.depth;
        zoffsets[z][3] = 0;
    }
    d.halfwidth = v.halfwidth;
    d.halfheight = v.halfheight;

    // Slices before the camera's from x = 0, those after it from the far
    // end, the camera's own last. Slice ranges come from the counts walked
    // from either end of the voxel array.
    const int32_t xs = m->xsize;
    const int low = d.cx < xs ? d.cx : xs;
    const int high = d.cx + 1 > 0 ? d.cx + 1 : 0;
    int64_t at = 0;
    for (int x = 0; x < low; x++) {
        drawslice(d, x, at, at + m->slicecounts[x], KV6_XPLUS, true);
        at += m->slicecounts[x];
    }
    int64_t back = m->voxelcount;
    for (int x = xs - 1; x >= high; x--) {
        drawslice(d, x, back - m->slicecounts[x], back, KV6_XMINUS, false);
        back -= m->slicecounts[x];
    }
    if (d.cx >= 0 && d.cx < xs)
        drawslice(d, d.cx, at, at + m->slicecounts[d.cx], 0, false);
}
