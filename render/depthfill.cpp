/*
 * Fills a rectangle of the bound frame with one colour at one depth. Each pixel's stored depth is
 * a float zoffset bytes away from its colour, so a single pointer walks both buffers along a row.
 */
#include "render/depthfill.h"

#include <xmmintrin.h>

#include "render/render.h"
#include "render/lanes.h"

void filldepthrect(int x0, int x1, int y0, int y1, float depth, uint32_t color)
{
    const FrameTarget& f = frametarget;
    const ptrdiff_t zoffset = f.zoffset;
    const __m128 depths = _mm_set1_ps(depth);
    const __m128 colors = _mm_castsi128_ps(_mm_set1_epi32(int(color)));
    for (int y = y0; y < y1; y++) {
        uint8_t* pixel = f.pixels + f.rowoffset[y] + 4 * x0;
        uint8_t* end = pixel + 4 * (x1 - x0);
        // Four pixels at a time; when all four pass, nothing old is needed.
        for (; pixel + 16 <= end; pixel += 16) {
            float* stored = reinterpret_cast<float*>(pixel + zoffset);
            float* words = reinterpret_cast<float*>(pixel);
            __m128 old = _mm_loadu_ps(stored);
            // Strictly less: at equal depth the pixel drawn first stays, and a NaN depth changes
            // nothing.
            __m128 nearer = _mm_cmplt_ps(depths, old);
            int lanes = _mm_movemask_ps(nearer);
            if (lanes == 15) {
                _mm_storeu_ps(stored, depths);
                _mm_storeu_ps(words, colors);
            } else if (lanes) {
                _mm_storeu_ps(stored, pick(nearer, depths, old));
                _mm_storeu_ps(words, pick(nearer, colors, _mm_loadu_ps(words)));
            }
        }
        // The last 0 to 3 pixels of the row go singly, so nothing past x1 is touched: 10 columns
        // make two blocks and two single pixels.
        for (; pixel < end; pixel += 4) {
            float* stored = reinterpret_cast<float*>(pixel + zoffset);
            if (depth < *stored) {
                *stored = depth;
                *reinterpret_cast<uint32_t*>(pixel) = color;
            }
        }
    }
}
