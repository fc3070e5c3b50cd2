// The chunks of a rip map's levels below its first row, found as OpenEXR's
// C++ library finds them. The core of OpenEXR 3.1 and 3.2 finds a rip
// level's chunk by a sum that leaves out the levels right of it on the
// rows of levels above (so it refuses every valid rip map's levels below
// the first row); these are read from the part's own chunk table and each
// chunk's leader instead. A read checks the chunks of the level it reads
// so (verify/), an append those of every such level that it copies
// (save/). From 3.3 the core sums them right, and none of this is compiled
// (release_gates.h).
#pragma once

#include "release_gates.h"

#if HALFEXR_CORE_MISPLACES_RIP_CHUNKS
#include "byte_source.h"

#include <openexr.h>

#include <cstdint>

// Whether the core places the chunks of a level of y level levelY wrongly:
// those of a rip map's levels below its first row.
inline bool coreMisplaces(bool ripMap, int levelY) { return ripMap && levelY > 0; }

class RipChunks {
public:
    // The chunks of level (levelX, levelY) of a rip map part, from the
    // part's header as the core read it, where the C++ library's table
    // holds them (level_chunks.h).
    RipChunks(exr_const_context_t context, ByteSource& source, uint64_t tablesBegin, int part, int levelX,
              int levelY);

    // The chunk of tile (tx, ty) of the level, as the core describes a
    // chunk; false where the header or the table entry or leader cannot be
    // read or names another tile.
    bool chunkInfo(int64_t tx, int64_t ty, exr_chunk_info_t& chunk) const;

private:
    ByteSource& source_;
    bool readable_ = false;     // the part's header, table and compression could be read
    bool multiPart_ = false, deep_ = false;
    int levelX_ = 0, levelY_ = 0;
    int64_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;  // the level's data window
    int64_t tileWidth_ = 1, tileHeight_ = 1;
    uint64_t firstEntry_ = 0;   // where the level's first tile's table entry lies
    int64_t tilesAcross_ = 0;   // the level's tiles along a row
    uint64_t pixelBytes_ = 0;   // the bytes of one pixel of every channel
    uint8_t compression_ = EXR_COMPRESSION_NONE;
};
#endif
