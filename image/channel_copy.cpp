#include "channel_copy.h"

#include "copy_kernels.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Columns in blocks, as the colour copies walk them: each output column
// is written in order while the rows are read a cache line at a time.
using kernels::blockColumns;

inline double valueOf(uint32_t bits, std::true_type) { return double(bits); }

inline double valueOf(uint32_t bits, std::false_type)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return double(f);
}

// The divisions by the sampling are done once a block and row, not once
// a sample: an integer division costs as much as the rest of the copy.
template <typename IsUint>
void copy(const ChannelSamples& channel, int64_t height, int64_t width, double* plane)
{
    const int64_t xs = channel.xSampling, ys = channel.ySampling;
    const int64_t across = width / xs;
    int64_t source[blockColumns];
    for (int64_t bx = 0; bx < width; bx += blockColumns) {
        const int64_t count = std::min(blockColumns, width - bx);
        for (int64_t j = 0; j < count; ++j) source[j] = (bx + j) / xs;
        for (int64_t y = 0; y < height; ++y) {
            const uint32_t* row = channel.bits + (ys == 1 ? y : y / ys) * across;
            double* out = plane + bx * height + y;
            for (int64_t j = 0; j < count; ++j) out[j * height] = valueOf(row[source[j]], IsUint());
        }
    }
}

}  // namespace

void channelToPlane(const ChannelSamples& channel, int32_t height, int32_t width, double* plane)
{
    if (channel.isUint)
        copy<std::true_type>(channel, height, width, plane);
    else
        copy<std::false_type>(channel, height, width, plane);
}
