// Line of sight between two points and the aim filter of hit detection.
#include <cmath>

#include "simulation/player.h"
#include "simulation/raycast.h"
#include "world/voxelmap.h"

int maplineclear(const float a[3], const float b[3])
{
    int from[3], to[3], step[3];
    float f[3], d[3];
    long n = 0;
    for (int k = 0; k < 3; k++) {
        from[k] = int(std::lrintf(a[k] - 0.5f));
        to[k] = int(std::lrintf(b[k] - 0.5f));
        if (to[k] < from[k]) {
            step[k] = -1;
            n += from[k] - to[k];
            f[k] = a[k] - float(from[k]); // to the lower boundary
            d[k] = (a[k] - b[k]) * 1024.0f;
        } else if (to[k] == from[k]) {
            step[k] = 0;
            f[k] = 0;
            d[k] = 0;
        } else {
            step[k] = 1;
            n += to[k] - from[k];
            f[k] = float(from[k] + 1) - a[k]; // to the upper boundary
            d[k] = (b[k] - a[k]) * 1024.0f;
        }
    }
    // Signed decision values compare which boundary the line meets first.
    long exz = std::lrintf(d[2] * f[0] - f[2] * d[0]);
    long eyz = std::lrintf(d[2] * f[1] - f[2] * d[1]);
    long exy = std::lrintf(f[1] * d[0] - d[1] * f[0]);
    long dx = std::lrintf(d[0]), dy = std::lrintf(d[1]), dz = std::lrintf(d[2]);
    if (n == 0)
        return 1;
    if (n > 32)
        n = 32; // beyond 32 voxels the line counts as clear
    int x = from[0], y = from[1], z = from[2];
    for (long i = 0; i < n; i++) {
        if (exz < 0 || eyz < 0 || z == to[2]) {
            if (exy < 0 || x == to[0]) {
                y += step[1];
                exy += dx;
                eyz += dz;
            } else {
                x += step[0];
                exz += dz;
                exy -= dy;
            }
        } else {
            z += step[2];
            exz -= dx;
            eyz -= dy;
        }
        if (mapsolidraw(x, y, z))
            return 0;
    }
    return 1;
}

int playeraimfilter(int player, const float point[3])
{
    if (unsigned(player) >= unsigned(MAX_PLAYERS))
        return 0;
    const PlayerState& p = players[player];
    float v[3] = {point[0] - p.eye[0], point[1] - p.eye[1], point[2] - p.eye[2]};
    float w = 1.0f / (p.forward[0] * v[0] + p.forward[1] * v[1] + p.forward[2] * v[2]);
    float a = (p.right[0] * v[0] + p.right[1] * v[1] + p.right[2] * v[2]) * w;
    float b = 1.2f * w;
    if (!(a - b < 0 && a + b > 0))
        return 0; // also every point behind the player, where w < 0
    float c = (p.down[0] * v[0] + p.down[1] * v[1] + p.down[2] * v[2]) * w;
    return c - b < 0 && c + b > 0;
}
