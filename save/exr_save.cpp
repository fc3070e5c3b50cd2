#include "exr_save.h"

#include "append_parts.h"
#include "library_threads.h"
#include "parallel_copy.h"
#include "part_writer.h"
#include "replacing_file.h"

#include <ImfHeader.h>
#include <ImfMultiPartOutputFile.h>
#include <ImfPartType.h>
#include <ImfRgbaFile.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>

namespace {

// Rows handed to the library at a time: a whole number of PIZ chunks (32
// scan lines), small enough to stay in the processor's cache between our
// copy and the library's read of it, long enough that each column of the
// host's planes is read in runs of 512 bytes. A whole-image buffer would
// cost 8 bytes a pixel and a trip through main memory both ways. (On a
// 3720 x 2538 image, strips of 32, 64 and 128 rows all came out at 1.09 to
// 1.13 times the library's own write from a ready buffer, within the
// spread of the runs.)
constexpr int32_t stripRows = 64;

}  // namespace

int64_t linesPerChunk(Imf::Compression compression)
{
    switch (compression) {
    case Imf::ZIP_COMPRESSION:
    case Imf::PXR24_COMPRESSION: return 16;
    case Imf::PIZ_COMPRESSION:
    case Imf::B44_COMPRESSION:
    case Imf::B44A_COMPRESSION:
    case Imf::DWAA_COMPRESSION: return 32;
    case Imf::DWAB_COMPRESSION: return 256;
    default: return 1;  // none, RLE, ZIPS
    }
}

namespace {

// The caller's attributes go into the header and out of the settings, so
// that a long text (a comment of 200 MB) is held by the header alone while
// the library makes its own copies to write it.
void moveAttributes(SaveSettings& settings, Imf::Header& header)
{
    for (auto& attribute : settings.attributes) {
        header.insert(attribute.first, *attribute.second);
        attribute.second.reset();
    }
    settings.attributes.clear();
}


// Returns the count of samples that overflowed half.
template <typename Sample>
int64_t writePixels(Imf::OStream& stream, const PlaneImageOf<Sample>& image, SaveSettings& settings,
                    Imf::Rgba* strip)
{
    const int64_t height = image.height;
    const int32_t width = image.width;
    Imf::Header header(width, image.height, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y,
                       settings.compression);
    moveAttributes(settings, header);
    // Worker threads only when asked for, and only for this call: a host
    // may unload the plug-in at any time. The file goes before them.
    const LibraryThreads threads(settings.threads);
    Imf::RgbaOutputFile file(stream, header, image.alpha ? Imf::WRITE_RGBA : Imf::WRITE_RGB, threads.count());
    const int64_t rows = threads.count() ? rowsPerStrip(settings.compression, settings.threads) : stripRows;
    int64_t overflows = 0;
    writeStrips(file, stream, height, std::min<int64_t>(rows, height), 1, linesPerChunk(settings.compression), false,
                [&](int64_t y0, int64_t y1) {
                    overflows += planesToRgbaRowsOnThreads(image, int32_t(y0), int32_t(y1), strip, threads.count());
                    // The library addresses row y at base + y * width and
                    // copies the rows out during writePixels, so one strip
                    // serves every row. Done on integers: the shifted base
                    // lies outside the strip.
                    const intptr_t shift = intptr_t(y0) * intptr_t(width) * intptr_t(sizeof(Imf::Rgba));
                    file.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(reinterpret_cast<intptr_t>(strip) - shift), 1,
                                        size_t(width));
                });
    // Closing writes the chunk table; failures there land in the stream.
    return overflows;
}

}  // namespace

// With worker threads the library compresses the chunks of one
// writePixels call side by side, so a strip holds two chunks for each
// thread (as many as the library keeps line buffers for).
int64_t rowsPerStrip(Imf::Compression compression, int threads)
{
    if (threads <= 1) return stripRows;
    return std::max<int64_t>(stripRows, 2 * int64_t(threads) * linesPerChunk(compression));
}

int64_t widestRow(Imf::Compression compression, bool alpha)
{
    const int64_t bytesPerPixel = alpha ? 4 * 2 : 3 * 2;  // R, G, B (and A) of half
    return INT_MAX / (linesPerChunk(compression) * bytesPerPixel);
}

