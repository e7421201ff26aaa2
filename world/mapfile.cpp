// Map files: validation of untrusted bytes, placement at heap word 1, the
// loader that rebuilds the derived state, and saving.
#include "world/mapfile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "world/detach.h"
#include "world/edit.h"
#include "world/voxelmap.h"

namespace {

// Columns on the map edge, which loading repairs: rows 0 and 511 whole, and
// the first and last column of every row between.
constexpr int BORDER_COLUMNS = 4 * MAP_SIZE - 4;

// The i-th border column in index order.
void bordercolumn(int i, int* x, int* y)
{
    if (i < MAP_SIZE) {
        *x = i, *y = 0;
        return;
    }
    i -= MAP_SIZE;
    if (i < 2 * (MAP_SIZE - 2)) {
        *x = i & 1 ? MAP_SIZE - 1 : 0, *y = 1 + i / 2;
        return;
    }
    *x = i - 2 * (MAP_SIZE - 2), *y = MAP_SIZE - 1;
}

// Most words a compiled column takes: a header and a colour for each voxel
// from its top down, since every slab header after the first stands for an
// air gap or a hidden voxel, neither of which has a colour.
int compiledwordsbound(int top)
{
    return 1 + MAP_DEPTH - top;
}

int refuse(MapProblem* problem, int column, long offset, const char* format, ...)
{
    if (problem) {
        problem->column = column;
        problem->offset = offset;
        va_list args;
        va_start(args, format);
        vsnprintf(problem->text, sizeof problem->text, format, args);
        va_end(args);
    }
    return 0;
}

// True when column (x, y) holds a solid voxel without colour at some z <= 62.
bool hashiddenvoxel(int x, int y)
{
    const SlabHeader* h = mapcolumn(x, y);
    while (h->nextoffset) {
        const SlabHeader* next = slabnext(h);
        if (h->topend + 1 < next->airstart - slabbottomcount(h))
            return true;
        h = next;
    }
    return h->topend < MAP_DEPTH - 2;
}

// Recompiles a border column and its four neighbours, which colours the
// voxels that face air across the map edge.
void repaircolumn(int x, int y)
{
    editbegin(x, y);
    editflush();
}

// Border repairs until none is due. Every column a repair compiles keeps only
// the colours its surface needs, so a border column passed over at its turn
// can lose colours to a later neighbour's repair; it is repaired then too, so
// that loading the saved result finds nothing more to change.
void repairborders()
{
    static bool repaired[BORDER_COLUMNS];
    for (int i = 0; i < BORDER_COLUMNS; i++) {
        int x, y;
        bordercolumn(i, &x, &y);
        repaired[i] = hashiddenvoxel(x, y);
        if (repaired[i])
            repaircolumn(x, y);
    }
    for (bool again = true; again;) {
        again = false;
        for (int i = 0; i < BORDER_COLUMNS; i++) {
            int x, y;
            bordercolumn(i, &x, &y);
            if (!repaired[i] && hashiddenvoxel(x, y)) {
                repaircolumn(x, y);
                repaired[i] = again = true;
            }
        }
    }
}

bool onborder(int column)
{
    int x = column & (MAP_SIZE - 1), y = column / MAP_SIZE;
    return x == 0 || y == 0 || x == MAP_SIZE - 1 || y == MAP_SIZE - 1;
}

} // namespace

