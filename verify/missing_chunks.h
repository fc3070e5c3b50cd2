// The chunks of a planned read's part that the file lacks (chunk_census.h),
// told apart from damage: the chunk a file ends inside must be the one its
// table names, as a copy cut short keeps it.
#pragma once

#include "byte_source.h"
#include "core_file.h"
#include "outcome.h"
#include "read_plan.h"

// Fills the plan's partChunks, partMissing, chunksAcross and missing (of
// the level read). damaged, with the reason, where the chunk that runs past
// the end of the file names another part, line or tile than its table entry
// or claims more bytes than its pixels take. Tables that do not lie whole
// in the file are left to the checks of the chunks, which say so; none
// otherwise.
Failure findMissing(const CoreFile& file, ByteSource& source, const PartShape& shape, ReadPlan& plan, Reason& reason);
