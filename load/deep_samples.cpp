#include "deep_samples.h"

#include "strips.h"

#include <ImfDeepFrameBuffer.h>
#include <ImfDeepScanLineInputPart.h>
#include <ImfDeepTiledInputPart.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// The strips of a deep read: each holds the counts of its rows, 4 bytes
// a pixel, and for each channel a pointer a pixel, where the library
// writes that pixel's samples.
Strips deepStrips(const ReadPlan& plan, int threads)
{
    const int64_t width = int64_t(plan.window[2]) - plan.window[0] + 1;
    return stripsOf(plan, width * int64_t(4 + sizeof(char*) * plan.channels.size()), threads);
}

// The address at which a buffer of the strip's rows, starting at row at of
// the window, would hold pixel (0, 0), as the library's slices take it;
// computed as a number, since it may lie far outside the buffer.
char* originOf(void* buffer, const Strips& strips, int64_t at, size_t pixelBytes)
{
    const intptr_t offset = intptr_t(strips.window.x0 * int64_t(pixelBytes) + at * strips.window.width() * int64_t(pixelBytes));
    return reinterpret_cast<char*>(reinterpret_cast<intptr_t>(buffer) - offset);
}

void setFrame(const DeepPart& part, const Imf::DeepFrameBuffer& frame)
{
    if (part.lines)
        part.lines->setFrameBuffer(frame);
    else
        part.tiles->setFrameBuffer(frame);
}

// The tiles' columns and rows that rows y0 to y1 of the box meet.
struct TileSpan {
    int x0, x1, y0, y1;
};

TileSpan tilesOf(const ReadPlan& plan, const Strips& strips, int64_t y0, int64_t y1)
{
    const int64_t left = strips.window.x0, top = strips.window.y0;
    return TileSpan{int((strips.met.x0 - left) / plan.tileWidth), int((strips.met.x1 - left) / plan.tileWidth),
                    int((y0 - top) / plan.chunkRows), int((y1 - top) / plan.chunkRows)};
}

// Reads the counts of rows y0 to y1 into the frame buffer's count slice,
// or with samples too, the samples into where its pointers point.
void readRows(const DeepPart& part, const Strips& strips, int64_t y0, int64_t y1, bool samples)
{
    const ReadPlan& plan = part.plan;
    if (part.lines) {
        if (samples)
            part.lines->readPixels(int(y0), int(y1));
        else
            part.lines->readPixelSampleCounts(int(y0), int(y1));
        return;
    }
    const TileSpan t = tilesOf(plan, strips, y0, y1);
    if (samples)
        part.tiles->readTiles(t.x0, t.x1, t.y0, t.y1, plan.levelX, plan.levelY);
    else
        part.tiles->readPixelSampleCounts(t.x0, t.x1, t.y0, t.y1, plan.levelX, plan.levelY);
}

// A frame buffer whose counts go into the strip's buffer of counts.
void setCounts(Imf::DeepFrameBuffer& frame, std::vector<uint32_t>& counts, const Strips& strips, int64_t at)
{
    std::fill(counts.begin(), counts.end(), 0u);
    frame.insertSampleCountSlice(Imf::Slice(Imf::UINT, originOf(counts.data(), strips, at, sizeof(uint32_t)),
                                            sizeof(uint32_t), sizeof(uint32_t) * size_t(strips.window.width())));
}

// The library writes 4-byte samples. Doubles are written as floats (or
// uints) into the upper half of their column first and widened in place
// afterwards, front to back: double k takes bytes [8k, 8k + 8), which
// holds no sample after k, those lying from 4 total + 4 (k + 1) on.
template <typename From>
void widen(void* column, uint64_t total)
{
    char* bytes = static_cast<char*>(column);
    for (uint64_t k = 0; k < total; ++k) {
        From sample;
        std::memcpy(&sample, bytes + 4 * total + 4 * k, sizeof sample);
        const double wide = double(sample);
        std::memcpy(bytes + 8 * k, &wide, sizeof wide);
    }
}

}  // namespace

uint64_t readDeepCounts(const DeepPart& part, uint32_t* counts, int threads)
{
    const Strips strips = deepStrips(part.plan, threads);
    if (strips.met.empty()) return 0;
    const int64_t width = strips.window.width(), planeRows = strips.region.height();
    std::vector<uint32_t> buffer(size_t(width * strips.bufferRows));
    uint64_t total = 0;
    forStrips(strips, part.plan, [&](int64_t at, int64_t y0, int64_t y1) {
        Imf::DeepFrameBuffer frame;
        setCounts(frame, buffer, strips, at);
        setFrame(part, frame);
        readRows(part, strips, y0, y1, false);
        for (int64_t x = strips.met.x0; x <= strips.met.x1; ++x) {
            const uint32_t* from = buffer.data() + (y0 - at) * width + (x - strips.window.x0);
            uint32_t* to = counts + (x - strips.region.x0) * planeRows + (y0 - strips.region.y0);
            for (int64_t y = 0; y <= y1 - y0; ++y) {
                to[y] = from[y * width];
                total += to[y];
            }
        }
    });
    return total;
}

