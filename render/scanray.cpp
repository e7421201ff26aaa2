// Walks one ray across the map columns, one column boundary at a time. The
// entries of the ray that are still unfilled form windows (runs of entries
// that can see through the same air gaps); each column fills walls, ceilings
// and floors from the window ends inwards and splits a window where a slab
// blocks its middle.
#include <cmath>

#include "render/rounding.h"
#include "render/scan.h"

ScanContext scancontext;

namespace {

constexpr int MAX_WINDOWS = 65;
constexpr uint32_t SKY_COLOR = 0;

struct ScanWindow {
    int first, last;       // entries still open, first <= last
    int ztop, zbottom;     // lowest ceiling and highest floor met so far
    uint32_t toph, topv;   // direction of entry first (20 fraction bits)
    uint32_t both, botv;   // direction of entry last
};

// > 0 when direction (h, v) passes below height z at scaled distance d.
inline int32_t heighttest(uint32_t h, uint32_t v, int z, uint32_t d)
{
    return int32_t(int16_t(int32_t(h) >> 16)) * scancontext.heighttable[z] +
           int32_t(int16_t(int32_t(v) >> 16)) * int32_t(int16_t(d >> 16));
}

inline const uint32_t* slabwords(const SlabHeader* s)
{
    return reinterpret_cast<const uint32_t*>(s);
}

struct RayWalk {
    RayEntry* entries;
    uint32_t steph, stepv;
    ScanWindow windows[MAX_WINDOWS];
    int count;

    // The fills write the window's end entry and move that end inwards for
    // as long as the end's ray passes the height test; the colour is the
    // face colour of *word. They answer true when the window has closed.
    // The window's ends are kept in locals: the entry stores could otherwise
    // alias them.
    bool filltopwhile(ScanWindow& w, int z, uint32_t d, const uint32_t* word, int darkening, uint32_t distance)
    {
        const int32_t H = scancontext.heighttable[z], D = int16_t(d >> 16);
        uint32_t h = w.toph, v = w.topv;
        auto above = [&] { return int32_t(int16_t(int32_t(h) >> 16)) * H + int32_t(int16_t(int32_t(v) >> 16)) * D <= 0; };
        if (!above())
            return false;
        const RayEntry entry = {facecolor(*word, darkening), distance};
        const uint32_t sh = steph, sv = stepv;
        int first = w.first;
        const int last = w.last;
        RayEntry* const out = entries;
        bool closed = false;
        do {
            out[first++] = entry;
            h += sh;
            v += sv;
            if (first > last) {
                closed = true;
                break;
            }
        } while (above());
        w.first = first;
        w.toph = h;
        w.topv = v;
        return closed;
    }
    bool fillbottomwhile(ScanWindow& w, int z, uint32_t d, const uint32_t* word, int darkening, uint32_t distance)
    {
        const int32_t H = scancontext.heighttable[z], D = int16_t(d >> 16);
        uint32_t h = w.both, v = w.botv;
        auto below = [&] { return int32_t(int16_t(int32_t(h) >> 16)) * H + int32_t(int16_t(int32_t(v) >> 16)) * D > 0; };
        if (!below())
            return false;
        const RayEntry entry = {facecolor(*word, darkening), distance};
        const uint32_t sh = steph, sv = stepv;
        const int first = w.first;
        int last = w.last;
        RayEntry* const out = entries;
        bool closed = false;
        do {
            out[last--] = entry;
            h -= sh;
            v -= sv;
            if (first > last) {
                closed = true;
                break;
            }
        } while (below());
        w.last = last;
        w.both = h;
        w.botv = v;
        return closed;
    }

    // Draws window w against slab s, the slab whose air gap it looks through.
    // Answers true when the window closed.
    bool drawwindow(ScanWindow& w, const SlabHeader* s, bool firstslab, uint32_t near, uint32_t far,
                    int walldark)
    {
        const uint32_t* words = slabwords(s);
        // Front wall: the side of s facing the ray, from the floor upwards.
        for (int z = w.zbottom - 1; z >= s->topstart; z--)
            if (fillbottomwhile(w, z, near, words + 1 + (z - s->topstart), walldark, near))
                return true;
        w.zbottom = s->topstart;
        if (!firstslab) {
            // Back wall: the lower side of the slab above, downwards.
            for (int z = w.ztop; z < s->airstart; z++)
                if (filltopwhile(w, z + 1, near, words - (s->airstart - z), walldark, near))
                    return true;
            w.ztop = s->airstart;
            if (filltopwhile(w, w.ztop, far, words - 1, facedarkening[FACE_BOTTOM], far))
                return true;
        }
        return fillbottomwhile(w, w.zbottom, far, words + 1, facedarkening[FACE_TOP], far);
    }

