#include "pixel_copy.h"

namespace {

template <typename Sample>
void copyPlanes(const PlaneImageOf<Sample>& image, Imf::Rgba* pixels)
{
    const int64_t height = image.height;
    const int64_t width = image.width;
    const Sample* red = image.samples;
    const Sample* green = red + image.planeOffset;
    const Sample* blue = green + image.planeOffset;
    const half one(1.0f);
    for (int64_t y = 0; y < height; ++y) {
        Imf::Rgba* row = pixels + y * width;
        for (int64_t x = 0; x < width; ++x) {
            const int64_t i = x * height + y;
            row[x] = Imf::Rgba(toHalf(red[i]), toHalf(green[i]), toHalf(blue[i]), one);
        }
    }
}

}  // namespace

void planesToRgba(const PlaneImage& image, Imf::Rgba* pixels) { copyPlanes(image, pixels); }

void planesToRgba(const SinglePlaneImage& image, Imf::Rgba* pixels) { copyPlanes(image, pixels); }

void rgbaToPlanes(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples)
{
    const int64_t rows = height;
    const int64_t columns = width;
    const int64_t plane = rows * columns;
    for (int64_t y = 0; y < rows; ++y) {
        const Imf::Rgba* row = pixels + y * columns;
        for (int64_t x = 0; x < columns; ++x) {
            const int64_t i = x * rows + y;
            samples[i] = toDouble(row[x].r);
            samples[i + plane] = toDouble(row[x].g);
            samples[i + 2 * plane] = toDouble(row[x].b);
        }
    }
}
