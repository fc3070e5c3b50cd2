/*
 * Looks up tiles of a rip map's levels with y level above 0 by reading the chunk table and the
 * tile leaders directly. The constructor works out once where the level's entries start; chunkInfo
 * then follows one entry to its leader and describes the chunk from that and the plan. A table
 * that could not be located makes every lookup return false.
 */
#include "rip_chunks.h"

#if HALFEXR_CORE_MISPLACES_RIP_CHUNKS
#include "chunk_tables.h"
#include "level_chunks.h"

#include <algorithm>

bool coreMisplaces(const PartShape& shape, const ReadPlan& plan) { return shape.rip && plan.levelY > 0; }

RipChunks::RipChunks(exr_const_context_t context, ByteSource& source, uint64_t tablesBegin, const PartShape& shape,
                     const ReadPlan& plan)
    : source_(source), plan_(plan)
{
    const int64_t index = firstChunk(shape, plan.levelX, plan.levelY);
    tilesAcross_ = chunksAcross(shape, plan.levelX);
    for (int c = 0; c < shape.channels->num_channels; ++c)
        pixelBytes_ += shape.channels->entries[c].pixel_type == EXR_PIXEL_HALF ? 2 : 4;
    uint64_t table = 0;
    exr_compression_t compression = EXR_COMPRESSION_NONE;
    readable_ = tableBegin(context, tablesBegin, plan.part, table) &&
                exr_get_compression(context, plan.part, &compression) == EXR_ERR_SUCCESS;
    firstEntry_ = table + uint64_t(index) * 8;
    compression_ = uint8_t(compression);
}

bool RipChunks::chunkInfo(int64_t tx, int64_t ty, exr_chunk_info_t& chunk) const
{
    const ReadPlan& plan = plan_;
    const uint64_t fileSize = source_.size();
    unsigned char entry[8], leader[24];
    const bool multiPart = plan.parts > 1;
    // Four tile coordinates and the packed size, 4 bytes each, make 20; multi-part files put 4
    // more bytes in front.
    const uint64_t leaderSize = multiPart ? 24 : 20;
    if (!readable_ || source_.readAt(entry, 8, firstEntry_ + uint64_t(ty * tilesAcross_ + tx) * 8) != 8) return false;
    const uint64_t offset = getLittle(entry, 8);
    // The offset is compared first, so that the unsigned subtraction cannot wrap.
    if (offset > fileSize || fileSize - offset < leaderSize ||
        source_.readAt(leader, leaderSize, offset) != int64_t(leaderSize))
        return false;
    const unsigned char* tile = leader + (multiPart ? 4 : 0);
    if (int64_t(getLittle(tile, 4)) != tx || int64_t(getLittle(tile + 4, 4)) != ty ||
        getLittle(tile + 8, 4) != uint64_t(plan.levelX) || getLittle(tile + 12, 4) != uint64_t(plan.levelY))
        return false;
    const int64_t left = plan.window[0] + tx * plan.tileWidth, top = plan.window[1] + ty * plan.chunkRows;
    // Edge tiles are cut to the window: with columns 0 to 99 and tiles 64 wide, tile 1 gets
    // min(64, 99 - 64 + 1) = 36.
    const uint64_t width = uint64_t(std::min<int64_t>(plan.tileWidth, plan.window[2] - left + 1));
    const uint64_t height = uint64_t(std::min<int64_t>(plan.chunkRows, plan.window[3] - top + 1));
    // Fields not set below, width and height among them, stay zero.
    chunk = exr_chunk_info_t();
    chunk.start_x = int32_t(left);
    chunk.start_y = int32_t(top);
    chunk.type = EXR_STORAGE_TILED;
    chunk.compression = compression_;
    chunk.data_offset = offset + leaderSize;
    chunk.packed_size = getLittle(tile + 16, 4);
    chunk.unpacked_size = width * height * pixelBytes_;
    return true;
}
#endif
