#include "cut_short.h"

#include "chunk_census.h"
#include "chunk_tables.h"

bool endsBeforeItsChunks(exr_const_context_t context, ByteSource& source, uint64_t tablesBegin)
{
    int parts = 0;
    uint64_t entries = 0;
    int unreadable = 0;
    if (exr_get_count(context, &parts) != EXR_ERR_SUCCESS || parts < 1 ||
        !tableEntries(context, parts, entries, unreadable))
        return false;
    ChunkCensus census;
    return !census.take(context, source, tablesBegin) || census.endsEarly();
}
