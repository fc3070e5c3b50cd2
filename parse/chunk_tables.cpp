#include "chunk_tables.h"

#include <algorithm>
#include <vector>

bool tableEntries(exr_const_context_t context, int parts, uint64_t& entries, int& unreadable)
{
    entries = 0;
    for (int p = 0; p < parts; ++p) {
        int32_t chunks = 0;
        if (exr_get_chunk_count(context, p, &chunks) != EXR_ERR_SUCCESS || chunks < 1) {
            unreadable = p;
            return false;
        }
        entries += uint64_t(chunks);
    }
    return true;
}

bool tableBegin(exr_const_context_t context, uint64_t tablesBegin, int part, uint64_t& at)
{
    uint64_t entries = 0;
    int unreadable = 0;
    if (!tableEntries(context, part, entries, unreadable)) return false;
    at = tablesBegin + entries * 8;
    return true;
}

bool pixelData(exr_const_context_t context, uint64_t tablesBegin, int parts, PixelBytes& bytes, Reason& reason)
{
    uint64_t entries = 0;
    int unreadable = 0;
    if (!tableEntries(context, parts, entries, unreadable)) {
        reason.format("the chunk count of its part %d cannot be read", unreadable + 1);
        return false;
    }
    // Tables beyond the end are the core's to report, as it reads them.
    bytes.begin = std::min(tablesBegin + entries * 8, bytes.fileSize);
    return true;
}

bool tableInPixelData(exr_const_context_t context, ByteSource& source, uint64_t tablesBegin, int part,
                      const PixelBytes& bytes, bool absentAllowed, Reason& reason)
{
    int32_t chunks = 0;
    uint64_t at = 0;
    if (!tableBegin(context, tablesBegin, part, at) || exr_get_chunk_count(context, part, &chunks) != EXR_ERR_SUCCESS ||
        chunks < 1)
        return false;
    // Held only once the file is known to hold it.
    const uint64_t tableBytes = uint64_t(chunks) * 8;
    std::vector<unsigned char> table;
    if (fitsInFile(at, tableBytes, bytes.fileSize)) table.resize(size_t(tableBytes));
    if (table.empty() || source.readAt(table.data(), tableBytes, at) != int64_t(tableBytes)) {
        reason.format("its part %d's chunk table runs past the end of the file", part + 1);
        return false;
    }
    for (size_t k = 0; k < table.size(); k += 8) {
        const uint64_t offset = getLittle(table.data() + k, 8);
        if (offset >= bytes.begin && offset < bytes.fileSize) continue;
        if (absentAllowed && (offset == 0 || offset >= bytes.fileSize)) continue;  // never read
        reason.format("its part %d has a chunk at offset %llu that lies outside its pixel data", part + 1,
                      (unsigned long long)offset);
        return false;
    }
    return true;
}
