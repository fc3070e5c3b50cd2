// The host's image arrays as the cores take them, the conversions of a
// sample to and from half, and the load's copy of OpenEXR's RGBA records
// onto the host's planes. (The save converts a plane to each channel:
// channel_copy.h.)
//
// Host side: planes of samples in column-major order. The sample of row r,
// column c and plane k lies at r + c * height + k * planeOffset, where
// planeOffset is height * width for a colour image and 0 for a gray one
// (so red, green and blue all read the same plane).
//
// File side: strips of Imf::Rgba records as the library reads them, row by
// row or column by column (below).
//
// Indices and offsets are 64-bit: height * width alone can pass 2^31.
#pragma once

#include <ImfRgba.h>

#include <cmath>
#include <cstdint>
#include <cstring>

template <typename Sample>
struct PlaneImageOf {
    const Sample* samples;  // first sample; belongs to the host
    int32_t height;         // rows
    int32_t width;          // columns
    int64_t planeOffset;    // red -> green and green -> blue distance in samples
    const Sample* alpha = nullptr;  // an alpha plane of the same layout, or none (alpha 1)
};

// The host's double images; single-precision arrays get their own view so
// that they need no widened copy.
using PlaneImage = PlaneImageOf<double>;
using SinglePlaneImage = PlaneImageOf<float>;

// Single <-> double bit for bit. Every number converts exactly (the
// narrowing rounds to nearest) but the hardware quiets a signaling NaN in
// either direction (cvtss2sd, cvtsd2ss set its quiet bit), so a NaN is
// moved by its bits: the sign, and the payload's top bits in place. A
// double NaN whose payload lies wholly in the 29 bits that single drops
// would come out as Inf, so it comes out quiet instead, as the hardware
// makes it.
inline double widen(float sample)
{
    if (sample == sample) return static_cast<double>(sample);
    uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    const uint64_t wide =
        (uint64_t(bits >> 31) << 63) | (uint64_t(0x7ff) << 52) | (uint64_t(bits & 0x7fffffu) << 29);
    double out;
    std::memcpy(&out, &wide, sizeof out);
    return out;
}

inline float narrow(double sample)
{
    if (sample == sample) return static_cast<float>(sample);
    uint64_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    uint32_t payload = uint32_t((bits >> 29) & 0x7fffffu);
    if (payload == 0) payload = 0x400000u;
    const uint32_t thin = (uint32_t(bits >> 63) << 31) | 0x7f800000u | payload;
    float out;
    std::memcpy(&out, &thin, sizeof out);
    return out;
}

// Double -> single (round to nearest) -> half by the library's conversion,
// which keeps a NaN's top payload bits, signaling or quiet.
inline half toHalf(float sample) { return half(sample); }
inline half toHalf(double sample) { return half(narrow(sample)); }

// True for a finite sample that half cannot hold: single precision rounds
// it to 65520 or more in magnitude (or to Inf: a double beyond single's
// range), the midpoint above half's largest 65504, and round to nearest
// even takes that to +-Inf. The save copies count these samples so that
// halfsave can warn; an infinite sample is written as itself, uncounted.
template <typename Sample>
inline bool overflowsHalf(Sample sample)
{
    return std::isfinite(sample) && std::fabs(static_cast<float>(sample)) >= 65520.0f;
}

// Half -> float as the library converts it (Imath's table, which keeps a
// signaling NaN signaling, where the hardware's vcvtph2ps quiets it), and
// that single's double; both exact, so that every half goes back to the
// same half from either.
inline float toSingle(half sample) { return static_cast<float>(sample); }
inline double toDouble(half sample) { return widen(static_cast<float>(sample)); }

inline double fromHalf(half sample, double*) { return toDouble(sample); }
inline float fromHalf(half sample, float*) { return toSingle(sample); }

// A run of samples of a channel that the file holds as float or uint, as
// the library reads them at their own precision (FLOAT or UINT bits),
// rounded to half as the library rounds them into a HALF slice: by
// Imf::floatToHalf, which makes every float beyond the largest half +-Inf
// (OpenEXR 3.1 and 3.2 read flat parts so); to the nearest half, as
// half(f) does (a deep part's composite, and from 3.3 the core's reading
// of a flat part); a uint by Imf::uintToHalf (beyond 65504 Inf). The
// colour read rounds its float channels so, to count what it changes.
// count samples of 4 bytes, the k-th at from + 4 k fromStep, to
// to[k * toStep].
enum class WideKind { floatSaturating, floatNearest, uintSamples };
struct WideRun {
    const void* from;
    int64_t fromStep;
    half* to;
    int64_t toStep;
    int64_t count;
};

// Returns how many samples the rounding changed; a NaN, which stays a NaN,
// is not counted.
int64_t roundToHalf(const WideRun& run, WideKind kind);

// A strip of records laid onto the host's planes: records[y * stride + x]
// for rows 0 <= y < rows goes to sample y + x * planeRows of each plane.
// The pointers are those of the strip's first record and of the sample it
// goes to; alpha may be null (not copied).
template <typename Out>
struct RecordStrip {
    const Imf::Rgba* records;
    int64_t stride, rows;
    Out *red, *green, *blue, *alpha;
    int64_t planeRows;
};

// Copies the columns x0 <= x < x1 of the strip, as doubles or singles
// (both exact).
template <typename Out>
void recordsToPlanes(const RecordStrip<Out>& strip, int64_t x0, int64_t x1);

// The same for a strip of records in column-major order: stride is the
// distance from a column to the next, records[x * stride + y] for rows 0
// <= y < rows goes to sample y + x * planeRows of each plane. With gray,
// red, green and blue all take the records' r.
template <typename Out>
struct RecordColumns : RecordStrip<Out> {
    bool gray;
};

// Copies the columns x0 <= x < x1, as doubles or singles (both exact, as
// fromHalf converts).
template <typename Out>
void recordColumnsToPlanes(const RecordColumns<Out>& strip, int64_t x0, int64_t x1);
