/*
 * Computes points of a voxel in world coordinates; facepoint shifts the result of voxelcentre
 * along one axis.
 */
#include "client/play/toolactions.h"
#include "client/play/voxelpoints.h"

Vec3 voxelcentre(int x, int y, int z)
{
    return Vec3{float(x) + 0.5f, float(y) + 0.5f, float(z) + 0.5f};
}

Vec3 facepoint(const RayHit& hit)
{
    Vec3 c = voxelcentre(hit.x, hit.y, hit.z);
    // 0.6 from the centre lies 0.1 outside the surface; a negative face leaves the centre.
    switch (hit.face) {
    case 0: c.x -= 0.6f; break;
    case 1: c.x += 0.6f; break;
    case 2: c.y -= 0.6f; break;
    case 3: c.y += 0.6f; break;
    case 4: c.z -= 0.6f; break;
    case 5: c.z += 0.6f; break;
    }
    return c;
}