    void removewindow(int i)
    {
        for (int k = i; k + 1 < count; k++)
            windows[k] = windows[k + 1];
        count--;
    }

    // Handles every window of one column, the highest first; false when the
    // scan of this ray is over.
    bool column(const SlabHeader* first, uint32_t near, uint32_t far, int walldark)
    {
        const SlabHeader* s = first;
        int i = count - 1;
        while (i >= 0) {
            ScanWindow& w = windows[i];
            for (;;) {
                if (!s->nextoffset)
                    break;
                if (heighttest(w.toph, w.topv, s->topend + 1, near) > 0) {
                    s = slabnext(s);
                    continue;
                }
                const SlabHeader* below = slabnext(s);
                if (heighttest(w.both, w.botv, below->airstart, near) <= 0)
                    break;
                // The slab blocks the middle of the window: the part at or
                // above its top colour run stays, the rest looks below it.
                int z = s->topend + 1;
                int k = w.last;
                uint32_t dh = w.both, dv = w.botv;
                while (k - 16 >= w.first && heighttest(dh - 16 * steph, dv - 16 * stepv, z, near) > 0) {
                    dh -= 16 * steph;
                    dv -= 16 * stepv;
                    k -= 16;
                }
                while (k > w.first && heighttest(dh, dv, z, near) > 0) {
                    dh -= steph;
                    dv -= stepv;
                    k--;
                }
                if (k >= w.last)
                    break;
                if (count == MAX_WINDOWS)
                    return false;
                for (int m = count; m > i + 1; m--)
                    windows[m] = windows[m - 1];
                count++;
                ScanWindow& upper = windows[i + 1];
                upper = {w.first, k, w.ztop, below->airstart, w.toph, w.topv, dh, dv};
                w.first = k + 1;
                w.ztop = below->airstart;
                w.toph = dh + steph;
                w.topv = dv + stepv;
                if (drawwindow(upper, s, s == first, near, far, walldark))
                    removewindow(i + 1);
            }
            if (drawwindow(w, s, s == first, near, far, walldark)) {
                removewindow(i);
                if (!count)
                    return false;
            }
            i--;
        }
        return true;
    }

    void fillsky()
    {
        for (int i = 0; i < count; i++)
            for (int k = windows[i].first; k <= windows[i].last; k++)
                entries[k] = {SKY_COLOR, MAX_SCAN_DISTANCE};
    }
};

// Scaled distance between boundaries of one axis; 0 when the axis is never
// crossed (an infinite or too large product).
inline int32_t axisstep(float k)
{
    int32_t d = roundint(std::fabs(k) * float(DEPTH_SCALE));
    return d > 0 ? d : 0;
}

} // namespace

bool scanprepare()
{
    ScanContext& c = scancontext;
    const ViewCamera& v = viewcamera;
    c.dirsign = v.forward.z >= 0 ? 1 : -1;
    if (!(v.pos.x >= 0 && v.pos.x < MAP_SIZE && v.pos.y >= 0 && v.pos.y < MAP_SIZE && std::isfinite(v.pos.z)))
        return false;
    c.cx = int(v.pos.x);
    c.cy = int(v.pos.y);
    c.fracx = v.pos.x - float(c.cx);
    c.fracy = v.pos.y - float(c.cy);
    float z = std::floor(v.pos.z);
    c.cz = z < -1000 ? -1000 : (z > 1000 ? 1000 : int(z));
    int64_t zfix = roundint64(v.pos.z * float(DEPTH_SCALE));
    for (int i = 0; i < 272; i++)
        c.heighttable[i] = int16_t(uint16_t(((zfix - int64_t(i) * DEPTH_SCALE) >> 16) & 0xFFFF));

    const SlabHeader* s = mapcolumn(c.cx, c.cy);
    c.camfirst = s;
    if (c.cz < s->topstart) {
        c.gaptop = 0;
    } else {
        do {
            if (!s->nextoffset)
                return false;
            s = slabnext(s);
        } while (c.cz >= s->topstart);
        if (c.cz < s->airstart)
            return false;
        c.gaptop = s->airstart;
    }
    c.gapbottom = s->topstart;
    c.camslab = s;
    return true;
}

