// The first integrity check of the part a read plans for, before its level
// is planned: a kind of part that halfload reads, a chunk table that can
// fit in the file, and the layout that the plan and the chunk checks
// work from.
#pragma once

#include "core_file.h"
#include "outcome.h"
#include "read_plan.h"

#include <cstdint>

// Rejects deep tiled parts, deep parts without Z and A, and a part whose
// chunk count, channels, window, tiles or levels the core cannot give, or
// whose chunk table alone is larger than the file; else fills shape.
// none, damaged or unsupported, with the reason.
Failure verifyPart(const CoreFile& file, uint64_t fileSize, int part, PartShape& shape, Reason& reason);
