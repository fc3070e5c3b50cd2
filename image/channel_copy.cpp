#include "channel_copy.h"

#include <algorithm>
#include <cstring>

namespace {

// Columns in blocks, as the colour copies walk them: each output column
// is written in order while the rows are read a cache line at a time.
constexpr int64_t blockColumns = 8;

template <bool isUint>
void copy(const ChannelSamples& channel, int64_t height, int64_t width, double* plane)
{
    const int64_t xs = channel.xSampling, ys = channel.ySampling;
    const int64_t across = width / xs;
    for (int64_t bx = 0; bx < width; bx += blockColumns) {
        const int64_t bend = std::min(bx + blockColumns, width);
        for (int64_t y = 0; y < height; ++y) {
            const uint32_t* row = channel.bits + (y / ys) * across;
            for (int64_t x = bx; x < bend; ++x) {
                const uint32_t bits = row[x / xs];
                double value;
                if (isUint) {
                    value = double(bits);
                } else {
                    float f;
                    std::memcpy(&f, &bits, sizeof f);
                    value = double(f);
                }
                plane[x * height + y] = value;
            }
        }
    }
}

}  // namespace

void channelToPlane(const ChannelSamples& channel, int32_t height, int32_t width, double* plane)
{
    if (channel.isUint)
        copy<true>(channel, height, width, plane);
    else
        copy<false>(channel, height, width, plane);
}
