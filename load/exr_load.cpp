#include "exr_load.h"

#include "byte_source.h"
#include "channel_copy.h"
#include "chroma_rows.h"
#include "deep_samples.h"
#include "release_gates.h"
#include "parallel_copy.h"
#include "pixel_copy.h"
#include "plan_read.h"
#include "strips.h"

#include <ImfChannelList.h>
#include <ImfDeepScanLineInputPart.h>
#include <ImfDeepTiledInputPart.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputPart.h>
#include <ImfMultiPartInputFile.h>
#include <ImfPartType.h>
#include <ImfRgba.h>
#include <ImfRgbaYca.h>
#include <ImfStandardAttributes.h>
#include <ImfTiledInputPart.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <new>
#include <numeric>
#include <stdexcept>
#include <vector>

// The library's objects for the checked part: the multi-part interface
// reads any part of any file, a single-part one too; scan-line and deep
// scan-line parts through InputPart, which composites deep samples into a
// flat image, and tiled ones through TiledInputPart, which reads any level
// and any tiles; a deep part's samples, and the deep tiles composited,
// through the deep interfaces.
struct ExrReader::File {
    std::unique_ptr<ByteSource> source;
    std::unique_ptr<SourceStream> stream;
    ReadPlan plan;
    std::vector<double> fill;  // of each plane, for the chunks the file lacks
    // The row of a deep part's scan lines from their counts to their
    // samples, which the part's frame buffer points into: it outlives the part.
    DeepRow deepRow;
    std::unique_ptr<Imf::MultiPartInputFile> file;
    std::unique_ptr<Imf::InputPart> lines;
    std::unique_ptr<Imf::TiledInputPart> tiles;
    Rounding rounding;
    std::unique_ptr<Imf::DeepScanLineInputPart> deepLines;
    std::unique_ptr<Imf::DeepTiledInputPart> deepTiles;

    bool samplesAsked = false;  // 'Deep', 'samples' rather than a composite

    const Imf::Header& header() const
    {
        return lines ? lines->header() : tiles ? tiles->header() : deepTiles->header();
    }
    bool samples() const { return samplesAsked; }
};

namespace {

// A row y of a channel sampled every ySampling rows, rounded down to one
// that holds samples.
int64_t sampledRow(int64_t y, int ySampling)
{
    const int64_t rounded = y / ySampling * ySampling;
    return rounded > y ? rounded - ySampling : rounded;
}

// Decodes rows y0 to y1 into the frame buffer set, chunksAtOnce(threads)
// chunks a call: scan lines by the chunks' rows; tiles a row at a time,
// those that meet the box only, in runs of the tiles that the file holds.
void readRows(ExrReader::File& file, const Strips& strips, int64_t y0, int64_t y1, int threads)
{
    const ReadPlan& plan = file.plan;
    const int64_t top = strips.window.y0, batch = chunksAtOnce(threads);
    if (file.lines) {
        // Calls start on a chunk's first row, so that each meets batch
        // chunks at most.
        for (int64_t from = y0; from <= y1;) {
            const int64_t to = std::min(y1, top + ((from - top) / plan.chunkRows + batch) * plan.chunkRows - 1);
            file.lines->readPixels(int(from), int(to));
            from = to + 1;
        }
        return;
    }
    const int64_t left = strips.window.x0;
    const int tx0 = int((strips.met.x0 - left) / plan.tileWidth), tx1 = int((strips.met.x1 - left) / plan.tileWidth);
    const int ty0 = int((y0 - top) / plan.chunkRows), ty1 = int((y1 - top) / plan.chunkRows);
    for (int ty = ty0; ty <= ty1; ++ty) {
        int run = tx0;
        for (int tx = tx0; tx <= tx1 + 1; ++tx) {
            const bool ends = tx > tx1 || (!plan.missing.empty() && plan.chunkMissing(tx, ty));
            if (!ends && tx - run < batch) continue;
            if (run < tx) file.tiles->readTiles(run, tx - 1, ty, ty, plan.levelX, plan.levelY);
            run = ends ? tx + 1 : tx;
        }
    }
}

void setFrame(ExrReader::File& file, const Imf::FrameBuffer& frame)
{
    if (file.lines)
        file.lines->setFrameBuffer(frame);
    else
        file.tiles->setFrameBuffer(frame);
}

// The pieces of a copy of the box's columns on the library's threads.
template <typename CopyColumns>
void copyColumns(int64_t columns, int threads, CopyColumns copy)
{
    forPiecesOnThreads(0, columns, 8, threads, copy);
}

// The records a colour read decodes a strip into: row-major, record (x,
// y) at (y - top) * stride + (x - left), as the chroma routes need (their
// conversions take a row of records); or column-major, at (x - left) *
// stride + (y - top), so that each column of the strip is one run of the
// host's column and the copy transposes nothing. Column-major, the
// library writes one record a column along every scan line: columns are
// an odd count of cache lines apart, so that those writes spread over
// every set of the caches rather than a few (128 rows apart, a power of
// two, the library's writes took about twice as long; perf, one thread).
struct Records {
    bool columns;
    int64_t stride;
    std::vector<Imf::Rgba> strip;

