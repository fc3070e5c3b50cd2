#include "deep_samples.h"

#include "parallel_copy.h"
#include "pixel_copy.h"
#include "strips.h"

#include <ImfDeepFrameBuffer.h>
#include <ImfDeepScanLineInputPart.h>
#include <ImfDeepTiledInputPart.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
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
    const auto read = [&](int x0, int x1, int ty0, int ty1) {
        if (samples)
            part.tiles->readTiles(x0, x1, ty0, ty1, plan.levelX, plan.levelY);
        else
            part.tiles->readPixelSampleCounts(x0, x1, ty0, ty1, plan.levelX, plan.levelY);
    };
    if (plan.missing.empty()) {
        read(t.x0, t.x1, t.y0, t.y1);
        return;
    }
    // The tiles that the file lacks are never asked for: their pixels
    // keep the count 0 of the strip's buffer, and no samples.
    for (int ty = t.y0; ty <= t.y1; ++ty) {
        int run = t.x0;
        for (int tx = t.x0; tx <= t.x1 + 1; ++tx) {
            if (tx <= t.x1 && !plan.chunkMissing(tx, ty)) continue;
            if (run < tx) read(run, tx - 1, ty, ty);
            run = tx + 1;
        }
    }
}

// A frame buffer whose counts go into the strip's buffer of counts.
void setCounts(Imf::DeepFrameBuffer& frame, std::vector<uint32_t>& counts, const Strips& strips, int64_t at)
{
    std::fill(counts.begin(), counts.end(), 0u);
    frame.insertSampleCountSlice(Imf::Slice(Imf::UINT, originOf(counts.data(), strips, at, sizeof(uint32_t)),
                                            sizeof(uint32_t), sizeof(uint32_t) * size_t(strips.window.width())));
}

// The library's type of a channel's samples in the frame buffer: half as
// stored, which the copy into the host's columns converts as the library
// does (pixel_copy.h); a uint sample as a single as the library converts
// it.
Imf::PixelType frameType(const ChannelFacts& channel, SampleClass sampleClass)
{
    if (channel.isHalf) return Imf::HALF;
    return channel.isUint && sampleClass != SampleClass::real32 ? Imf::UINT : Imf::FLOAT;
}

size_t bytesOf(Imf::PixelType type) { return type == Imf::HALF ? 2 : 4; }

// The frame buffer of one row (DeepRow) over the window's width: the
// library writes every row's counts into the same row, and takes every
// row's pointers from it.
void setRowFrame(const DeepPart& part, const Strips& strips, SampleClass sampleClass)
{
    DeepRow& row = *part.row;
    const std::vector<ChannelFacts>& channels = part.plan.channels;
    const size_t width = size_t(strips.window.width());
    row.counts.assign(width, 0u);
    row.pointers.assign(width * channels.size(), nullptr);
    Imf::DeepFrameBuffer frame;
    frame.insertSampleCountSlice(
        Imf::Slice(Imf::UINT, originOf(row.counts.data(), strips, 0, sizeof(uint32_t)), sizeof(uint32_t), 0));
    for (size_t k = 0; k < channels.size(); ++k)
        frame.insert(channels[k].name,
                     Imf::DeepSlice(frameType(channels[k], sampleClass),
                                    originOf(row.pointers.data() + k * width, strips, 0, sizeof(char*)), sizeof(char*),
                                    0, bytesOf(frameType(channels[k], sampleClass))));
    part.lines->setFrameBuffer(frame);
}

// The counts of scan lines, a row a call into the row's frame buffer,
// which stays set for the samples.
uint64_t readLineCounts(const DeepPart& part, const Strips& strips, uint32_t* counts, SampleClass sampleClass)
{
    setRowFrame(part, strips, sampleClass);
    const std::vector<uint32_t>& row = part.row->counts;
    const int64_t planeRows = strips.region.height();
    uint64_t total = 0;
    forStrips(strips, part.plan, [&](int64_t, int64_t y0, int64_t y1) {
        for (int64_t y = y0; y <= y1; ++y) {
            part.lines->readPixelSampleCounts(int(y), int(y));
            uint32_t* to = counts + (strips.met.x0 - strips.region.x0) * planeRows + (y - strips.region.y0);
            for (int64_t x = strips.met.x0; x <= strips.met.x1; ++x, to += planeRows) {
                *to = row[size_t(x - strips.window.x0)];
                total += *to;
            }
        }
    });
    return total;
}

