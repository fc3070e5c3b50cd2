#include "chunk_census.h"

#include "chunk_tables.h"

#include <algorithm>

namespace {

// Where the chunk at offset ends: its leader (the part number in a
// multi-part file, then the line or the tile's four coordinates, then the
// sizes) and the data the sizes give; past the end of the file when the
// leader itself is. 0 where the leader names no part of the file.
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

bool ChunkCensus::take(exr_const_context_t context, ByteSource& source, uint64_t tablesBegin)
{
    int parts = 0;
    uint64_t entries = 0;
    int unreadable = 0;
    counted_ = exr_get_count(context, &parts) == EXR_ERR_SUCCESS && parts >= 1 &&
               tableEntries(context, parts, entries, unreadable);
    if (!counted_) return false;
    // Only what the file holds is read and kept: the entries past its end
    // count as 0, and then no flags are kept, only counts, so that a
    // header's claim of chunks costs nothing that the file does not back.
    const uint64_t size = source.size();
    const uint64_t held = tablesBegin > size ? 0 : std::min(entries, (size - tablesBegin) / 8);
    const bool whole = held == entries;
    std::vector<unsigned char> table(size_t(held) * 8);
    if (source.readAt(table.data(), table.size(), tablesBegin) != int64_t(table.size())) return false;
    chunks_.assign(size_t(parts), 0);
    missing_.assign(size_t(parts), {});
    counts_.assign(size_t(parts), 0);
    cut_ = CutChunk();
    pastTheEnd_ = !whole;
    uint64_t entry = 0;  // of all the tables
    for (int p = 0; p < parts; ++p) {
        int32_t chunks = 0;
        exr_get_chunk_count(context, p, &chunks);  // read by tableEntries
        chunks_[size_t(p)] = chunks;
        if (whole) missing_[size_t(p)].assign(size_t(chunks), 0);
        // The entries past the end, counted at once: a header may claim
        // 2^31 chunks.
        const int32_t read = int32_t(std::min<uint64_t>(uint64_t(chunks), held - std::min(held, entry)));
        counts_[size_t(p)] = chunks - read;
        for (int32_t k = 0; k < read; ++k, ++entry) {
            const uint64_t offset = getLittle(&table[size_t(entry) * 8], 8);
            if (offset == 0 || offset >= size) {
                pastTheEnd_ = pastTheEnd_ || offset != 0;
                if (whole) missing_[size_t(p)][size_t(k)] = 1;
                ++counts_[size_t(p)];
            } else if (offset >= tablesBegin + entries * 8 && offset >= cut_.offset) {
                // In the pixel data; an entry into the headers or tables is
                // damage, for the checks of the chunks to find.
                cut_ = CutChunk{false, p, k, offset};
            }
        }
        entry += uint64_t(chunks - read);
    }
    if (cut_.offset != 0 && chunkEnd(context, source, cut_.offset, parts) > size) {
        cut_.found = true;
        if (whole) missing_[size_t(cut_.part)][size_t(cut_.index)] = 1;
        ++counts_[size_t(cut_.part)];
    } else {
        cut_ = CutChunk();
    }
    return whole;
}
