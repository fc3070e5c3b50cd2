#include "exr_save.h"

#include "append_parts.h"
#include "deep_writer.h"
#include "library_threads.h"
#include "make_levels.h"
#include "part_writer.h"
#include "replacing_file.h"

#include <ImfDeepScanLineOutputPart.h>
#include <ImfDeepTiledOutputPart.h>
#include <ImfHeader.h>
#include <ImfMultiPartOutputFile.h>
#include <ImfOutputFile.h>
#include <ImfOutputPart.h>
#include <ImfTiledOutputPart.h>

#include <climits>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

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

// The whole file: the old parts' chunks first, then the new part's. A part
// alone without a type attribute goes through the single-part writer,
// since the multi-part writer wants the type. The count of samples that
// overflowed half; copying is true while the old parts are copied.
int64_t writeParts(Imf::OStream& stream, const std::vector<SaveLevel>& levels, const PartLayout& layout,
                   SaveSettings& settings, ExistingParts* existing, int threads, bool& copying)
{
    std::vector<Imf::Header> headers;
    if (existing) headers = existing->headers();
    headers.push_back(partHeader(levels, layout, settings.compression));
    moveAttributes(settings, headers.back());
    if (!headers.back().hasType()) {
        Imf::OutputFile file(stream, headers.back(), threads);
        return writeScanLines(file, stream, levels.front(), layout, threads);
    }
    Imf::MultiPartOutputFile file(stream, headers.data(), int(headers.size()), false, threads);
    copying = existing != nullptr;
    if (existing) existing->copyInto(file);
    copying = false;
    const int part = int(headers.size()) - 1;
    if (layout.deep && layout.tiled) {
        Imf::DeepTiledOutputPart out(file, part);
        return writeDeepTiles(out, levels.front(), layout);
    }
    if (layout.deep) {
        Imf::DeepScanLineOutputPart out(file, part);
        return writeDeepScanLines(out, levels.front(), layout);
    }
    if (layout.tiled) {
        Imf::TiledOutputPart out(file, part);
        return writeTiles(out, levels, layout, threads);
    }
    Imf::OutputPart out(file, part);
    return writeScanLines(out, stream, levels.front(), layout, threads);
}

// The widest row of the two-argument file that OpenEXR's readers take
// back: a chunk of its scan lines holds at most INT_MAX bytes.
int64_t widestRow(Imf::Compression compression, bool alpha)
{
    const int64_t bytesPerPixel = alpha ? 4 * 2 : 3 * 2;  // R, G, B (and A) of half
    return INT_MAX / (linesPerChunk(compression) * bytesPerPixel);
}

// The two-argument file as a part: R, G, B (and A) of half, scan lines,
// everything else as a layout's defaults are, but no type attribute.
PartLayout rgbLayout(bool alpha)
{
    PartLayout layout;
    for (const char* name : {"R", "G", "B", "A"})
        if (alpha || name[0] != 'A') layout.channels.push_back(SaveChannel{name});
    layout.typeAttribute = false;
    return layout;
}

// Its one level: the image's planes in the layout's order, a gray image's
// one plane three times.
template <typename Sample>
std::vector<SaveLevel> rgbLevels(const PlaneImageOf<Sample>& image)
{
    const bool isDouble = std::is_same<Sample, double>::value;
    SaveLevel level;
    level.height = image.height;
    level.width = image.width;
    for (int64_t k = 0; k < 3; ++k) level.planes.push_back(SavePlane{image.samples + k * image.planeOffset, isDouble});
    if (image.alpha) level.planes.push_back(SavePlane{image.alpha, isDouble});
    return {level};
}

