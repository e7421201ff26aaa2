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

#include "platform/clock.h"
#include "world/detach.h"
#include "world/edit.h"
#include "world/voxelmap.h"

namespace {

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

bool onborder(int x, int y)
{
    return x == 0 || y == 0 || x == MAP_SIZE - 1 || y == MAP_SIZE - 1;
}

} // namespace

int mapvalidate(const uint8_t* bytes, size_t length, MapProblem* problem)
{
    if (length > size_t(MAP_FILE_MAX_BYTES))
        return refuse(problem, -1, 0, "%zu bytes is more than the %ld a map can hold", length, MAP_FILE_MAX_BYTES);
    if (length % 4)
        return refuse(problem, -1, 0, "%zu bytes is not a whole number of 4-byte words", length);
    size_t at = 0;
    for (int column = 0; column < MAP_COLUMNS; column++) {
        int previoustopstart = -1, previoustopend = -1, previousbottom = 0;
        for (;;) {
            if (at + 4 > length)
                return refuse(problem, column, long(at), "the data ends inside column %d of %d", column, MAP_COLUMNS);
            int nextoffset = bytes[at], topstart = bytes[at + 1], topend = bytes[at + 2], airstart = bytes[at + 3];
            if (topstart >= MAP_DEPTH || airstart >= MAP_DEPTH || topend >= MAP_DEPTH || topend + 1 < topstart ||
                airstart > topstart)
                return refuse(problem, column, long(at), "column %d has a slab with impossible heights", column);
            if (previoustopstart >= 0) {
                if (airstart <= previoustopstart || previoustopend >= airstart)
                    return refuse(problem, column, long(at), "column %d has slabs out of order", column);
                if (airstart - previousbottom <= previoustopend)
                    return refuse(problem, column, long(at), "column %d has overlapping colour lists", column);
            }
            if (nextoffset == 0) {
                size_t slabbytes = 4 * size_t(topend - topstart + 2);
                if (at + slabbytes > length)
                    return refuse(problem, column, long(at), "the data ends inside column %d of %d", column,
                                  MAP_COLUMNS);
                at += slabbytes;
                break;
            }
            int bottom = nextoffset - 2 - (topend - topstart);
            if (bottom < 0)
                return refuse(problem, column, long(at), "column %d has a slab shorter than its colours", column);
            previoustopstart = topstart;
            previoustopend = topend;
            previousbottom = bottom;
            at += 4 * size_t(nextoffset);
        }
    }
    if (at != length)
        return refuse(problem, -1, long(at), "%zu bytes follow the last column", length - at);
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
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++) {
            // Border columns face the opposite edge, which the file's colours may not cover.
            if (onborder(x, y) && hashiddenvoxel(x, y)) {
                editbegin(x, y);
                editflush();
            }
            mapshadecolumn(x, y);
        }
    detachclear();
    clockreset();
    clocknow();
    framedelta = 0;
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
