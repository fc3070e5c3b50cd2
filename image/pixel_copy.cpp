#include "pixel_copy.h"

#include "copy_kernels.h"

#include <algorithm>

namespace kernels {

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
                const Sample* alpha = image.alpha ? image.alpha + x * height + y : nullptr;
                row[x] = Imf::Rgba(toHalf(red[0]), toHalf(red[image.planeOffset]), toHalf(red[2 * image.planeOffset]),
                                   alpha ? toHalf(*alpha) : one);
                overflows += pixelOverflows(red, image.planeOffset, alpha);
            }
        }
    }
    return overflows;
}

template int64_t planesToRgbaPortable(const PlaneImage&, RowRange, Imf::Rgba*, int64_t, int64_t);
template int64_t planesToRgbaPortable(const SinglePlaneImage&, RowRange, Imf::Rgba*, int64_t, int64_t);

template <typename Out>
void recordsToPlanesPortable(const RecordStrip<Out>& strip, int64_t x0, int64_t x1)
{
    for (int64_t bx = x0; bx < x1; bx += blockColumns) {
        const int64_t bend = std::min(bx + blockColumns, x1);
        for (int64_t y = 0; y < strip.rows; ++y) {
            const Imf::Rgba* row = strip.records + y * strip.stride;
            for (int64_t x = bx; x < bend; ++x) {
                const int64_t at = x * strip.planeRows + y;
                strip.red[at] = fromHalf(row[x].r, strip.red);
                strip.green[at] = fromHalf(row[x].g, strip.green);
                strip.blue[at] = fromHalf(row[x].b, strip.blue);
                if (strip.alpha) strip.alpha[at] = fromHalf(row[x].a, strip.alpha);
            }
        }
    }
}

template void recordsToPlanesPortable(const RecordStrip<double>&, int64_t, int64_t);
template void recordsToPlanesPortable(const RecordStrip<float>&, int64_t, int64_t);

template <typename Out>
void recordColumnsToPlanesPortable(const RecordColumns<Out>& strip, int64_t x0, int64_t x1, int64_t y0)
{
    for (int64_t x = x0; x < x1; ++x) {
        const Imf::Rgba* column = strip.records + x * strip.stride;
        const int64_t at = x * strip.planeRows;
        for (int64_t y = y0; y < strip.rows; ++y) {
            const Imf::Rgba& record = column[y];
            strip.red[at + y] = fromHalf(record.r, strip.red);
            strip.green[at + y] = fromHalf(strip.gray ? record.r : record.g, strip.green);
            strip.blue[at + y] = fromHalf(strip.gray ? record.r : record.b, strip.blue);
            if (strip.alpha) strip.alpha[at + y] = fromHalf(record.a, strip.alpha);
        }
    }
}

template void recordColumnsToPlanesPortable(const RecordColumns<double>&, int64_t, int64_t, int64_t);
template void recordColumnsToPlanesPortable(const RecordColumns<float>&, int64_t, int64_t, int64_t);

RecordStrip<double> wholeImage(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples)
{
    const int64_t plane = int64_t(height) * width;
    return RecordStrip<double>{pixels, width, height, samples, samples + plane, samples + 2 * plane, nullptr, height};
}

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

template <typename Out>
void recordsToPlanes(const RecordStrip<Out>& strip, int64_t x0, int64_t x1)
{
    const int64_t done = kernels::haveAvxF16C() ? kernels::recordsToPlanesF16C(strip, x0, x1) : x0;
    kernels::recordsToPlanesPortable(strip, done, x1);
}

template void recordsToPlanes(const RecordStrip<double>&, int64_t, int64_t);
template void recordsToPlanes(const RecordStrip<float>&, int64_t, int64_t);

template <typename Out>
void recordColumnsToPlanes(const RecordColumns<Out>& strip, int64_t x0, int64_t x1)
{
    if (kernels::haveAvxF16C())
        kernels::recordColumnsToPlanesF16C(strip, x0, x1);
    else
        kernels::recordColumnsToPlanesPortable(strip, x0, x1);
}

template void recordColumnsToPlanes(const RecordColumns<double>&, int64_t, int64_t);
template void recordColumnsToPlanes(const RecordColumns<float>&, int64_t, int64_t);

void rgbaToPlanesColumns(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples, int64_t x0,
                         int64_t x1)
{
    recordsToPlanes(kernels::wholeImage(pixels, height, width, samples), x0, x1);
}

void rgbaToPlanes(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples)
{
    rgbaToPlanesColumns(pixels, height, width, samples, 0, width);
}

// Blocks of columns, as above, so that each output column is written in
// order while the rows are read a cache line of records at a time.
void rgbaAlphaToPlane(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples)
{
    const int64_t rows = height;
    for (int64_t bx = 0; bx < width; bx += kernels::blockColumns) {
        const int64_t bend = std::min<int64_t>(bx + kernels::blockColumns, width);
        for (int64_t y = 0; y < rows; ++y) {
            const Imf::Rgba* row = pixels + y * width;
            for (int64_t x = bx; x < bend; ++x) samples[x * rows + y] = toDouble(row[x].a);
        }
    }
}
