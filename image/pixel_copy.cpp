/*
 * Converts half records to the host's double or single planes, and rounds runs of 4-byte samples
 * to half while counting the changes. The two public record copies choose at run time between the
 * vector loops and the portable loops defined here. The vector loops also call these portable ones
 * for the rows and NaNs they don't convert themselves, so both must give identical bits.
 */
#include "pixel_copy.h"

#include "copy_kernels.h"

#include <ImfConvert.h>

#include <algorithm>

namespace kernels {

template <typename Out>
void recordsToPlanesPortable(const RecordStrip<Out>& strip, int64_t x0, int64_t x1)
{
    for (int64_t bx = x0; bx < x1; bx += blockColumns) {
        // The last block may be narrower: columns 0 to 19 go as 0-8, 8-16 and 16-19.
        const int64_t bend = std::min(bx + blockColumns, x1);
        for (int64_t y = 0; y < strip.rows; ++y) {
            const Imf::Rgba* row = strip.records + y * strip.stride;
            for (int64_t x = bx; x < bend; ++x) {
                const int64_t at = x * strip.planeRows + y;
                // The plane pointer passed to fromHalf only selects the double or float overload;
                // it is not read.
                strip.red[at] = fromHalf(row[x].r, strip.red);
                strip.green[at] = fromHalf(row[x].g, strip.green);
                strip.blue[at] = fromHalf(row[x].b, strip.blue);
                if (strip.alpha) strip.alpha[at] = fromHalf(row[x].a, strip.alpha);
            }
        }
    }
}

// The template's body is visible only in this source, so other sources link against these two
// instantiations.
template void recordsToPlanesPortable(const RecordStrip<double>&, int64_t, int64_t);
template void recordsToPlanesPortable(const RecordStrip<float>&, int64_t, int64_t);

template <typename Out>
void recordColumnsToPlanesPortable(const RecordColumns<Out>& strip, int64_t x0, int64_t x1, int64_t y0)
{
    for (int64_t x = x0; x < x1; ++x) {
        const Imf::Rgba* column = strip.records + x * strip.stride;
        const int64_t at = x * strip.planeRows;
        // After the vector loop y0 is its first unconverted row: 16 for a strip of 20 rows.
        for (int64_t y = y0; y < strip.rows; ++y) {
            const Imf::Rgba& record = column[y];
            strip.red[at + y] = fromHalf(record.r, strip.red);
            strip.green[at + y] = fromHalf(strip.gray ? record.r : record.g, strip.green);
            strip.blue[at + y] = fromHalf(strip.gray ? record.r : record.b, strip.blue);
            if (strip.alpha) strip.alpha[at + y] = fromHalf(record.a, strip.alpha);
        }
    }
}

template void recordColumnsToPlanesPortable(const RecordColumns<double>&, int64_t, int64_t, int64_t);
template void recordColumnsToPlanesPortable(const RecordColumns<float>&, int64_t, int64_t, int64_t);

}  // namespace kernels

int64_t roundToHalf(const WideRun& run, WideKind kind)
{
    int64_t changed = 0;
    const char* from = static_cast<const char*>(run.from);
    for (int64_t k = 0; k < run.count; ++k) {
        uint32_t bits;
        std::memcpy(&bits, from + 4 * k * run.fromStep, sizeof bits);
        if (kind == WideKind::uintSamples) {
            const half h = Imf::uintToHalf(bits);
            run.to[k * run.toStep] = h;
            // Double holds both values exactly. For example, 2049 becomes 2048 in half and counts
            // as changed.
            changed += double(float(h)) != double(bits);
            continue;
        }
        float f;
        std::memcpy(&f, &bits, sizeof f);
        const half h = kind == WideKind::floatNearest ? half(f) : Imf::floatToHalf(f);
        run.to[k * run.toStep] = h;
        // f == f is false only for a NaN. An infinite f stays equal and isn't counted, but a
        // finite one that became Inf is.
        changed += float(h) != f && f == f;
    }
    return changed;
}

template <typename Out>
void recordsToPlanes(const RecordStrip<Out>& strip, int64_t x0, int64_t x1)
{
    // For columns 3 to 22 the vector loop takes two blocks and returns 19, leaving 19 to 21 below.
    // Without it, done is x0 and the portable loop copies everything.
    const int64_t done = kernels::haveAvxF16C() ? kernels::recordsToPlanesF16C(strip, x0, x1) : x0;
    kernels::recordsToPlanesPortable(strip, done, x1);
}

template void recordsToPlanes(const RecordStrip<double>&, int64_t, int64_t);
template void recordsToPlanes(const RecordStrip<float>&, int64_t, int64_t);

template <typename Out>
void recordColumnsToPlanes(const RecordColumns<Out>& strip, int64_t x0, int64_t x1)
{
    // Nothing is left over here, as the vector version finishes its own remaining rows.
    if (kernels::haveAvxF16C())
        kernels::recordColumnsToPlanesF16C(strip, x0, x1);
    else
        kernels::recordColumnsToPlanesPortable(strip, x0, x1);
}

template void recordColumnsToPlanes(const RecordColumns<double>&, int64_t, int64_t);
template void recordColumnsToPlanes(const RecordColumns<float>&, int64_t, int64_t);
