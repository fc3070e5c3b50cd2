#include "channel_copy.h"

#include "copy_kernels.h"
#include "pixel_copy.h"

#include <algorithm>
#include <cstring>

namespace {

// Columns in blocks, as the colour copies walk them: each output column
// is written in order while the rows are read a cache line at a time.
using kernels::blockColumns;

// A float sample as the single it is, bit for bit, or its double (widen:
// a signaling NaN stays signaling).
template <typename Out>
inline Out valueOf(uint32_t bits, bool isUint)
{
    if (isUint) return Out(bits);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return Out(widen(f));
}
template <>
inline float valueOf<float>(uint32_t bits, bool isUint)
{
    if (isUint) return float(bits);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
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

namespace {

// Each store returns whether the sample overflowed its type: only half
// can.
template <typename Sample>
inline int store(Sample v, half* out)
{
    *out = toHalf(v);
    return overflowsHalf(v);
}
inline int store(double v, float* out)
{
    *out = narrow(v);
    return 0;
}
inline int store(float v, float* out)
{
    *out = v;
    return 0;
}
template <typename Sample>
inline int store(Sample v, uint32_t* out)
{
    *out = uint32_t(v);
    return 0;
}

// Output rows are read in blocks of columns down the host's rows, as the
// load copy walks them, so that each host column is read in order; the
// output columns from j0 on.
template <typename Sample, typename Out>
int64_t toChannel(const PlaneRows& rows, Out* out, int64_t j0 = 0)
{
    int64_t overflows = 0;
    const Sample* plane = static_cast<const Sample*>(rows.plane);
    const int64_t xs = rows.xSampling, ys = rows.ySampling, height = rows.height;
    const int64_t across = (rows.width + xs - 1) / xs;
    for (; j0 < across; j0 += blockColumns) {
        const int64_t count = std::min(blockColumns, across - j0);
        Out* line = out + j0;
        for (int64_t y = rows.firstRow; y < rows.endRow; y += ys, line += across) {
            const Sample* at = plane + y + j0 * xs * height;
            for (int64_t j = 0; j < count; ++j) overflows += store(at[j * xs * height], line + j);
        }
    }
    return overflows;
}

// Half through the processor's conversion where it has one: the same
// halves as the library's (the unit tests hold them to it), at a fraction
// of the cost, which is most of a save's own work.
template <typename Sample>
int64_t toHalf(const PlaneRows& rows, half* out)
{
    int64_t overflows = 0;
    const int64_t first = kernels::haveAvxF16C() ? kernels::planeRowsToHalfF16C<Sample>(rows, out, overflows) : 0;
    return overflows + toChannel<Sample>(rows, out, first);
}

template <typename Sample>
int64_t toChannelOf(const PlaneRows& rows, ChannelType type, void* out)
{
    switch (type) {
    case ChannelType::half: return toHalf<Sample>(rows, static_cast<half*>(out));
    case ChannelType::single: return toChannel<Sample>(rows, static_cast<float*>(out));
    case ChannelType::uint: return toChannel<Sample>(rows, static_cast<uint32_t*>(out));
    }
    return 0;
}

}  // namespace

int64_t planeToChannel(const PlaneRows& rows, ChannelType type, void* out)
{
    return rows.isDouble ? toChannelOf<double>(rows, type, out) : toChannelOf<float>(rows, type, out);
}
