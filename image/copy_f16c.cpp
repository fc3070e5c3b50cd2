// The copies with AVX and F16C (f16c_vectors.h), blockRows (4) rows by
// blockColumns (8) columns at a time.
#include "copy_kernels.h"
#include "f16c_vectors.h"

#ifdef HALFEXR_X86
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace kernels {

#ifdef HALFEXR_X86

using namespace vectors;

static_assert(blockColumns == 8 && blockRows == 4, "the vectors hold 8 floats or 4 doubles");

namespace {

// Eight records as four vectors of 8 floats; returns a vector whose lanes
// are set where one of the four is a NaN, which the hardware may have
// quieted (f16c_vectors.h).
HALFEXR_F16C inline __m256 loadRecords(const Imf::Rgba* in, __m256& r, __m256& g, __m256& b, __m256& a)
{
    const auto* src = reinterpret_cast<const __m128i*>(in);
    const __m128i p0 = _mm_loadu_si128(src + 0), p1 = _mm_loadu_si128(src + 1);
    const __m128i p2 = _mm_loadu_si128(src + 2), p3 = _mm_loadu_si128(src + 3);
    const __m128i t0 = _mm_unpacklo_epi16(p0, p1), t1 = _mm_unpackhi_epi16(p0, p1);
    const __m128i t2 = _mm_unpacklo_epi16(p2, p3), t3 = _mm_unpackhi_epi16(p2, p3);
    const __m128i rg03 = _mm_unpacklo_epi16(t0, t1), ba03 = _mm_unpackhi_epi16(t0, t1);
    const __m128i rg47 = _mm_unpacklo_epi16(t2, t3), ba47 = _mm_unpackhi_epi16(t2, t3);
    r = _mm256_cvtph_ps(_mm_unpacklo_epi64(rg03, rg47));
    g = _mm256_cvtph_ps(_mm_unpackhi_epi64(rg03, rg47));
    b = _mm256_cvtph_ps(_mm_unpacklo_epi64(ba03, ba47));
    a = _mm256_cvtph_ps(_mm_unpackhi_epi64(ba03, ba47));
    return _mm256_or_ps(_mm256_cmp_ps(r, g, _CMP_UNORD_Q), _mm256_cmp_ps(b, a, _CMP_UNORD_Q));
}

HALFEXR_F16C inline void store4(double* at, __m128 v) { _mm256_storeu_pd(at, _mm256_cvtps_pd(v)); }
HALFEXR_F16C inline void store4(float* at, __m128 v) { _mm_storeu_ps(at, v); }

// Four rows of 8 floats into 8 columns of 4 samples.
template <typename Out>
HALFEXR_F16C inline void storeColumns(Out* plane, int64_t height, int64_t x0, int64_t y0, const __m256 rows[4])
{
    __m128 lo[4], hi[4];
    for (int k = 0; k < 4; ++k) {
        lo[k] = _mm256_castps256_ps128(rows[k]);
        hi[k] = _mm256_extractf128_ps(rows[k], 1);
    }
    _MM_TRANSPOSE4_PS(lo[0], lo[1], lo[2], lo[3]);
    _MM_TRANSPOSE4_PS(hi[0], hi[1], hi[2], hi[3]);
    for (int j = 0; j < 4; ++j) {
        store4(plane + (x0 + j) * height + y0, lo[j]);
        store4(plane + (x0 + 4 + j) * height + y0, hi[j]);
    }
}

}  // namespace

namespace {

// Eight samples step apart as floats: doubles rounded to nearest as
// C++'s conversion rounds them.
HALFEXR_F16C inline __m256 gather8(const double* p, int64_t step)
{
    const __m128 lo = _mm256_cvtpd_ps(_mm256_set_pd(p[3 * step], p[2 * step], p[step], p[0]));
    const __m128 hi = _mm256_cvtpd_ps(_mm256_set_pd(p[7 * step], p[6 * step], p[5 * step], p[4 * step]));
    return _mm256_set_m128(hi, lo);
}

HALFEXR_F16C inline __m256 gather8(const float* p, int64_t step)
{
    return _mm256_set_ps(p[7 * step], p[6 * step], p[5 * step], p[4 * step], p[3 * step], p[2 * step], p[step], p[0]);
}

// Eight samples step apart by the portable conversion, counting those
// that overflow half. Out of line, so that this rare case leaves the
// loops' registers alone.
template <typename Sample>
HALFEXR_RARE void portable8(const Sample* at, int64_t step, half* line, int64_t& overflows)
{
    for (int64_t j = 0; j < blockColumns; ++j) {
        overflows += overflowsHalf(at[j * step]);
        line[j] = toHalf(at[j * step]);
    }
}

// Eight samples step apart, v as singles, as eight halves side by side:
// by the hardware, or by portable8 when one is beyond half or a NaN (see
// above).
template <typename Sample>
HALFEXR_F16C inline void halves8(__m256 v, const Sample* at, int64_t step, half* line, int64_t& overflows)
{
    if (_mm256_movemask_ps(unusual(v)))
        portable8(at, step, line, overflows);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line), _mm256_cvtps_ph(v, rounding));
}