    // Zeroed, so that the tiles that a file lacks, which the copy passes
    // over before their fill, hold no memory that nothing wrote.
    Records(bool byColumns, int64_t width, int64_t rows)
        : columns(byColumns), stride(byColumns ? oddLines(rows) : width),
          strip(size_t(stride * (byColumns ? width : rows)), Imf::Rgba(0.0f, 0.0f, 0.0f, 0.0f))
    {
    }
    static int64_t oddLines(int64_t rows)
    {
        const int64_t perLine = 64 / int64_t(sizeof(Imf::Rgba));
        const int64_t lines = (rows + perLine - 1) / perLine;
        return (lines | 1) * perLine;
    }
    // The record of the strip's column x and row y, both from 0.
    int64_t index(int64_t x, int64_t y) const { return columns ? x * stride + y : y * stride + x; }
    Imf::Rgba* at(int64_t x, int64_t y) { return strip.data() + index(x, y); }
    int64_t xStep() const { return columns ? stride : 1; }
    int64_t yStep() const { return columns ? 1 : stride; }
};

// The channels a colour route reads, each into its member of the records
// with the fill value that the RGBA interface gives a missing one: R, G,
// B; gray Y in r; luminance Y in g and chroma RY, BY in r and b; and A.
struct ColourSlot {
    const char* name;
    size_t member;
    float fill;
};

// At most four; a fixed array rather than a vector, whose filling GCC 12
// warns of wrongly.
struct ColourSlots {
    ColourSlot slot[4];
    size_t count = 0;

