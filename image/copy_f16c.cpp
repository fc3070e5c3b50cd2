// The copies with AVX and F16C, blockRows (4) rows by blockColumns (8)
// columns at a time.
//
// The hardware's conversions give the library's results bit for bit: both
// round to nearest even, keep subnormals and overflow to infinity. They
// differ only on signaling NaNs, which the hardware quiets: a double turned
// into a float is already quiet, but a single-precision sample is not, so a
// column of four singles holding a NaN is done by the portable conversion
// instead.
#include "copy_kernels.h"

#if defined(__x86_64__) || defined(_M_X64)
#define HALFEXR_X86 1
#include <immintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#define HALFEXR_F16C
#else
#include <cpuid.h>
#define HALFEXR_F16C __attribute__((target("avx,f16c")))
#endif
#endif

namespace kernels {

#ifdef HALFEXR_X86

namespace {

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

// The samples of rows y..y+3 of a column that overflow half, counted from
// the host's samples (pixelOverflows), which tell an Inf from a double
// beyond single's range.
template <typename Sample>
int countOverflows(const Sample* red, int64_t planeOffset, const Sample* alpha)
{
    int count = 0;
    for (int k = 0; k < blockRows; ++k) count += pixelOverflows(red + k, planeOffset, alpha ? alpha + k : nullptr);
    return count;
}

// Rows y..y+3 of one column as four records r, g, b, a, each stored a row
// (width records) below the last; a is 1.0 without an alpha column.
// Converting a column at a time needs no transposes of samples: the
// records of a column are its samples side by side. Returns false, storing
// nothing, when a single-precision sample is a NaN (see above). Adds the
// samples that overflow half to overflows.
template <typename Sample>
HALFEXR_F16C inline bool columnToRecords(const Sample* red, int64_t planeOffset, const Sample* alpha, Imf::Rgba* out,
                                         int64_t width, int64_t& overflows)
{
    // A gray image (planeOffset 0) reads its one plane three times, from
    // the first level of cache: cheaper than a branch in every column.
    const __m128 r = load4(red), g = load4(red + planeOffset), b = load4(red + 2 * planeOffset);
    const __m128 a = alpha ? load4(alpha) : _mm_set1_ps(1.0f);
    if (sizeof(Sample) == sizeof(float) &&
        _mm_movemask_ps(_mm_or_ps(_mm_cmpunord_ps(r, g), _mm_cmpunord_ps(b, a))))
        return false;
    const __m256 rg4 = _mm256_set_m128(g, r), ba4 = _mm256_set_m128(a, b);
    if (beyondHalf(rg4, ba4)) overflows += countOverflows(red, planeOffset, alpha);
    const __m128i rg = _mm256_cvtps_ph(rg4, rounding);  // r0..r3 g0..g3
    const __m128i ba = _mm256_cvtps_ph(ba4, rounding);  // b0..b3 a0..a3
    const __m128i rb = _mm_unpacklo_epi16(rg, ba);                                  // r0 b0 r1 b1 ...
    const __m128i ga = _mm_unpackhi_epi16(rg, ba);                                  // g0 1 g1 1 ...
    const __m128i first = _mm_unpacklo_epi16(rb, ga);                               // records 0, 1
    const __m128i second = _mm_unpackhi_epi16(rb, ga);                              // records 2, 3
    // 8-byte integer stores: a record is four halves, not a double.
    const auto at = [out, width](int64_t k) { return reinterpret_cast<__m128i*>(out + k * width); };
    _mm_storel_epi64(at(0), first);
    _mm_storel_epi64(at(1), _mm_unpackhi_epi64(first, first));
    _mm_storel_epi64(at(2), second);
    _mm_storel_epi64(at(3), _mm_unpackhi_epi64(second, second));
    return true;
}

// Rows y0 <= y < y1 of column x by the portable loop; pixels holds row
// `first` at record 0.
template <typename Sample>
int64_t scalarColumn(const PlaneImageOf<Sample>& image, Imf::Rgba* pixels, int64_t first, int64_t x, int64_t y0,
                     int64_t y1)
{
    return planesToRgbaPortable(image, RowRange{y0, y1}, pixels + (y0 - first) * image.width, x, x + 1);
}

static_assert(blockColumns == 8 && blockRows == 4, "the vectors hold 8 floats or 4 doubles");

}  // namespace

template <typename Sample>
HALFEXR_F16C int64_t planesToRgbaLoops(const PlaneImageOf<Sample>& image, RowRange rows, Imf::Rgba* pixels,
                                      int64_t& overflows)
{
    const int64_t height = image.height;
    const int64_t width = image.width;
    const int64_t offset = image.planeOffset;
    const int64_t blocksEnd = width - width % blockColumns;
    const int64_t rowsEnd = rows.y1 - (rows.y1 - rows.y0) % blockRows;
    for (int64_t x0 = 0; x0 < blocksEnd; x0 += blockColumns) {
        for (int64_t y0 = rows.y0; y0 < rowsEnd; y0 += blockRows) {
            // Ask for the same rows of the block after next. Each column is
            // a separate stream far from the others, too many for the
            // hardware's prefetcher when a strip of rows is taken at a time.
            if (x0 + prefetchColumns + blockColumns <= width)
                for (int64_t j = 0; j < blockColumns; ++j) {
                    const Sample* ahead = image.samples + (x0 + prefetchColumns + j) * height + y0;
                    prefetch(ahead);
                    prefetch(ahead + offset);
                    prefetch(ahead + 2 * offset);
                    if (image.alpha) prefetch(image.alpha + (x0 + prefetchColumns + j) * height + y0);
                }
            Imf::Rgba* out = pixels + (y0 - rows.y0) * width;
            for (int64_t x = x0; x < x0 + blockColumns; ++x)
                if (!columnToRecords(image.samples + x * height + y0, offset,
                                     image.alpha ? image.alpha + x * height + y0 : nullptr, out + x, width, overflows))
                    overflows += scalarColumn(image, pixels, rows.y0, x, y0, y0 + blockRows);
        }
        for (int64_t x = x0; x < x0 + blockColumns; ++x)
            overflows += scalarColumn(image, pixels, rows.y0, x, rowsEnd, rows.y1);
    }
    return blocksEnd;
}

namespace {

// Row y0 + k of the block as four vectors of 8 floats.
HALFEXR_F16C inline void loadRecords(const Imf::Rgba* in, __m256& r, __m256& g, __m256& b, __m256& a)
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

// Eight samples step apart as eight halves side by side; false, storing
// nothing, when a single-precision sample is a NaN (see above). Adds the
// samples that overflow half to overflows.
template <typename Sample>
HALFEXR_F16C inline bool halves8(const Sample* at, int64_t step, half* line, int64_t& overflows)
{
    const __m256 v = gather8(at, step);
    if (sizeof(Sample) == sizeof(float) && _mm256_movemask_ps(_mm256_cmp_ps(v, v, _CMP_UNORD_Q))) return false;
    if (beyondHalf(v, v))
        for (int64_t j = 0; j < blockColumns; ++j) overflows += overflowsHalf(at[j * step]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line), _mm256_cvtps_ph(v, rounding));
    return true;
}

}  // namespace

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
        for (int64_t y = rows.firstRow; y < rows.endRow; y += ys, line += across) {
            const Sample* at = plane + y + j0 * step;
            if (!halves8(at, step, line, overflows))
                for (int64_t j = 0; j < blockColumns; ++j) {
                    overflows += overflowsHalf(at[j * step]);
                    line[j] = toHalf(at[j * step]);
                }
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

// The strip's rows from first on.
template <typename Out>
RecordStrip<Out> rowsFrom(RecordStrip<Out> strip, int64_t first)
{
    strip.records += first * strip.stride;
    strip.rows -= first;
    for (Out** plane : {&strip.red, &strip.green, &strip.blue, &strip.alpha})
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
            __m256 r[4], g[4], b[4], a[4];
            for (int k = 0; k < 4; ++k) loadRecords(strip.records + (y0 + k) * strip.stride + x0, r[k], g[k], b[k], a[k]);
            storeColumns(strip.red, planeRows, x0, y0, r);
            storeColumns(strip.green, planeRows, x0, y0, g);
            storeColumns(strip.blue, planeRows, x0, y0, b);
            if (strip.alpha) storeColumns(strip.alpha, planeRows, x0, y0, a);
        }
        if (rowsEnd < rows) recordsToPlanesPortable(rowsFrom(strip, rowsEnd), x0, x0 + blockColumns);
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
        for (int64_t y = 0; y < rowsEnd; y += 8) {
            __m256 r, g, b, a;
            loadRecords(column + y, r, g, b, a);
            store8(strip.red + at + y, r);
            store8(strip.green + at + y, strip.gray ? r : g);
            store8(strip.blue + at + y, strip.gray ? r : b);
            if (strip.alpha) store8(strip.alpha + at + y, a);
        }
    }
    if (rowsEnd < strip.rows) recordColumnsToPlanesPortable(strip, x0, x1, rowsEnd);
}

