// Where a level's chunks lie in its part's chunk table. The table holds a
// mip map's levels from the largest, a rip map's in rows of increasing y
// level with the x level fastest, and each level's tiles row by row; scan
// lines are one level whose chunks go down the window.
#pragma once

#include "read_plan.h"

#include <cstdint>

// The level's chunks along a row and down.
int64_t chunksAcross(const PartShape& shape, int levelX);
int64_t chunksDown(const PartShape& shape, int levelY);

// The index in the part's table of the level's first chunk.
int64_t firstChunk(const PartShape& shape, int levelX, int levelY);

// The level and the chunk of it (across, down) that a table index names;
// false for an index past the table.
struct ChunkPlace {
    int levelX = 0, levelY = 0;
    int64_t across = 0, down = 0;
};
bool chunkPlace(const PartShape& shape, int64_t index, ChunkPlace& place);