    void add(const char* name, size_t member, float fill) { slot[count++] = ColourSlot{name, member, fill}; }
    const ColourSlot& operator[](size_t k) const { return slot[k]; }
    size_t size() const { return count; }
};

ColourSlots colourSlots(ColourRoute route, bool alpha)
{
    ColourSlots slots;
    if (route == ColourRoute::rgb) {
        slots.add("R", offsetof(Imf::Rgba, r), 0);
        slots.add("G", offsetof(Imf::Rgba, g), 0);
        slots.add("B", offsetof(Imf::Rgba, b), 0);
    } else if (route == ColourRoute::gray) {
        slots.add("Y", offsetof(Imf::Rgba, r), 0);
    } else {
        slots.add("Y", offsetof(Imf::Rgba, g), 0);
        slots.add("RY", offsetof(Imf::Rgba, r), 0);
        slots.add("BY", offsetof(Imf::Rgba, b), 0);
    }
    if (alpha) slots.add("A", offsetof(Imf::Rgba, a), 1);
    return slots;
}

// How the library rounds a colour channel of the part into a HALF slice,
// or none for a half channel, which it copies as it is.
bool wideKind(const ExrReader::File& file, const std::string& name, WideKind& kind)
{
    const Imf::Channel* channel = file.header().channels().findChannel(name);
    if (!channel || channel->type == Imf::HALF) return false;
    kind = halfRounding(channel->type, file.header().hasType() && Imf::isDeepData(file.header().type()));
    return true;
}

// A colour channel that the file holds as float or uint: the library
// reads it at its own precision into a strip of its own, laid out as the
// records are, and the copy rounds it into its member of the records as
// the library would have, counting the samples that change, so that
// halfload can say so. Its deep composite is float whatever the channel's
// type.
struct WideChannel {
    size_t slot;
    WideKind kind;
    std::vector<uint32_t> samples;
};

// The rows y0 <= y <= y1 of the strip in the box's columns, rounded into
// the records in pieces of columns on the library's threads; the samples
// changed.
int64_t roundWide(WideChannel& wide, size_t member, Records& records, const Strips& strips, int64_t at, int64_t y0,
                  int64_t y1, int threads)
{
    std::atomic<int64_t> changed{0};
    const int64_t left = strips.met.x0 - strips.window.x0;
    forPiecesOnThreads(left, left + strips.met.width(), 8, threads, [&](int64_t x0, int64_t x1) {
        const auto run = [&](int64_t x, int64_t y, int64_t count) {
            const int64_t k = records.index(x, y);
            half* to = reinterpret_cast<half*>(reinterpret_cast<char*>(records.strip.data() + k) + member);
            return roundToHalf(WideRun{wide.samples.data() + k, 1, to, sizeof(Imf::Rgba) / sizeof(half), count},
                               wide.kind);
        };
        int64_t piece = 0;
        if (records.columns)
            for (int64_t x = x0; x < x1; ++x) piece += run(x, y0 - at, y1 - y0 + 1);
        else
            for (int64_t y = y0; y <= y1; ++y) piece += run(x0, y - at, x1 - x0);
        changed += piece;
    });
    return changed;
}

// A deep tiled part has no flat interface: its strips are composited from
// its samples as the library composites deep scan lines.
std::vector<float> compositeStrip(ExrReader::File& file, const Strips& strips, int64_t at, int64_t y0, int64_t y1,
                                  const std::vector<std::string>& names)
{
    std::vector<float> composite;
    compositeDeepRows(DeepPart{file.plan, nullptr, file.deepTiles.get(), nullptr}, strips, at, y0, y1, names, composite);
    return composite;
}

// The colour of a deep tiled strip: R, G, B (or a gray Y in each) and A,
// each composite rounded to half as the library's composite of deep scan
// lines is for the RGBA interface; the samples of the channels counted
// (file.rounding.channels: those the file holds as float or uint) that
// the rounding changed are counted.
void compositeColourStrip(ExrReader::File& file, const Strips& strips, Records& records, int64_t at, int64_t y0,
                          int64_t y1)
{
    const std::string& prefix = file.plan.prefix;
    const bool gray = file.plan.route == ColourRoute::gray;
    const std::vector<std::string> names =
        gray ? std::vector<std::string>{prefix + "Y", prefix + "A"}
             : std::vector<std::string>{prefix + "R", prefix + "G", prefix + "B", prefix + "A"};
    const size_t members[4] = {offsetof(Imf::Rgba, r), gray ? offsetof(Imf::Rgba, a) : offsetof(Imf::Rgba, g),
                               offsetof(Imf::Rgba, b), offsetof(Imf::Rgba, a)};
    const std::vector<float> composite = compositeStrip(file, strips, at, y0, y1, names);
    const std::vector<std::string>& counted = file.rounding.channels;
    const int64_t width = strips.window.width(), left = strips.met.x0 - strips.window.x0;
    const size_t pixels = size_t(width * strips.bufferRows);
    for (size_t c = 0; c < names.size(); ++c) {
        const bool counts = std::find(counted.begin(), counted.end(), names[c]) != counted.end();
        for (int64_t y = y0; y <= y1; ++y) {
            half* to = reinterpret_cast<half*>(reinterpret_cast<char*>(records.at(left, y - at)) + members[c]);
            const float* from = composite.data() + c * pixels + size_t((y - at) * width + left);
            const int64_t changed = roundToHalf(
                WideRun{from, 1, to, records.xStep() * int64_t(sizeof(Imf::Rgba) / sizeof(half)), strips.met.width()},
                WideKind::floatNearest);
            if (counts) file.rounding.samples += changed;
        }
    }
    if (!gray) return;
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = left; x < left + strips.met.width(); ++x) {
            Imf::Rgba& record = *records.at(x, y - at);
            record.g = record.b = record.r;
        }
}

