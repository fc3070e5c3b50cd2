#include "cut_short.h"

#include "chunk_tables.h"

#include <vector>

namespace {

// Where the chunk at offset ends: its leader (the part number in a
// multi-part file, then the line or the tile's four coordinates, then the
// sizes) and the data the sizes give; past the end of the file when the
// leader itself is.
uint64_t chunkEnd(exr_const_context_t context, ByteSource& source, uint64_t offset, int parts)
{
    unsigned char leader[4 + 16 + 24] = {};
    const int64_t got = source.readAt(leader, sizeof leader, offset);
    const uint64_t beyond = source.size() + 1;
    const uint64_t partBytes = parts > 1 ? 4 : 0;
    if (got < int64_t(partBytes)) return beyond;
    const int part = parts > 1 ? int(getLittle(leader, 4)) : 0;
    exr_storage_t storage;
    if (part < 0 || part >= parts || exr_get_storage(context, part, &storage) != EXR_ERR_SUCCESS) return 0;
    const bool tiled = storage == EXR_STORAGE_TILED || storage == EXR_STORAGE_DEEP_TILED;
    const bool deep = storage == EXR_STORAGE_DEEP_SCANLINE || storage == EXR_STORAGE_DEEP_TILED;
    const uint64_t sizesAt = partBytes + (tiled ? 16 : 4);
    const uint64_t leaderBytes = sizesAt + (deep ? 24 : 4);
    if (uint64_t(got) < leaderBytes) return beyond;
    // Deep: the sample count table's packed size, then the data's (then
    // the unpacked size, not stored in the file).
    // Each size is held to the file's before they are added: two 8-byte
    // sizes from the file can wrap.
    const uint64_t size = source.size();
    const uint64_t first = getLittle(leader + sizesAt, deep ? 8 : 4);
    const uint64_t second = deep ? getLittle(leader + sizesAt + 8, 8) : 0;
    if (first > size || second > size || first + second > size) return beyond;
    return offset + leaderBytes + first + second;
}

}  // namespace

bool endsBeforeItsChunks(exr_const_context_t context, ByteSource& source, uint64_t tablesBegin)
{
    int parts = 0;
    if (exr_get_count(context, &parts) != EXR_ERR_SUCCESS || parts < 1) return false;
    uint64_t entries = 0;
    int unreadable = 0;
    if (!tableEntries(context, parts, entries, unreadable)) return false;
    const uint64_t size = source.size();
    if (tablesBegin > size || entries > (size - tablesBegin) / 8) return true;
    std::vector<unsigned char> table(size_t(entries) * 8);
    if (source.readAt(table.data(), table.size(), tablesBegin) != int64_t(table.size())) return false;
    uint64_t last = 0;
    for (uint64_t k = 0; k < entries; ++k) {
        const uint64_t offset = getLittle(&table[size_t(k) * 8], 8);
        if (offset >= size) return true;
        if (offset > last) last = offset;
    }
    return chunkEnd(context, source, last, parts) > size;
}
