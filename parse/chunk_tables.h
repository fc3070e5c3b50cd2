// The parts' chunk tables: they follow the last header, one after another
// in the parts' order, an 8-byte offset for each of a part's chunks.
#pragma once

#include "byte_source.h"
#include "chunk_fits.h"
#include "reason.h"

#include <openexr.h>

#include <cstdint>

// The entries of the tables of parts 0 to parts - 1: the sum of their
// chunk counts. False, with the first part whose count the core cannot
// give (or gives as less than 1) in unreadable, otherwise.
bool tableEntries(exr_const_context_t context, int parts, uint64_t& entries, int& unreadable);

// Where part's table starts, the first table starting at tablesBegin (see
// HeaderSpans); false where a count before it cannot be read.
bool tableBegin(exr_const_context_t context, uint64_t tablesBegin, int part, uint64_t& at);

// Where the pixel data of a file of parts parts begins: after every header
// and chunk table (bytes.fileSize given); false with the reason.
bool pixelData(exr_const_context_t context, uint64_t tablesBegin, int parts, PixelBytes& bytes, Reason& reason);

// Every entry of part's chunk table lies in the pixel data; false with the
// reason. The core mends its own copy of a table whose entries point
// outside it, but the C++ library reads the table as it stands: it would
// take the bytes there for a chunk of whatever part they name. With
// absentAllowed, an entry of 0 or at or past the end of the file names a
// chunk the file lacks (an interrupted writer's), which is never read, and
// passes.
bool tableInPixelData(exr_const_context_t context, ByteSource& source, uint64_t tablesBegin, int part,
                      const PixelBytes& bytes, bool absentAllowed, Reason& reason);