// The samples of a run of rows, decoded into a buffer of the rows' own
// (small beside the result, so that the library's writes stay in the
// caches) and copied from there into the host's columns: in the buffer
// each channel's samples of the rows lie as in its column, the box's met
// columns one after another, so that each column's samples of the rows
// are one run both there and in the host's column.
class SampleRows {
public:
    SampleRows(const Strips& strips, const uint32_t* counts, const std::vector<void*>& columns,
               SampleClass sampleClass, const std::vector<Imf::PixelType>& types, int threads)
        : strips_(strips), counts_(counts), columns_(columns), class_(sampleClass), types_(types), threads_(threads),
          runs_(size_t(strips.met.width()) + 1), next_(size_t(strips.met.width()))
    {
        // Where each met column's samples start in the host's columns;
        // columns of the box outside the window have none.
        const int64_t planeRows = strips.region.height();
        uint64_t before = 0;
        for (int64_t x = strips.met.x0; x <= strips.met.x1; ++x) {
            next_[size_t(x - strips.met.x0)] = before;
            const uint32_t* column = columnOf(x);
            for (int64_t y = 0; y < planeRows; ++y) before += column[y];
        }
    }

    // Rows y0 to y1 of the box: each column's run of them in the buffer.
    // Rows of more than stripBytes of samples (a row can hold any number)
    // are decoded into the host's columns instead, each pixel's samples
    // at the end of their own place there and converted in place, front
    // to back, so that beside the result a read holds at most stripBytes.
    void start(int64_t y0, int64_t y1)
    {
        y0_ = y0;
        y1_ = y1;
        uint64_t total = 0;
        for (int64_t x = strips_.met.x0; x <= strips_.met.x1; ++x) {
            runs_[size_t(x - strips_.met.x0)] = total;
            const uint32_t* column = columnOf(x) + (y0 - strips_.region.y0);
            for (int64_t y = 0; y <= y1 - y0; ++y) total += column[y];
        }
        runs_.back() = total;
        inPlace_ = total * 4 * types_.size() > uint64_t(stripBytes);
        if (!inPlace_ && buffer_.size() < total * types_.size()) buffer_.resize(size_t(total * types_.size()));
        within_.assign(runs_.size() - 1, 0);
    }

    // Where channel k of pixel (x, y) of the rows goes, for each y from y0
    // in turn; its count has been passed when the pixel below is asked
    // for.
    char* at(size_t k, int64_t x, int64_t y)
    {
        const size_t c = size_t(x - strips_.met.x0);
        if (!inPlace_) return areaOf(k) + bytesOf(types_[k]) * (runs_[c] + within_[c]);
        const size_t wide = classBytes(), bytes = bytesOf(types_[k]);
        return static_cast<char*>(columns_[k]) + wide * (next_[c] + within_[c]) +
               (wide - bytes) * columnOf(x)[y - strips_.region.y0];
    }
    void pass(int64_t x, int64_t y) { within_[size_t(x - strips_.met.x0)] += columnOf(x)[y - strips_.region.y0]; }

    // The rows' samples into the host's columns, in the class asked for.
    void finish()
    {
        // Columns side by side on the library's threads, each of its own.
        forPiecesOnThreads(0, int64_t(runs_.size()) - 1, 8, threads_, [&](int64_t c0, int64_t c1) {
            if (inPlace_)
                finishInPlace(size_t(c0), size_t(c1));
            else
                finishColumns(size_t(c0), size_t(c1));
        });
    }

private:
    void finishColumns(size_t c0, size_t c1)
    {
        for (size_t c = c0; c < c1; ++c) {
            const uint64_t n = runs_[c + 1] - runs_[c];
            for (size_t k = 0; k < types_.size(); ++k) {
                const char* from = areaOf(k) + bytesOf(types_[k]) * runs_[c];
                if (types_[k] == Imf::HALF)
                    copyRun(reinterpret_cast<const half*>(from), n, columns_[k], next_[c]);
                else if (types_[k] == Imf::UINT)
                    copyRun(reinterpret_cast<const uint32_t*>(from), n, columns_[k], next_[c]);
                else
                    copyRun(reinterpret_cast<const float*>(from), n, columns_[k], next_[c]);
            }
            next_[c] += n;
        }
#ifdef __SSE2__
        _mm_sfence();
#endif
    }

    const uint32_t* columnOf(int64_t x) const { return counts_ + (x - strips_.region.x0) * strips_.region.height(); }
    size_t classBytes() const { return class_ == SampleClass::real64 ? 8 : 4; }

