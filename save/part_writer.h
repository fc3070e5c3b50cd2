// The new part of a save: its header from the layout, the checks of the
// levels against it, and its pixels, converted from the host's planes and
// handed to the library strip by strip (scan lines) or a row of tiles at
// a time, never as a whole-image buffer.
#pragma once

#include "part_layout.h"
#include "reason.h"

#include <ImfCompression.h>
#include <ImfHeader.h>
#include <ImfOutputPart.h>
#include <ImfTiledOutputPart.h>

#include <cstdint>
#include <vector>

// False with the reason when the levels do not fit the layout: the data
// window's size, the format's rule for sampled channels and for level
// sizes, line orders, uint samples that are not whole numbers from 0 to
// 2^32 - 1, the compression level, chunks the library's readers refuse.
bool checkPart(const std::vector<SaveLevel>& levels, const PartLayout& layout, Imf::Compression compression,
               Reason& reason);

// The header of the part (without the caller's attributes).
Imf::Header partHeader(const std::vector<SaveLevel>& levels, const PartLayout& layout, Imf::Compression compression);

// The pixels; threads is the count the library's pool runs (0 for none).
// Both return how many samples of half channels overflowed half.
int64_t writeScanLines(Imf::OutputPart& part, const SaveLevel& level, const PartLayout& layout, int threads);
int64_t writeTiles(Imf::TiledOutputPart& part, const std::vector<SaveLevel>& levels, const PartLayout& layout,
                   int threads);
