/*
 * Converts between a level's number and its chunks' places in the part's chunk table. The two
 * counting functions give a level's chunks per axis, and forLevels walks the levels in table
 * order. firstChunk adds up the levels before the wanted one, and chunkPlace subtracts level by
 * level until the index falls inside one.
 */
#include "level_chunks.h"

int64_t chunksAcross(const LevelGrid& shape, int levelX)
{
    if (!shape.tiled) return 1;
    return (int64_t(shape.levelWidths[size_t(levelX)]) + shape.tileWidth - 1) / shape.tileWidth;
}

int64_t chunksDown(const LevelGrid& shape, int levelY)
{
    return (int64_t(shape.levelHeights[size_t(levelY)]) + shape.chunkRows - 1) / shape.chunkRows;
}

namespace {

int64_t levelChunks(const LevelGrid& shape, int levelX, int levelY)
{
    return chunksAcross(shape, levelX) * chunksDown(shape, levelY);
}

// The levels in the table's order, each as (levelX, levelY), until each
// returns false.
template <typename Each>
void forLevels(const LevelGrid& shape, Each each)
{
    const int levelsX = int(shape.levelWidths.size()), levelsY = int(shape.levelHeights.size());
    if (!shape.rip) {
        for (int l = 0; l < levelsY; ++l)
            if (!each(levelsX == 1 ? 0 : l, l)) return;
        return;
    }
    for (int ly = 0; ly < levelsY; ++ly)
        for (int lx = 0; lx < levelsX; ++lx)
            if (!each(lx, ly)) return;
}

}  // namespace

// With widths {4, 2}, heights {4, 2} and 2 x 2 tiles in a rip map, level (0, 1) starts at 4 + 2 =
// 6.
int64_t firstChunk(const LevelGrid& shape, int levelX, int levelY)
{
    int64_t index = 0;
    forLevels(shape, [&](int lx, int ly) {
        if (lx == levelX && ly == levelY) return false;
        index += levelChunks(shape, lx, ly);
        return true;
    });
    return index;
}

// In that same grid index 7 becomes 3, then 1, which is across 1, down 0 of level (0, 1). Past the
// table, place is left as it was.
bool chunkPlace(const LevelGrid& shape, int64_t index, ChunkPlace& place)
{
    bool found = false;
    forLevels(shape, [&](int lx, int ly) {
        const int64_t chunks = levelChunks(shape, lx, ly);
        if (index >= chunks) {
            index -= chunks;
            return true;
        }
        const int64_t across = chunksAcross(shape, lx);
        place = ChunkPlace{lx, ly, index % across, index / across};
        found = true;
        return false;
    });
    return found;
}
