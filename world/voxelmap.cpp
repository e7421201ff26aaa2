// The one world of the program.
#include "world/voxelmap.h"

VoxelMap voxelmap;
