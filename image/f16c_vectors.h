// The vector helpers of the copies with AVX and F16C, for the sources that
// define such copies (copy_f16c.cpp, and the tests' copy into records).
// Each function carries the target attribute, so that the rest of a source
// needs no AVX; call them only when kernels::haveAvxF16C() is true.
//
// The hardware's conversions give the library's results bit for bit: both
// round to nearest even, keep subnormals and overflow to infinity. They
// differ only on signaling NaNs, which the hardware quiets (vcvtph2ps,
// vcvtps2ph, and the conversions between single and double, set the quiet
// bit) and the library keeps: so a copy converts a vector holding a NaN
// by the portable conversions instead (pixel_copy.h), which move a NaN by
// its bits. One compare of a vector finds them.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#define HALFEXR_X86 1
#include <immintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#define HALFEXR_F16C
#define HALFEXR_RARE __declspec(noinline)
#else
#define HALFEXR_F16C __attribute__((target("avx,f16c")))
#define HALFEXR_RARE __attribute__((noinline, cold))
#endif

namespace kernels {
namespace vectors {

constexpr int rounding = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

HALFEXR_F16C inline __m128 load4(const double* p) { return _mm256_cvtpd_ps(_mm256_loadu_pd(p)); }
HALFEXR_F16C inline __m128 load4(const float* p) { return _mm_loadu_ps(p); }

// How far ahead the columns of the host's planes are asked for.
constexpr int64_t prefetchColumns = 16;

template <typename Sample>
inline void prefetch(const Sample* p)
{
    _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
}

// The lanes of a vector of singles that are 65520 or more in magnitude,
// Inf included, or a NaN: one compare, and almost never set. A copy looks
// closer only when one is (beyond half, or a NaN to convert by its bits).
HALFEXR_F16C inline __m256 unusual(__m256 v)
{
    return _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), v), _mm256_set1_ps(65520.0f), _CMP_NLT_UQ);
}

HALFEXR_F16C inline bool anyNaN(__m256 first, __m256 second)
{
    return _mm256_movemask_ps(_mm256_cmp_ps(first, second, _CMP_UNORD_Q)) != 0;
}

}  // namespace vectors
}  // namespace kernels

#endif
