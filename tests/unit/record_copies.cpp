#include "record_copies.h"

#include "copy_kernels.h"
#include "f16c_vectors.h"

#include <algorithm>

namespace kernels {

namespace {

// One sample to half, counting it when it overflows.
template <typename Sample>
inline half counted(Sample sample, int64_t& overflows)
{
    overflows += overflowsHalf(sample);
    return toHalf(sample);
}

}  // namespace

template <typename Sample>
int64_t planesToRgbaPortable(const PlaneImageOf<Sample>& image, RowRange rows, Imf::Rgba* pixels, int64_t x0, int64_t x1)
{
    const int64_t height = image.height;
    const int64_t width = image.width;
    const half one(1.0f);
    int64_t overflows = 0;
    for (int64_t bx = x0; bx < x1; bx += blockColumns) {
        const int64_t bend = std::min(bx + blockColumns, x1);
        for (int64_t y = rows.y0; y < rows.y1; ++y) {
            Imf::Rgba* row = pixels + (y - rows.y0) * width;
            for (int64_t x = bx; x < bend; ++x) {
                const Sample* red = image.samples + x * height + y;
                row[x] = Imf::Rgba(counted(red[0], overflows), counted(red[image.planeOffset], overflows),
                                   counted(red[2 * image.planeOffset], overflows),
                                   image.alpha ? counted(image.alpha[x * height + y], overflows) : one);
            }
        }
    }
    return overflows;
}

template int64_t planesToRgbaPortable(const PlaneImage&, RowRange, Imf::Rgba*, int64_t, int64_t);
template int64_t planesToRgbaPortable(const SinglePlaneImage&, RowRange, Imf::Rgba*, int64_t, int64_t);

namespace {

// The whole image as one strip onto planes of height rows.
RecordStrip<double> wholeImage(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples)
{
    const int64_t plane = int64_t(height) * width;
    return RecordStrip<double>{pixels, width, height, samples, samples + plane, samples + 2 * plane, nullptr, height};
}

}  // namespace

void rgbaToPlanesPortable(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples, int64_t x0,
                          int64_t x1)
{
    recordsToPlanesPortable(wholeImage(pixels, height, width, samples), x0, x1);
}

int64_t rgbaToPlanesF16C(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples, int64_t xBegin,
                         int64_t xEnd)
{
    return recordsToPlanesF16C(wholeImage(pixels, height, width, samples), xBegin, xEnd);
}

#ifdef HALFEXR_X86

namespace {

using namespace vectors;

// The samples of rows y..y+3 of a column that overflow half, counted from
// the host's samples (overflowsHalf), which tell an Inf from a double
// beyond single's range.
template <typename Sample>
int countOverflows(const Sample* red, int64_t planeOffset, const Sample* alpha)
{
    int count = 0;
    for (int k = 0; k < blockRows; ++k)
        count += overflowsHalf(red[k]) + overflowsHalf(red[k + planeOffset]) + overflowsHalf(red[k + 2 * planeOffset]) +
                 (alpha ? overflowsHalf(alpha[k]) : 0);
    return count;
}

// Rows y..y+3 of one column as four records r, g, b, a, each stored a row
// (width records) below the last; a is 1.0 without an alpha column.
// Converting a column at a time needs no transposes of samples: the
// records of a column are its samples side by side. Returns false, storing
// nothing, when a sample is a NaN (see above). Adds the
// samples that overflow half to overflows.
template <typename Sample>
HALFEXR_F16C inline bool columnToRecords(const Sample* red, int64_t planeOffset, const Sample* alpha, Imf::Rgba* out,
                                         int64_t width, int64_t& overflows)
{
    // A gray image (planeOffset 0) reads its one plane three times, from
    // the first level of cache: cheaper than a branch in every column.
    const __m128 r = load4(red), g = load4(red + planeOffset), b = load4(red + 2 * planeOffset);
    const __m128 a = alpha ? load4(alpha) : _mm_set1_ps(1.0f);
    const __m256 rg4 = _mm256_set_m128(g, r), ba4 = _mm256_set_m128(a, b);
    if (_mm256_movemask_ps(_mm256_or_ps(unusual(rg4), unusual(ba4)))) {
        if (anyNaN(rg4, ba4)) return false;
        overflows += countOverflows(red, planeOffset, alpha);
    }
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

}  // namespace

// Each block of 8 columns down the rows, four rows of a column at a time.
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

// Declared after the loops, with which GCC keeps the target attribute (see
// copy_f16c.cpp).
template <typename Sample>
int64_t planesToRgbaF16C(const PlaneImageOf<Sample>& image, RowRange rows, Imf::Rgba* pixels, int64_t& overflows)
{
    return planesToRgbaLoops(image, rows, pixels, overflows);
}

#else

template <typename Sample>
int64_t planesToRgbaF16C(const PlaneImageOf<Sample>&, RowRange, Imf::Rgba*, int64_t&)
{
    return 0;
}

#endif

template int64_t planesToRgbaF16C(const PlaneImage&, RowRange, Imf::Rgba*, int64_t&);
template int64_t planesToRgbaF16C(const SinglePlaneImage&, RowRange, Imf::Rgba*, int64_t&);

}  // namespace kernels

template <typename Sample>
int64_t planesToRgbaRows(const PlaneImageOf<Sample>& image, int32_t firstRow, int32_t endRow, Imf::Rgba* pixels)
{
    const kernels::RowRange rows{firstRow, endRow};
    int64_t overflows = 0;
    const int64_t done = kernels::haveAvxF16C() ? kernels::planesToRgbaF16C(image, rows, pixels, overflows) : 0;
    return overflows + kernels::planesToRgbaPortable(image, rows, pixels, done, image.width);
}

template <typename Sample>
int64_t planesToRgba(const PlaneImageOf<Sample>& image, Imf::Rgba* pixels)
{
    return planesToRgbaRows(image, 0, image.height, pixels);
}

template int64_t planesToRgbaRows(const PlaneImage&, int32_t, int32_t, Imf::Rgba*);
template int64_t planesToRgbaRows(const SinglePlaneImage&, int32_t, int32_t, Imf::Rgba*);
template int64_t planesToRgba(const PlaneImage&, Imf::Rgba*);
template int64_t planesToRgba(const SinglePlaneImage&, Imf::Rgba*);

void rgbaToPlanesColumns(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples, int64_t x0,
                         int64_t x1)
{
    recordsToPlanes(kernels::wholeImage(pixels, height, width, samples), x0, x1);
}

void rgbaToPlanes(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples)
{
    rgbaToPlanesColumns(pixels, height, width, samples, 0, width);
}