void readDeepSamples(const DeepPart& part, const uint32_t* counts, uint64_t total, const std::vector<void*>& columns,
                     SampleClass sampleClass, int threads)
{
    const ReadPlan& plan = part.plan;
    const Strips strips = deepStrips(plan, threads);
    if (strips.met.empty() || total == 0) return;
    const int64_t width = strips.window.width(), planeRows = strips.region.height();
    const size_t channels = plan.channels.size();
    // Where each column of the box's met columns goes on: its first sample
    // counted from the first of the box, in column-major order; columns of
    // the box outside the window have none.
    std::vector<uint64_t> cursor(size_t(strips.met.width()));
    uint64_t before = 0;
    for (int64_t x = strips.met.x0; x <= strips.met.x1; ++x) {
        cursor[size_t(x - strips.met.x0)] = before;
        const uint32_t* column = counts + (x - strips.region.x0) * planeRows;
        for (int64_t y = 0; y < planeRows; ++y) before += column[y];
    }
    const bool wide = sampleClass == SampleClass::real64;
    std::vector<char*> bases;
    std::vector<Imf::PixelType> types;
    for (size_t k = 0; k < channels; ++k) {
        bases.push_back(static_cast<char*>(columns[k]) + (wide ? 4 * total : 0));
        // A uint sample converts to a single as the library converts it.
        types.push_back(plan.channels[k].isUint && sampleClass != SampleClass::real32 ? Imf::UINT : Imf::FLOAT);
    }
    const size_t pixels = size_t(width * strips.bufferRows);
    std::vector<uint32_t> buffer(pixels);
    std::vector<char*> pointers(pixels * channels);
    forStrips(strips, plan, [&](int64_t at, int64_t y0, int64_t y1) {
        Imf::DeepFrameBuffer frame;
        setCounts(frame, buffer, strips, at);
        // Pixels outside the box keep null pointers, which the library
        // skips.
        std::fill(pointers.begin(), pointers.end(), nullptr);
        for (size_t k = 0; k < channels; ++k)
            frame.insert(plan.channels[k].name,
                         Imf::DeepSlice(types[k], originOf(pointers.data() + k * pixels, strips, at, sizeof(char*)),
                                        sizeof(char*), sizeof(char*) * size_t(width), 4));
        setFrame(part, frame);
        readRows(part, strips, y0, y1, false);
        for (int64_t x = strips.met.x0; x <= strips.met.x1; ++x) {
            const size_t from = size_t((y0 - at) * width + (x - strips.window.x0));
            const uint32_t* counted = counts + (x - strips.region.x0) * planeRows + (y0 - strips.region.y0);
            uint64_t& next = cursor[size_t(x - strips.met.x0)];
            for (int64_t y = 0; y <= y1 - y0; ++y) {
                const uint32_t count = buffer[from + size_t(y * width)];
                if (count != counted[y]) throw std::runtime_error("its sample counts changed while it was read");
                if (count)
                    for (size_t k = 0; k < channels; ++k)
                        pointers[k * pixels + from + size_t(y * width)] = bases[k] + 4 * next;
                next += count;
            }
        }
        readRows(part, strips, y0, y1, true);
    });
    if (!wide) return;
    for (size_t k = 0; k < channels; ++k) {
        if (types[k] == Imf::UINT)
            widen<uint32_t>(columns[k], total);
        else
            widen<float>(columns[k], total);
    }
}

void compositeDeepRows(const DeepPart& part, const Strips& strips, int64_t at, int64_t y0, int64_t y1,
                       const std::vector<std::string>& names, std::vector<float>& composite)
{
    const ReadPlan& plan = part.plan;
    const int64_t width = strips.window.width();
    // The samples read: the channels asked for, and A, which covers.
    std::vector<std::string> inputs = names;
    const size_t alpha = size_t(std::find(inputs.begin(), inputs.end(), "A") - inputs.begin());
    if (alpha == inputs.size()) inputs.push_back("A");
    const size_t pixels = size_t(width * strips.bufferRows), channels = inputs.size();
    std::vector<uint32_t> counts(pixels);
    Imf::DeepFrameBuffer frame;
    setCounts(frame, counts, strips, at);
    setFrame(part, frame);
    readRows(part, strips, y0, y1, false);
    uint64_t total = 0;
    for (uint32_t count : counts) total += count;
    if (total > plan.deepBytes / std::max<uint32_t>(1, plan.sampleBytes))
        throw std::runtime_error("its sample count tables claim more samples than its chunks hold");
    // Each channel's samples of the strip, pixel after pixel.
    std::vector<float> samples(size_t(total) * channels);
    std::vector<char*> pointers(pixels * channels);
    std::vector<uint64_t> first(pixels + 1);
    for (size_t p = 0; p < pixels; ++p) {
        first[p + 1] = first[p] + counts[p];
        if (counts[p])
            for (size_t k = 0; k < channels; ++k)
                pointers[k * pixels + p] = reinterpret_cast<char*>(samples.data() + k * total + first[p]);
    }
    for (size_t k = 0; k < channels; ++k)
        frame.insert(inputs[k], Imf::DeepSlice(Imf::FLOAT,
                                               originOf(pointers.data() + k * pixels, strips, at, sizeof(char*)),
                                               sizeof(char*), sizeof(char*) * size_t(width), sizeof(float)));
    setFrame(part, frame);
    readRows(part, strips, y0, y1, true);
    composite.assign(pixels * names.size(), 0.0f);
    std::vector<float> out(channels);
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = strips.met.x0; x <= strips.met.x1; ++x) {
            const size_t p = size_t((y - at) * width + (x - strips.window.x0));
            std::fill(out.begin(), out.end(), 0.0f);
            for (uint64_t s = first[p]; s < first[p + 1]; ++s) {
                const float covered = out[alpha];  // as the library's DeepCompositing
                if (covered >= 1.0f) break;
                for (size_t k = 0; k < channels; ++k) out[k] += (1.0f - covered) * samples[k * total + s];
            }
            for (size_t k = 0; k < names.size(); ++k) composite[k * pixels + p] = out[k];
        }
}