// Rows y..y+3 of eight columns step apart as four lines of eight halves,
// each across halves below the last: four samples down each column in one
// load, turned into rows by two 4 x 4 transposes.
template <typename Sample>
HALFEXR_F16C inline void halves4x8(const Sample* at, int64_t step, half* line, int64_t across, int64_t& overflows)
{
    __m128 lo[4], hi[4];
    for (int j = 0; j < 4; ++j) {
        lo[j] = load4(at + j * step);
        hi[j] = load4(at + (j + 4) * step);
    }
    _MM_TRANSPOSE4_PS(lo[0], lo[1], lo[2], lo[3]);
    _MM_TRANSPOSE4_PS(hi[0], hi[1], hi[2], hi[3]);
    for (int k = 0; k < 4; ++k) halves8(_mm256_set_m128(hi[k], lo[k]), at + k, step, line + k * across, overflows);
}

}  // namespace

// Each block of eight output columns down the strip's rows, as the
// records' copy walks them, four rows at a time where every row is taken
// (y sampling 1), asking for the same rows of the block after next.
template <typename Sample>
HALFEXR_F16C int64_t planeRowsToHalfLoops(const PlaneRows& rows, half* out, int64_t& overflows)
{
    const Sample* plane = static_cast<const Sample*>(rows.plane);
    const int64_t ys = rows.ySampling;
    const int64_t step = int64_t(rows.xSampling) * rows.height;  // from one output column to the next
    const int64_t across = (rows.width + rows.xSampling - 1) / rows.xSampling;
    const int64_t blocksEnd = across - across % blockColumns;
    for (int64_t j0 = 0; j0 < blocksEnd; j0 += blockColumns) {
        half* line = out + j0;
        int64_t y = rows.firstRow;
        for (; ys == 1 && y + blockRows <= rows.endRow; y += blockRows, line += blockRows * across) {
            const Sample* at = plane + y + j0 * step;
            if (j0 + prefetchColumns + blockColumns <= across)
                for (int64_t j = 0; j < blockColumns; ++j) prefetch(at + (prefetchColumns + j) * step);
            halves4x8(at, step, line, across, overflows);
        }
        for (; y < rows.endRow; y += ys, line += across) {
            const Sample* at = plane + y + j0 * step;
            halves8(gather8(at, step), at, step, line, overflows);
        }
    }
    return blocksEnd;
}

namespace {

bool askProcessor()
{
    // CPUID leaf 1, ECX: bit 27 OSXSAVE, 28 AVX, 29 F16C; then the system
    // must save the YMM registers (XCR0 bits 1 and 2).
    unsigned ecx = 0;
#if defined(_MSC_VER) && !defined(__clang__)
    int info[4];
    __cpuid(info, 1);
    ecx = unsigned(info[2]);
#else
    unsigned eax, ebx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
#endif
    const unsigned needed = (1u << 27) | (1u << 28) | (1u << 29);
    if ((ecx & needed) != needed) return false;
#if defined(_MSC_VER) && !defined(__clang__)
    const unsigned long long xcr0 = _xgetbv(0);
#else
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    const unsigned long long xcr0 = (static_cast<unsigned long long>(hi) << 32) | lo;
#endif
    return (xcr0 & 6) == 6;
}

}  // namespace

bool haveAvxF16C()
{
    static const bool have = askProcessor();
    return have;
}

// The strip's rows first <= y < first + count, a row rowStep records
// from the next: the stride in a row-major strip, 1 in a column-major one.
template <typename Strip>
Strip rowsOf(Strip strip, int64_t first, int64_t count, int64_t rowStep)
{
    strip.records += first * rowStep;
    strip.rows = count;
    for (auto* plane : {&strip.red, &strip.green, &strip.blue, &strip.alpha})
        if (*plane) *plane += first;
    return strip;
}

