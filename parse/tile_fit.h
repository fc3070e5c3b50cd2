// The rule that a tiled part's tiles must fit its image, which halfload
// holds every file to and halfsave every part it writes: OpenEXR's library
// sizes its tile buffers by the declared tile, however little of it the
// image covers (measured: a 1.5 kB file of 9 x 6 pixels with tiles of 4 x
// 12255236 made it reserve more than 1.2 GB, and OpenImageIO ran out of
// memory on a 4 x 4 image with tiles of 2^20 x 64). A tile larger than the
// image itself and larger than 4096 x 4096 pixels is never needed.
#pragma once

#include <cstdint>

// The pixels a tile may hold whatever the image's size: 4096 x 4096.
inline constexpr uint64_t tilePixelsAlwaysTaken = uint64_t(1) << 24;

// Tiles of tileWidth x tileHeight pixels on a full resolution of width x
// height pixels.
inline bool tilesFitTheImage(uint64_t tileWidth, uint64_t tileHeight, uint64_t width, uint64_t height)
{
    // Each factor is below 2^32: no product wraps.
    const uint64_t tile = tileWidth * tileHeight, image = width * height;
    return tile <= image || tile <= tilePixelsAlwaysTaken;
}
