// The edit batch: span lists of three consecutive rows in a ring. Rows are
// compiled one row behind the row being edited, because editing a row also
// changes the columns of the rows on either side.
#include <cstring>

#include "world/edit.h"
#include "world/editinternal.h"
#include "world/voxelmap.h"

namespace {

struct EditBatch {
    int32_t lists[3][MAP_SIZE][SPAN_LIST_CAPACITY]; // ring of row slots
    uint32_t filled[3][MAP_SIZE]; // a list is present when its stamp equals the slot's
    uint32_t slotstamp[3];
    uint32_t stamp;
    bool open;
    int current; // slot of currentrow
    int currentrow;
    int firstx, lastx;
    bool justopened; // narrows the next compiled row to firstx..lastx
    uint32_t buildbuffer[512];
};

EditBatch batch;

void freshslot(int slot)
{
    batch.slotstamp[slot] = ++batch.stamp;
}

// Span list of column x in the slot holding row y, read from the map if absent.
const int32_t* slotlist(int slot, int x, int y)
{
    x &= MAP_SIZE - 1;
    int32_t* list = batch.lists[slot][x];
    if (batch.filled[slot][x] != batch.slotstamp[slot]) {
        mapspans(x, y, list);
        batch.filled[slot][x] = batch.slotstamp[slot];
    }
    return list;
}

void rotate()
{
    batch.current = (batch.current + 1) % 3;
    freshslot(batch.current);
    batch.currentrow++;
}

// Compiles row currentrow - 1 from the three slots and writes the new columns.
void compilerow()
{
    int r = batch.currentrow - 1;
    int above = (batch.current + 1) % 3, row = (batch.current + 2) % 3, below = batch.current;
    int xa = batch.firstx, xb = batch.lastx;
    if (batch.justopened)
        batch.justopened = false;
    else {
        xa--;
        xb++;
    }
    int count = xb - xa + 1;
    if (count > MAP_SIZE) {
        xa = 0;
        count = MAP_SIZE;
    }
    for (int i = 0; i < count; i++) {
        int x = (xa + i) & (MAP_SIZE - 1);
        int bytes = compilecolumn(x, r, slotlist(row, x, r), slotlist(row, x - 1, r), slotlist(row, x + 1, r),
                                  slotlist(above, x, r - 1), slotlist(below, x, r + 1), batch.buildbuffer);
        uint32_t& entry = voxelmap.columntable[columnindex(x, r)];
        mapfree(entry);
        entry = mapalloc(bytes);
        memcpy(&voxelmap.columnheap[entry], batch.buildbuffer, size_t(bytes));
    }
}

} // namespace

int32_t* editbegin(int x, int y)
{
    x &= MAP_SIZE - 1;
    if (!batch.open) {
        batch.open = true;
        batch.currentrow = y;
        batch.current = 0;
        for (int s = 0; s < 3; s++)
            freshslot(s);
        batch.firstx = x;
        batch.justopened = true;
    } else if (y != batch.currentrow) {
        compilerow();
        rotate();
        batch.firstx = x;
    }
    batch.lastx = x;
    int32_t* list = batch.lists[batch.current][x];
    mapspans(x, y, list);
    batch.filled[batch.current][x] = batch.slotstamp[batch.current];
    return list;
}

void editflush()
{
    if (!batch.open)
        return;
    compilerow(); // the row before the last edited row
    rotate();
    compilerow(); // the last edited row; the row after it is read fresh
    rotate();
    batch.justopened = true;
    compilerow(); // the row after it, only where the edited columns touch it
    batch.open = false;
}

void editreset()
{
    batch.open = false;
    buildcolorreset();
}
