#include "exr_load.h"

#include "byte_source.h"
#include "exr_check.h"
#include "part_view.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfRgbaFile.h>
#include <ImfRgbaYca.h>
#include <ImfStandardAttributes.h>

#include <cstring>
#include <exception>
#include <new>
#include <vector>

struct RgbaReader::File {
    std::unique_ptr<ByteSource> source;
    std::unique_ptr<PartView> view;  // for a part other than the first
    std::unique_ptr<SourceStream> stream;
    LayoutFacts facts;
    // One of the two: the RGBA interface for colour on its route, the
    // general reader for full-resolution chroma and for channels by name.
    std::unique_ptr<Imf::RgbaInputFile> rgba;
    std::unique_ptr<Imf::InputFile> general;

    const Imf::Header& header() const { return rgba ? rgba->header() : general->header(); }
};

namespace {

// Width and height in 64 bits: max - min + 1 of two int32 corners can pass
// 2^31. The core parser refuses such windows first; this keeps the
// arithmetic below sound whatever it lets through.
bool sizeDataWindow(const Imath::Box2i& window, int32_t& height, int32_t& width, Outcome& outcome)
{
    const int64_t w = int64_t(window.max.x) - window.min.x + 1;
    const int64_t h = int64_t(window.max.y) - window.min.y + 1;
    if (w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX)
        return outcome.failFormat(Failure::damaged, "its data window (%d, %d)-(%d, %d) is empty, inverted or too large",
                                  window.min.x, window.min.y, window.max.x, window.max.y);
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

// The library addresses pixel (x, y) as base + x + y * width; shift the base
// so that the window's corner lands on record 0. Done in unsigned integers,
// which wrap as the library's own address arithmetic does: the shifted
// address lies outside the buffer, and min.y * width can pass 2^63 bytes.
char* shiftedBase(Imf::Rgba* pixels, const Imath::Box2i& window, int32_t width)
{
    const uintptr_t shift =
        (uintptr_t(intptr_t(window.min.x)) + uintptr_t(intptr_t(window.min.y)) * uintptr_t(width)) * sizeof(Imf::Rgba);
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(pixels) - shift);
}

void readRgba(Imf::RgbaInputFile& file, Imf::Rgba* pixels, int32_t width)
{
    const Imath::Box2i& window = file.dataWindow();
    file.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(shiftedBase(pixels, window, width)), 1, size_t(width));
    file.readPixels(window.min.y, window.max.y);
}

// Luminance and chroma at full resolution: the samples go into the records
// as the library's conversion takes them (Y in g, RY in r, BY in b), and
// each row is turned into RGB by that conversion with the file's
// chromaticities. The RGBA interface would refuse the file: it expects
// chroma at 2 x 2.
void readFullChroma(Imf::InputFile& file, const std::string& prefix, Imf::Rgba* pixels, int32_t width)
{
    const Imath::Box2i& window = file.header().dataWindow();
    char* base = shiftedBase(pixels, window, width);
    const size_t x = sizeof(Imf::Rgba), y = x * size_t(width);
    Imf::FrameBuffer frame;
    frame.insert(prefix + "Y", Imf::Slice(Imf::HALF, base + offsetof(Imf::Rgba, g), x, y, 1, 1, 0.0));
    frame.insert(prefix + "RY", Imf::Slice(Imf::HALF, base + offsetof(Imf::Rgba, r), x, y, 1, 1, 0.0));
    frame.insert(prefix + "BY", Imf::Slice(Imf::HALF, base + offsetof(Imf::Rgba, b), x, y, 1, 1, 0.0));
    frame.insert(prefix + "A", Imf::Slice(Imf::HALF, base + offsetof(Imf::Rgba, a), x, y, 1, 1, 1.0));
    file.setFrameBuffer(frame);
    file.readPixels(window.min.y, window.max.y);

    Imf::Chromaticities primaries;
    if (Imf::hasChromaticities(file.header())) primaries = Imf::chromaticities(file.header());
    const Imath::V3f weights = Imf::RgbaYca::computeYw(primaries);
    std::vector<Imf::Rgba> row(static_cast<size_t>(width));
    const int64_t height = int64_t(window.max.y) - window.min.y + 1;
    for (int64_t r = 0; r < height; ++r) {
        Imf::Rgba* line = pixels + r * width;
        Imf::RgbaYca::YCAtoRGBA(weights, width, line, row.data());
        std::memcpy(line, row.data(), size_t(width) * sizeof(Imf::Rgba));
    }
}

