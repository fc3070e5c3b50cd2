#include "copied_chunks.h"

#include "chunk_fits.h"
#include "chunk_tables.h"
#include "release_gates.h"
#include "rip_chunks.h"

#include <openexr.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Where a chunk lies, from its leader's first byte to its data's last.
struct Span {
    uint64_t begin, end;
};

// What the checks of one part share.
struct Walk {
    exr_const_context_t context;
    ByteSource& source;
    uint64_t tablesBegin;
    PixelBytes bytes;
    int part;
    Reason& reason;  // holds the core's words, where it reports
    std::vector<Span> spans;  // of the chunks checked, for followOneAnother
};

// The chunk named of the part walked, which the core or the C++ library's
// reading refused.
bool leaderRefused(Walk& walk, const std::string& chunk)
{
    return leaderRefused(walk.reason, "part " + std::to_string(walk.part + 1) + "'s " + chunk);
}

// What a strict parse of the headers gave and the core then cannot.
bool unreadable(Walk& walk)
{
    walk.reason.format("its part %d's header cannot be read", walk.part + 1);
    return false;
}

// A check's words, with the part they are about.
bool inPart(Walk& walk, bool fits)
{
    if (fits) return true;
    const Reason words = walk.reason;
    walk.reason.format("its part %d: %s", walk.part + 1, words.text);
    return false;
}

// A chunk found through its table, against the file. The library copies a
// deep chunk's count table and data in one read of an int's count of
// bytes; counts is what the count table must hold (0: not checked).
// leaderBytes: a flat chunk's leader in a single-part file.
bool chunkHolds(Walk& walk, const exr_chunk_info_t& chunk, uint64_t counts, uint64_t leaderBytes)
{
    if (!inPart(walk, chunkFits(chunk, walk.bytes, walk.reason))) return false;
    const bool deep = chunk.type == EXR_STORAGE_DEEP_SCANLINE || chunk.type == EXR_STORAGE_DEEP_TILED;
    if (!deep) {
        walk.spans.push_back(Span{chunk.data_offset - leaderBytes, chunk.data_offset + chunk.packed_size});
        return true;
    }
    if (counts && !inPart(walk, sampleCountsFit(chunk, counts, walk.reason))) return false;
    if (chunk.sample_count_table_size + chunk.packed_size <= uint64_t(INT32_MAX)) return true;
    walk.reason.format("its part %d's deep pixel data at (%d, %d) holds %llu bytes, more than OpenEXR copies in one "
                       "piece",
                       walk.part + 1, chunk.start_x, chunk.start_y,
                       (unsigned long long)(chunk.sample_count_table_size + chunk.packed_size));
    return false;
}

bool scanLineChunksFit(Walk& walk, bool deep)
{
    exr_attr_box2i_t window;
    int32_t lines = 0;
    if (exr_get_data_window(walk.context, walk.part, &window) != EXR_ERR_SUCCESS ||
        exr_get_scanlines_per_chunk(walk.context, walk.part, &lines) != EXR_ERR_SUCCESS || lines < 1)
        return unreadable(walk);
    // The library sizes a deep part's count tables by its window's width:
    // each chunk's count table must be able to hold its lines' counts.
    const uint64_t width = uint64_t(int64_t(window.max.x) - window.min.x + 1);
    for (int64_t y = window.min.y; y <= window.max.y; y += lines) {
        exr_chunk_info_t chunk;
        if (exr_read_scanline_chunk_info(walk.context, walk.part, int(y), &chunk) != EXR_ERR_SUCCESS)
            return leaderRefused(walk, "chunk at row " + std::to_string(y));
        const uint64_t rows = uint64_t(std::min<int64_t>(lines, int64_t(window.max.y) - y + 1));
        if (!chunkHolds(walk, chunk, deep ? width * rows * 4 : 0, 8)) return false;
    }
    return true;
}

// The tiles of level (lx, ly), each found as halfload finds it: through the
// core, or for a rip level that the core misplaces as the C++ library does.
bool levelChunksFit(Walk& walk, int lx, int ly, [[maybe_unused]] bool rip, uint32_t tileWidth, uint32_t tileHeight)
{
    int32_t width = 0, height = 0;
    if (exr_get_level_sizes(walk.context, walk.part, lx, ly, &width, &height) != EXR_ERR_SUCCESS)
        return unreadable(walk);
#if HALFEXR_CORE_MISPLACES_RIP_CHUNKS
    std::unique_ptr<RipChunks> misplaced;
    if (coreMisplaces(rip, ly))
        misplaced = std::make_unique<RipChunks>(walk.context, walk.source, walk.tablesBegin, walk.part, lx, ly);
#endif
    const int64_t across = (int64_t(width) + tileWidth - 1) / tileWidth;
    const int64_t down = (int64_t(height) + tileHeight - 1) / tileHeight;
    for (int64_t ty = 0; ty < down; ++ty) {
        for (int64_t tx = 0; tx < across; ++tx) {
            exr_chunk_info_t chunk;
            bool found = false;
#if HALFEXR_CORE_MISPLACES_RIP_CHUNKS
            if (misplaced)
                found = misplaced->chunkInfo(tx, ty, chunk);
            else
#endif
                found = exr_read_tile_chunk_info(walk.context, walk.part, int(tx), int(ty), lx, ly, &chunk) ==
                        EXR_ERR_SUCCESS;
            if (!found)
                return leaderRefused(walk, "tile (" + std::to_string(tx) + ", " + std::to_string(ty) + ") of level (" +
                                               std::to_string(lx) + ", " + std::to_string(ly) + ")");
            if (!chunkHolds(walk, chunk, 0, 20)) return false;
        }
    }
    return true;
}

