// One part of a file: its header from the layout, the checks of the levels
// against it, and its pixels, converted from the host's planes and handed
// to the library strip by strip (scan lines) or a row of tiles at a time,
// never as a whole-image buffer. The file around the part is the caller's.
#pragma once

#include "channel_copy.h"
#include "part_layout.h"
#include "reason.h"

#include <ImfCompression.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfTiledOutputPart.h>

#include <cstdint>
#include <vector>

// The part's data window: the layout's, or the level's size at the origin.
Imath::Box2i dataWindowOf(const PartLayout& layout, const SaveLevel& full);

// The copy's type of samples of a channel of this pixel type.
ChannelType channelType(Imf::PixelType type);

// Scan lines a chunk of the compression holds.
int64_t linesPerChunk(Imf::Compression compression);

// False with the reason when the levels do not fit the layout: the data
// window's size, the format's rule for sampled channels and for level
// sizes, line orders, uint samples that are not whole numbers from 0 to
// 2^32 - 1, the compression level, chunks the library's readers refuse.
bool checkPart(const std::vector<SaveLevel>& levels, const PartLayout& layout, Imf::Compression compression,
               Reason& reason);

// False with the reason where the linked library would not read the part
// back (the caps of release_gates.h): its channels, or its chunks over
// every level; a deep part's levels are its one.
bool checkReadBack(const std::vector<SaveLevel>& levels, const PartLayout& layout, Imf::Compression compression,
                   Reason& reason);

// The header of the part (without the caller's attributes). It names the
// part's type unless the layout leaves the type attribute out.
Imf::Header partHeader(const std::vector<SaveLevel>& levels, const PartLayout& layout, Imf::Compression compression);

// The pixels; threads is the count the library's pool runs (0 for none).
// Both return how many samples of half channels overflowed half. Scan
// lines go to an Imf::OutputPart of a multi-part file or to the
// Imf::OutputFile of a file of one part, written to stream.
template <typename ScanLineOutput>
int64_t writeScanLines(ScanLineOutput& part, Imf::OStream& stream, const SaveLevel& level, const PartLayout& layout,
                       int threads);
int64_t writeTiles(Imf::TiledOutputPart& part, const std::vector<SaveLevel>& levels, const PartLayout& layout,
                   int threads);
