// Motion of falling debris: gravity, and a bounce that reflects the first
// velocity component whose voxel changed when the step ends inside the world.
#include <cmath>

#include "world/detach.h"
#include "world/voxelmap.h"

int debrisstep(DebrisObject* object, float dt)
{
    float old[3];
    int cell[3], oldcell[3];
    object->vel[2] += dt;
    for (int k = 0; k < 3; k++) {
        old[k] = object->pos[k];
        object->pos[k] += object->vel[k] * dt * 32;
        cell[k] = int(std::floor(object->pos[k]));
        oldcell[k] = int(std::floor(old[k]));
    }
    if (!mapsolid(cell[0], cell[1], cell[2]))
        return 0;
    const int order[3] = {2, 0, 1};
    for (int k : order)
        if (cell[k] != oldcell[k]) {
            object->vel[k] = -object->vel[k];
            break;
        }
    for (int k = 0; k < 3; k++) {
        object->pos[k] = old[k];
        object->vel[k] *= 0.5f;
    }
    return 1;
}
