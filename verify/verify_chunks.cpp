#include "verify_chunks.h"

#include "chunk_fits.h"
#include "chunk_tables.h"
#include "cut_short.h"
#include "openexr_versions.h"
#include "rip_chunks.h"
#include "tile_fit.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A chunk whose table entry or leader the core refuses: which chunk, then
// the core's words, which the reason holds (none where the chunk was
// found without the core).
bool leaderRefused(Reason& reason, const std::string& chunk)
{
    const Reason words = reason;
    if (words.text[0])
        reason.format("its %s has a damaged table entry or leader (the parser: %s)", chunk.c_str(), words.text);
    else
        reason.format("its %s has a damaged table entry or leader", chunk.c_str());
    return false;
}

// The rows y0 <= y <= y1 that the library decodes for the box, or false.
bool rowsMet(const ReadPlan& plan, int64_t& y0, int64_t& y1)
{
    y0 = firstDecodedRow(plan, std::max(plan.region[1], plan.window[1]));
    y1 = std::min(plan.region[3], plan.window[3]);
    return y0 <= y1 && std::max(plan.region[0], plan.window[0]) <= std::min(plan.region[2], plan.window[2]);
}

// Deep chunks too: the library composites a deep part from every sample
// its count tables claim, and refuses counts beyond the chunk's declared
// unpacked size, which the decode limits above bound by the file's size
// (the core itself refuses count tables and packed data beyond the end).
// Only the chunks that meet the box are read, so only they are checked,
// and the window's first chunk always: the library sizes its line buffers
// and deep count tables by the window's width whatever the box (a box
// beside a 1.5 kB file's window 771751939 pixels wide made it ask for
// 2^64 - 1.2 GB), and any chunk's bytes bound that width.
bool scanlineChunksFit(exr_const_context_t context, const ReadPlan& plan, const PixelBytes& bytes, Reason& reason)
{
    const int part = plan.part;
    const int32_t linesPerChunk = plan.chunkRows;
    const uint64_t width = uint64_t(int64_t(plan.window[2]) - plan.window[0] + 1);
    const auto fits = [&](int64_t y, bool decoded) {
        exr_chunk_info_t chunk;
        if (exr_read_scanline_chunk_info(context, part, int(y), &chunk) != EXR_ERR_SUCCESS)
            return leaderRefused(reason, "chunk at row " + std::to_string(y));
        if (!chunkFits(chunk, bytes, reason)) return false;
        if (decoded && !decodesWhole(context, part, chunk, reason)) return false;
        const uint64_t lines = uint64_t(std::min<int64_t>(linesPerChunk, int64_t(plan.window[3]) - y + 1));
        return chunk.type != EXR_STORAGE_DEEP_SCANLINE || sampleCountsFit(chunk, width * lines * 4, reason);
    };
    if (!fits(plan.window[1], true)) return false;
    int64_t first = 0, last = 0;
    if (!rowsMet(plan, first, last)) return true;
    first -= (first - plan.window[1]) % linesPerChunk;
    // The box's first chunk is the first that the library decodes into its
    // line buffer, so it must fill it too: a short chunk after it then
    // leaves there the bytes of a chunk before it, of this file, rather
    // than memory that nothing wrote. (With worker threads the library
    // keeps two line buffers a thread, whose first chunks are not decoded
    // here: that would cost as much as a threaded load of a ZIP file.)
    for (int64_t y = first; y <= last; y += linesPerChunk)
        if (!fits(y, y == first && first != plan.window[1])) return false;
    return true;
}

// The part's tiles against its full resolution (tile_fit.h).
bool tilesFit(const PartShape& shape, Reason& reason)
{
    const int32_t width = shape.levelWidths.front(), height = shape.levelHeights.front();
    if (tilesFitTheImage(uint32_t(shape.tileWidth), uint32_t(shape.chunkRows), uint32_t(width), uint32_t(height)))
        return true;
    reason.format("its tiles of %u x %u pixels are far larger than its %d x %d image", unsigned(shape.tileWidth),
                  unsigned(shape.chunkRows), width, height);
    return false;
}

