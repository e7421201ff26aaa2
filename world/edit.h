#pragma once
// Every change to the world goes through here. An edit never patches a
// column's bytes: each touched column's span list is changed, then each column
// whose surface may have changed (the edited ones and their four neighbours)
// is compiled anew into space from the word allocator.
#include <cstdint>

// Solid spans of one column: t0, b0, ..., tn, 64. Span i is solid from ti to
// bi - 1. At most 32 spans; buffers hold SPAN_LIST_CAPACITY values.
constexpr int SPAN_LIST_CAPACITY = 128;

// A box of voxels with exclusive upper bounds: x0 <= x < x1 and so on.
struct MapBox {
    int x0, y0, z0;
    int x1, y1, z1;
};

// Colour of a newly coloured voxel.
using ColorSource = uint32_t (*)(int x, int y, int z);

// Dirt colour of a voxel uncovered by digging (shade 63); draws one random number.
uint32_t dirtcolor(int x, int y, int z);
// Colour of a built block: the current block colour with its low three bits per
// channel flipped from a seed that starts at 0 (shade 127).
uint32_t buildcolor(int x, int y, int z);
// Chooses the colour source of the next compiles; blockcolor feeds buildcolor.
void editsetcolorsource(ColorSource source, uint32_t blockcolor);

// Word allocator over the column heap. mapalloc ends the program with exit
// code -1 when the heap has no free run of the size asked for.
uint32_t mapalloc(int bytes);
void mapfree(uint32_t column);

void spaninsert(int32_t* list, int z0, int z1); // makes z0..z1-1 solid
void spanremove(int32_t* list, int z0, int z1); // makes z0..z1-1 air (z = 63 never)

// Edit batch: rows in ascending order, x not decreasing within a row. editbegin
// returns the span list of (x, y) to change; editflush compiles what is pending.
int32_t* editbegin(int x, int y);
void editflush();

// Builds column (x, y) into out (at least 512 words) from its own span list and
// its neighbours' (x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1), keeping the
// colours of the old column; returns the new length in bytes.
int compilecolumn(int x, int y, const int32_t* own, const int32_t* west, const int32_t* east,
                  const int32_t* north, const int32_t* south, uint32_t* out);

// The four edit operations. Coordinates are 0..511 in x and y.
void mapbuild(int x, int y, int z, uint32_t rgb);
void mapremoveone(int x, int y, int z);
void mapremovecolumn3(int x, int y, int z);
void mapremovebox3(int x, int y, int z);

// Resets the batch and the build-colour seed (program start).
void editreset();