// Every border column may be repaired once, each repair compiling it and its
// four neighbours.
long maprepairwordsbound(const uint8_t* tops)
{
    long words = 0;
    for (int i = 0; i < BORDER_COLUMNS; i++) {
        int x, y;
        bordercolumn(i, &x, &y);
        const int near[5][2] = {{x, y}, {x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& c : near)
            words += compiledwordsbound(tops[columnindex(c[0] & (MAP_SIZE - 1), c[1] & (MAP_SIZE - 1))]);
    }
    return words;
}

int mapvalidate(const uint8_t* bytes, size_t length, MapProblem* problem)
{
    if (length > size_t(MAP_FILE_MAX_BYTES))
        return refuse(problem, -1, 0, "%zu bytes is more than the %ld a map can hold", length, MAP_FILE_MAX_BYTES);
    if (length % 4)
        return refuse(problem, -1, 0, "%zu bytes is not a whole number of 4-byte words", length);
    static uint8_t tops[MAP_COLUMNS];
    bool repairs = false;
    size_t at = 0;
    for (int column = 0; column < MAP_COLUMNS; column++) {
        if (at == length)
            return refuse(problem, column, long(at), "the data ends before column %d of %d", column, MAP_COLUMNS);
        int previoustopstart = -1, previoustopend = -1, previousbottom = 0;
        bool hidden = false;
        for (;;) {
            // at is a header inside the data: the walk moves on only to headers that are.
            int nextoffset = bytes[at], topstart = bytes[at + 1], topend = bytes[at + 2], airstart = bytes[at + 3];
            if (topstart >= MAP_DEPTH || airstart >= MAP_DEPTH || topend >= MAP_DEPTH || topend + 1 < topstart ||
                airstart > topstart)
                return refuse(problem, column, long(at), "column %d has a slab with impossible heights", column);
            if (previoustopstart >= 0) {
                if (airstart <= previoustopstart || previoustopend >= airstart)
                    return refuse(problem, column, long(at), "column %d has slabs out of order", column);
                if (airstart - previousbottom <= previoustopend)
                    return refuse(problem, column, long(at), "column %d has overlapping colour lists", column);
                hidden = hidden || previoustopend + 1 < airstart - previousbottom;
            } else {
                tops[column] = uint8_t(topstart);
            }
            if (nextoffset == 0) {
                size_t slabbytes = 4 * size_t(topend - topstart + 2);
                if (slabbytes > length - at)
                    return refuse(problem, column, long(at), "the data ends inside column %d of %d", column,
                                  MAP_COLUMNS);
                hidden = hidden || topend < MAP_DEPTH - 2;
                at += slabbytes;
                break;
            }
            int bottom = nextoffset - 2 - (topend - topstart);
            if (bottom < 0)
                return refuse(problem, column, long(at), "column %d has a slab shorter than its colours", column);
            if (4 * size_t(nextoffset) + 4 > length - at)
                return refuse(problem, column, long(at), "the data ends inside column %d of %d", column, MAP_COLUMNS);
            previoustopstart = topstart;
            previoustopend = topend;
            previousbottom = bottom;
            at += 4 * size_t(nextoffset);
        }
        repairs = repairs || (hidden && onborder(column));
    }
    if (at != length)
        return refuse(problem, -1, long(at), "%zu bytes follow the last column", length - at);
    // Loading must never run out of column heap: the repairs' new columns go
    // behind the data.
    long needed = repairs ? maprepairwordsbound(tops) : 0;
    long free = long(HEAP_WORDS) - 1 - long(length / 4);
    if (needed >= free)
        return refuse(problem, -1, long(length),
                      "%zu bytes leave %ld words of the column heap, and loading may need %ld for border repairs",
                      length, free, needed);
    return 1;
}

int mapplace(const uint8_t* bytes, size_t length, MapProblem* problem)
{
    if (!mapvalidate(bytes, length, problem))
        return 0;
    memcpy(&voxelmap.columnheap[1], bytes, length);
    return 1;
}

int mapreadfile(const char* path, MapProblem* problem)
{
    // Only a regular file is opened: opening a FIFO would wait for a writer
    // for ever, and a directory or device has no map length.
    struct stat info;
    if (stat(path, &info) != 0)
        return MAPREAD_MISSING;
    if (!S_ISREG(info.st_mode)) {
        refuse(problem, -1, 0, "it is not a regular file");
        return MAPREAD_REFUSED;
    }
    // Non-blocking, so that a FIFO put there since the check cannot hang the open.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return MAPREAD_MISSING;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        refuse(problem, -1, 0, "it is not a regular file");
        return MAPREAD_REFUSED;
    }
    if (info.st_size > MAP_FILE_MAX_BYTES) {
        close(fd);
        refuse(problem, -1, 0, "%lld bytes is more than the %ld a map can hold", (long long)info.st_size,
               MAP_FILE_MAX_BYTES);
        return MAPREAD_REFUSED;
    }
    size_t length = size_t(info.st_size);
    auto* bytes = static_cast<uint8_t*>(malloc(length + 1));
    size_t got = 0;
    while (bytes && got < length) {
        ssize_t n = read(fd, bytes + got, length - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fd);
    int result = MAPREAD_REFUSED;
    if (!bytes)
        refuse(problem, -1, 0, "out of memory for %zu bytes", length);
    else if (got != length)
        refuse(problem, -1, long(got), "only %zu of %zu bytes could be read", got, length);
    else if (mapplace(bytes, got, problem))
        result = MAPREAD_OK;
    free(bytes);
    return result;
}

void mapload()
{
    uint32_t at = 1;
    for (int i = 0; i < MAP_COLUMNS; i++) {
        voxelmap.columntable[i] = at;
        at += uint32_t(mapcolumnbytes(at)) / 4;
    }
    mapsetallocation(at);
    editsetcolorsource(dirtcolor, 0);
    repairborders();
    // Shading comes last, so that the colours a repair gave a column already
    // passed get their shade too.
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++)
            mapshadecolumn(x, y);
    detachclear();
}

int mapsave(FILE* stream)
{
    bool ok = true;
    for (int i = 0; i < MAP_COLUMNS && ok; i++) {
        uint32_t column = voxelmap.columntable[i];
        size_t bytes = size_t(mapcolumnbytes(column));
        ok = fwrite(&voxelmap.columnheap[column], 1, bytes, stream) == bytes;
    }
    return fclose(stream) == 0 && ok;
}