// The entry points the header declares. GCC drops the target attribute
// from a template's definition when an earlier declaration (the header's)
// lacks it, and then calls every vector helper out of line; the loops
// above are templates of their own, declared first with it.
template <typename Sample>
int64_t planesToRgbaF16C(const PlaneImageOf<Sample>& image, RowRange rows, Imf::Rgba* pixels, int64_t& overflows)
{
    return planesToRgbaLoops(image, rows, pixels, overflows);
}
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
template <typename Sample>
int64_t planesToRgbaF16C(const PlaneImageOf<Sample>&, RowRange, Imf::Rgba*, int64_t&)
{
    return 0;
}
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

template int64_t planesToRgbaF16C(const PlaneImage&, RowRange, Imf::Rgba*, int64_t&);
template int64_t planesToRgbaF16C(const SinglePlaneImage&, RowRange, Imf::Rgba*, int64_t&);
template int64_t recordsToPlanesF16C(const RecordStrip<double>&, int64_t, int64_t);
template int64_t recordsToPlanesF16C(const RecordStrip<float>&, int64_t, int64_t);
template int64_t planeRowsToHalfF16C<double>(const PlaneRows&, half*, int64_t&);
template int64_t planeRowsToHalfF16C<float>(const PlaneRows&, half*, int64_t&);
template void recordColumnsToPlanesF16C(const RecordColumns<double>&, int64_t, int64_t);
template void recordColumnsToPlanesF16C(const RecordColumns<float>&, int64_t, int64_t);

}  // namespace kernels