// The tiles of the level read that meet the box. Every level's tiles are
// declared as large as the first's, so the first sizes the check.
bool tileChunksFit(exr_const_context_t context, [[maybe_unused]] ByteSource& source,
                   [[maybe_unused]] const HeaderSpans& spans, const PartShape& shape, const ReadPlan& plan,
                   const PixelBytes& bytes, Reason& reason)
{
    if (!tilesFit(shape, reason)) return false;
    int64_t y0 = 0, y1 = 0;
    if (!rowsMet(plan, y0, y1)) return true;
    const int part = plan.part;
#if HALFEXR_CORE_MISPLACES_RIP_CHUNKS
    const bool ripRow = coreMisplaces(shape, plan);
    const RipChunks rip(context, source, spans.tablesBegin, shape, plan);
#endif
    const int64_t x0 = std::max(plan.region[0], plan.window[0]), x1 = std::min(plan.region[2], plan.window[2]);
    const int64_t tileWidth = plan.tileWidth, tileHeight = plan.chunkRows;
    for (int64_t ty = (y0 - plan.window[1]) / tileHeight; ty <= (y1 - plan.window[1]) / tileHeight; ++ty) {
        for (int64_t tx = (x0 - plan.window[0]) / tileWidth; tx <= (x1 - plan.window[0]) / tileWidth; ++tx) {
            exr_chunk_info_t chunk;
            bool found = false;
#if HALFEXR_CORE_MISPLACES_RIP_CHUNKS
            if (ripRow)
                found = rip.chunkInfo(tx, ty, chunk);
            else
#endif
                found = exr_read_tile_chunk_info(context, part, int(tx), int(ty), plan.levelX, plan.levelY, &chunk) ==
                        EXR_ERR_SUCCESS;
            if (!found)
                return leaderRefused(reason, "tile (" + std::to_string(tx) + ", " + std::to_string(ty) + ") of level (" +
                                                 std::to_string(plan.levelX) + ", " + std::to_string(plan.levelY) + ")");
            if (!chunkFits(chunk, bytes, reason)) return false;
        }
    }
    return true;
}

// The first byte after every header and chunk table.
Failure pixelBytes(exr_const_context_t context, const HeaderSpans& spans, int parts, PixelBytes& bytes, Reason& reason)
{
    uint64_t entries = 0;
    int unreadable = 0;
    if (!tableEntries(context, parts, entries, unreadable)) {
        reason.format("the chunk count of its part %d cannot be read", unreadable + 1);
        return Failure::damaged;
    }
    // Tables beyond the end are the core's to report, as it reads them.
    bytes.begin = std::min(spans.tablesBegin + entries * 8, bytes.fileSize);
    return Failure::none;
}

// The core mends its own copy of a chunk table whose entries point
// outside the pixel data; 3.1's C++ library reads the table as it stands.
// In a single-part file it then fails on the first such chunk, in its own
// words; in a multi-part one it would take the bytes there for a chunk of
// whatever part they name. From 3.3 the library reads through the core
// and mends the table too. So every entry of the part's table must lie in
// the pixel data, whatever the release: such a file is refused here, in
// these words.
Failure tableInPixelData(ByteSource& source, const HeaderSpans& spans, exr_const_context_t context,
                         const ReadPlan& plan, const PixelBytes& bytes, Reason& reason)
{
    int32_t chunks = 0;
    uint64_t at = 0;
    if (!tableBegin(context, spans.tablesBegin, plan.part, at) ||
        exr_get_chunk_count(context, plan.part, &chunks) != EXR_ERR_SUCCESS || chunks < 1)
        return Failure::damaged;
    std::vector<unsigned char> table(size_t(chunks) * 8);
    if (!fitsInFile(at, table.size(), bytes.fileSize) ||
        source.readAt(table.data(), table.size(), at) != int64_t(table.size())) {
        reason.format("its part %d's chunk table runs past the end of the file", plan.part + 1);
        return Failure::damaged;
    }
    for (size_t k = 0; k < table.size(); k += 8) {
        const uint64_t offset = getLittle(table.data() + k, 8);
        if (offset >= bytes.begin && offset < bytes.fileSize) continue;
        reason.format("its part %d has a chunk at offset %llu that lies outside its pixel data", plan.part + 1,
                      (unsigned long long)offset);
        return Failure::damaged;
    }
    return Failure::none;
}

}  // namespace

Failure verifyChunks(const CoreFile& file, ByteSource& source, const PartShape& shape, const ReadPlan& plan,
                     Reason& reason)
{
    const exr_const_context_t context = file.context();
    PixelBytes bytes{0, source.size()};
    const Failure found = pixelBytes(context, file.spans(), plan.parts, bytes, reason);
    if (found != Failure::none) return found;
    const bool fits =
        tableInPixelData(source, file.spans(), context, plan, bytes, reason) == Failure::none &&
        (plan.tiled ? tileChunksFit(context, source, file.spans(), shape, plan, bytes, reason)
                    : scanlineChunksFit(context, plan, bytes, reason));
    if (fits) return Failure::none;
    if (!reason.text[0]) reason.set("its chunk table is damaged");
    if (endsBeforeItsChunks(context, source, file.spans().tablesBegin)) {
        Reason words = reason;
        reason.format("it is cut short: its last chunks lie past the end of the file, at %llu bytes; copy or "
                      "write it again whole (%s)", (unsigned long long)source.size(), words.text);
    }
    return Failure::damaged;
}