// Every level's tiles, in the library's order: the levels along the
// diagonal of a mip map, a rip map's in rows of increasing y level.
bool tileChunksFit(Walk& walk)
{
    uint32_t tileWidth = 0, tileHeight = 0;
    exr_tile_level_mode_t mode;
    exr_tile_round_mode_t rounding;
    int32_t levelsX = 0, levelsY = 0, width = 0, height = 0;
    if (exr_get_tile_descriptor(walk.context, walk.part, &tileWidth, &tileHeight, &mode, &rounding) !=
            EXR_ERR_SUCCESS ||
        tileWidth < 1 || tileHeight < 1 ||
        exr_get_tile_levels(walk.context, walk.part, &levelsX, &levelsY) != EXR_ERR_SUCCESS ||
        exr_get_level_sizes(walk.context, walk.part, 0, 0, &width, &height) != EXR_ERR_SUCCESS)
        return unreadable(walk);
    if (!inPart(walk, tilesFitImage(tileWidth, tileHeight, width, height, walk.reason))) return false;
    const bool rip = mode == EXR_TILE_RIPMAP_LEVELS;
    for (int ly = 0; ly < levelsY; ++ly)
        for (int lx = 0; lx < levelsX; ++lx)
            if ((rip || lx == ly) && !levelChunksFit(walk, lx, ly, rip, tileWidth, tileHeight)) return false;
    return true;
}

#if HALFEXR_CPP_COPIES_CHUNKS_IN_FILE_ORDER
// In a file of one flat part the library copies the chunks one after
// another, each read from where the last one ended, not through the
// table: scan lines from the first in line order, tiles from the start of
// the pixel data in the order they lie. So there the chunks that the table
// lists must lie so, and no other bytes between them.
bool followOneAnother(Walk& walk, bool tiled)
{
    std::vector<Span>& spans = walk.spans;
    exr_lineorder_t order = EXR_LINEORDER_INCREASING_Y;
    if (tiled)
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    else if (exr_get_lineorder(walk.context, walk.part, &order) == EXR_ERR_SUCCESS &&
             order == EXR_LINEORDER_DECREASING_Y)
        std::reverse(spans.begin(), spans.end());
    uint64_t next = tiled ? walk.bytes.begin : spans.front().begin;
    for (const Span& span : spans) {
        if (span.begin != next) {
            walk.reason.format("its chunks do not follow one another, as OpenEXR copies them: one ends at %llu and "
                               "the next begins at %llu",
                               (unsigned long long)next, (unsigned long long)span.begin);
            return false;
        }
        next = span.end;
    }
    return true;
}
#endif

}  // namespace

bool copiedChunksFit(const CoreFile& file, ByteSource& source, Reason& reason)
{
    const exr_const_context_t context = file.context();
    int parts = 0;
    if (exr_get_count(context, &parts) != EXR_ERR_SUCCESS || parts < 1) {
        reason.set("its parts cannot be counted");
        return false;
    }
    Walk walk{context, source, file.spans().tablesBegin, PixelBytes{0, source.size()}, 0, reason, {}};
    if (!pixelData(context, walk.tablesBegin, parts, walk.bytes, reason)) return false;
    for (int p = 0; p < parts; ++p) {
        walk.part = p;
        walk.spans.clear();
        exr_storage_t storage;
        if (exr_get_storage(context, p, &storage) != EXR_ERR_SUCCESS) return unreadable(walk);
        const bool tiled = storage == EXR_STORAGE_TILED || storage == EXR_STORAGE_DEEP_TILED;
        if (!tableInPixelData(context, source, walk.tablesBegin, p, walk.bytes, false, reason))
            return reason.text[0] ? false : unreadable(walk);
        if (!(tiled ? tileChunksFit(walk) : scanLineChunksFit(walk, storage == EXR_STORAGE_DEEP_SCANLINE)))
            return false;
#if HALFEXR_CPP_COPIES_CHUNKS_IN_FILE_ORDER
        const bool flat = storage == EXR_STORAGE_TILED || storage == EXR_STORAGE_SCANLINE;
        if (parts == 1 && flat && !followOneAnother(walk, tiled)) return false;
#endif
    }
    return true;
}
