// Whether a file ends before its chunks do: what a copy or a download that
// stopped early leaves. The parser then trips over whatever it reads first
// (a "corrupt leader", a chunk table it must "reconstruct"), which does not
// tell the user what happened.
#pragma once

#include "byte_source.h"

#include <openexr.h>

#include <cstdint>

// True when an entry of the parts' chunk tables (which start at
// tablesBegin) points at or past the end of the file, the tables run past
// it, or the chunk that starts last ends past it, by the size its leader
// gives. Reads only the tables and that leader.
bool endsBeforeItsChunks(exr_const_context_t context, ByteSource& source, uint64_t tablesBegin);