// The colour of a strip's rows: R, G, B and A as the RGBA interface
// returns them (a missing colour 0, a missing alpha 1), gray Y in r (and
// in g and b too of row-major records), or luminance and chroma
// converted; float and uint channels rounded as the library rounds them.
// Without alpha (slots without A) the A records are not written.
void readColourStrip(ExrReader::File& file, const Strips& strips, Records& records,
                     const ColourSlots& slots, std::vector<WideChannel>& wide, int threads, int64_t at,
                     int64_t y0, int64_t y1)
{
    if (file.deepTiles) {
        compositeColourStrip(file, strips, records, at, y0, y1);
        return;
    }
    const ReadPlan& plan = file.plan;
    const Imath::V2i origin(int(strips.window.x0), int(at));
    const auto slice = [&](Imf::PixelType type, char* base, size_t bytes, double fill) {
        return Imf::Slice::Make(type, base, origin, strips.window.width(), strips.bufferRows,
                                bytes * size_t(records.xStep()), bytes * size_t(records.yStep()), 1, 1, fill);
    };
    Imf::FrameBuffer frame;
    for (size_t k = 0; k < slots.size(); ++k)
        frame.insert(plan.prefix + slots[k].name,
                     slice(Imf::HALF, reinterpret_cast<char*>(records.strip.data()) + slots[k].member,
                           sizeof(Imf::Rgba), slots[k].fill));
    for (WideChannel& w : wide)  // in place of its slot's half slice
        frame[plan.prefix + slots[w.slot].name] =
            slice(w.kind == WideKind::uintSamples ? Imf::UINT : Imf::FLOAT, reinterpret_cast<char*>(w.samples.data()),
                  sizeof(uint32_t), 0.0);
    setFrame(file, frame);
    // Where tiles are missing, their place in the strips holds nothing
    // read, and 0 rounds to itself: no sample there is counted.
    if (plan.tiled && !plan.missing.empty())
        for (WideChannel& w : wide) std::fill(w.samples.begin(), w.samples.end(), 0u);
    readRows(file, strips, y0, y1, threads);
    for (WideChannel& w : wide)
        file.rounding.samples += roundWide(w, slots[w.slot].member, records, strips, at, y0, y1, threads);
    const int64_t width = strips.window.width();
    if (plan.route == ColourRoute::rgb || records.columns) return;
    Imath::V3f weights;
    if (plan.route == ColourRoute::fullChroma) {
        Imf::Chromaticities primaries;
        if (Imf::hasChromaticities(file.header())) primaries = Imf::chromaticities(file.header());
        weights = Imf::RgbaYca::computeYw(primaries);
    }
    for (int64_t row = y0; row <= y1; ++row) {
        Imf::Rgba* line = records.at(0, row - at);
        if (plan.route == ColourRoute::fullChroma) {
            Imf::RgbaYca::YCAtoRGBA(weights, int(width), line, line);
        } else {
            for (int64_t k = 0; k < width; ++k) line[k].g = line[k].b = line[k].r;
        }
    }
}

// Rows of 2 x 2 chroma, rebuilt a row at a time by the library's filters.
void readChromaStrip(ChromaRows& rows, const Strips& strips, Records& records, int64_t at, int64_t y0, int64_t y1)
{
    const int64_t width = strips.window.width();
    for (int64_t row = y0; row <= y1; ++row)
        std::memcpy(records.at(0, row - at), rows.row(int(row)), size_t(width) * sizeof(Imf::Rgba));
}

// On one thread the rgb and gray routes decode into column-major records:
// on the 3720 x 2538 benchmark scene the library's writes into them and
// our copy take 0.08 s of a single load, where our transposing copy of
// row-major records alone took 0.11 s (perf, one thread). The library
// writes every column of the window, though, and we copy the box's only:
// for a box of a quarter of the columns row-major records are 10% faster.
// And with worker threads a strip holds two chunks a thread, each writing
// a record into every column of the strip rather than rows of its own:
// with 'Threads', 'auto' column-major loads were a quarter slower. Nor
// do strips of fewer than 64 rows gain (at 32 rows the whole load was
// slower than row-major: the copy's runs down the columns are short),
// and a column padded to whole cache lines would make a strip of very
// few rows several times its size.
bool byColumns(const ReadPlan& plan, const Strips& strips, int threads)
{
    return (plan.route == ColourRoute::rgb || plan.route == ColourRoute::gray) && threads <= 1 &&
           2 * strips.met.width() >= strips.window.width() && strips.bufferRows >= 64;
}

