// The copies between the host's planes and whole images of OpenEXR's RGBA
// records, which no plug-in makes: the saves convert a plane to each
// channel (channel_copy.h), and the loads copy strips of records
// (pixel_copy.h). The tests and benchmarks make records with them and hold
// them, like the plug-ins' copies, to the straightforward loops
// (reference_copies.h); the load direction runs the plug-ins' strip copy
// over the whole image.
//
// Records: one row-major array; pixel (x, y) is record y * width + x, and
// y = 0 is the top scan line.
#pragma once

#include "pixel_copy.h"

#include <ImfRgba.h>

#include <cstdint>

// Fills the first height * width records of pixels; alpha comes from the
// image's alpha plane, or is 1.0 without one. For double and float samples.
// Returns how many samples overflowed half (overflowsHalf) and became +-Inf.
template <typename Sample>
int64_t planesToRgba(const PlaneImageOf<Sample>& image, Imf::Rgba* pixels);

// The same for the rows firstRow <= y < endRow only: row y lands in record
// (y - firstRow) * width.
template <typename Sample>
int64_t planesToRgbaRows(const PlaneImageOf<Sample>& image, int32_t firstRow, int32_t endRow, Imf::Rgba* pixels);

// Fills all height * width * 3 doubles of samples from the pixels' r, g, b;
// alpha is not read.
void rgbaToPlanes(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples);

// The same for the columns x0 <= x < x1 only, as pieces of an image are
// copied side by side.
void rgbaToPlanesColumns(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples, int64_t x0,
                         int64_t x1);

namespace kernels {

// Rows y0 <= y < y1 of the image, row y into record (y - y0) * width.
struct RowRange {
    int64_t y0, y1;
};

// Fills records x0 <= x < x1 of the rows. Portable C++, any machine.
// Returns the count of samples that overflowed half.
template <typename Sample>
int64_t planesToRgbaPortable(const PlaneImageOf<Sample>& image, RowRange rows, Imf::Rgba* pixels, int64_t x0, int64_t x1);
// The same with AVX and F16C, for columns 0 to the last whole block of 8;
// returns the first column it left to the portable loop and adds the
// samples that overflowed half to overflows. Only when haveAvxF16C().
template <typename Sample>
int64_t planesToRgbaF16C(const PlaneImageOf<Sample>& image, RowRange rows, Imf::Rgba* pixels, int64_t& overflows);

// The load direction over the whole image: the strip copies' portable and
// AVX loops (the latter returns the first column it left to the former).
void rgbaToPlanesPortable(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples, int64_t x0,
                          int64_t x1);
int64_t rgbaToPlanesF16C(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples, int64_t xBegin,
                         int64_t xEnd);

}  // namespace kernels
