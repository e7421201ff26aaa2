// KV6 model files: a 32-byte header, the voxel records, the slice counts and
// the column counts, little-endian. Every size, count and voxel is checked
// before a model block exists, so the drawer and the client only ever see
// models whose arrays hold what their header says.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render/kv6.h"

namespace {

constexpr size_t HEADER_BYTES = 32;
// Far above any model the game draws; keeps a hostile header from asking for
// gigabytes and every count and index inside 32 bits.
constexpr uint64_t MAX_DATA_BYTES = uint64_t(1) << 26;

void setproblem(char* problem, int problemsize, const char* format, ...)
{
    if (!problem || problemsize <= 0)
        return;
    va_list args;
    va_start(args, format);
    vsnprintf(problem, size_t(problemsize), format, args);
    va_end(args);
}

int32_t read32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

uint16_t read16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

float readfloat(const uint8_t* p)
{
    uint32_t bits = uint32_t(read32(p));
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

struct Header {
    int32_t xsize, ysize, zsize, voxelcount;
    float xpivot, ypivot, zpivot;
    uint64_t databytes; // voxels, slice counts and column counts
};

// Reads and checks the header; false with the reason in problem.
bool readheader(const uint8_t* bytes, size_t length, Header* h, char* problem, int problemsize)
{
    if (length < HEADER_BYTES) {
        setproblem(problem, problemsize, "truncated header (%zu of %zu bytes)", length, HEADER_BYTES);
        return false;
    }
    h->xsize = read32(bytes + 4);
    h->ysize = read32(bytes + 8);
    h->zsize = read32(bytes + 12);
    h->xpivot = readfloat(bytes + 16);
    h->ypivot = readfloat(bytes + 20);
    h->zpivot = readfloat(bytes + 24);
    h->voxelcount = read32(bytes + 28);
    if (h->xsize < 0 || h->ysize < 0 || h->zsize < 0 || h->voxelcount < 0) {
        setproblem(problem, problemsize, "negative size or count (%d x %d x %d, %d voxels)", h->xsize, h->ysize,
                   h->zsize, h->voxelcount);
        return false;
    }
    // Each term is below 2^34, so the sum cannot wrap.
    h->databytes = 8 * uint64_t(h->voxelcount) + 4 * uint64_t(h->xsize) + 2 * uint64_t(h->xsize) * uint64_t(h->ysize);
    if (h->databytes > MAX_DATA_BYTES) {
        setproblem(problem, problemsize, "sizes too large (%d x %d, %d voxels)", h->xsize, h->ysize, h->voxelcount);
        return false;
    }
    return true;
}

// Checks that the counts add up and every voxel lies in the model's box,
// stored top first without repeats; false with the reason in problem.
bool checklayout(const Header& h, const uint8_t* voxels, const uint8_t* slices, const uint8_t* columns,
                 char* problem, int problemsize)
{
    int64_t total = 0;
    for (int32_t x = 0; x < h.xsize; x++) {
        int32_t slice = read32(slices + 4 * size_t(x));
        int64_t insum = 0;
        for (int32_t y = 0; y < h.ysize; y++)
            insum += read16(columns + 2 * (size_t(x) * size_t(h.ysize) + size_t(y)));
        if (slice != insum) {
            setproblem(problem, problemsize, "slice %d holds %d voxels but its columns hold %lld", x, slice,
                       (long long)insum);
            return false;
        }
        total += insum;
    }
    if (total != h.voxelcount) {
        setproblem(problem, problemsize, "columns hold %lld voxels but the header says %d", (long long)total,
                   h.voxelcount);
        return false;
    }
    size_t i = 0;
    for (size_t column = 0; column < size_t(h.xsize) * size_t(h.ysize); column++) {
        unsigned count = read16(columns + 2 * column);
        int previous = -1;
        for (unsigned k = 0; k < count; k++, i++) {
            const uint8_t* v = voxels + 8 * i;
            int z = read16(v + 4);
            if (z >= h.zsize) {
                setproblem(problem, problemsize, "voxel %zu: z %d not below zsize %d", i, z, h.zsize);
                return false;
            }
            if (z <= previous) {
                setproblem(problem, problemsize, "voxel %zu: z %d does not follow z %d of its column", i, z,
                           previous);
                return false;
            }
            if (v[6] & ~0x3F) {
                setproblem(problem, problemsize, "voxel %zu: face bits 0x%02X beyond the six faces", i, v[6]);
                return false;
            }
            previous = z;
        }
    }
    return true;
}

} // namespace

KV6Model* parsekv6(const uint8_t* bytes, size_t length, char* problem, int problemsize)
{
    Header h;
    if (!readheader(bytes, length, &h, problem, problemsize))
        return nullptr;
    if (length - HEADER_BYTES < h.databytes) {
        setproblem(problem, problemsize, "truncated (%zu bytes, the header needs %llu)", length,
                   (unsigned long long)(HEADER_BYTES + h.databytes));
        return nullptr;
    }
    const uint8_t* voxels = bytes + HEADER_BYTES;
    const uint8_t* slices = voxels + 8 * size_t(h.voxelcount);
    const uint8_t* columns = slices + 4 * size_t(h.xsize);
    if (!checklayout(h, voxels, slices, columns, problem, problemsize))
        return nullptr;

    KV6Model* m = kv6allocate(h.xsize, h.ysize, h.zsize, h.voxelcount);
    if (!m) {
        setproblem(problem, problemsize, "out of memory");
        return nullptr;
    }
    m->xpivot = h.xpivot;
    m->ypivot = h.ypivot;
    m->zpivot = h.zpivot;
    for (int32_t i = 0; i < h.voxelcount; i++) {
        const uint8_t* v = voxels + 8 * size_t(i);
        m->voxels[i] = {uint32_t(read32(v)), read16(v + 4), v[6], v[7]};
    }
    for (int32_t x = 0; x < h.xsize; x++)
        m->slicecounts[x] = read32(slices + 4 * size_t(x));
    for (size_t c = 0; c < size_t(h.xsize) * size_t(h.ysize); c++)
        m->columncounts[c] = read16(columns + 2 * c);
    return m;
}

KV6Model* loadkv6(const char* path, char* problem, int problemsize)
{
    char name[1024];
    if (strlen(path) >= sizeof name) {
        setproblem(problem, problemsize, "could not load kv6 file %.64s...: name too long", path);
        return nullptr;
    }
    strcpy(name, path);
    for (char* c = name; *c; c++)
        if (*c == '\\')
            *c = '/';

    FILE* f = fopen(name, "rb");
    if (!f) {
        setproblem(problem, problemsize, "could not load kv6 file %s: cannot open it", name);
        return nullptr;
    }
    // The header says how much follows; bytes beyond that (a palette, say)
    // are not read.
    std::vector<uint8_t> bytes(HEADER_BYTES);
    char reason[160];
    Header h;
    size_t got = fread(bytes.data(), 1, HEADER_BYTES, f);
    KV6Model* model = nullptr;
    if (readheader(bytes.data(), got, &h, reason, sizeof reason)) {
        bytes.resize(HEADER_BYTES + size_t(h.databytes));
        got += fread(bytes.data() + HEADER_BYTES, 1, size_t(h.databytes), f);
        model = parsekv6(bytes.data(), got, reason, sizeof reason);
    }
    if (ferror(f)) {
        freekv6(model);
        model = nullptr;
        snprintf(reason, sizeof reason, "read error");
    }
    fclose(f);
    if (!model)
        setproblem(problem, problemsize, "could not load kv6 file %s: %s", name, reason);
    return model;
}

void freekv6(KV6Model* model)
{
    kv6free(model);
}