// A deep part's one level; the full resolution of a mip or rip map given
// alone, checked as a part of one level (so that its messages name img,
// and its uint samples are whole numbers before any level is made of
// them), then every level made from it; or the levels as given.
bool levelsToWrite(const std::vector<SaveLevel>& given, const PartLayout& layout, Imf::Compression compression,
                   MadeLevels& made, Reason& reason)
{
    if (layout.deep) {
        made.levels = given;
        return given.size() == 1 && checkDeepPart(given.front(), layout, compression, reason);
    }
    const bool makes = layout.tiled && layout.tiles.mode != Imf::ONE_LEVEL && given.size() == 1;
    if (makes) {
        PartLayout one = layout;
        one.tiles.mode = Imf::ONE_LEVEL;
        one.levelsX = one.levelsY = -1;
        if (!checkPart(given, one, compression, reason)) return false;
        makeLevels(given.front(), layout, made);
    } else {
        made.levels = given;
    }
    return !made.levels.empty() && checkPart(made.levels, layout, compression, reason);
}

// Whose a failure of the library's while the file is written is: a write
// that the system failed is the folder's (its room, its rights); what the
// copy of the old parts meets is the old file's, damaged or changed since
// its headers were read; anything else is the library's writer refusing
// the part, whose limits the checks hold every part to beforehand.
void blame(bool writeFailed, bool copying, const char* what, Outcome& outcome)
{
    if (writeFailed) {
        outcome.libraryFailed(Failure::writeFailed, what);
    } else if (copying) {
        outcome.failFormat(Failure::cannotAppend, "its parts cannot be copied (%s): the file is damaged, or was "
                           "changed while it was read; check it with halfload, or write it again whole", what);
    } else {
        outcome.failFormat(Failure::badArguments, "OpenEXR's writer refuses the part: %s", what);
    }
}

}  // namespace

Outcome savePart(const char* name, const std::vector<SaveLevel>& given, const PartLayout& layout,
                 SaveSettings settings, int64_t* overflows) noexcept
{
    return guarded(
        [&](Outcome& outcome) {
            MadeLevels made;
            const std::vector<SaveLevel>& levels = made.levels;
            if (!levelsToWrite(given, layout, settings.compression, made, outcome.reason)) {
                outcome.failure = Failure::badArguments;
                return;
            }
            if (!checkReadBack(levels, layout, settings.compression, outcome.reason)) {
                outcome.failure = Failure::tooLarge;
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
            ReplacingFile output(existing ? existing->handOverLock() : TargetLock());
            if (!output.open(name, outcome.reason)) {
                outcome.failure = Failure::writeFailed;
                return;
            }
            DescriptorStream stream(output.fd(), ShownName(name).text);
            bool copying = false;
            try {
                const int64_t count =
                    writeParts(stream, levels, shared, settings, existing.get(), threads.count(), copying);
                if (overflows) *overflows = count;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& e) {
                blame(stream.error() != 0, copying, e.what(), outcome);
                return;
            }
            // The old file is closed before the new one takes its name:
            // Windows renames nothing over a file that is open.
            existing.reset();
            if (!output.commit(stream.finish(), outcome.reason))
                outcome.failure = output.targetChanged() ? Failure::cannotAppend : Failure::writeFailed;
        },
        [](Outcome& written, const char* what) { written.libraryFailed(Failure::writeFailed, what); });
}

template <typename Sample>
Outcome saveRgbHalfExr(const char* name, const PlaneImageOf<Sample>& image, SaveSettings settings,
                       int64_t* overflows) noexcept
{
    const int32_t height = image.height;
    const int32_t width = image.width;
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
    // Only the layout and the level can throw here (out of memory):
    // savePart catches its own.
    return guarded([&](Outcome& written) {
        written = savePart(name, rgbLevels(image), rgbLayout(image.alpha != nullptr), std::move(settings), overflows);
    });
}

template Outcome saveRgbHalfExr(const char*, const PlaneImage&, SaveSettings, int64_t*) noexcept;
template Outcome saveRgbHalfExr(const char*, const SinglePlaneImage&, SaveSettings, int64_t*) noexcept;
