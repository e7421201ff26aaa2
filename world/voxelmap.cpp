// The one world of the program.
#include "world/voxelmap.h"

#include <cstring>

VoxelMap voxelmap;

void mapreset()
{
    memset(&voxelmap, 0, sizeof voxelmap);
}
