// The limits of OpenEXR's library (3.1 to 3.4) that every file halfsave
// writes keeps, each with where the library holds it: refused up front,
// naming the limit, rather than by the library's writer as a failed write
// or by its readers afterwards.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

namespace exrLimits {

// The longest name of an attribute or a channel, in bytes: the C++
// library's names (Imf::Name) hold 255 and cut a longer one short without
// a word, so that two names that agree that far become one; the core's
// EXR_LONGNAME_MAXLEN.
inline constexpr size_t longestName = 255;

// A window's corners lie strictly between -(INT_MAX / 2) and INT_MAX / 2,
// so that max - min + 1 and max + min cannot overflow: the writer's
// Imf::Header::sanityCheck and the core's validate_image_dimensions.
inline constexpr int32_t lowestCorner = -(INT_MAX / 2) + 1, highestCorner = INT_MAX / 2 - 1;

// A tile's sides are at most INT_MAX / 4 pixels: the core's
// validate_tile_data refuses a file with larger ones.
inline constexpr int32_t largestTileSide = INT_MAX / 4;

// An attribute's value takes at most INT32_MAX bytes: Imf::Header::writeTo
// stores its size as a 32-bit int.
inline constexpr uint64_t largestAttribute = INT32_MAX;

}  // namespace exrLimits
