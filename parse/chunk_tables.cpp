#include "chunk_tables.h"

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