template <typename Sample>
Outcome saveRgbHalfExr(const char* name, const PlaneImageOf<Sample>& image, SaveSettings settings,
                       int64_t* overflows) noexcept
{
    const int32_t height = image.height;
    const int32_t width = image.width;
    // A short image needs no more than its own rows: never more than a
    // whole-image buffer.
    const int64_t rows = rowsPerStrip(settings.compression, settings.threads);
    const uint64_t count = uint64_t(height < rows ? height : rows) * uint64_t(width);
    const int64_t widest = widestRow(settings.compression, image.alpha != nullptr);
    Outcome outcome;
    if (width > widest) {
        const int64_t lines = linesPerChunk(settings.compression);
        outcome.failFormat(Failure::tooLarge,
                           "it is %d pixels wide, and OpenEXR reads back at most %lld pixels a row of this kind "
                           "(a chunk of %lld row%s must stay below 2 GB)",
                           width, (long long)widest, (long long)lines, lines > 1 ? "s" : "");
        return outcome;
    }
    if (height < 1 || width < 1) {
        outcome.failFormat(Failure::emptyImage, "it is %d x %d pixels", height, width);
        return outcome;
    }
    if (count > SIZE_MAX / sizeof(Imf::Rgba)) {
        outcome.failFormat(Failure::outOfMemory, "%d x %d pixels do not fit in memory", height, width);
        return outcome;
    }
    return guarded(
        [&](Outcome& written) {
            std::unique_ptr<Imf::Rgba[]> strip(new Imf::Rgba[size_t(count)]);
            ReplacingFile output;
            if (!output.open(name, written.reason)) {
                written.failure = Failure::writeFailed;
                return;
            }
            DescriptorStream stream(output.fd(), ShownName(name).text);
            const int64_t overflowed = writePixels(stream, image, settings, strip.get());
            if (overflows) *overflows = overflowed;
            if (!output.commit(stream.error(), written.reason)) written.failure = Failure::writeFailed;
        },
        [](Outcome& written, const char* what) { written.libraryFailed(Failure::writeFailed, what); });
}

template Outcome saveRgbHalfExr(const char*, const PlaneImage&, SaveSettings, int64_t*) noexcept;
template Outcome saveRgbHalfExr(const char*, const SinglePlaneImage&, SaveSettings, int64_t*) noexcept;

namespace {

// The whole file: the old parts' chunks first, then the new part's. The
// count of samples that overflowed half.
int64_t writeParts(Imf::OStream& stream, const std::vector<SaveLevel>& levels, const PartLayout& layout,
                SaveSettings& settings, ExistingParts* existing, int threads)
{
    std::vector<Imf::Header> headers;
    if (existing) headers = existing->headers();
    Imf::Header header = partHeader(levels, layout, settings.compression);
    moveAttributes(settings, header);
    header.setType(layout.tiled ? Imf::TILEDIMAGE : Imf::SCANLINEIMAGE);  // the multi-part writer wants it
    headers.push_back(std::move(header));
    Imf::MultiPartOutputFile file(stream, headers.data(), int(headers.size()), false, threads);
    if (existing) existing->copyInto(file);
    const int part = int(headers.size()) - 1;
    if (layout.tiled) {
        Imf::TiledOutputPart out(file, part);
        return writeTiles(out, levels, layout, threads);
    }
    Imf::OutputPart out(file, part);
    return writeScanLines(out, stream, levels.front(), layout, threads);
}

}  // namespace

Outcome savePart(const char* name, const std::vector<SaveLevel>& levels, const PartLayout& layout,
                 SaveSettings settings, int64_t* overflows) noexcept
{
    return guarded(
        [&](Outcome& outcome) {
            if (levels.empty() || !checkPart(levels, layout, settings.compression, outcome.reason)) {
                outcome.failure = Failure::badArguments;
                return;
            }
            // Worker threads only when asked for, and only for this call:
            // a host may unload the plug-in at any time. The files go
            // before them.
            const LibraryThreads threads(settings.threads);
            std::unique_ptr<ExistingParts> existing;
            PartLayout shared = layout;
            if (layout.append) {
                existing = std::make_unique<ExistingParts>();
                if (!existing->open(name, layout.partName, threads.count(), outcome.reason) ||
                    !existing->share(shared, settings.attributes, outcome.reason)) {
                    outcome.failure = Failure::cannotAppend;
                    return;
                }
            }
            ReplacingFile output;
            if (!output.open(name, outcome.reason)) {
                outcome.failure = Failure::writeFailed;
                return;
            }
            DescriptorStream stream(output.fd(), ShownName(name).text);
            const int64_t count = writeParts(stream, levels, shared, settings, existing.get(), threads.count());
            if (overflows) *overflows = count;
            // The old file is closed before the new one takes its name:
            // Windows renames nothing over a file that is open.
            existing.reset();
            if (!output.commit(stream.error(), outcome.reason)) outcome.failure = Failure::writeFailed;
        },
        [](Outcome& written, const char* what) { written.libraryFailed(Failure::writeFailed, what); });
}
