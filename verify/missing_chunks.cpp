#include "missing_chunks.h"

#include "chunk_census.h"
#include "level_chunks.h"

namespace {

// The most bytes a flat chunk's pixels take: every channel at full
// resolution, 4 bytes a sample at most. OpenEXR's writers store a chunk
// that does not compress as it is, so no chunk holds more.
uint64_t pixelBytesBound(const PartShape& shape)
{
    uint64_t bytes = 0;
    for (int c = 0; c < shape.channels->num_channels; ++c)
        bytes += shape.channels->entries[c].pixel_type == EXR_PIXEL_HALF ? 2 : 4;
    const uint64_t width = shape.tiled ? uint64_t(shape.tileWidth)
                                       : uint64_t(int64_t(shape.window.max.x) - shape.window.min.x + 1);
    return bytes * width * uint64_t(shape.chunkRows);
}

// The leader of the chunk the file ends inside, field by field as far as
// the file holds it: each field that is there must be the one its table
// entry says. What is cut off is not judged.
bool leaderTrue(ByteSource& source, const PartShape& shape, const ReadPlan& plan, const CutChunk& cut, Reason& reason)
{
    unsigned char leader[4 + 16 + 24] = {};
    const int64_t got = source.readAt(leader, sizeof leader, cut.offset);
    const auto has = [&](uint64_t end) { return got >= int64_t(end); };
    uint64_t at = 0;
    if (plan.parts > 1) {
        if (has(4) && getLittle(leader, 4) != uint64_t(plan.part)) {
            reason.format("its last chunk, at offset %llu, runs past the end of the file and names another part "
                          "than the table that holds it", (unsigned long long)cut.offset);
            return false;
        }
        at = 4;
    }
    ChunkPlace place;
    if (!chunkPlace(shape, cut.index, place)) return false;
    bool same = true;
    if (shape.tiled) {
        const int64_t want[4] = {place.across, place.down, place.levelX, place.levelY};
        for (int k = 0; k < 4; ++k)
            if (has(at + 4 * k + 4)) same = same && int32_t(getLittle(leader + at + 4 * k, 4)) == want[k];
        at += 16;
    } else {
        const int64_t y = int64_t(shape.window.min.y) + place.down * shape.chunkRows;
        if (has(at + 4)) same = int32_t(getLittle(leader + at, 4)) == y;
        at += 4;
    }
    if (!same) {
        reason.format("its last chunk, at offset %llu, runs past the end of the file and names another %s than "
                      "its table entry", (unsigned long long)cut.offset, shape.tiled ? "tile" : "line");
        return false;
    }
    // Deep: the count table's packed size, the data's and the data's
    // unpacked size, which a chunk that does not compress holds as it is.
    uint64_t claimed = 0, bound = 0;
    if (shape.deep) {
        const uint64_t width = uint64_t(int64_t(shape.window.max.x) - shape.window.min.x + 1);
        if (has(at + 8) && getLittle(leader + at, 8) > width * uint64_t(shape.chunkRows) * 4) {
            claimed = getLittle(leader + at, 8);
            bound = width * uint64_t(shape.chunkRows) * 4;
        } else if (has(at + 24) && getLittle(leader + at + 8, 8) > getLittle(leader + at + 16, 8)) {
            claimed = getLittle(leader + at + 8, 8);
            bound = getLittle(leader + at + 16, 8);
        }
    } else if (has(at + 4) && getLittle(leader + at, 4) > pixelBytesBound(shape)) {
        claimed = getLittle(leader + at, 4);
        bound = pixelBytesBound(shape);
    }
    if (claimed == 0) return true;
    reason.format("its last chunk, at offset %llu, runs past the end of the file and claims %llu bytes, more than "
                  "the %llu its pixels take", (unsigned long long)cut.offset, (unsigned long long)claimed,
                  (unsigned long long)bound);
    return false;
}

}  // namespace

Failure findMissing(const CoreFile& file, ByteSource& source, const PartShape& shape, ReadPlan& plan, Reason& reason)
{
    ChunkCensus census;
    if (!census.take(file.context(), source, file.spans().tablesBegin)) return Failure::none;
    const int part = plan.part;
    plan.partChunks = census.chunks(part);
    plan.partMissing = census.missingCount(part);
    const CutChunk& cut = census.cut();
    if (cut.found && cut.part == part && !leaderTrue(source, shape, plan, cut, reason)) return Failure::damaged;
    plan.chunksAcross = chunksAcross(shape, plan.levelX);
    const int64_t first = firstChunk(shape, plan.levelX, plan.levelY);
    const int64_t count = plan.chunksAcross * chunksDown(shape, plan.levelY);
    plan.missing.clear();
    if (plan.partMissing == 0 || first + count > plan.partChunks) return Failure::none;
    bool any = false;
    for (int64_t k = 0; k < count; ++k) any = any || census.isMissing(part, first + k);
    if (!any) return Failure::none;
    plan.missing.resize(size_t(count));
    for (int64_t k = 0; k < count; ++k) plan.missing[size_t(k)] = census.isMissing(part, first + k) ? 1 : 0;
    return Failure::none;
}
