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

// The other way, for a strip of the file's rows: rows firstRow,
// firstRow + ySampling, ... below endRow of a plane of the host's (height
// rows, column-major, double or float), every xSampling-th column from 0
// below width, as row-major samples of the channel's type: half (the
// double rounded to float first, as every save rounds), float, or uint
// (samples the caller has checked to be whole numbers in range).
enum class ChannelType { half, single, uint };
struct PlaneRows {
    const void* plane;
    bool isDouble;
    int64_t height, width;
    int64_t firstRow, endRow;
    int xSampling, ySampling;
};
// Returns how many samples of a half channel overflowed half
// (overflowsHalf) and became +-Inf; 0 for the other types.
int64_t planeToChannel(const PlaneRows& rows, ChannelType type, void* out);