template <typename Out>
HALFEXR_F16C int64_t recordsToPlanesLoops(const RecordStrip<Out>& strip, int64_t xBegin, int64_t xEnd)
{
    const int64_t rows = strip.rows, planeRows = strip.planeRows;
    const int64_t blocksEnd = xEnd - (xEnd - xBegin) % blockColumns;
    const int64_t rowsEnd = rows - rows % blockRows;
    for (int64_t x0 = xBegin; x0 < blocksEnd; x0 += blockColumns) {
        for (int64_t y0 = 0; y0 < rowsEnd; y0 += blockRows) {
            __m256 r[4], g[4], b[4], a[4], nan = _mm256_setzero_ps();
            for (int k = 0; k < 4; ++k) {
                const Imf::Rgba* row = strip.records + (y0 + k) * strip.stride + x0;
                nan = _mm256_or_ps(nan, loadRecords(row, r[k], g[k], b[k], a[k]));
            }
            if (_mm256_movemask_ps(nan)) {
                recordsToPlanesPortable(rowsOf(strip, y0, blockRows, strip.stride), x0, x0 + blockColumns);
                continue;
            }
            storeColumns(strip.red, planeRows, x0, y0, r);
            storeColumns(strip.green, planeRows, x0, y0, g);
            storeColumns(strip.blue, planeRows, x0, y0, b);
            if (strip.alpha) storeColumns(strip.alpha, planeRows, x0, y0, a);
        }
        if (rowsEnd < rows)
            recordsToPlanesPortable(rowsOf(strip, rowsEnd, rows - rowsEnd, strip.stride), x0, x0 + blockColumns);
    }
    return blocksEnd;
}

namespace {

HALFEXR_F16C inline void store8(double* at, __m256 v)
{
    _mm256_storeu_pd(at, _mm256_cvtps_pd(_mm256_castps256_ps128(v)));
    _mm256_storeu_pd(at + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)));
}
HALFEXR_F16C inline void store8(float* at, __m256 v) { _mm256_storeu_ps(at, v); }

}  // namespace

// Eight rows of a column a time: loadRecords splits them into r, g, b, a
// as eight floats each, rows side by side, as the planes hold them.

template <typename Out>
HALFEXR_F16C void recordColumnsToPlanesLoops(const RecordColumns<Out>& strip, int64_t x0, int64_t x1)
{
    const int64_t rowsEnd = strip.rows - strip.rows % 8;
    for (int64_t x = x0; x < x1; ++x) {
        const Imf::Rgba* column = strip.records + x * strip.stride;
        const int64_t at = x * strip.planeRows;
        __m256 nan = _mm256_setzero_ps();
        for (int64_t y = 0; y < rowsEnd; y += 8) {
            __m256 r, g, b, a;
            nan = _mm256_or_ps(nan, loadRecords(column + y, r, g, b, a));
            store8(strip.red + at + y, r);
            store8(strip.green + at + y, strip.gray ? r : g);
            store8(strip.blue + at + y, strip.gray ? r : b);
            if (strip.alpha) store8(strip.alpha + at + y, a);
        }
        // A column that held a NaN again, by the portable loop: one test a
        // column rather than a branch every eight rows.
        if (_mm256_movemask_ps(nan)) recordColumnsToPlanesPortable(rowsOf(strip, 0, rowsEnd, 1), x, x + 1);
    }
    if (rowsEnd < strip.rows) recordColumnsToPlanesPortable(strip, x0, x1, rowsEnd);
}

// The entry points the header declares. GCC drops the target attribute
// from a template's definition when an earlier declaration (the header's)
// lacks it, and then calls every vector helper out of line; the loops
// above are templates of their own, declared first with it.
template <typename Sample>
int64_t planeRowsToHalfF16C(const PlaneRows& rows, half* out, int64_t& overflows)
{
    return planeRowsToHalfLoops<Sample>(rows, out, overflows);
}
template <typename Out>
int64_t recordsToPlanesF16C(const RecordStrip<Out>& strip, int64_t xBegin, int64_t xEnd)
{
    return recordsToPlanesLoops(strip, xBegin, xEnd);
}
template <typename Out>
void recordColumnsToPlanesF16C(const RecordColumns<Out>& strip, int64_t x0, int64_t x1)
{
    recordColumnsToPlanesLoops(strip, x0, x1);
}

#else  // not x86-64: the portable loops do everything

bool haveAvxF16C() { return false; }
template <typename Out>
int64_t recordsToPlanesF16C(const RecordStrip<Out>&, int64_t xBegin, int64_t)
{
    return xBegin;
}
template <typename Sample>
int64_t planeRowsToHalfF16C(const PlaneRows&, half*, int64_t&)
{
    return 0;
}
template <typename Out>
void recordColumnsToPlanesF16C(const RecordColumns<Out>& strip, int64_t x0, int64_t x1)
{
    recordColumnsToPlanesPortable(strip, x0, x1);
}

#endif

template int64_t recordsToPlanesF16C(const RecordStrip<double>&, int64_t, int64_t);
template int64_t recordsToPlanesF16C(const RecordStrip<float>&, int64_t, int64_t);
template int64_t planeRowsToHalfF16C<double>(const PlaneRows&, half*, int64_t&);
template int64_t planeRowsToHalfF16C<float>(const PlaneRows&, half*, int64_t&);
template void recordColumnsToPlanesF16C(const RecordColumns<double>&, int64_t, int64_t);
template void recordColumnsToPlanesF16C(const RecordColumns<float>&, int64_t, int64_t);

}  // namespace kernels