    // Each pixel's samples of the rows, decoded at the end of their place
    // in each column, converted in place.
    void finishInPlace(size_t c0, size_t c1)
    {
        for (size_t c = c0; c < c1; ++c) {
            const int64_t x = strips_.met.x0 + int64_t(c);
            for (int64_t y = y0_; y <= y1_; ++y) {
                const uint64_t n = columnOf(x)[y - strips_.region.y0];
                for (size_t k = 0; k < types_.size() && n > 0; ++k) {
                    if (types_[k] == Imf::HALF)
                        convertInPlace<half>(columns_[k], next_[c], n);
                    else if (types_[k] == Imf::UINT)
                        convertInPlace<uint32_t>(columns_[k], next_[c], n);
                    else
                        convertInPlace<float>(columns_[k], next_[c], n);
                }
                next_[c] += n;
            }
        }
    }
    // n samples of type From at the end of elements at to at + n of a
    // column, as the class holds them: each read before its element is
    // written, which holds no sample after it.
    template <typename From>
    void convertInPlace(void* column, uint64_t at, uint64_t n) const
    {
        if (class_ == SampleClass::real64)
            convertInPlace<From, double>(static_cast<double*>(column) + at, n);
        else if (class_ == SampleClass::real32)
            convertInPlace<From, float>(static_cast<float*>(column) + at, n);
    }
    template <typename From, typename Out>
    static void convertInPlace(Out* to, uint64_t n)
    {
        if (sizeof(From) == sizeof(Out)) return;  // float as float, uint as uint: decoded where they belong
        const char* from = reinterpret_cast<const char*>(to) + (sizeof(Out) - sizeof(From)) * n;
        for (uint64_t s = 0; s < n; ++s) {
            From sample;
            std::memcpy(&sample, from + sizeof(From) * s, sizeof sample);
            Out out;
            convert(sample, out);
            std::memcpy(to + s, &out, sizeof out);
        }
    }
    // Channel k's samples of the rows, 4 bytes a sample of the rows.
    char* areaOf(size_t k) { return reinterpret_cast<char*>(buffer_.data() + k * runs_.back()); }

    // n samples as the library wrote them into elements at on of a column:
    // each as the host's class holds it, converted as the load converts
    // samples (pixel_copy.h).
    template <typename From>
    void copyRun(const From* from, uint64_t n, void* column, uint64_t at) const
    {
        if (class_ == SampleClass::real64)
            storeRun(static_cast<double*>(column) + at, from, n);
        else if (class_ == SampleClass::real32)
            for (uint64_t s = 0; s < n; ++s) static_cast<float*>(column)[at + s] = single(from[s]);
        else
            std::memcpy(static_cast<uint32_t*>(column) + at, from, size_t(n) * sizeof(uint32_t));
    }
    static void convert(half sample, double& out) { out = wide(sample); }
    static void convert(half sample, float& out) { out = single(sample); }
    static void convert(float sample, double& out) { out = wide(sample); }
    static void convert(uint32_t sample, double& out) { out = wide(sample); }
    static void convert(float sample, float& out) { out = sample; }
    static void convert(uint32_t sample, float& out) { out = single(sample); }
    static float single(half sample) { return toSingle(sample); }
    static float single(float sample) { return sample; }
    static float single(uint32_t sample) { return float(sample); }
    static double wide(half sample) { return toDouble(sample); }
    static double wide(float sample) { return widen(sample); }
    static double wide(uint32_t sample) { return double(sample); }

    // Doubles past the caches: the column is written once and not read
    // here again, and a store that missed them would first read its line.
    template <typename From>
    static void storeRun(double* to, const From* from, uint64_t n)
    {
        uint64_t s = 0;
#ifdef __SSE2__
        for (; s < n && reinterpret_cast<uintptr_t>(to + s) % 16 != 0; ++s) to[s] = wide(from[s]);
        for (; s + 2 <= n; s += 2) _mm_stream_pd(to + s, _mm_set_pd(wide(from[s + 1]), wide(from[s])));
#endif
        for (; s < n; ++s) to[s] = wide(from[s]);
    }

    const Strips& strips_;
    const uint32_t* counts_;
    const std::vector<void*>& columns_;
    const SampleClass class_;
    const std::vector<Imf::PixelType>& types_;
    const int threads_;  // the library's, which copy columns side by side
    std::vector<uint64_t> runs_;   // each met column's first sample of the rows in the buffer, and their total
    std::vector<uint64_t> within_; // the samples of the rows above the one being placed, a column
    std::vector<uint64_t> next_;   // each met column's next sample in the host's columns
    std::vector<uint32_t> buffer_;
    int64_t y0_ = 0, y1_ = 0;  // the rows
    bool inPlace_ = false;     // decoded into the host's columns themselves
};

