#include "channel_copy.h"

#include "copy_kernels.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Columns in blocks, as the colour copies walk them: each output column
// is written in order while the rows are read a cache line at a time.
using kernels::blockColumns;

// A float sample's single is the single of its double: a signaling NaN
// comes quiet, as the conversion to double makes it.
template <typename Out>
inline Out valueOf(uint32_t bits, bool isUint)
{
    if (isUint) return Out(bits);
    if (std::is_same<Out, float>::value && (bits & 0x7f800000u) == 0x7f800000u && (bits & 0x7fffffu))
        bits |= 0x400000u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return Out(f);
}

}  // namespace

// The divisions by the sampling are done once a block and row, not once
// a sample: an integer division costs as much as the rest of the copy.
template <typename Out>
void channelStripToPlane(const ChannelStrip<Out>& s)
{
    const int64_t xs = s.channel.xSampling, ys = s.channel.ySampling;
    const bool isUint = s.channel.isUint;
    int64_t source[blockColumns];
    for (int64_t bx = 0; bx < s.columns; bx += blockColumns) {
        const int64_t count = std::min(blockColumns, s.columns - bx);
        for (int64_t j = 0; j < count; ++j) source[j] = (s.firstColumn + bx + j) / xs;
        for (int64_t y = 0; y < s.rows; ++y) {
            const int64_t row = s.firstRow + y;
            const uint32_t* samples = s.channel.bits + (ys == 1 ? row : row / ys) * s.across;
            Out* out = s.plane + bx * s.planeRows + y;
            for (int64_t j = 0; j < count; ++j) out[j * s.planeRows] = valueOf<Out>(samples[source[j]], isUint);
        }
    }
}

template void channelStripToPlane(const ChannelStrip<double>&);
template void channelStripToPlane(const ChannelStrip<float>&);
template void channelStripToPlane(const ChannelStrip<uint32_t>&);

void channelToPlane(const ChannelSamples& channel, int32_t height, int32_t width, double* plane)
{
    channelStripToPlane(ChannelStrip<double>{channel, width / channel.xSampling, 0, 0, height, width, plane, height});
}
