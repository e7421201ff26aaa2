// Colours of newly coloured voxels: dirt for uncovered earth, the player's
// colour for built blocks.
#include <cstdlib>

#include "world/edit.h"
#include "world/editinternal.h"
#include "world/random.h"
#include "world/voxelmap.h"

namespace {
uint32_t buildseed = 0;
uint32_t buildrgb = 0;
ColorSource currentsource = dirtcolor;
} // namespace

uint32_t dirtcolor(int x, int y, int z)
{
    // Blends two neighbouring table entries in eighths: z = 20 gives t = 4, halfway between
    // entries 2 and 3. The table therefore needs one entry past the last z >> 3.
    int t = z & 7;
    int32_t lo = int32_t(DIRT_COLORS[z >> 3]);
    int32_t hi = int32_t(DIRT_COLORS[(z >> 3) + 1]);
    int32_t rb = (lo + ((((hi & 0x00FF00FF) - (lo & 0x00FF00FF)) * t) >> 3)) & 0x00FF00FF;
    int32_t g = (lo + ((((hi & 0x0000FF00) - (lo & 0x0000FF00)) * t) >> 3)) & 0x0000FF00;
    // Adds 0 to 16 per channel, red following x, green y and blue z, each repeating every 8
    // voxels.
    int32_t pattern = (((std::abs((x & 7) - 4) * 256) + std::abs((y & 7) - 4)) * 256 + std::abs((z & 7) - 4)) * 4;
    int32_t noise = (gamerandom() & 7) * 0x010101;
    return uint32_t(rb + g + pattern + noise) | 0x3F000000u;
}

uint32_t buildcolor(int, int, int)
{
    // The XOR touches just the low three bits of each channel, so a built block stays close to the
    // chosen colour.
    buildseed = buildseed * 27584621u + 1u;
    return (buildseed & 0x00070707u) ^ (buildrgb | 0x7F000000u);
}

void editsetcolorsource(ColorSource source, uint32_t blockcolor)
{
    currentsource = source;
    buildrgb = blockcolor & 0x00FFFFFFu;
}

ColorSource editcolorsource()
{
    return currentsource;
}

void buildcolorreset()
{
    buildseed = 0;
}
