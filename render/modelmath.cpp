// Geometry of placed models: the view-volume test, the ray-box hit test and
// the two orientation helpers. All in 32-bit floats.
#include <cmath>

#include "render/kv6.h"
#include "render/vec3math.h"

namespace {

float dot3(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float component(Vec3 v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// The part of a ray (position p along direction d, in model units) that
// enters the slab 0..size of one axis: moves the point to the slab's face
// when it starts outside. False when the ray never enters.
bool clipslab(int axis, float size, float p[3], const float d[3])
{
    float t;
    if (p[axis] < 0) {
        if (d[axis] <= 0)
            return false;
        // t is negative in both branches, because the distance past the face and d have opposite
        // signs, so subtracting d * t moves the point forward. With p = -2 and d = 4, t is -0.5,
        // and another axis with d = 2 gains 1.
        t = p[axis] / d[axis];
        p[axis] = 0;
    } else if (p[axis] > size) {
        if (d[axis] >= 0)
            return false;
        t = (p[axis] - size) / d[axis];
        p[axis] = size;
    } else {
        return true;
    }
    for (int k = 0; k < 3; k++)
        if (k != axis)
            p[k] -= d[k] * t;
    return true;
}

} // namespace

// The answer is conservative: a box outside the volume but not wholly behind any single plane
// still counts as visible.
int modelvisible(const ModelInstance& instance)
{
    const KV6Model* m = instance.model;
    if (!m)
        return 0;
    const ViewCamera& v = viewcamera;
    float hx = float(m->xsize) * 0.5f, hy = float(m->ysize) * 0.5f, hz = float(m->zsize) * 0.5f;
    // The box centre relative to the camera, and its three half edges.
    Vec3 c = add(add(add(sub(instance.pos, v.pos), scale(instance.xaxis, hx - m->xpivot)),
                     scale(instance.yaxis, hy - m->ypivot)),
                 scale(instance.zaxis, hz - m->zpivot));
    Vec3 h1 = scale(instance.xaxis, hx), h2 = scale(instance.yaxis, hy), h3 = scale(instance.zaxis, hz);
    // No plane offset is needed, as c is relative to the camera and the planes pass through it.
    // The absolute dots add up to the box's reach along n: a centre at -5 with reach 3 gives -2,
    // so even the nearest corner is behind.
    for (const Vec3& n : v.plane)
        if (dot(c, n) + std::fabs(dot(h1, n)) + std::fabs(dot(h2, n)) + std::fabs(dot(h3, n)) < 0)
            return 0;
    return 1;
}

int modelboxhit(const float dir[3], const ModelInstance& instance, float out[3], const float origin[3])
{
    const KV6Model* m = instance.model;
    if (!m)
        return 0;
    const Vec3 axes[3] = {instance.xaxis, instance.yaxis, instance.zaxis};
    const float pivot[3] = {m->xpivot, m->ypivot, m->zpivot};
    const float size[3] = {float(m->xsize), float(m->ysize), float(m->zsize)};
    Vec3 q = sub({origin[0], origin[1], origin[2]}, instance.pos);
    Vec3 direction = {dir[0], dir[1], dir[2]};
    float p[3], d[3];
    for (int k = 0; k < 3; k++) {
        float len2 = dot(axes[k], axes[k]);
        // A flattened model has no box to hit.
        if (!(len2 > 0))
            return 0;
        // Dividing by the squared length undoes the axis scale, provided the axes are
        // perpendicular: an offset of 6 along an axis of length 2 gives 12 / 4 = 3 model units.
        p[k] = dot(q, axes[k]) / len2 + pivot[k];
        d[k] = dot(direction, axes[k]) / len2;
    }
    bool inside = true;
    for (int k = 0; k < 3; k++) {
        // This has to come before clipslab, which moves an outside point onto the face.
        inside = inside && p[k] >= 0 && p[k] <= size[k];
        if (!clipslab(k, size[k], p, d))
            return 0;
    }
    // Clipping a later axis can carry the point out of an earlier slab, which is a miss. Axis 2 is
    // clipped last and needs no second test.
    if (p[0] < 0 || p[0] > size[0] || p[1] < 0 || p[1] > size[1])
        return 0;
    Vec3 hit = add(add(add(instance.pos, scale(axes[0], p[0] - pivot[0])), scale(axes[1], p[1] - pivot[1])),
                   scale(axes[2], p[2] - pivot[2]));
    // A ray starting inside hits at its own origin. On a miss out stays untouched.
    for (int k = 0; k < 3; k++)
        out[k] = inside ? origin[k] : component(hit, k);
    return 1;
}

// Rodrigues' rotation with the angle in radians; a zero axis leaves v unchanged. A quarter turn
// about (0, 0, 1) takes (1, 0, 0) to (0, 1, 0).
void rotateaboutaxis(const float axis[3], float angle, float v[3])
{
    float len2 = dot3(axis, axis);
    if (!(len2 > 0))
        return;
    float inv = 1.0f / std::sqrt(len2);
    float nx = axis[0] * inv, ny = axis[1] * inv, nz = axis[2] * inv;
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    float x = v[0], y = v[1], z = v[2];
    v[0] = x * (c + t * nx * nx) + y * (t * nx * ny - s * nz) + z * (t * nx * nz + s * ny);
    v[1] = x * (t * ny * nx + s * nz) + y * (c + t * ny * ny) + z * (t * ny * nz - s * nx);
    v[2] = x * (t * nz * nx - s * ny) + y * (t * nz * ny + s * nx) + z * (c + t * nz * nz);
}

// Applies one combined rotation: a alone mixes A with B, b alone B with C, and c alone A with C.
// Lengths and right angles survive if the three start perpendicular and equally long.
void rotateaxes(float A[3], float B[3], float C[3], float a, float b, float c)
{
    float c1 = std::cos(a), s1 = std::sin(a);
    float c2 = std::cos(b), s2 = std::sin(b);
    float c3 = std::cos(c), s3 = std::sin(c);
    float aa = c3 * c1 + s2 * s1 * s3, ab = -s1 * c2, ac = s1 * c3 * s2 - s3 * c1;
    float ba = s1 * c3 - s3 * c1 * s2, bb = c2 * c1, bc = -c3 * c1 * s2 - s1 * s3;
    float ca = c2 * s3, cb = s2, cc = c2 * c3;
    for (int k = 0; k < 3; k++) {
        // All three old values are needed for each result, so they are copied before being
        // overwritten.
        float x = A[k], y = B[k], z = C[k];
        A[k] = aa * x + ab * y + ac * z;
        B[k] = ba * x + bb * y + bc * z;
        C[k] = ca * x + cb * y + cc * z;
    }
}