// The rows of a run decoded at once: about stripBytes of samples, and at
// least one row.
template <typename EachRun>
void forSampleRuns(const Strips& strips, const uint32_t* counts, size_t sampleBytes, int64_t y0, int64_t y1,
                   EachRun each)
{
    std::vector<uint64_t> rows(size_t(y1 - y0 + 1));
    for (int64_t x = strips.met.x0; x <= strips.met.x1; ++x) {
        const uint32_t* column = counts + (x - strips.region.x0) * strips.region.height() + (y0 - strips.region.y0);
        for (size_t y = 0; y < rows.size(); ++y) rows[y] += column[y];
    }
    int64_t first = y0;
    uint64_t bytes = 0;
    for (int64_t y = y0; y <= y1; ++y) {
        const uint64_t row = rows[size_t(y - y0)] * sampleBytes;
        if (y > first && bytes + row > uint64_t(stripBytes)) {
            each(first, y - 1);
            first = y;
            bytes = 0;
        }
        bytes += row;
    }
    each(first, y1);
}

// Row y's met pixels pointed at their places in rows, in order along the
// row: channel k of the window's pixel x at row[k * plane + x - x0].
void pointRow(SampleRows& rows, const Strips& strips, int64_t y, size_t channels, char** row, size_t plane)
{
    for (int64_t x = strips.met.x0; x <= strips.met.x1; ++x) {
        for (size_t k = 0; k < channels; ++k) row[k * plane + size_t(x - strips.window.x0)] = rows.at(k, x, y);
        rows.pass(x, y);
    }
}

// Scan lines on one thread: the row's frame buffer that readLineCounts
// set, and the counts the library kept from then, a row a call.
void readLineSamples(const DeepPart& part, const Strips& strips, const uint32_t* counts, SampleRows& rows)
{
    std::vector<char*>& pointers = part.row->pointers;
    const size_t channels = part.plan.channels.size(), width = size_t(strips.window.width());
    forStrips(strips, part.plan, [&](int64_t, int64_t y0, int64_t y1) {
        forSampleRuns(strips, counts, 4 * channels, y0, y1, [&](int64_t r0, int64_t r1) {
            rows.start(r0, r1);
            for (int64_t y = r0; y <= r1; ++y) {
                pointRow(rows, strips, y, channels, pointers.data(), width);
                part.lines->readPixels(int(y), int(y));
            }
            rows.finish();
        });
    });
}

// Otherwise a strip at a time, in a frame buffer of the strip's, whose
// counts are read again and held to those the samples are placed by.
void readStripSamples(const DeepPart& part, const Strips& strips, const uint32_t* counts, SampleRows& rows,
                      const std::vector<Imf::PixelType>& types)
{
    const ReadPlan& plan = part.plan;
    const int64_t width = strips.window.width(), planeRows = strips.region.height();
    const size_t channels = plan.channels.size(), pixels = size_t(width * strips.bufferRows);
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
                                        sizeof(char*), sizeof(char*) * size_t(width), bytesOf(types[k])));
        setFrame(part, frame);
        readRows(part, strips, y0, y1, false);
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = strips.met.x0; x <= strips.met.x1; ++x)
                if (buffer[size_t((y - at) * width + (x - strips.window.x0))] !=
                    counts[(x - strips.region.x0) * planeRows + (y - strips.region.y0)])
                    throw std::runtime_error("its sample counts changed while it was read");
        // Scan lines by runs of rows as on one thread; tiles, which the
        // library decodes whole, by the strip.
        const auto run = [&](int64_t r0, int64_t r1) {
            rows.start(r0, r1);
            for (int64_t y = r0; y <= r1; ++y)
                pointRow(rows, strips, y, channels, pointers.data() + size_t((y - at) * width), pixels);
            readRows(part, strips, r0, r1, true);
            rows.finish();
        };
        if (part.lines)
            forSampleRuns(strips, counts, 4 * channels, y0, y1, run);
        else
            run(y0, y1);
    });
}

}  // namespace

uint64_t readDeepCounts(const DeepPart& part, uint32_t* counts, SampleClass sampleClass, int threads)
{
    const Strips strips = deepStrips(part.plan, threads);
    if (strips.met.empty()) return 0;
    if (part.lines) return readLineCounts(part, strips, counts, sampleClass);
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
    std::vector<Imf::PixelType> types;
    for (const ChannelFacts& c : plan.channels) types.push_back(frameType(c, sampleClass));
    SampleRows rows(strips, counts, columns, sampleClass, types, threads);
    if (part.lines && threads <= 1)
        readLineSamples(part, strips, counts, rows);
    else
        readStripSamples(part, strips, counts, rows, types);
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
