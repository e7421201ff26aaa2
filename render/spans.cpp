// The span drawers: each pixel takes one ray entry, blends its colour towards
// the fog colour by the entry's distance and writes its forward depth. Four
// pixels go through the blend and the reciprocal square root at a time.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "render/view.h"

namespace {

// Loop invariants of one span, held in locals so that the pixel stores
// cannot make the compiler reload them.
struct SpanSource {
    const RayEntry* rays;
    const RaySlot* slots;
    __m128i lo, hi;

    SpanSource(const Fan& fan, SlotRange range)
        : rays(raybuffer), slots(fan.slots), lo(_mm_set1_epi16(int16_t(range.lo))),
          hi(_mm_set1_epi16(int16_t(range.hi)))
    {
    }
    // Entry of the ray in slot r for selector s, kept to the ray's own
    // entries whatever the geometry; it nearly always is one already.
    const RayEntry* entry(int r, int32_t s) const
    {
        const RaySlot& slot = slots[r];
        int32_t offset = int32_t(uint32_t(s) + uint32_t(slot.shift));
        if (__builtin_expect(uint32_t(offset) > uint32_t(slot.count), 0))
            offset = offset < 0 ? 0 : slot.count;
        return rays + slot.first + offset;
    }
    // The entries of four pixels from their fan coordinates plus half a ray
    // (a ray's slot is the upper half, kept to the range) and selectors s,
    // s + ds, s + 2 ds, s + 3 ds.
    void entries(__m128i u, int32_t s, int32_t ds, const RayEntry* e[4]) const
    {
        __m128i r = _mm_srai_epi32(u, 16);
        r = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(r, r), lo), hi);
        e[0] = entry(_mm_extract_epi16(r, 0), s);
        e[1] = entry(_mm_extract_epi16(r, 1), int32_t(uint32_t(s) + uint32_t(ds)));
        e[2] = entry(_mm_extract_epi16(r, 2), int32_t(uint32_t(s) + 2 * uint32_t(ds)));
        e[3] = entry(_mm_extract_epi16(r, 3), int32_t(uint32_t(s) + 3 * uint32_t(ds)));
    }
};

// Fog weights of four distances, the fogramp entries computed in place:
// index = distance >> 20 (2047 at most), weight = index * 1398101 >> 16
// (32767 at most), which reaches 32767 at index 1536. The multiplier is
// 21 * 65536 + 0x5555, so the weight is index * 21 + (index * 0x5555 >> 16).
// Answers the weights of pixels 0 and 1 in *w01 and of 2 and 3 in *w23, one
// per colour channel.
inline void fogweights(__m128i distances, __m128i* w01, __m128i* w23)
{
    __m128i index = _mm_srli_epi32(distances, 20);
    index = _mm_min_epi16(_mm_packs_epi32(index, index), _mm_set1_epi16(1536));
    __m128i w = _mm_add_epi16(_mm_mullo_epi16(index, _mm_set1_epi16(21)),
                              _mm_mulhi_epu16(index, _mm_set1_epi16(0x5555)));
    w = _mm_unpacklo_epi16(w, w);
    *w01 = _mm_unpacklo_epi32(w, w);
    *w23 = _mm_unpackhi_epi32(w, w);
}

inline __m128i loadentry(const RayEntry* e)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(e));
}

// Draws count (1..4) pixels from four entries; lanes past count are computed
// but not stored.
inline void drawfour(uint8_t* pixel, ptrdiff_t zoffset, const RayEntry* e[4], __m128 px, __m128 py, int count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i fog = _mm_set_epi16(0, 199, 189, 224, 0, 199, 189, 224);
    __m128 e01 = _mm_castsi128_ps(_mm_unpacklo_epi64(loadentry(e[0]), loadentry(e[1])));
    __m128 e23 = _mm_castsi128_ps(_mm_unpacklo_epi64(loadentry(e[2]), loadentry(e[3])));
    __m128i colors = _mm_castps_si128(_mm_shuffle_ps(e01, e23, _MM_SHUFFLE(2, 0, 2, 0)));
    __m128i distances = _mm_castps_si128(_mm_shuffle_ps(e01, e23, _MM_SHUFFLE(3, 1, 3, 1)));
    __m128i w01, w23;
    fogweights(distances, &w01, &w23);
    // c + ((2 * (fog - c)) * w >> 16) per byte, limited to 0..255.
    __m128i lo = _mm_unpacklo_epi8(colors, zero), hi = _mm_unpackhi_epi8(colors, zero);
    __m128i dlo = _mm_sub_epi16(fog, lo), dhi = _mm_sub_epi16(fog, hi);
    lo = _mm_add_epi16(lo, _mm_mulhi_epi16(_mm_add_epi16(dlo, dlo), w01));
    hi = _mm_add_epi16(hi, _mm_mulhi_epi16(_mm_add_epi16(dhi, dhi), w23));
    __m128i out = _mm_packus_epi16(lo, hi);
    // Forward depth = distance / |horizontal ray vector| (times K), with one
    // Newton step on the reciprocal square root estimate.
    __m128 q = _mm_add_ps(_mm_mul_ps(px, px), _mm_mul_ps(py, py));
    __m128 r = _mm_rsqrt_ps(q);
    r = _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(1.5f), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), q), _mm_mul_ps(r, r))));
    __m128 depth = _mm_mul_ps(_mm_cvtepi32_ps(distances), r);
    if (count == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), out);
        _mm_storeu_ps(reinterpret_cast<float*>(pixel + zoffset), depth);
        return;
    }
    uint32_t colorwords[4];
    float depths[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(colorwords), out);
    _mm_storeu_ps(depths, depth);
    memcpy(pixel, colorwords, size_t(count) * 4);
    memcpy(pixel + zoffset, depths, size_t(count) * 4);
}

