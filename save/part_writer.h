// The new part of a save: its header from the layout, the checks of the
// levels against it, and its pixels, converted from the host's planes and
// handed to the library strip by strip (scan lines) or a row of tiles at
// a time, never as a whole-image buffer.
#pragma once

#include "part_layout.h"
#include "reason.h"

#include <ImfCompression.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputPart.h>
#include <ImfTiledOutputPart.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

// False with the reason when the levels do not fit the layout: the data
// window's size, the format's rule for sampled channels and for level
// sizes, line orders, uint samples that are not whole numbers from 0 to
// 2^32 - 1, the compression level, chunks the library's readers refuse.
bool checkPart(const std::vector<SaveLevel>& levels, const PartLayout& layout, Imf::Compression compression,
               Reason& reason);

// The header of the part (without the caller's attributes).
Imf::Header partHeader(const std::vector<SaveLevel>& levels, const PartLayout& layout, Imf::Compression compression);

// The pixels; threads is the count the library's pool runs (0 for none),
// stream the one the part is written to. Both return how many samples of
// half channels overflowed half.
int64_t writeScanLines(Imf::OutputPart& part, Imf::OStream& stream, const SaveLevel& level, const PartLayout& layout,
                       int threads);
int64_t writeTiles(Imf::TiledOutputPart& part, const std::vector<SaveLevel>& levels, const PartLayout& layout,
                   int threads);

// Writes rows 0 <= y < height of a level (counted from the data window's
// top) to a scan-line writer of the library's (OutputPart,
// RgbaOutputFile) strip by strip in the line order: fill(y0, y1) converts
// rows y0 <= y < y1 into the frame buffer, at most rows of them, each
// strip starting on a multiple of step (the channels' y sampling).
//
// That writer drops a failure: a chunk whose compression threw, on a
// worker thread or not, is left half full, and writePixels returns as if
// the chunk waited for more rows. Measured under a limit of address space:
// the next strip's rows were read where the library still expected the
// lost ones (a segmentation fault), a DWA compressor that could not have
// its buffer crashed on its next chunk, and after the last strip the file
// would have been kept without the chunk. So every chunk is completed
// where its failure shows: by a call that goes on into the next chunk,
// whose rows the library then leaves uncounted (its currentScanLine falls
// short), or as the one chunk that a call of one row completes, which the
// stream must grow by. Strips end a step before multiples of rows (where
// there are several), so that a strip rarely ends where a chunk does;
// where one does, and at the level's end, its last row goes to the library
// alone. A compressor throws for nothing but memory it could not have.
template <typename ScanLines, typename Fill>
void writeStrips(ScanLines& file, Imf::OStream& stream, int64_t height, int64_t rows, int64_t step,
                 int64_t chunkRows, bool down, Fill fill)
{
    const auto hand = [&](int64_t count) {
        const int64_t expected = int64_t(file.currentScanLine()) + (down ? -count : count);
        file.writePixels(int(count));
        if (file.currentScanLine() != expected) throw std::bad_alloc();
    };
    const int64_t shift = rows > step && height > rows ? step : 0;
    const int64_t strips = (height + shift + rows - 1) / rows;
    for (int64_t k = 0; k < strips; ++k) {
        const int64_t j = down ? strips - 1 - k : k;
        const int64_t y0 = std::max<int64_t>(0, j * rows - shift), y1 = std::min(height, (j + 1) * rows - shift);
        fill(y0, y1);
        // The row handed last completes its chunk: the chunk's last row
        // going down the image, its first going up.
        const bool completes = down ? y0 % chunkRows == 0 : y1 % chunkRows == 0 || y1 == height;
        if (!completes) {
            hand(y1 - y0);
            continue;
        }
        if (y1 - y0 > 1) hand(y1 - y0 - 1);
        const uint64_t before = stream.tellp();
        hand(1);
        if (stream.tellp() == before) throw std::bad_alloc();
    }
}
