// The levels of a mip or rip map made from the full resolution alone, as
// OpenEXR's exrmaketiled makes them (with its defaults: every channel
// filtered, clamped at the edges): each level from the one before it, a
// halving along x and then one along y (a rip map's along one axis), each
// by a four-tap low-pass filter (weights 1/8, 3/8, 3/8, 1/8, resampled
// linearly so that the first and last pixels of a level sit over those of
// the level before), in double and rounded to the channel's type after
// every halving, from the full resolution as the file holds it. The
// levels' sizes are the format's for the layout's mode and rounding.
#pragma once

#include "part_layout.h"

#include <ImfPixelType.h>

#include <cstdint>
#include <vector>

// What the made levels hold: the full resolution as given, then every
// other level, the mip levels in order, the rip levels (lx, ly) with lx
// fastest; their samples, at their channels' precision (half and float
// as singles, uint as doubles), belong to this.
struct MadeLevels {
    std::vector<SaveLevel> levels;
    std::vector<std::vector<float>> singles;
    std::vector<std::vector<double>> doubles;
};

// Makes every level of the layout's mode from full, whose uint samples the
// caller has checked (others are taken as 0). Channels of one plane, type
// and sampling (gray as R = G = B) share their levels' planes.
void makeLevels(const SaveLevel& full, const PartLayout& layout, MadeLevels& made);

// The filter alone, on a column-major plane of height x width samples of
// a channel of the given type (half and float as singles, uint as
// doubles): halved along x to `to` columns, or along y to `to` rows, each
// sample rounded to the type, as exrmaketiled's reduceX and reduceY do.
enum class Axis { x, y };
template <typename Sample>
void halvePlane(const Sample* from, int64_t height, int64_t width, Axis axis, int64_t to, Imf::PixelType type,
                Sample* out);
