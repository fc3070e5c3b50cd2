/*
 * Finds one rip map level's chunks from the file's own table. The constructor gathers all that
 * depends on the level: its window, its tiles along a row and where its first table entry lies.
 * chunkInfo then goes from a tile to its table entry, from there to the chunk's leader, and fills
 * in the core's description from both. The constructor cannot return a failure, so it leaves
 * readable_ false and chunkInfo refuses every tile. The source is held by reference and must
 * outlive the object.
 */
#include "rip_chunks.h"

#if HALFEXR_CORE_MISPLACES_RIP_CHUNKS
#include "chunk_tables.h"
#include "level_chunks.h"

#include <algorithm>
#include <vector>

RipChunks::RipChunks(exr_const_context_t context, ByteSource& source, uint64_t tablesBegin, int part, int levelX,
                     int levelY)
    : source_(source), levelX_(levelX), levelY_(levelY)
{
    int parts = 0;
    uint32_t tileWidth = 0, tileHeight = 0;
    exr_tile_level_mode_t mode;
    exr_tile_round_mode_t rounding;
    int32_t levelsX = 0, levelsY = 0;
    exr_attr_box2i_t window;
    const exr_attr_chlist_t* channels = nullptr;
    exr_compression_t compression = EXR_COMPRESSION_NONE;
    exr_storage_t storage;
    uint64_t table = 0;
    // The checks run in order, each relying on those before it: the tile sizes must fit the
    // int32_t fields of LevelGrid, and the level must exist before it indexes widths and heights.
    if (exr_get_count(context, &parts) != EXR_ERR_SUCCESS ||
        exr_get_storage(context, part, &storage) != EXR_ERR_SUCCESS ||
        exr_get_tile_descriptor(context, part, &tileWidth, &tileHeight, &mode, &rounding) != EXR_ERR_SUCCESS ||
        tileWidth < 1 || tileHeight < 1 || tileWidth > INT32_MAX || tileHeight > INT32_MAX ||
        exr_get_tile_levels(context, part, &levelsX, &levelsY) != EXR_ERR_SUCCESS || levelX < 0 || levelY < 0 ||
        levelX >= levelsX || levelY >= levelsY || exr_get_data_window(context, part, &window) != EXR_ERR_SUCCESS ||
        exr_get_channels(context, part, &channels) != EXR_ERR_SUCCESS ||
        exr_get_compression(context, part, &compression) != EXR_ERR_SUCCESS ||
        !tableBegin(context, tablesBegin, part, table))
        return;
    // A level's width depends on its x level alone, its height on its y
    // level alone.
    std::vector<int32_t> widths(static_cast<size_t>(levelsX)), heights(static_cast<size_t>(levelsY));
    for (int lx = 0; lx < levelsX; ++lx)
        if (exr_get_level_sizes(context, part, lx, 0, &widths[size_t(lx)], nullptr) != EXR_ERR_SUCCESS) return;
    for (int ly = 0; ly < levelsY; ++ly)
        if (exr_get_level_sizes(context, part, 0, ly, nullptr, &heights[size_t(ly)]) != EXR_ERR_SUCCESS) return;
    tileWidth_ = tileWidth;
    tileHeight_ = tileHeight;
    const LevelGrid grid{true, true, int32_t(tileHeight), int32_t(tileWidth), widths, heights};
    const int64_t index = firstChunk(grid, levelX, levelY);
    tilesAcross_ = chunksAcross(grid, levelX);
    // Half samples take 2 bytes; the other pixel types, uint and float, take 4.
    for (int c = 0; c < channels->num_channels; ++c)
        pixelBytes_ += channels->entries[c].pixel_type == EXR_PIXEL_HALF ? 2 : 4;
    multiPart_ = parts > 1;
    deep_ = storage == EXR_STORAGE_DEEP_TILED;
    left_ = window.min.x;
    top_ = window.min.y;
    // The window's edges are inclusive, hence the - 1: a level 100 wide from x 0 ends at 99.
    right_ = left_ + widths[size_t(levelX)] - 1;
    bottom_ = top_ + heights[size_t(levelY)] - 1;
    // Table entries are 8-byte file offsets.
    firstEntry_ = table + uint64_t(index) * 8;
    compression_ = uint8_t(compression);
    // Set last, so that an early return above leaves the object refusing.
    readable_ = true;
}

