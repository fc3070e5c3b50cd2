#include "exr_load.h"

#include "byte_source.h"
#include "channel_copy.h"
#include "chroma_rows.h"
#include "exr_check.h"
#include "parallel_copy.h"
#include "pixel_copy.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputPart.h>
#include <ImfMultiPartInputFile.h>
#include <ImfRgbaYca.h>
#include <ImfStandardAttributes.h>
#include <ImfTiledInputPart.h>

#include <algorithm>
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
// and any tiles.
struct ExrReader::File {
    std::unique_ptr<ByteSource> source;
    std::unique_ptr<SourceStream> stream;
    LayoutFacts facts;
    std::unique_ptr<Imf::MultiPartInputFile> file;
    std::unique_ptr<Imf::InputPart> lines;
    std::unique_ptr<Imf::TiledInputPart> tiles;

    const Imf::Header& header() const { return lines ? lines->header() : tiles->header(); }
};

namespace {

// A box [x0, x1] x [y0, y1] of pixels in the file's coordinates.
struct Box {
    int64_t x0, y0, x1, y1;
    int64_t width() const { return x1 - x0 + 1; }
    int64_t height() const { return y1 - y0 + 1; }
    bool empty() const { return x0 > x1 || y0 > y1; }
};

Box boxOf(const int32_t corners[4]) { return Box{corners[0], corners[1], corners[2], corners[3]}; }

Box meet(const Box& a, const Box& b)
{
    return Box{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// How a read is laid out: the level's window, the box asked for and the
// part of it in the window, and the rows a strip takes. A strip is a whole
// number of chunks (and of any channel's sampling rows), of about
// stripBytes, and of at least two chunks a thread, so that the library
// decodes a strip's chunks side by side; strips start at the window's top.
// Its buffer holds no more rows than the strip can meet: those of the box
// (and a channel's sampling rows around them), or for tiles, which the
// library decodes whole, of the window.
struct Layout {
    Box window, region, met;
    int64_t stripRows, bufferRows;
};

constexpr int64_t stripBytes = int64_t(4) << 20;  // 4 MB: well inside the 10% of a large result

Layout layoutOf(const LayoutFacts& facts, int64_t bytesPerRow, int threads)
{
    Layout layout{boxOf(facts.window), boxOf(facts.region), Box{}, 0, 0};
    layout.met = meet(layout.window, layout.region);
    int64_t unit = facts.chunkRows;
    for (const ChannelFacts& c : facts.channels) unit = std::lcm(unit, int64_t(c.ySampling));
    const int64_t chunks = std::max<int64_t>({1, stripBytes / std::max<int64_t>(1, bytesPerRow * unit),
                                              threads > 1 ? 2 * int64_t(threads) : 1});
    layout.stripRows = unit * chunks;
    // Channels by name from the first row decoded for the box (forStrips).
    const int64_t above = facts.channels.empty() ? 0 : facts.ySampling - 1;
    const int64_t reach = facts.tiled ? layout.window.height() : layout.met.height() + above;
    layout.bufferRows = std::min(layout.stripRows, std::max<int64_t>(1, reach));
    return layout;
}

// The strips that meet the box's rows: each as the rows y0 <= y <= y1 that
// it holds of them, and the row top at which its buffer starts: a row of
// whole tiles, or the first row of the box in it, or for channels by name
// the first row decoded for it (firstDecodedRow), which a strip's first
// row is for every channel after the first strip.
template <typename EachStrip>
void forStrips(const Layout& layout, const LayoutFacts& facts, EachStrip each)
{
    const int64_t window = layout.window.y0;
    for (int64_t at = window + (layout.met.y0 - window) / layout.stripRows * layout.stripRows;
         at <= layout.met.y1; at += layout.stripRows) {
        const int64_t y0 = std::max(at, layout.met.y0);
        const int64_t top = facts.tiled ? at : facts.channels.empty() ? y0 : std::max(at, firstDecodedRow(facts, y0));
        each(top, y0, std::min(at + layout.stripRows - 1, layout.met.y1));
    }
}

// A row y of a channel sampled every ySampling rows, rounded down to one
// that holds samples.
int64_t sampledRow(int64_t y, int ySampling)
{
    const int64_t rounded = y / ySampling * ySampling;
    return rounded > y ? rounded - ySampling : rounded;
}

// Decodes rows y0 to y1 into the frame buffer set: scan lines directly,
// tiles a row of them at a time, those that meet the box only.
void readRows(ExrReader::File& file, const Layout& layout, int64_t y0, int64_t y1)
{
    if (file.lines) {
        file.lines->readPixels(int(y0), int(y1));
        return;
    }
    const LayoutFacts& facts = file.facts;
    const int64_t left = layout.window.x0, top = layout.window.y0;
    file.tiles->readTiles(int((layout.met.x0 - left) / facts.tileWidth), int((layout.met.x1 - left) / facts.tileWidth),
                          int((y0 - top) / facts.chunkRows), int((y1 - top) / facts.chunkRows), facts.levelX,
                          facts.levelY);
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

    Records(bool byColumns, int64_t width, int64_t rows)
        : columns(byColumns), stride(byColumns ? oddLines(rows) : width),
          strip(size_t(stride * (byColumns ? width : rows)))
    {
    }
    static int64_t oddLines(int64_t rows)
    {
        const int64_t perLine = 64 / int64_t(sizeof(Imf::Rgba));
        const int64_t lines = (rows + perLine - 1) / perLine;
        return (lines | 1) * perLine;
    }
    // The record of the strip's column x and row y, both from 0.
    Imf::Rgba* at(int64_t x, int64_t y) { return strip.data() + (columns ? x * stride + y : y * stride + x); }
    size_t xStride() const { return sizeof(Imf::Rgba) * size_t(columns ? stride : 1); }
    size_t yStride() const { return sizeof(Imf::Rgba) * size_t(columns ? 1 : stride); }
};

// The colour of a strip's rows: R, G, B and A as the RGBA interface
// returns them (a missing colour 0, a missing alpha 1), gray Y in r (and
// in g and b too of row-major records), or luminance and chroma
// converted. Without alpha the A records are not written.
void readColourStrip(ExrReader::File& file, const Layout& layout, Records& records, bool alpha, int64_t at,
                     int64_t y0, int64_t y1)
{
    const LayoutFacts& facts = file.facts;
    const std::string& prefix = facts.prefix;
    const Imath::V2i origin(int(layout.window.x0), int(at));
    const auto slice = [&](size_t member, double fill) {
        return Imf::Slice::Make(Imf::HALF, reinterpret_cast<char*>(records.strip.data()) + member, origin,
                                layout.window.width(), layout.bufferRows, records.xStride(), records.yStride(), 1, 1,
                                fill);
    };
    Imf::FrameBuffer frame;
    switch (facts.route) {
    case ColourRoute::rgb:
        frame.insert(prefix + "R", slice(offsetof(Imf::Rgba, r), 0.0));
        frame.insert(prefix + "G", slice(offsetof(Imf::Rgba, g), 0.0));
        frame.insert(prefix + "B", slice(offsetof(Imf::Rgba, b), 0.0));
        break;
    case ColourRoute::gray: frame.insert(prefix + "Y", slice(offsetof(Imf::Rgba, r), 0.0)); break;
    default:
        frame.insert(prefix + "Y", slice(offsetof(Imf::Rgba, g), 0.0));
        frame.insert(prefix + "RY", slice(offsetof(Imf::Rgba, r), 0.0));
        frame.insert(prefix + "BY", slice(offsetof(Imf::Rgba, b), 0.0));
    }
    if (alpha) frame.insert(prefix + "A", slice(offsetof(Imf::Rgba, a), 1.0));
    setFrame(file, frame);
    readRows(file, layout, y0, y1);
    const int64_t width = layout.window.width();
    if (facts.route == ColourRoute::rgb || records.columns) return;
    Imath::V3f weights;
    if (facts.route == ColourRoute::fullChroma) {
        Imf::Chromaticities primaries;
        if (Imf::hasChromaticities(file.header())) primaries = Imf::chromaticities(file.header());
        weights = Imf::RgbaYca::computeYw(primaries);
    }
    for (int64_t row = y0; row <= y1; ++row) {
        Imf::Rgba* line = records.at(0, row - at);
        if (facts.route == ColourRoute::fullChroma) {
            Imf::RgbaYca::YCAtoRGBA(weights, int(width), line, line);
        } else {
            for (int64_t k = 0; k < width; ++k) line[k].g = line[k].b = line[k].r;
        }
    }
}

// Rows of 2 x 2 chroma, rebuilt a row at a time by the library's filters.
void readChromaStrip(ChromaRows& rows, const Layout& layout, Records& records, int64_t at, int64_t y0, int64_t y1)
{
    const int64_t width = layout.window.width();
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
bool byColumns(const LayoutFacts& facts, const Layout& layout, int threads)
{
    return (facts.route == ColourRoute::rgb || facts.route == ColourRoute::gray) && threads <= 1 &&
           2 * layout.met.width() >= layout.window.width() && layout.bufferRows >= 64;
}

template <typename Out>
void readColour(ExrReader::File& file, const std::vector<void*>& planes, int threads)
{
    const LayoutFacts& facts = file.facts;
    const Layout layout =
        layoutOf(facts, (int64_t(facts.window[2]) - facts.window[0] + 1) * sizeof(Imf::Rgba), threads);
    if (layout.met.empty()) return;
    const int64_t width = layout.window.width(), planeRows = layout.region.height();
    Records records(byColumns(facts, layout, threads), width, layout.bufferRows);
    std::unique_ptr<ChromaRows> chroma;
    if (facts.route == ColourRoute::chroma) {
        // OpenEXR allows subsampled channels in scan-line parts only,
        // which the core's strict parse holds every file to.
        if (!file.lines) throw std::invalid_argument("chroma sampled at 2 x 2 in a tiled part");
        chroma = std::make_unique<ChromaRows>(*file.lines, facts.prefix);
    }
    Out* out[4];
    for (int k = 0; k < 4; ++k) out[k] = static_cast<Out*>(k < int(planes.size()) ? planes[size_t(k)] : nullptr);
    forStrips(layout, facts, [&](int64_t at, int64_t y0, int64_t y1) {
        if (chroma)
            readChromaStrip(*chroma, layout, records, at, y0, y1);
        else  // row-major records keep A: leaving it out made no load of them faster
            readColourStrip(file, layout, records, out[3] || !records.columns, at, y0, y1);
        // The strip's rows of the box's columns onto the planes.
        const int64_t offset = (y0 - layout.region.y0) + (layout.met.x0 - layout.region.x0) * planeRows;
        const auto place = [&](Out* plane) { return plane ? plane + offset : nullptr; };
        const Imf::Rgba* first = records.at(layout.met.x0 - layout.window.x0, y0 - at);
        if (records.columns) {
            const RecordColumns<Out> piece{{first, records.stride, y1 - y0 + 1, place(out[0]), place(out[1]),
                                            place(out[2]), place(out[3]), planeRows},
                                           facts.route == ColourRoute::gray};
            copyColumns(layout.met.width(), threads,
                        [&](int64_t x0, int64_t x1) { recordColumnsToPlanes(piece, x0, x1); });
        } else {
            const RecordStrip<Out> piece{first, records.stride, y1 - y0 + 1, place(out[0]), place(out[1]),
                                         place(out[2]), place(out[3]), planeRows};
            copyColumns(layout.met.width(), threads, [&](int64_t x0, int64_t x1) { recordsToPlanes(piece, x0, x1); });
        }
    });
}

// Each channel into a strip of its own as FLOAT or UINT, which hold every
// half, float and uint sample exactly; a subsampled channel at its own
// sampling. The library decodes only the channels in the frame buffer
// that the compression lets it skip to.
template <typename Out>
void readChannels(ExrReader::File& file, const std::vector<void*>& planes, int threads)
{
    const std::vector<ChannelFacts>& channels = file.facts.channels;
    const Layout layout = layoutOf(file.facts, (int64_t(file.facts.window[2]) - file.facts.window[0] + 1) * 4 *
                                                   int64_t(channels.size()),
                                   threads);
    if (layout.met.empty()) return;
    const int64_t width = layout.window.width(), planeRows = layout.region.height();
    std::vector<std::vector<uint32_t>> strips;
    for (const ChannelFacts& c : channels)
        strips.emplace_back(size_t(width / c.xSampling * (layout.bufferRows / c.ySampling + 2)));
    forStrips(layout, file.facts, [&](int64_t at, int64_t y0, int64_t y1) {
        Imf::FrameBuffer frame;
        for (size_t k = 0; k < channels.size(); ++k) {
            const ChannelFacts& c = channels[k];
            const size_t across = size_t(width / c.xSampling);
            frame.insert(c.name, Imf::Slice::Make(c.isUint ? Imf::UINT : Imf::FLOAT, strips[k].data(),
                                                  Imath::V2i(int(layout.window.x0), int(sampledRow(at, c.ySampling))),
                                                  width, layout.bufferRows + c.ySampling, sizeof(uint32_t),
                                                  sizeof(uint32_t) * across, c.xSampling, c.ySampling));
        }
        setFrame(file, frame);
        readRows(file, layout, file.facts.tiled ? y0 : at, y1);
        const int64_t offset = (y0 - layout.region.y0) + (layout.met.x0 - layout.region.x0) * planeRows;
        for (size_t k = 0; k < channels.size(); ++k) {
            const ChannelFacts& c = channels[k];
            const ChannelSamples samples{strips[k].data(), c.isUint, c.xSampling, c.ySampling};
            copyColumns(layout.met.width(), threads, [&](int64_t x0, int64_t x1) {
                channelStripToPlane(ChannelStrip<Out>{samples, width / c.xSampling, y0 - sampledRow(at, c.ySampling),
                                                      layout.met.x0 - layout.window.x0 + x0, y1 - y0 + 1, x1 - x0,
                                                      static_cast<Out*>(planes[k]) + offset + x0 * planeRows,
                                                      planeRows});
            });
        }
    });
}

template <typename Out>
void readPlanes(ExrReader::File& file, const std::vector<void*>& planes, int threads)
{
    if (file.facts.channels.empty())
        readColour<Out>(file, planes, threads);
    else
        readChannels<Out>(file, planes, threads);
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
bool sameWindow(const Imath::Box2i& window, const LayoutFacts& facts, Reason& reason)
{
    if (window.min.x == facts.window[0] && window.min.y == facts.window[1] && window.max.x == facts.window[2] &&
        window.max.y == facts.window[3])
        return true;
    reason.format("its header reads as a data window of (%d, %d)-(%d, %d) in one parser and (%d, %d)-(%d, %d) in "
                  "another", facts.window[0], facts.window[1], facts.window[2], facts.window[3], window.min.x,
                  window.min.y, window.max.x, window.max.y);
    return false;
}

bool openLibrary(ExrReader::File& file, const char* shown, int threads, Reason& reason)
{
    file.stream = std::make_unique<SourceStream>(*file.source, shown);
    file.file = std::make_unique<Imf::MultiPartInputFile>(*file.stream, threads);
    const LayoutFacts& facts = file.facts;
    if (file.file->parts() != facts.parts) {
        reason.format("its headers read as %d parts in one parser and %d in another", facts.parts, file.file->parts());
        return false;
    }
    if (facts.tiled) {
        file.tiles = std::make_unique<Imf::TiledInputPart>(*file.file, facts.part);
        return sameWindow(file.tiles->dataWindowForLevel(facts.levelX, facts.levelY), facts, reason);
    }
    file.lines = std::make_unique<Imf::InputPart>(*file.file, facts.part);
    return sameWindow(file.lines->header().dataWindow(), facts, reason);
}

}  // namespace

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
    const Outcome opened = guarded([&](Outcome& outcome) {
        auto bytes = std::make_unique<FileBytes>();
        if (!bytes->open(name, outcome.reason)) {
            outcome.failure = Failure::readFailed;
            return;
        }
        file_ = std::make_unique<File>();
        file_->source = std::move(bytes);
    });
    return opened.ok() ? start(name, request) : opened;
}

Outcome ExrReader::open(const void* data, size_t size, const char* name, const PartRequest& request) noexcept
{
    const Outcome opened = guarded([&](Outcome&) {
        file_ = std::make_unique<File>();
        file_->source = std::make_unique<MemoryBytes>(data, size);
    });
    return opened.ok() ? start(name, request) : opened;
}

// Checks the layout first, so that a damaged or hostile header is refused
// before the library sizes tables and buffers by it. Messages show the name
// escaped and shortened.
Outcome ExrReader::start(const char* name, const PartRequest& request) noexcept
{
    Outcome checked;
    ByteSource& source = *file_->source;
    const ShownName shown(name);
    // Once the file is open and its size known, what the library refuses
    // is the file's content unless the system failed a read.
    Outcome outcome = guardedRead(source, [&] {
        checked.failure = checkExrLayout(source, shown.text, request, file_->facts, checked.reason);
        if (!checked.ok()) return;
        const bool opened = openLibrary(*file_, shown.text, startThreads(request.threads), checked.reason);
        source.headersDone();
        if (!opened) {
            checked.failure = Failure::damaged;
            return;
        }
        const Box region = boxOf(file_->facts.region);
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
        height_ = width_ = 0;
    }
    sampleClass_ = request.sampleClass;
    return outcome;
}

Outcome ExrReader::read(const std::vector<void*>& planes) noexcept
{
    Outcome outcome;
    const size_t needed = file_ && !file_->facts.channels.empty() ? file_->facts.channels.size() : 3;
    if (!file_ || planes.size() < needed) {
        outcome.fail(Failure::readFailed, "the file is not open for this read");
        return outcome;
    }
    outcome = guardedRead(*file_->source, [&] {
        const int threads = this->threads();
        switch (sampleClass_) {
        case SampleClass::real64: readPlanes<double>(*file_, planes, threads); break;
        case SampleClass::real32: readPlanes<float>(*file_, planes, threads); break;
        case SampleClass::uint32: readChannels<uint32_t>(*file_, planes, threads); break;
        }
    });
    file_.reset();  // the file is closed as soon as its pixels are in
    return outcome;
}

namespace {

// The box as records, through double planes: for tests and the fuzzer.
Outcome readAsRecords(ExrReader& reader, const Outcome& opened, LoadedImage& image) noexcept
{
    if (!opened.ok()) return opened;
    const size_t plane = size_t(reader.height()) * size_t(reader.width());
    std::vector<double> samples;
    Outcome outcome = guarded([&](Outcome&) { samples.resize(plane * 4); });
    if (!outcome.ok()) return outcome;
    std::vector<void*> planes;
    for (size_t k = 0; k < 4; ++k) planes.push_back(samples.data() + k * plane);
    outcome = reader.read(planes);
    if (!outcome.ok()) return outcome;
    return guarded([&](Outcome&) {
        image.pixels.reset(new Imf::Rgba[plane]);
        image.height = reader.height();
        image.width = reader.width();
        for (int64_t y = 0; y < image.height; ++y)
            for (int64_t x = 0; x < image.width; ++x) {
                const double* at = samples.data() + x * image.height + y;
                image.pixels[size_t(y * image.width + x)] =
                    Imf::Rgba(half(float(at[0])), half(float(at[plane])), half(float(at[2 * plane])),
                              half(float(at[3 * plane])));
            }
    });
}

}  // namespace

Outcome loadRgbaExr(const char* name, LoadedImage& image, const PartRequest& request) noexcept
{
    ExrReader reader;
    image = LoadedImage();
    return readAsRecords(reader, reader.open(name, request), image);
}

Outcome loadRgbaExrFromMemory(const void* data, size_t size, const char* name, LoadedImage& image,
                              const PartRequest& request) noexcept
{
    ExrReader reader;
    image = LoadedImage();
    return readAsRecords(reader, reader.open(data, size, name, request), image);
}