void scanray(int n, float x0, float y0, float x1, float y1, RayEntry* entries)
{
    const ScanContext& c = scancontext;
    const ViewCamera& v = viewcamera;
    const Vec3 c0 = v.corner[0];
    float vz0 = c0.z + v.right.z * x0 + v.down.z * y0;
    float dx = c0.x + v.right.x * x1 + v.down.x * y1;
    float dy = c0.y + v.right.y * x1 + v.down.y * y1;
    float vz1 = c0.z + v.right.z * x1 + v.down.z * y1;
    float len = std::sqrt(dx * dx + dy * dy);
    float kx = len / dx, ky = len / dy;
    float hs = std::fabs(dy) < std::fabs(dx) ? (c0.x + v.right.x * x0 + v.down.x * y0) * kx
                                             : (c0.y + v.right.y * x0 + v.down.y * y0) * ky;
    if (hs < 0)
        hs = 0;
    float rcp = n < 1312 ? reciprocals[n] : 1048576.0f / float(n);

    RayWalk walk;
    walk.entries = entries;
    ScanWindow& w = walk.windows[0];
    if (c.dirsign < 0) {
        w.toph = uint32_t(roundint(hs * 1048576.0f));
        w.topv = uint32_t(roundint(vz0 * 1048576.0f));
        walk.steph = uint32_t(roundint((len - hs) * rcp));
        walk.stepv = uint32_t(roundint((vz1 - vz0) * rcp));
    } else {
        w.toph = uint32_t(roundint(len * 1048576.0f));
        w.topv = uint32_t(roundint(vz1 * 1048576.0f));
        walk.steph = uint32_t(roundint((hs - len) * rcp));
        walk.stepv = uint32_t(roundint((vz0 - vz1) * rcp));
    }
    w.both = w.toph + uint32_t(n) * walk.steph;
    w.botv = w.topv + uint32_t(n) * walk.stepv;
    w.first = 0;
    w.last = n;
    w.ztop = c.gaptop;
    w.zbottom = c.gapbottom;
    walk.count = 1;

    // Boundary distances per axis; an axis with no step is never crossed.
    int32_t stepx = axisstep(kx), stepy = axisstep(ky);
    int movex = dx < 0 ? -1 : 1, movey = dy < 0 ? -1 : 1;
    uint32_t nextx = 0x7FFFFFFF, nexty = 0x7FFFFFFF;
    if (stepx)
        nextx = uint32_t(roundint(float(stepx) * (movex < 0 ? c.fracx : 1.0f - c.fracx)));
    if (stepy)
        nexty = uint32_t(roundint(float(stepy) * (movey < 0 ? c.fracy : 1.0f - c.fracy)));
    const int darkx = facedarkening[FACE_X];
    const int darky = facedarkening[movey > 0 ? FACE_YPLUS : FACE_YMINUS];

    // Camera column: only its own ceiling and floor can be seen.
    bool crossx = nextx <= nexty;
    uint32_t far;
    if (crossx) {
        far = nextx & 0xFFFF0000u;
        nextx += uint32_t(stepx);
    } else {
        far = nexty & 0xFFFF0000u;
        nexty += uint32_t(stepy);
    }
    {
        const SlabHeader* s = c.camslab;
        if (s != c.camfirst && walk.filltopwhile(w, w.ztop, far, slabwords(s) - 1, facedarkening[FACE_BOTTOM], far))
            return;
        if (walk.fillbottomwhile(w, w.zbottom, far, slabwords(s) + 1, facedarkening[FACE_TOP], far))
            return;
    }

    int x = c.cx, y = c.cy;
    for (;;) {
        int walldark;
        if (crossx) {
            x = (x + movex) & (MAP_SIZE - 1);
            walldark = darkx;
        } else {
            y = (y + movey) & (MAP_SIZE - 1);
            walldark = darky;
        }
        uint32_t near = far;
        crossx = nextx <= nexty;
        uint32_t next = crossx ? nextx : nexty;
        if (next > MAX_SCAN_DISTANCE) {
            walk.fillsky();
            return;
        }
        far = next & 0xFFFF0000u;
        if (crossx)
            nextx += uint32_t(stepx);
        else
            nexty += uint32_t(stepy);
        // The column after this one is known already: start fetching it.
        _mm_prefetch(reinterpret_cast<const char*>(crossx ? mapcolumn(x + movex, y) : mapcolumn(x, y + movey)),
                     _MM_HINT_T0);
        if (!walk.column(mapcolumn(x, y), near, far, walldark))
            return;
    }
}
