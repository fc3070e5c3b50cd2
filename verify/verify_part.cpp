#include "verify_part.h"

#include "part_header.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The window, tiles and levels of the part; false where the core cannot
// give one of them.
bool readShape(exr_const_context_t context, int part, PartShape& shape)
{
    const exr_attr_box2i_t& window = shape.window;
    if (exr_get_data_window(context, part, &shape.window) != EXR_ERR_SUCCESS) return false;
    if (!shape.tiled) {
        // The core refuses a window wider or taller than int32; the sums are
        // done in 64 bits all the same.
        shape.levelWidths.assign(1, int32_t(int64_t(window.max.x) - window.min.x + 1));
        shape.levelHeights.assign(1, int32_t(int64_t(window.max.y) - window.min.y + 1));
        return exr_get_scanlines_per_chunk(context, part, &shape.chunkRows) == EXR_ERR_SUCCESS && shape.chunkRows >= 1;
    }
    uint32_t tileWidth = 0, tileHeight = 0;
    exr_tile_level_mode_t mode;
    exr_tile_round_mode_t rounding;
    int32_t levelsX = 1, levelsY = 1;
    if (exr_get_tile_descriptor(context, part, &tileWidth, &tileHeight, &mode, &rounding) != EXR_ERR_SUCCESS ||
        exr_get_tile_levels(context, part, &levelsX, &levelsY) != EXR_ERR_SUCCESS || tileWidth < 1 ||
        tileHeight < 1 || tileWidth > INT32_MAX || tileHeight > INT32_MAX)
        return false;
    shape.rip = mode == EXR_TILE_RIPMAP_LEVELS;
    shape.tileWidth = int32_t(tileWidth);
    shape.chunkRows = int32_t(tileHeight);
    // A level's width depends on its x level alone, its height on its y
    // level alone, in a rip map and (along the diagonal) in a mip map.
    int32_t width = 0, height = 0;
    for (int lx = 0; lx < levelsX; ++lx) {
        if (exr_get_level_sizes(context, part, lx, 0, &width, &height) != EXR_ERR_SUCCESS) return false;
        shape.levelWidths.push_back(width);
    }
    for (int ly = 0; ly < levelsY; ++ly) {
        if (exr_get_level_sizes(context, part, 0, ly, &width, &height) != EXR_ERR_SUCCESS) return false;
        shape.levelHeights.push_back(height);
    }
    return true;
}

}  // namespace

Failure verifyPart(const CoreFile& file, uint64_t fileSize, int part, PartShape& shape, Reason& reason)
{
    const exr_const_context_t context = file.context();
    exr_storage_t storage;
    if (exr_get_storage(context, part, &storage) != EXR_ERR_SUCCESS) {
        if (!file.reported()) reason.format("its part %d cannot be read", part + 1);
        return Failure::damaged;
    }
    shape.deep = storage == EXR_STORAGE_DEEP_SCANLINE || storage == EXR_STORAGE_DEEP_TILED;
    shape.tiled = storage == EXR_STORAGE_TILED || storage == EXR_STORAGE_DEEP_TILED;
    shape.channels = partChannels(context, part);
    if (!shape.channels) {
        reason.set("its channel list cannot be read");
        return Failure::damaged;
    }
    int32_t chunks = 0;
    if (exr_get_chunk_count(context, part, &chunks) != EXR_ERR_SUCCESS || chunks < 1) {
        if (!file.reported()) reason.set("its chunk count cannot be read");
        return Failure::damaged;
    }
    if (uint64_t(chunks) * 8 > fileSize) {
        reason.format("its table of %d chunks does not fit in its %llu bytes", chunks, (unsigned long long)fileSize);
        return Failure::damaged;
    }
    if (!readShape(context, part, shape)) {
        if (!reason.text[0]) reason.set("its levels cannot be read");
        return Failure::damaged;
    }
    return Failure::none;
}
