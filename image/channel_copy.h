// The copy of one channel, as the library reads it at its own precision,
// into a plane of the host's doubles, singles or 32-bit integers.
//
// File side: the channel's samples in row-major order, 4 bytes each, as
// FLOAT (half and float channels) or UINT bits; a channel sampled every
// xSampling x ySampling pixels has one sample for each block of pixels.
// Host side: a plane in column-major order. A subsampled channel's sample
// fills its whole sampling block.
#pragma once

#include <cstdint>

struct ChannelSamples {
    const uint32_t* bits;
    bool isUint;  // else float bits
    int xSampling, ySampling;
};

// Part of a strip of samples onto part of a plane: the pixels firstRow <=
// y < firstRow + rows and firstColumn <= x < firstColumn + columns,
// counted from the strip's top-left pixel (which holds sample 0; a row of
// the strip holds across samples), go to plane[(y - firstRow) + (x -
// firstColumn) * planeRows].
template <typename Out>
struct ChannelStrip {
    ChannelSamples channel;
    int64_t across;
    int64_t firstRow, firstColumn, rows, columns;
    Out* plane;
    int64_t planeRows;
};

// Every conversion is exact but uint32 -> single, which rounds to nearest,
// as the double's conversion to single would.
template <typename Out>
void channelStripToPlane(const ChannelStrip<Out>& strip);

// A whole channel of height x width pixels onto a plane of doubles.
void channelToPlane(const ChannelSamples& channel, int32_t height, int32_t width, double* plane);