// Each channel into its own buffer as FLOAT or UINT, which hold every
// half, float and uint sample exactly; a subsampled channel at its own
// sampling. The library decodes only the channels in the frame buffer
// that the compression lets it skip to.
void readNamedChannels(Imf::InputFile& file, LoadedChannels& out)
{
    const Imath::Box2i& window = file.header().dataWindow();
    Imf::FrameBuffer frame;
    for (const ChannelFacts& c : out.channels) {
        const size_t across = size_t(out.width / c.xSampling), down = size_t(out.height / c.ySampling);
        out.samples.emplace_back(across * down);
        frame.insert(c.name, Imf::Slice::Make(c.isUint ? Imf::UINT : Imf::FLOAT, out.samples.back().data(), window,
                                             sizeof(uint32_t), sizeof(uint32_t) * across, c.xSampling, c.ySampling));
    }
    file.setFrameBuffer(frame);
    file.readPixels(window.min.y, window.max.y);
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

// The library's reader of the checked part: the first part directly, any
// other through the view that makes it a single-part file.
bool openLibrary(RgbaReader::File& file, const char* shown, const PartRequest& request, int threads, Reason& reason)
{
    ByteSource* bytes = file.source.get();
    if (file.facts.part > 0) {
        file.view = std::make_unique<PartView>();
        if (!file.view->build(*file.source, file.facts, reason)) return false;
        bytes = file.view.get();
    }
    file.stream = std::make_unique<SourceStream>(*bytes, shown);
    if (!request.channels.empty())
        file.general = std::make_unique<Imf::InputFile>(*file.stream, threads);  // channels by name
    else if (file.facts.route == ColourRoute::rgba)
        file.rgba = std::make_unique<Imf::RgbaInputFile>(*file.stream, request.layer, threads);
    else
        file.general = std::make_unique<Imf::InputFile>(*file.stream, threads);
    return true;
}

}  // namespace

RgbaReader::RgbaReader() = default;

// Worker threads only when asked for, and only as long as the reader: a
// host may unload the plug-in at any time. They outlive the file, so that
// the copy of its pixels can use them too.
int RgbaReader::startThreads(int count)
{
    threads_ = std::make_unique<LibraryThreads>(count);
    return threads_->count();
}
RgbaReader::~RgbaReader() = default;

Outcome RgbaReader::open(const char* name, const PartRequest& request) noexcept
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

Outcome RgbaReader::open(const void* data, size_t size, const char* name, const PartRequest& request) noexcept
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
Outcome RgbaReader::start(const char* name, const PartRequest& request) noexcept
{
    Outcome checked;
    ByteSource& source = *file_->source;
    const ShownName shown(name);
    // Once the file is open and its size known, what the library refuses
    // is the file's content unless the system failed a read.
    Outcome outcome = guardedRead(source, [&] {
        checked.failure = checkExrLayout(source, shown.text, request, file_->facts, checked.reason);
        if (!checked.ok()) return;
        if (openLibrary(*file_, shown.text, request, startThreads(request.threads), checked.reason))
            sizeDataWindow(file_->header().dataWindow(), height_, width_, checked);
        else
            checked.failure = Failure::damaged;
    });
    if (outcome.ok()) outcome = checked;
    if (!outcome.ok()) {
        file_.reset();
        threads_.reset();
        height_ = width_ = 0;
    }
    return outcome;
}

Outcome RgbaReader::read(LoadedImage& image) noexcept
{
    Outcome outcome;
    image = LoadedImage();
    if (!file_ || !file_->facts.channels.empty()) {
        outcome.fail(Failure::readFailed, "the file is not open for colour");
        return outcome;
    }
    outcome = guardedRead(*file_->source, [&] {
        image.pixels.reset(new Imf::Rgba[size_t(height_) * size_t(width_)]);
        image.height = height_;
        image.width = width_;
        if (file_->rgba)
            readRgba(*file_->rgba, image.pixels.get(), width_);
        else
            readFullChroma(*file_->general, file_->facts.prefix, image.pixels.get(), width_);
    });
    if (!outcome.ok()) image = LoadedImage();
    file_.reset();  // the file is closed as soon as its pixels are in
    return outcome;
}

Outcome RgbaReader::read(LoadedChannels& channels) noexcept
{
    Outcome outcome;
    channels = LoadedChannels();
    if (!file_ || !file_->general || file_->facts.channels.empty()) {
        outcome.fail(Failure::readFailed, "the file is not open for channels");
        return outcome;
    }
    outcome = guardedRead(*file_->source, [&] {
        channels.channels = file_->facts.channels;
        channels.height = height_;
        channels.width = width_;
        readNamedChannels(*file_->general, channels);
    });
    if (!outcome.ok()) channels = LoadedChannels();
    file_.reset();
    return outcome;
}

Outcome loadRgbaExr(const char* name, LoadedImage& image, const PartRequest& request) noexcept
{
    RgbaReader reader;
    image = LoadedImage();
    const Outcome opened = reader.open(name, request);
    return opened.ok() ? reader.read(image) : opened;
}

Outcome loadRgbaExrFromMemory(const void* data, size_t size, const char* name, LoadedImage& image,
                                  const PartRequest& request) noexcept
{
    RgbaReader reader;
    image = LoadedImage();
    const Outcome opened = reader.open(data, size, name, request);
    return opened.ok() ? reader.read(image) : opened;
}
