// A deep part of one level, from the host's counts and sample columns
// (part_layout.h, SaveLevel): its checks and its samples, converted to each
// channel's type and handed to the library a strip of scan lines or a row
// of tiles at a time.
#pragma once

#include "part_layout.h"
#include "reason.h"

#include <ImfCompression.h>
#include <ImfForward.h>

#include <cstdint>

// False with the reason when the deep image does not fit the layout: the
// data window's size, one level, a compression that OpenEXR allows for
// deep data (none, rle, zips), uint samples that are not whole numbers from 0 to 2^32 - 1,
// and chunks (scan-line blocks or tiles) of more samples than the library
// reads back (2 GB of them).
bool checkDeepPart(const SaveLevel& level, const PartLayout& layout, Imf::Compression compression, Reason& reason);

// The samples; both return how many samples of half channels overflowed
// half.
int64_t writeDeepScanLines(Imf::DeepScanLineOutputPart& part, const SaveLevel& level, const PartLayout& layout);
int64_t writeDeepTiles(Imf::DeepTiledOutputPart& part, const SaveLevel& level, const PartLayout& layout);
