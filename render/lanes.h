#pragma once
// Lane selection for the SSE code of the model drawer.
#include <xmmintrin.h>

// Lanes of on where mask is set, of off elsewhere.
inline __m128 pick(__m128 mask, __m128 on, __m128 off)
{
    return _mm_or_ps(_mm_and_ps(mask, on), _mm_andnot_ps(mask, off));
}