// The leader: the part (in a file of several parts), the tile and level,
// then a flat tile's packed size (32 bits, not negative), or a deep tile's
// sample count table, packed and unpacked sizes (64 bits each, none
// negative).
bool RipChunks::chunkInfo(int64_t tx, int64_t ty, exr_chunk_info_t& chunk) const
{
    const uint64_t fileSize = source_.size();
    unsigned char entry[8], leader[44];
    // From 20 bytes for a flat tile in a single-part file to 4 + 16 + 24 = 44 for a deep one in a
    // multi-part file, which is the size of the leader array.
    const uint64_t leaderSize = (multiPart_ ? 4 : 0) + 16 + (deep_ ? 24 : 4);
    if (!readable_ || source_.readAt(entry, 8, firstEntry_ + uint64_t(ty * tilesAcross_ + tx) * 8) != 8) return false;
    const uint64_t offset = getLittle(entry, 8);
    // The offset is compared with the file size first, so that the unsigned subtraction cannot
    // wrap.
    if (offset > fileSize || fileSize - offset < leaderSize ||
        source_.readAt(leader, leaderSize, offset) != int64_t(leaderSize))
        return false;
    // Past the part number, if there is one, the fields lie at the same places in both kinds of
    // file.
    const unsigned char* tile = leader + (multiPart_ ? 4 : 0);
    if (int64_t(getLittle(tile, 4)) != tx || int64_t(getLittle(tile + 4, 4)) != ty ||
        getLittle(tile + 8, 4) != uint64_t(levelX_) || getLittle(tile + 12, 4) != uint64_t(levelY_))
        return false;
    const int64_t left = left_ + tx * tileWidth_, top = top_ + ty * tileHeight_;
    // Tiles at the right and bottom edges are cut to the level: with 64-wide tiles on a level 100
    // wide, tile 1 starts at 64 and is 99 - 64 + 1 = 36 wide.
    const uint64_t width = uint64_t(std::min<int64_t>(tileWidth_, right_ - left + 1));
    const uint64_t height = uint64_t(std::min<int64_t>(tileHeight_, bottom_ - top + 1));
    chunk = exr_chunk_info_t();
    chunk.start_x = int32_t(left);
    chunk.start_y = int32_t(top);
    chunk.width = int32_t(width);
    chunk.height = int32_t(height);
    chunk.level_x = uint8_t(levelX_);
    chunk.level_y = uint8_t(levelY_);
    chunk.compression = compression_;
    chunk.data_offset = offset + leaderSize;
    if (!deep_) {
        chunk.type = EXR_STORAGE_TILED;
        chunk.packed_size = getLittle(tile + 16, 4);
        chunk.unpacked_size = width * height * pixelBytes_;
        return chunk.packed_size <= INT32_MAX;  // the C++ library reads it as an int
    }
    const uint64_t countTable = getLittle(tile + 16, 8), packed = getLittle(tile + 24, 8),
                   unpacked = getLittle(tile + 32, 8);
    // As signed numbers, sizes with the top bit set come out negative.
    if (int64_t(countTable) < 0 || int64_t(packed) < 0 || int64_t(unpacked) < 0) return false;
    chunk.type = EXR_STORAGE_DEEP_TILED;
    // Taken before data_offset moves on: the sample count table comes right after the leader, and
    // the packed samples follow it.
    chunk.sample_count_data_offset = chunk.data_offset;
    chunk.sample_count_table_size = countTable;
    chunk.data_offset += countTable;
    chunk.packed_size = packed;
    chunk.unpacked_size = unpacked;
    return true;
}
#endif