template <typename Out>
void readColour(ExrReader::File& file, const std::vector<void*>& planes, int threads)
{
    const ReadPlan& plan = file.plan;
    const Strips strips = stripsOf(plan, (int64_t(plan.window[2]) - plan.window[0] + 1) * sizeof(Imf::Rgba), threads);
    if (strips.met.empty()) return;
    const int64_t width = strips.window.width(), planeRows = strips.region.height();
    Records records(byColumns(plan, strips, threads), width, strips.bufferRows);
    Out* out[4];
    for (int k = 0; k < 4; ++k) out[k] = static_cast<Out*>(k < int(planes.size()) ? planes[size_t(k)] : nullptr);
    std::unique_ptr<ChromaRows> chroma;
    if (plan.route == ColourRoute::chroma) {
        // OpenEXR allows subsampled channels in scan-line parts only,
        // which the core's strict parse holds every file to.
        if (!file.lines) throw std::invalid_argument("chroma sampled at 2 x 2 in a tiled part");
        const int32_t box[4] = {int32_t(strips.met.x0), int32_t(strips.met.y0), int32_t(strips.met.x1),
                                int32_t(strips.met.y1)};
        chroma = std::make_unique<ChromaRows>(*file.lines, plan, box, out[3] != nullptr);
    }
    // Row-major records keep A: leaving it out made no load of them faster.
    // A is rounded by the copy only where it is returned; kept for the
    // records alone, it is the library's to round, unseen.
    const bool keepA = out[3] || !records.columns;
    const ColourSlots slots = colourSlots(plan.route, keepA);
    std::vector<WideChannel> wide;
    WideKind kind;
    for (size_t k = 0; k < slots.size() - (keepA && !out[3] ? 1 : 0); ++k) {
        if (!wideKind(file, plan.prefix + slots[k].name, kind)) continue;
        file.rounding.channels.push_back(plan.prefix + slots[k].name);
        // Chroma and deep tiles are rounded where they are made.
        if (!chroma && !file.deepTiles)
            wide.push_back(WideChannel{k, kind, std::vector<uint32_t>(records.strip.size())});
    }
    forStrips(strips, plan, [&](int64_t at, int64_t y0, int64_t y1) {
        if (chroma)
            readChromaStrip(*chroma, strips, records, at, y0, y1);
        else
            readColourStrip(file, strips, records, slots, wide, threads, at, y0, y1);
        // The strip's rows of the box's columns onto the planes.
        const int64_t offset = (y0 - strips.region.y0) + (strips.met.x0 - strips.region.x0) * planeRows;
        const auto place = [&](Out* plane) { return plane ? plane + offset : nullptr; };
        const Imf::Rgba* first = records.at(strips.met.x0 - strips.window.x0, y0 - at);
        if (records.columns) {
            const RecordColumns<Out> piece{{first, records.stride, y1 - y0 + 1, place(out[0]), place(out[1]),
                                            place(out[2]), place(out[3]), planeRows},
                                           plan.route == ColourRoute::gray};
            copyColumns(strips.met.width(), threads,
                        [&](int64_t x0, int64_t x1) { recordColumnsToPlanes(piece, x0, x1); });
        } else {
            const RecordStrip<Out> piece{first, records.stride, y1 - y0 + 1, place(out[0]), place(out[1]),
                                         place(out[2]), place(out[3]), planeRows};
            copyColumns(strips.met.width(), threads, [&](int64_t x0, int64_t x1) { recordsToPlanes(piece, x0, x1); });
        }
    });
    if (chroma) file.rounding.samples = chroma->rounded();
}

// The library decodes a strip's rows of each channel, as FLOAT or UINT,
// into its buffer, whose first row is at.
void readChannelStrip(ExrReader::File& file, const Strips& strips, std::vector<std::vector<uint32_t>>& buffers,
                      int64_t at, int64_t y0, int64_t y1, int threads)
{
    const std::vector<ChannelFacts>& channels = file.plan.channels;
    const int64_t width = strips.window.width();
    Imf::FrameBuffer frame;
    for (size_t k = 0; k < channels.size(); ++k) {
        const ChannelFacts& c = channels[k];
        const size_t across = size_t(width / c.xSampling);
        frame.insert(c.name, Imf::Slice::Make(c.isUint ? Imf::UINT : Imf::FLOAT, buffers[k].data(),
                                              Imath::V2i(int(strips.window.x0), int(sampledRow(at, c.ySampling))),
                                              width, strips.bufferRows + c.ySampling, sizeof(uint32_t),
                                              sizeof(uint32_t) * across, c.xSampling, c.ySampling));
    }
    setFrame(file, frame);
    readRows(file, strips, file.plan.tiled ? y0 : at, y1, threads);
}

// A deep tiled strip's R, G, B and A by name: their composites, as FLOAT.
void compositeChannelStrip(ExrReader::File& file, const Strips& strips, const std::vector<std::string>& names,
                           std::vector<std::vector<uint32_t>>& buffers, int64_t at, int64_t y0, int64_t y1)
{
    const std::vector<float> composite = compositeStrip(file, strips, at, y0, y1, names);
    const int64_t width = strips.window.width();
    const size_t pixels = size_t(width * strips.bufferRows);
    for (size_t k = 0; k < names.size(); ++k)
        for (int64_t y = y0; y <= y1; ++y) {
            const size_t row = size_t((y - at) * width + (strips.met.x0 - strips.window.x0));
            std::memcpy(buffers[k].data() + row, composite.data() + k * pixels + row,
                        size_t(strips.met.width()) * sizeof(float));
        }
}

