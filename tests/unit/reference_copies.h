// The two copies in their straightforward form, a row-major walk one sample
// at a time: what the fast copies are held to, and measured against.
#pragma once

#include "pixel_copy.h"

template <typename Sample>
void referencePlanesToRgba(const PlaneImageOf<Sample>& image, Imf::Rgba* pixels)
{
    for (int64_t y = 0; y < image.height; ++y)
        for (int64_t x = 0; x < image.width; ++x) {
            const int64_t i = x * image.height + y;
            pixels[y * image.width + x] = Imf::Rgba(toHalf(image.samples[i]), toHalf(image.samples[i + image.planeOffset]),
                                                    toHalf(image.samples[i + 2 * image.planeOffset]),
                                                    image.alpha ? toHalf(image.alpha[i]) : half(1.0f));
        }
}

inline void referenceRgbaToPlanes(const Imf::Rgba* pixels, int32_t height, int32_t width, double* samples)
{
    const int64_t plane = int64_t(height) * width;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            const int64_t i = x * height + y;
            samples[i] = toDouble(pixels[y * width + x].r);
            samples[i + plane] = toDouble(pixels[y * width + x].g);
            samples[i + 2 * plane] = toDouble(pixels[y * width + x].b);
        }
}
