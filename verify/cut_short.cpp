#include "cut_short.h"

#include "chunk_census.h"

bool endsBeforeItsChunks(exr_const_context_t context, ByteSource& source, uint64_t tablesBegin)
{
    // Counts the header does not give are damage of another kind, which the
    // other checks name.
    ChunkCensus census;
    const bool whole = census.take(context, source, tablesBegin);
    return census.counted() && (!whole || census.endsEarly());
}
