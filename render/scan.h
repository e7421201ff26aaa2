#pragma once
// The column ray caster: per-frame scan context and the walk of one screen
// line's ray through the map columns.
#include "render/render.h"
#include "world/voxelmap.h"

struct ScanContext {
    int dirsign;               // +1 looking level or down, -1 looking up
    int cx, cy, cz;            // camera column and voxel layer
    float fracx, fracy;        // camera position inside its column
    // (pos.z - z) * 192 as signed 16-bit values; indexed by any header z.
    int16_t heighttable[272];
    const SlabHeader* camfirst; // first slab of the camera column
    const SlabHeader* camslab;  // slab whose air gap holds the camera
    int gaptop, gapbottom;      // first air z and first solid z of that gap
};
extern ScanContext scancontext;

// Fills the scan context from the camera; false when the camera is not in air
// (or outside the map), and then nothing is drawn.
bool scanprepare();

// Casts one ray along the screen line from (x0, y0) (vanishing-point end) to
// (x1, y1) (screen edge) and fills its n + 1 entries; entry 0 is the upper end.
void scanray(int n, float x0, float y0, float x1, float y1, RayEntry* entries);