// Each channel into a strip of its own as FLOAT or UINT, which hold every
// half, float and uint sample exactly; a subsampled channel at its own
// sampling. The library decodes only the channels in the frame buffer
// that the compression lets it skip to.
template <typename Out>
void readChannels(ExrReader::File& file, const std::vector<void*>& planes, int threads)
{
    const std::vector<ChannelFacts>& channels = file.plan.channels;
    const Strips strips = stripsOf(
        file.plan, (int64_t(file.plan.window[2]) - file.plan.window[0] + 1) * 4 * int64_t(channels.size()), threads);
    if (strips.met.empty()) return;
    const int64_t width = strips.window.width(), planeRows = strips.region.height();
    std::vector<std::vector<uint32_t>> buffers;  // a strip of each channel
    for (const ChannelFacts& c : channels)
        buffers.emplace_back(size_t(width / c.xSampling * (strips.bufferRows / c.ySampling + 2)));
    std::vector<std::string> names;
    for (const ChannelFacts& c : channels) names.push_back(c.name);
    forStrips(strips, file.plan, [&](int64_t at, int64_t y0, int64_t y1) {
        if (file.deepTiles)
            compositeChannelStrip(file, strips, names, buffers, at, y0, y1);
        else
            readChannelStrip(file, strips, buffers, at, y0, y1, threads);
        const int64_t offset = (y0 - strips.region.y0) + (strips.met.x0 - strips.region.x0) * planeRows;
        for (size_t k = 0; k < channels.size(); ++k) {
            const ChannelFacts& c = channels[k];
            const ChannelSamples samples{buffers[k].data(), c.isUint, c.xSampling, c.ySampling};
            copyColumns(strips.met.width(), threads, [&](int64_t x0, int64_t x1) {
                channelStripToPlane(ChannelStrip<Out>{samples, width / c.xSampling, y0 - sampledRow(at, c.ySampling),
                                                      strips.met.x0 - strips.window.x0 + x0, y1 - y0 + 1, x1 - x0,
                                                      static_cast<Out*>(planes[k]) + offset + x0 * planeRows,
                                                      planeRows});
            });
        }
    });
}

// The pixels of the box in the chunks that the file lacks, each plane set
// to its fill: after the strips, over whatever a strip of tiles left there.
template <typename Out>
void fillMissing(const ReadPlan& plan, const std::vector<void*>& planes, const std::vector<double>& fill)
{
    if (plan.missing.empty()) return;
    const Box window = boxOf(plan.window), region = boxOf(plan.region);
    const int64_t rows = region.height();
    const int64_t chunkWidth = plan.tiled ? plan.tileWidth : window.width();
    for (size_t k = 0; k < plan.missing.size(); ++k) {
        if (!plan.missing[k]) continue;
        const int64_t x0 = window.x0 + int64_t(k) % plan.chunksAcross * chunkWidth;
        const int64_t y0 = window.y0 + int64_t(k) / plan.chunksAcross * plan.chunkRows;
        // Scan lines up to where a read resumes after the chunk.
        const int64_t y1 = plan.tiled ? y0 + plan.chunkRows - 1 : resumeRow(plan, y0 + plan.chunkRows) - 1;
        const Box chunk = meet(meet(Box{x0, y0, x0 + chunkWidth - 1, y1}, window), region);
        if (chunk.empty()) continue;
        for (size_t p = 0; p < planes.size(); ++p) {
            if (!planes[p]) continue;
            const Out value = static_cast<Out>(p < fill.size() ? fill[p] : 0.0);
            Out* plane = static_cast<Out*>(planes[p]) + (chunk.y0 - region.y0);
            for (int64_t x = chunk.x0; x <= chunk.x1; ++x)
                std::fill_n(plane + (x - region.x0) * rows, size_t(chunk.height()), value);
        }
    }
}

template <typename Out>
void readPlanes(ExrReader::File& file, const std::vector<void*>& planes, int threads)
{
    if (file.plan.channels.empty())
        readColour<Out>(file, planes, threads);
    else
        readChannels<Out>(file, planes, threads);
}

// Reads what the file holds, then the fill of what it lacks. A part that
// holds no chunk is not given to the library: only its fill is read.
template <typename Out, typename Read>
void readThenFill(ExrReader::File& file, const std::vector<void*>& planes, Read read)
{
    if (file.lines || file.tiles || file.deepTiles) read();
    fillMissing<Out>(file.plan, planes, file.fill);
}

// Runs a read of the library's, turning what it throws into an outcome:
// unless the system failed a read, what the library refuses in a checked
// file is its content.
template <typename Read>
Outcome guardedRead(const ByteSource& source, Read read) noexcept
{
    return guarded([&](Outcome&) { read(); },
                   [&](Outcome& outcome, const char* what) {
                       outcome.libraryFailed(source.readError ? Failure::readFailed : Failure::damaged, what);
                   });
}

