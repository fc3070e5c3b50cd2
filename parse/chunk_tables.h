// The parts' chunk tables: they follow the last header, one after another
// in the parts' order, an 8-byte offset for each of a part's chunks.
#pragma once

#include <openexr.h>

#include <cstdint>

// The entries of the tables of parts 0 to parts - 1: the sum of their
// chunk counts. False, with the first part whose count the core cannot
// give (or gives as less than 1) in unreadable, otherwise.
bool tableEntries(exr_const_context_t context, int parts, uint64_t& entries, int& unreadable);

// Where part's table starts, the first table starting at tablesBegin (see
// HeaderSpans); false where a count before it cannot be read.
bool tableBegin(exr_const_context_t context, uint64_t tablesBegin, int part, uint64_t& at);
