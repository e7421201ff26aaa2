// Walks one ray across the map columns, one column boundary at a time. The
// entries of the ray that are still unfilled form windows (runs of entries
// that can see through the same air gaps); each column fills walls, ceilings
// and floors from the window ends inwards and splits a window where a slab
// blocks its middle.
#include <cmath>
#include <cstring>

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

// > 0 when direction (h, v) passes below the height whose table value is H
// at scaled distance d.
inline int32_t heightsum(uint32_t h, uint32_t v, int32_t H, uint32_t d)
{
    return int32_t(int16_t(int32_t(h) >> 16)) * H + int32_t(int16_t(int32_t(v) >> 16)) * int32_t(int16_t(d >> 16));
}

// The same for height z.
inline int32_t heighttest(uint32_t h, uint32_t v, int z, uint32_t d)
{
    return heightsum(h, v, scancontext.heighttable[z], d);
}

inline const uint32_t* slabwords(const SlabHeader* s)
{
    return reinterpret_cast<const uint32_t*>(s);
}

// Entry e twice, for storing two entries at a time.
inline __m128i entrypair(RayEntry e)
{
    uint64_t bits;
    memcpy(&bits, &e, sizeof bits);
    return _mm_set1_epi64x(int64_t(bits));
}

// Four successive directions of a ray as lane offsets from the first, and
// the step from one group of four to the next, for one fill direction.
struct FillLanes {
    __m128i h, v;          // 0, s, 2s, 3s
    __m128i steph, stepv;  // 4s

    void set(uint32_t sh, uint32_t sv)
    {
        h = _mm_set_epi32(int32_t(3 * sh), int32_t(2 * sh), int32_t(sh), 0);
        v = _mm_set_epi32(int32_t(3 * sv), int32_t(2 * sv), int32_t(sv), 0);
        steph = _mm_set1_epi32(int32_t(4 * sh));
        stepv = _mm_set1_epi32(int32_t(4 * sv));
    }
};

// Writes a face colour of *word at scaled distance d into a window from one
// end inwards, for as long as the directions from (h, v) on pass the height
// test of the height whose table value is H, at d, and answers how many
// entries it wrote, at most limit. A top fill starts at end and walks up the entries,
// passing while heighttest <= 0; a bottom fill starts at end and walks down,
// passing while heighttest > 0. Eight directions go through the test at a
// time, each lane forming the same sum heighttest forms, so the run ends
// exactly where an entry-by-entry walk would. A group is stored before its
// test is known: entries past the run are still open in this window and get
// their own fill later. The caller has seen the direction at end pass.
template <bool bottom>
inline int fillrun(RayEntry* end, uint32_t h, uint32_t v, const FillLanes& lanes, int16_t H, uint32_t d,
                   int limit, const uint32_t* word, int darkening)
{
    const RayEntry entry = {facecolor(*word, darkening), d};
    const __m128i pair = entrypair(entry);
    // Each lane's multiply-add with a factor in the upper half alone forms
    // the product of the upper half of h (of v) that the test's sum takes.
    const __m128i hfactor = _mm_set1_epi32(int32_t(uint32_t(uint16_t(H)) << 16));
    const __m128i vfactor = _mm_set1_epi32(int32_t(d & 0xFFFF0000u));
    __m128i h4 = _mm_add_epi32(_mm_set1_epi32(int32_t(h)), lanes.h);
    __m128i v4 = _mm_add_epi32(_mm_set1_epi32(int32_t(v)), lanes.v);
    auto sums = [&](__m128i hs, __m128i vs) {
        return _mm_add_epi32(_mm_madd_epi16(hs, hfactor), _mm_madd_epi16(vs, vfactor));
    };
    // How many of the next eight directions pass, counted from the first.
    // Narrowing the sums with saturation keeps their signs, and each
    // direction gives two bits of the mask.
    auto passingrun = [&]() {
        const __m128i h4next = _mm_add_epi32(h4, lanes.steph), v4next = _mm_add_epi32(v4, lanes.stepv);
        const __m128i narrow = _mm_packs_epi32(sums(h4, v4), sums(h4next, v4next));
        const unsigned positive = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi16(narrow, _mm_setzero_si128())));
        h4 = _mm_add_epi32(h4next, lanes.steph);
        v4 = _mm_add_epi32(v4next, lanes.stepv);
        return int(__builtin_ctz(bottom ? ~positive : positive | 0x10000u)) >> 1;
    };
    constexpr int STEP = bottom ? -1 : 1;
    RayEntry* group = bottom ? end - 7 : end;
    int left = limit;
    for (; left >= 8; left -= 8, group += 8 * STEP) {
        for (int k = 0; k < 8; k += 2)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(group + k), pair);
        const int run = passingrun();
        if (run < 8)
            return limit - left + run;
    }
    // The window's last few entries, one at a time.
    int run = passingrun();
    run = run < left ? run : left;
    RayEntry* next = end + STEP * (limit - left);
    for (int k = 0; k < run; k++)
        next[STEP * k] = entry;
    return limit - left + run;
}

struct RayWalk {
    RayEntry* entries;
    uint32_t steph, stepv;
    FillLanes uplanes, downlanes; // the steps as fill lanes, towards entry last and towards entry first
    ScanWindow windows[MAX_WINDOWS];
    int count;

