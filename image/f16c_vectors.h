// The vector helpers of the copies with AVX and F16C, for the sources that
// define such copies (copy_f16c.cpp, and the tests' copy into records).
// Each function carries the target attribute, so that the rest of a source
// needs no AVX; call them only when kernels::haveAvxF16C() is true.
//
// The hardware's conversions give the library's results bit for bit: both
// round to nearest even, keep subnormals and overflow to infinity. They
// differ only on signaling NaNs, which the hardware quiets: a double turned
// into a float is already quiet, but a single-precision sample is not, so a
// copy converts a vector of singles holding a NaN by the portable
// conversion instead.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#define HALFEXR_X86 1
#include <immintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#define HALFEXR_F16C
#else
#define HALFEXR_F16C __attribute__((target("avx,f16c")))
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

// True when one of the 16 singles is 65520 or more in magnitude, Inf
// included: a compare a vector, and almost never true.
HALFEXR_F16C inline bool beyondHalf(__m256 first, __m256 second)
{
    const __m256 sign = _mm256_set1_ps(-0.0f), limit = _mm256_set1_ps(65520.0f);
    const __m256 beyond = _mm256_or_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, first), limit, _CMP_GE_OQ),
                                       _mm256_cmp_ps(_mm256_andnot_ps(sign, second), limit, _CMP_GE_OQ));
    return _mm256_movemask_ps(beyond) != 0;
}

}  // namespace vectors
}  // namespace kernels

#endif