// The window the library reads for the level must be the one checked:
// where the two parsers of the header disagree, the file is refused.
bool sameWindow(const Imath::Box2i& window, const ReadPlan& plan, Reason& reason)
{
    if (window.min.x == plan.window[0] && window.min.y == plan.window[1] && window.max.x == plan.window[2] &&
        window.max.y == plan.window[3])
        return true;
    reason.format("its header reads as a data window of (%d, %d)-(%d, %d) in one parser and (%d, %d)-(%d, %d) in "
                  "another", plan.window[0], plan.window[1], plan.window[2], plan.window[3], window.min.x,
                  window.min.y, window.max.x, window.max.y);
    return false;
}

bool openLibrary(ExrReader::File& file, const char* shown, int threads, bool samples, Reason& reason)
{
    file.stream = std::make_unique<SourceStream>(*file.source, shown);
    // The chunk table as it stands, unmended: its entries are the chunks
    // checked, and those the file lacks are never asked for.
    file.file = std::make_unique<Imf::MultiPartInputFile>(*file.stream, threads, false);
    const ReadPlan& plan = file.plan;
    if (file.file->parts() != plan.parts) {
        reason.format("its headers read as %d parts in one parser and %d in another", plan.parts, file.file->parts());
        return false;
    }
    if (plan.deep && plan.tiled) {
        file.deepTiles = std::make_unique<Imf::DeepTiledInputPart>(*file.file, plan.part);
        return sameWindow(file.deepTiles->dataWindowForLevel(plan.levelX, plan.levelY), plan, reason);
    }
    if (samples) {
        file.deepLines = std::make_unique<Imf::DeepScanLineInputPart>(*file.file, plan.part);
        return sameWindow(file.deepLines->header().dataWindow(), plan, reason);
    }
    if (plan.tiled) {
        file.tiles = std::make_unique<Imf::TiledInputPart>(*file.file, plan.part);
        return sameWindow(file.tiles->dataWindowForLevel(plan.levelX, plan.levelY), plan, reason);
    }
    file.lines = std::make_unique<Imf::InputPart>(*file.file, plan.part);
    return sameWindow(file.lines->header().dataWindow(), plan, reason);
}

}  // namespace

WideKind halfRounding(Imf::PixelType type, bool deep)
{
    if (deep) return WideKind::floatNearest;  // the composite is float whatever the type
    if (type == Imf::UINT) return WideKind::uintSamples;
    return HALFEXR_FLOAT_TO_HALF_SATURATES ? WideKind::floatSaturating : WideKind::floatNearest;
}

ExrReader::ExrReader() = default;

// Worker threads only when asked for, and only as long as the reader: a
// host may unload the plug-in at any time. They outlive the file, so that
// the copy of its pixels can use them too.
int ExrReader::startThreads(int count)
{
    threads_ = std::make_unique<LibraryThreads>(count);
    return threads_->count();
}
ExrReader::~ExrReader() = default;

Outcome ExrReader::open(const char* name, const PartRequest& request) noexcept
{
    std::unique_ptr<FileBytes> bytes;
    const Outcome opened = guarded([&](Outcome& outcome) {
        bytes = std::make_unique<FileBytes>();
        if (!bytes->open(name, outcome.reason)) outcome.failure = Failure::readFailed;
    });
    return opened.ok() ? open(std::move(bytes), name, request) : opened;
}

Outcome ExrReader::open(std::unique_ptr<ByteSource> source, const char* name, const PartRequest& request) noexcept
{
    const Outcome opened = guarded([&](Outcome&) {
        file_ = std::make_unique<File>();
        file_->source = std::move(source);
    });
    return opened.ok() ? start(name, request) : opened;
}

