// Checks of one chunk as the core's table and leader describe it, before
// the library decodes or copies it: each bounds what a damaged or hostile
// chunk can make the library read or reserve. No valid chunk fails them.
// The read's checks (verify/) and the append's (save/) share them.
#pragma once

#include "reason.h"

#include <openexr.h>

#include <cstdint>
#include <string>

// Where a chunk may lie: after every header and chunk table, before the
// end.
struct PixelBytes {
    uint64_t begin, fileSize;
};

// A chunk whose table entry or leader the core refuses (or the C++
// library's reading of them, for the rip levels the core misplaces): which
// chunk ("chunk at row 16"), then the core's words, which the reason holds
// (none where the chunk was found without the core). Always false.
bool leaderRefused(Reason& reason, const std::string& chunk);

// size bytes at offset lie inside a file of fileSize bytes.
bool fitsInFile(uint64_t offset, uint64_t size, uint64_t fileSize);

// The chunk lies in the pixel data, whole, and claims to decode to no more
// than its compression can make of its bytes; false with the reason.
bool chunkFits(const exr_chunk_info_t& chunk, const PixelBytes& bytes, Reason& reason);

// Tiles of tileWidth x tileHeight pixels fit an image of width x height
// (tile_fit.h); false with the reason.
bool tilesFitImage(uint64_t tileWidth, uint64_t tileHeight, int32_t width, int32_t height, Reason& reason);

// A deep chunk's sample count table can hold tableBytes of counts.
bool sampleCountsFit(const exr_chunk_info_t& chunk, uint64_t tableBytes, Reason& reason);

// The linked library reads a deep chunk's sample count table of
// tableBytes of counts (release_gates.h); false with the reason, for a
// sound file that this release cannot read.
bool sampleCountsRead(const exr_chunk_info_t& chunk, uint64_t tableBytes, Reason& reason);

// An RLE or ZIP scan-line chunk decodes to the size its header asks for.
bool decodesWhole(exr_const_context_t context, int part, const exr_chunk_info_t& chunk, Reason& reason);