struct RowDepth {
    __m128 ax, ay, bx, by; // px and py of the row's pixel 0, and their steps
    RowDepth(int y)
        : ax(_mm_set1_ps(view.ax)), ay(_mm_set1_ps(view.ay)), bx(_mm_set1_ps(view.bx * float(y) + view.cx0)),
          by(_mm_set1_ps(view.by * float(y) + view.cy0))
    {
    }
    void at(int x, __m128* px, __m128* py) const
    {
        __m128 xs = _mm_add_ps(_mm_set1_ps(float(x)), _mm_set_ps(3, 2, 1, 0));
        *px = _mm_add_ps(_mm_mul_ps(ax, xs), bx);
        *py = _mm_add_ps(_mm_mul_ps(ay, xs), by);
    }
};

} // namespace

void drawacrossrays(const Fan& fan, SlotRange slots, int x0, int y, int x1, int32_t u, int32_t du, int32_t e,
                    int32_t prefetch)
{
    const SpanSource source(fan, slots);
    const RowDepth row(y);
    const ptrdiff_t zoffset = frametarget.zoffset;
    uint8_t* pixel = frametarget.pixels + frametarget.rowoffset[y] + 4 * x0;
    const uint32_t step = uint32_t(du);
    // The fan coordinates of four pixels, plus half a ray: a ray's slot is
    // the top half of each.
    const uint32_t first = uint32_t(u) + uint32_t(RAY_ROUNDING);
    __m128i u4 = _mm_set_epi32(int32_t(first + 3 * step), int32_t(first + 2 * step), int32_t(first + step),
                               int32_t(first));
    const __m128i step4 = _mm_set1_epi32(int32_t(4 * step));
    const uintptr_t ahead = uintptr_t(intptr_t(prefetch) * 8);
    for (int x = x0; x < x1; x += 4, pixel += 16) {
        const RayEntry* e4[4];
        source.entries(u4, e, 0, e4);
        for (const RayEntry* entry : e4)
            _mm_prefetch(reinterpret_cast<const char*>(uintptr_t(entry) + ahead), _MM_HINT_T0);
        u4 = _mm_add_epi32(u4, step4);
        __m128 px, py;
        row.at(x, &px, &py);
        drawfour(pixel, zoffset, e4, px, py, x1 - x < 4 ? x1 - x : 4);
    }
}

void drawalongrays(const Fan& fan, SlotRange slots, int x0, int y, int x1, int32_t e, int32_t de)
{
    if (x0 >= x1)
        return;
    const SpanSource source(fan, slots);
    const int32_t* const ucol = fan.ucol;
    const int32_t* const ducol = fan.ducol;
    const RowDepth row(y);
    const ptrdiff_t zoffset = frametarget.zoffset;
    uint8_t* pixel = frametarget.pixels + frametarget.rowoffset[y] + 4 * x0;
    int x = x0;
    // Whole groups of four: the low halves of the products of the steps and
    // the row, lanes 0 and 2 and then 1 and 3.
    const __m128i rows = _mm_set1_epi32(y);
    for (; x + 4 <= x1; x += 4, pixel += 16) {
        const __m128i steps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ducol + x));
        const __m128i even = _mm_mul_epu32(steps, rows), odd = _mm_mul_epu32(_mm_srli_epi64(steps, 32), rows);
        const __m128i products = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(3, 1, 2, 0)),
                                                    _mm_shuffle_epi32(odd, _MM_SHUFFLE(3, 1, 2, 0)));
        __m128i u = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ucol + x)), products);
        u = _mm_add_epi32(u, _mm_set1_epi32(RAY_ROUNDING));
        const RayEntry* e4[4];
        source.entries(u, e, de, e4);
        e += 4 * de;
        __m128 px, py;
        row.at(x, &px, &py);
        drawfour(pixel, zoffset, e4, px, py, 4);
    }
    if (x < x1) {
        // The last one to three pixels; the missing lanes repeat the last.
        int count = x1 - x;
        int32_t u[4];
        for (int k = 0; k < 4; k++) {
            int c = x + (k < count ? k : count - 1);
            u[k] = int32_t(uint32_t(ucol[c]) + uint32_t(y) * uint32_t(ducol[c]) + uint32_t(RAY_ROUNDING));
        }
        const RayEntry* e4[4];
        source.entries(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u)), e, de, e4);
        __m128 px, py;
        row.at(x, &px, &py);
        drawfour(pixel, zoffset, e4, px, py, count);
    }
}
