#pragma once
// Float to integer conversions of the renderer: round to nearest with ties to
// even. An out-of-range or NaN value gives INT_MIN (INT64_MIN), which the
// callers treat as "no such value", never undefined behaviour.
#include <cstdint>
#include <xmmintrin.h>

inline int32_t roundint(float v)
{
    return _mm_cvtss_si32(_mm_set_ss(v));
}

inline int64_t roundint64(float v)
{
    return _mm_cvtss_si64(_mm_set_ss(v));
}
