// The integrity check of the chunks that a planned read meets, before the
// library reads them: each must lie in the file's pixel data, whole, and
// claim no more than its bytes can decode to.
#pragma once

#include "byte_source.h"
#include "core_file.h"
#include "outcome.h"
#include "read_plan.h"

// Rejects the file when a chunk of the plan's part that the read meets, or
// in a file of several parts an entry of the part's chunk table, lies
// outside the pixel data; when such a chunk is cut short or claims more
// than its compression can produce; and when the part's tiles are far
// larger than its image. A file that ends before its chunks do is said to
// be cut short. No valid file fails these. Of a deep part, sums the
// unpacked bytes of the chunks met into plan.deepBytes. none, damaged, or
// unsupported for a sound chunk that the linked release cannot read,
// with the reason.
Failure verifyChunks(const CoreFile& file, ByteSource& source, const PartShape& shape, ReadPlan& plan,
                     Reason& reason);
