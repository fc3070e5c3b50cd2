#include "verify_chunks.h"

#include "chunk_fits.h"
#include "chunk_tables.h"
#include "cut_short.h"
#include "release_gates.h"
#include "rip_chunks.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The rows y0 <= y <= y1 that the library decodes for the box, or false.
bool rowsMet(const ReadPlan& plan, int64_t& y0, int64_t& y1)
{
    y0 = firstDecodedRow(plan, std::max(plan.region[1], plan.window[1]));
    y1 = std::min(plan.region[3], plan.window[3]);
    return y0 <= y1 && std::max(plan.region[0], plan.window[0]) <= std::min(plan.region[2], plan.window[2]);
}

// The first chunk of scan lines that the file holds, counted from 0: the
// window's first unless the file lacks it. -1 for none.
int64_t firstPresent(const ReadPlan& plan)
{
    const int64_t chunks = (int64_t(plan.window[3]) - plan.window[1]) / plan.chunkRows + 1;
    for (int64_t k = 0; k < chunks; ++k)
        if (!plan.chunkMissing(0, k)) return k;
    return -1;
}

// Deep chunks too: the library composites a deep part from every sample
// its count tables claim, and refuses counts beyond the chunk's declared
// unpacked size, which the decode limits above bound by the file's size
// (the core itself refuses count tables and packed data beyond the end).
// Only the chunks that meet the box are read, so only they are checked,
// and the window's first chunk always (or the first the file holds): the
// library sizes its line buffers and deep count tables by the window's
// width whatever the box (a box beside a 1.5 kB file's window 771751939
// pixels wide made it ask for 2^64 - 1.2 GB), and any chunk's bytes bound
// that width. A part that holds none is not given to the library at all.
// Chunks that the file lacks are never read.
bool scanlineChunksFit(exr_const_context_t context, ReadPlan& plan, const PixelBytes& bytes, bool& unread,
                       Reason& reason)
{
    const int part = plan.part;
    const int32_t linesPerChunk = plan.chunkRows;
    const uint64_t width = uint64_t(int64_t(plan.window[2]) - plan.window[0] + 1);
    // A chunk the box meets adds its unpacked bytes to the plan's bound of
    // the deep samples read.
    const auto fits = [&](int64_t y, bool decoded, bool met) {
        exr_chunk_info_t chunk;
        if (exr_read_scanline_chunk_info(context, part, int(y), &chunk) != EXR_ERR_SUCCESS)
            return leaderRefused(reason, "chunk at row " + std::to_string(y));
        if (!chunkFits(chunk, bytes, reason)) return false;
        if (decoded && !decodesWhole(context, part, chunk, reason)) return false;
        const uint64_t lines = uint64_t(std::min<int64_t>(linesPerChunk, int64_t(plan.window[3]) - y + 1));
        if (chunk.type != EXR_STORAGE_DEEP_SCANLINE) return true;
        if (met) plan.deepBytes += chunk.unpacked_size;
        if (!sampleCountsFit(chunk, width * lines * 4, reason)) return false;
        unread = !sampleCountsRead(chunk, width * lines * 4, reason);
        return !unread;
    };
    const auto missing = [&](int64_t y) { return plan.chunkMissing(0, (y - plan.window[1]) / linesPerChunk); };
    const int64_t sizing = firstPresent(plan);
    if (sizing < 0) return true;
    const int64_t sizingRow = plan.window[1] + sizing * linesPerChunk;
    if (!fits(sizingRow, true, false)) return false;
    int64_t first = 0, last = 0;
    if (!rowsMet(plan, first, last)) return true;
    first -= (first - plan.window[1]) % linesPerChunk;
    // The box's first chunk that the file holds is the first that the
    // library decodes into its line buffer, so it must fill it too: a
    // short chunk after it then leaves there the bytes of a chunk before
    // it, of this file, rather than memory that nothing wrote. (With
    // worker threads the library keeps two line buffers a thread, whose
    // first chunks are not decoded here: that would cost as much as a
    // threaded load of a ZIP file.)
    bool decoded = false;
    for (int64_t y = first; y <= last; y += linesPerChunk) {
        if (missing(y)) continue;
        if (!fits(y, !decoded && y != sizingRow, true)) return false;
        decoded = true;
    }
    return true;
}

// The tiles of the level read that meet the box. Every level's tiles are
// declared as large as the first's, so the first sizes the check.
bool tileChunksFit(exr_const_context_t context, [[maybe_unused]] ByteSource& source,
                   [[maybe_unused]] const HeaderSpans& spans, const PartShape& shape, ReadPlan& plan,
                   const PixelBytes& bytes, bool& unread, Reason& reason)
{
    if (!tilesFitImage(uint64_t(shape.tileWidth), uint64_t(shape.chunkRows), shape.levelWidths.front(),
                       shape.levelHeights.front(), reason))
        return false;
    int64_t y0 = 0, y1 = 0;
    if (!rowsMet(plan, y0, y1)) return true;
    const int part = plan.part;
#if HALFEXR_CORE_MISPLACES_RIP_CHUNKS
    const bool ripRow = coreMisplaces(shape.rip, plan.levelY);
    const RipChunks rip(context, source, spans.tablesBegin, part, plan.levelX, plan.levelY);
#endif
    const int64_t x0 = std::max(plan.region[0], plan.window[0]), x1 = std::min(plan.region[2], plan.window[2]);
    const int64_t tileWidth = plan.tileWidth, tileHeight = plan.chunkRows;
    for (int64_t ty = (y0 - plan.window[1]) / tileHeight; ty <= (y1 - plan.window[1]) / tileHeight; ++ty) {
        for (int64_t tx = (x0 - plan.window[0]) / tileWidth; tx <= (x1 - plan.window[0]) / tileWidth; ++tx) {
            if (plan.chunkMissing(tx, ty)) continue;  // never read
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
            if (chunk.type != EXR_STORAGE_DEEP_TILED) continue;
            const uint64_t counts = uint64_t(chunk.width) * uint64_t(chunk.height) * 4;
            if (!sampleCountsFit(chunk, counts, reason)) return false;
            unread = !sampleCountsRead(chunk, counts, reason);
            if (unread) return false;
            plan.deepBytes += chunk.unpacked_size;
        }
    }
    return true;
}

}  // namespace

Failure verifyChunks(const CoreFile& file, ByteSource& source, const PartShape& shape, ReadPlan& plan,
                     Reason& reason)
{
    const exr_const_context_t context = file.context();
    PixelBytes bytes{0, source.size()};
    if (!pixelData(context, file.spans().tablesBegin, plan.parts, bytes, reason)) return Failure::damaged;
    bool unread = false;  // a sound chunk that the linked release cannot read
    const bool fits =
        tableInPixelData(context, source, file.spans().tablesBegin, plan.part, bytes, true, reason) &&
        (plan.tiled ? tileChunksFit(context, source, file.spans(), shape, plan, bytes, unread, reason)
                    : scanlineChunksFit(context, plan, bytes, unread, reason));
    if (fits) return Failure::none;
    if (unread) return Failure::unsupported;
    if (!reason.text[0]) reason.set("its chunk table is damaged");
    if (endsBeforeItsChunks(context, source, file.spans().tablesBegin)) {
        Reason words = reason;
        reason.format("it is cut short: its last chunks lie past the end of the file, at %llu bytes; copy or "
                      "write it again whole (%s)", (unsigned long long)source.size(), words.text);
    }
    return Failure::damaged;
}
