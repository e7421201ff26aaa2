// Improved gradient noise over a lattice whose coordinates wrap with a mask,
// so the noise repeats every m + 1 units. Everything is 32-bit float so that
// one seed gives the same world on every build.
#include "world/noise.h"

#include <cstdint>

#include "world/random.h"

namespace {

// P: a shuffle of 0..255 stored twice, so P[y + P[x]] and G[P[..] + z] stay in
// range for corners up to 255. G: the gradient number of each hash.
uint8_t P[512];
uint8_t G[512];

// The sixteen gradients (twelve cube edges, four of them repeated), as
// coefficients of (u, v, w); each is a sum of exactly two of them.
constexpr float GRADIENTS[16][3] = {
    {1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},  {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1}, {1, 1, 0},  {-1, 1, 0},  {0, 1, -1}, {0, -1, -1},
};

inline float gradient(int h, float u, float v, float w)
{
    const float* g = GRADIENTS[h];
    return g[0] * u + g[1] * v + g[2] * w;
}

// 3t^2 - 2t^3, evaluated term by term: the factored form rounds differently.
inline float fade(float t)
{
    return 3.0f * t * t - 2.0f * t * t * t;
}

inline float lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

// Lattice cell and offset inside it; floor without a library call.
inline int cell(float x, float* fraction)
{
    int i = int(x);
    if (float(i) > x)
        i--;
    *fraction = x - float(i);
    return i;
}

} // namespace

void noisetables()
{
    for (int i = 0; i < 256; i++)
        P[i] = uint8_t(i);
    for (int i = 255; i > 0; i--) {
        int j = (gamerandom() * (i + 1)) >> 15;
        uint8_t swap = P[i];
        P[i] = P[j];
        P[j] = swap;
    }
    for (int i = 0; i < 256; i++)
        P[256 + i] = P[i];
    for (int i = 0; i < 512; i++)
        G[i] = P[i] & 15;
}

float noise3(int m, float x, float y, float z)
{
    // The tables have 256 lattice points per axis; a wider mask would index past them.
    m &= 255;
    float fx, fy, fz;
    int x0 = cell(x, &fx) & m, y0 = cell(y, &fy) & m, z0 = cell(z, &fz) & m;
    int x1 = (x0 + 1) & m, y1 = (y0 + 1) & m, z1 = (z0 + 1) & m;

    // hXY: hash of corner column (xX, yY); aYZ: the x-interpolated edge at (yY, zZ).
    int px0 = P[x0], px1 = P[x1];
    int h00 = P[y0 + px0], h10 = P[y0 + px1], h01 = P[y1 + px0], h11 = P[y1 + px1];

    float gx = fx - 1.0f, gy = fy - 1.0f, gz = fz - 1.0f;
    float u = fade(fx), v = fade(fy), w = fade(fz);

    float a00 = lerp(u, gradient(G[h00 + z0], fx, fy, fz), gradient(G[h10 + z0], gx, fy, fz));
    float a10 = lerp(u, gradient(G[h01 + z0], fx, gy, fz), gradient(G[h11 + z0], gx, gy, fz));
    float a01 = lerp(u, gradient(G[h00 + z1], fx, fy, gz), gradient(G[h10 + z1], gx, fy, gz));
    float a11 = lerp(u, gradient(G[h01 + z1], fx, gy, gz), gradient(G[h11 + z1], gx, gy, gz));
    return lerp(w, lerp(v, a00, a10), lerp(v, a01, a11));
}