    // The fills write the window's end entry and move that end inwards for
    // as long as the end's ray passes the height test of height z at scaled
    // distance d; the colour is the face colour of *word. They answer true
    // when the window has closed.
    bool filltopwhile(ScanWindow& w, int z, uint32_t d, const uint32_t* word, int darkening)
    {
        // Most tests fail at once (the wall loops try every height): answer
        // those before setting up the lanes.
        if (heighttest(w.toph, w.topv, z, d) > 0)
            return false;
        int n = fillrun<false>(entries + w.first, w.toph, w.topv, uplanes, scancontext.heighttable[z], d,
                               w.last - w.first + 1, word, darkening);
        w.first += n;
        w.toph += uint32_t(n) * steph;
        w.topv += uint32_t(n) * stepv;
        return w.first > w.last;
    }
    bool fillbottomwhile(ScanWindow& w, int z, uint32_t d, const uint32_t* word, int darkening)
    {
        if (heighttest(w.both, w.botv, z, d) <= 0)
            return false;
        int n = fillrun<true>(entries + w.last, w.both, w.botv, downlanes, scancontext.heighttable[z], d,
                              w.last - w.first + 1, word, darkening);
        w.last -= n;
        w.both -= uint32_t(n) * steph;
        w.botv -= uint32_t(n) * stepv;
        return w.first > w.last;
    }

    // Draws window w against slab s, the slab whose air gap it looks through.
    // Answers true when the window closed.
    bool drawwindow(ScanWindow& w, const SlabHeader* s, bool firstslab, uint32_t near, uint32_t far,
                    int walldark)
    {
        const uint32_t* words = slabwords(s);
        // Front wall: the side of s facing the ray, from the floor upwards.
        for (int z = w.zbottom - 1; z >= s->topstart; z--)
            if (fillbottomwhile(w, z, near, words + 1 + (z - s->topstart), walldark))
                return true;
        if (!firstslab) {
            // Back wall: the lower side of the slab above, downwards.
            for (int z = w.ztop; z < s->airstart; z++)
                if (filltopwhile(w, z + 1, near, words - (s->airstart - z), walldark))
                    return true;
            w.ztop = s->airstart;
            if (filltopwhile(w, w.ztop, far, words - 1, facedarkening[FACE_BOTTOM]))
                return true;
        }
        return drawfloor(w, s, far);
    }

    // The top of slab s at the far side of the column; its height is where
    // the front wall of the next column starts.
    bool drawfloor(ScanWindow& w, const SlabHeader* s, uint32_t far)
    {
        w.zbottom = s->topstart;
        return fillbottomwhile(w, w.zbottom, far, slabwords(s) + 1, facedarkening[FACE_TOP]);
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
        // Most columns: one window, and a column of one slab whose top is
        // no higher than the window's floor, so that only that top can
        // show. Answered before the walk below, they skip its set-up.
        if (count == 1 && !first->nextoffset && first->topstart >= windows[0].zbottom)
            return !drawfloor(windows[0], first, far);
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
        const RayEntry sky = {SKY_COLOR, MAX_SCAN_DISTANCE};
        const __m128i pair = entrypair(sky);
        for (int i = 0; i < count; i++) {
            RayEntry* e = entries + windows[i].first;
            RayEntry* const end = entries + windows[i].last + 1;
            for (; end - e >= 4; e += 4) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(e), pair);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(e + 2), pair);
            }
            for (; e < end; e++)
                *e = sky;
        }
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
    walk.uplanes.set(walk.steph, walk.stepv);
    walk.downlanes.set(0u - walk.steph, 0u - walk.stepv);
    w.both = w.toph + uint32_t(n) * walk.steph;
    w.botv = w.topv + uint32_t(n) * walk.stepv;
    w.first = 0;
    w.last = n;
    w.ztop = c.gaptop;
    w.zbottom = c.gapbottom;
    walk.count = 1;

    // Boundary distances per axis; an axis with no step is never crossed.
    int32_t stepx = axisstep(kx), stepy = axisstep(ky);
    uint32_t nextx = 0x7FFFFFFF, nexty = 0x7FFFFFFF;
    if (stepx)
        nextx = uint32_t(roundint(float(stepx) * (dx < 0 ? c.fracx : 1.0f - c.fracx)));
    if (stepy)
        nexty = uint32_t(roundint(float(stepy) * (dy < 0 ? c.fracy : 1.0f - c.fracy)));
    const int darkx = facedarkening[FACE_X];
    const int darky = facedarkening[dy < 0 ? FACE_YMINUS : FACE_YPLUS];
    // The columns are walked by their index: one column on across an x
    // boundary or a y boundary, wrapping around the map's edges.
    const int movex = dx < 0 ? -1 : 1;
    const int movey = dy < 0 ? -MAP_SIZE : MAP_SIZE;
    auto across = [&](int at, bool crossx) {
        return crossx ? (at & ~(MAP_SIZE - 1)) | ((at + movex) & (MAP_SIZE - 1))
                      : (at + movey) & (MAP_COLUMNS - 1);
    };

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
        if (s != c.camfirst && walk.filltopwhile(w, w.ztop, far, slabwords(s) - 1, facedarkening[FACE_BOTTOM]))
            return;
        if (walk.fillbottomwhile(w, w.zbottom, far, slabwords(s) + 1, facedarkening[FACE_TOP]))
            return;
    }

    int at = across(columnindex(c.cx, c.cy), crossx);
    for (;;) {
        const int walldark = crossx ? darkx : darky;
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
        const SlabHeader* current = slabat(voxelmap.columntable[at]);
        at = across(at, crossx);
        _mm_prefetch(reinterpret_cast<const char*>(slabat(voxelmap.columntable[at])), _MM_HINT_T0);
        if (!walk.column(current, near, far, walldark))
            return;
    }
}