// Plans the read and checks the file first, so that a damaged or hostile
// header is refused before the library sizes tables and buffers by it.
// Messages show the name escaped and shortened.
Outcome ExrReader::start(const char* name, const PartRequest& request) noexcept
{
    Outcome checked;
    ByteSource& source = *file_->source;
    const ShownName shown(name);
    // Once the file is open and its size known, what the library refuses
    // is the file's content unless the system failed a read.
    Outcome outcome = guardedRead(source, [&] {
        checked.failure = planRead(source, shown.text, request, file_->plan, checked.reason);
        if (!checked.ok()) return;
        pooled_ = request.pooled;
        const int threads = pooled_ > 0 ? pooled_ : startThreads(request.threads);
        file_->samplesAsked = request.deepSamples;  // a part of no chunk has no library part to read them
        const bool opened = file_->plan.nonePresent() ||
                            openLibrary(*file_, shown.text, threads, request.deepSamples, checked.reason);
        file_->fill = request.fill;
        chunks_ = file_->plan.partChunks;
        missing_ = file_->plan.partMissing;
        source.headersDone();
        if (!opened) {
            checked.failure = Failure::damaged;
            return;
        }
        const Box region = boxOf(file_->plan.region);
        if (region.empty() || region.width() > INT32_MAX || region.height() > INT32_MAX) {
            checked.fail(Failure::unsupported, "the box asked for is inverted or larger than 2^31 - 1 pixels along a side");
            return;
        }
        height_ = int32_t(region.height());
        width_ = int32_t(region.width());
    });
    if (outcome.ok()) outcome = checked;
    if (!outcome.ok()) {
        file_.reset();
        threads_.reset();
        pooled_ = 0;
        height_ = width_ = 0;
        chunks_ = missing_ = 0;
    }
    sampleClass_ = request.sampleClass;
    return outcome;
}

Outcome ExrReader::read(const std::vector<void*>& planes) noexcept
{
    Outcome outcome;
    const size_t needed = file_ && !file_->plan.channels.empty() ? file_->plan.channels.size() : 3;
    if (!file_ || file_->samples() || planes.size() < needed) {
        outcome.fail(Failure::readFailed, "the file is not open for this read");
        return outcome;
    }
    outcome = guardedRead(*file_->source, [&] {
        const int threads = this->threads();
        File& file = *file_;
        switch (sampleClass_) {
        case SampleClass::real64:
            readThenFill<double>(file, planes, [&] { readPlanes<double>(file, planes, threads); });
            break;
        case SampleClass::real32:
            readThenFill<float>(file, planes, [&] { readPlanes<float>(file, planes, threads); });
            break;
        case SampleClass::uint32:
            readThenFill<uint32_t>(file, planes, [&] { readChannels<uint32_t>(file, planes, threads); });
            break;
        }
    });
    if (outcome.ok()) {
        rounding_ = std::move(file_->rounding);
        rounding_.part = file_->plan.part + 1;
        rounding_.parts = file_->plan.parts;
    }
    file_.reset();  // the file is closed as soon as its pixels are in
    return outcome;
}

const std::vector<ChannelFacts>& ExrReader::channels() const
{
    static const std::vector<ChannelFacts> none;
    return file_ ? file_->plan.channels : none;
}

Outcome ExrReader::readCounts(uint32_t* counts, uint64_t& total) noexcept
{
    Outcome outcome;
    if (!file_ || !file_->samples() || counts_) {
        outcome.fail(Failure::readFailed, "the file is not open for this read");
        return outcome;
    }
    // A part that holds no chunk at all has no library part and no samples.
    const DeepPart part{file_->plan, file_->deepLines.get(), file_->deepTiles.get(), &file_->deepRow};
    total = 0;
    if (part.lines || part.tiles)
        outcome = guardedRead(*file_->source, [&] { total = readDeepCounts(part, counts, sampleClass_, threads()); });
    // Nothing is sized by the counts until they are known to fit the
    // chunks they came from.
    const ReadPlan& plan = file_->plan;
    if (outcome.ok() && total > plan.deepBytes / std::max<uint32_t>(1, plan.sampleBytes))
        outcome.failFormat(Failure::damaged,
                           "its sample count tables claim %llu samples where its chunks hold at most %llu bytes of "
                           "%u-byte samples", (unsigned long long)total, (unsigned long long)plan.deepBytes,
                           unsigned(plan.sampleBytes));
    if (!outcome.ok()) {
        file_.reset();
        return outcome;
    }
    counts_ = counts;
    total_ = total;
    return outcome;
}

Outcome ExrReader::readSamples(const std::vector<void*>& columns) noexcept
{
    Outcome outcome;
    if (!file_ || !counts_ || columns.size() < file_->plan.channels.size()) {
        outcome.fail(Failure::readFailed, "the file is not open for this read");
        return outcome;
    }
    const DeepPart part{file_->plan, file_->deepLines.get(), file_->deepTiles.get(), &file_->deepRow};
    if (part.lines || part.tiles)
        outcome = guardedRead(*file_->source,
                              [&] { readDeepSamples(part, counts_, total_, columns, sampleClass_, threads()); });
    file_.reset();
    counts_ = nullptr;
    return outcome;
}
