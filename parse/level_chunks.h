// Where a level's chunks lie in its part's chunk table. The table holds a
// mip map's levels from the largest, a rip map's in rows of increasing y
// level with the x level fastest, and each level's tiles row by row; scan
// lines are one level whose chunks go down the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The chunks of a part's levels: what a read's plan and an append's check
// of a part both know of it.
struct LevelGrid {
    bool tiled = false, rip = false;
    // Rows of one chunk: scan lines a block, or the tile's height; and the
    // tile's width.
    int32_t chunkRows = 1, tileWidth = 0;
    // The width of each level along x and the height of each along y, by
    // the level's number: one each for scan lines and a single level.
    std::vector<int32_t> levelWidths, levelHeights;
};

// The level's chunks along a row and down.
int64_t chunksAcross(const LevelGrid& shape, int levelX);
int64_t chunksDown(const LevelGrid& shape, int levelY);

// The index in the part's table of the level's first chunk.
int64_t firstChunk(const LevelGrid& shape, int levelX, int levelY);

// The level and the chunk of it (across, down) that a table index names;
// false for an index past the table.
struct ChunkPlace {
    int levelX = 0, levelY = 0;
    int64_t across = 0, down = 0;
};
bool chunkPlace(const LevelGrid& shape, int64_t index, ChunkPlace& place);
