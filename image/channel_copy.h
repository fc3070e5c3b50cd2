// The copy of one channel, as the library reads it at its own precision,
// into a plane of the host's doubles.
//
// File side: the channel's samples in row-major order, 4 bytes each, as
// FLOAT (half and float channels) or UINT bits; a channel sampled every
// xSampling x ySampling pixels has width / xSampling samples a row and
// height / ySampling rows.
// Host side: a height x width plane of doubles in column-major order. A
// subsampled channel's sample fills its whole sampling block.
#pragma once

#include <cstdint>

struct ChannelSamples {
    const uint32_t* bits;
    bool isUint;  // else float bits
    int xSampling, ySampling;
};

// Both conversions are exact: float -> double and uint32 -> double.
void channelToPlane(const ChannelSamples& channel, int32_t height, int32_t width, double* plane);
