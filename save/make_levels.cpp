#include "make_levels.h"

#include "pixel_copy.h"

#include <algorithm>
#include <cmath>

namespace {

// The two samples of a line of n that a linear resampling at position p
// takes, clamped to the line, and their weights, as exrmaketiled's
// sampleX and sampleY take them (the weights from the unclamped
// positions).
struct Taps {
    int64_t a, b;
    double s, t;
};

Taps tapsAt(double p, int64_t n)
{
    const int64_t first = int64_t(std::floor(p)), second = first + 1;
    const double s = double(second) - p;
    return Taps{std::clamp<int64_t>(first, 0, n - 1), std::clamp<int64_t>(second, 0, n - 1), s, 1 - s};
}

// The four taps of output sample k of `to` made from a line of n: the
// filter centred on k f + 1/2, f = (n - 2) / (to - 1), so that the first
// and last outputs sit over samples 1/2 and n - 3/2.
struct Filter {
    Taps tap[4];
};

Filter filterAt(int64_t k, int64_t n, int64_t to)
{
    const double f = to > 1 ? double(n - 2) / double(to - 1) : 1;
    const double x = double(k) * f;
    return Filter{{tapsAt(x - 1, n), tapsAt(x, n), tapsAt(x + 1, n), tapsAt(x + 2, n)}};
}

// The filter on a line whose samples lie step apart, in exrmaketiled's
// order of operations, so that the doubles come out the same.
template <typename Sample>
inline double filtered(const Filter& filter, const Sample* line, int64_t step)
{
    const auto at = [&](const Taps& t) { return t.s * double(line[t.a * step]) + t.t * double(line[t.b * step]); };
    return 0.125 * at(filter.tap[0]) + 0.375 * at(filter.tap[1]) + 0.375 * at(filter.tap[2]) +
           0.125 * at(filter.tap[3]);
}

// A filtered double as the channel's type holds it, as exrmaketiled's T(d)
// converts it: half through single, a uint cut to its whole part (never
// beyond the largest, the filter being a weighted mean of samples).
struct Rounding {
    Imf::PixelType type;

    float operator()(double v, float*) const
    {
        return type == Imf::HALF ? float(half(static_cast<float>(v))) : static_cast<float>(v);
    }
    double operator()(double v, double*) const { return double(uint32_t(std::min(v, 4294967295.0))); }
};

// The full resolution at the channel's type, as the file holds it; uint
// samples that are not whole numbers in range (which the save refuses
// before any level is made) as 0.
template <typename Sample>
std::vector<Sample> fullAt(const SavePlane& plane, int64_t count, Imf::PixelType type)
{
    std::vector<Sample> out(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k) {
        const double v = plane.isDouble ? static_cast<const double*>(plane.samples)[k]
                                        : double(static_cast<const float*>(plane.samples)[k]);
        if (type == Imf::UINT)
            out[size_t(k)] = Sample(v >= 0 && v <= 4294967295.0 && v == std::floor(v) ? v : 0);
        else if (type == Imf::HALF)
            out[size_t(k)] = Sample(float(plane.isDouble ? toHalf(v) : toHalf(float(v))));
        else
            out[size_t(k)] = Sample(plane.isDouble ? narrow(v) : float(v));
    }
    return out;
}

// Every level of one channel but the full resolution, in made.levels'
// order: a mip level from the one before, halved along x then y; a rip
// level (0, ly) from (0, ly - 1) along y, (lx, ly) from (lx - 1, ly)
// along x.
template <typename Sample>
std::vector<std::vector<Sample>> channelLevels(const SaveLevel& full, const PartLayout& layout, size_t c,
                                               const std::vector<SaveLevel>& levels)
{
    const Imf::PixelType type = layout.channels[c].type;
    std::vector<Sample> base = fullAt<Sample>(full.planes[c], int64_t(full.height) * full.width, type);
    std::vector<std::vector<Sample>> out(levels.size());
    const auto samplesOf = [&](size_t k) -> const std::vector<Sample>& { return k == 0 ? base : out[k]; };
    const auto halve = [&](size_t from, size_t to, Axis axis) {
        const SaveLevel &a = levels[from], &b = levels[to];
        out[to].resize(size_t(b.height) * size_t(b.width));
        halvePlane(samplesOf(from).data(), a.height, a.width, axis, axis == Axis::x ? b.width : b.height, type,
                   out[to].data());
    };
    if (layout.tiles.mode == Imf::MIPMAP_LEVELS) {
        std::vector<Sample> across;
        for (size_t k = 1; k < levels.size(); ++k) {
            const SaveLevel &a = levels[k - 1], &b = levels[k];
            across.resize(size_t(a.height) * size_t(b.width));
            halvePlane(samplesOf(k - 1).data(), a.height, a.width, Axis::x, b.width, type, across.data());
            out[k].resize(size_t(b.height) * size_t(b.width));
            halvePlane(across.data(), a.height, b.width, Axis::y, b.height, type, out[k].data());
            if (k == 1) std::vector<Sample>().swap(base);
        }
    } else {
        const size_t nx = size_t(levels.back().lx) + 1;
        for (size_t k = 1; k < levels.size(); ++k) {
            halve(k % nx ? k - 1 : k - nx, k, k % nx ? Axis::x : Axis::y);
            if (k == nx) std::vector<Sample>().swap(base);  // (1, 0) and (0, 1) are made from it
        }
    }
    return out;
}

bool sharesPlanes(const SaveLevel& full, const PartLayout& layout, size_t a, size_t b)
{
    const SaveChannel &x = layout.channels[a], &y = layout.channels[b];
    return full.planes[a].samples == full.planes[b].samples && full.planes[a].isDouble == full.planes[b].isDouble &&
           x.type == y.type && x.xSampling == y.xSampling && x.ySampling == y.ySampling;
}

template <typename Sample>
void keepLevels(std::vector<std::vector<Sample>> planes, std::vector<std::vector<Sample>>& store,
                std::vector<SaveLevel>& levels, bool isDouble)
{
    for (size_t k = 1; k < levels.size(); ++k) {
        store.push_back(std::move(planes[k]));
        levels[k].planes.push_back(SavePlane{store.back().data(), isDouble});
    }
}

}  // namespace

template <typename Sample>
void halvePlane(const Sample* from, int64_t height, int64_t width, Axis axis, int64_t to, Imf::PixelType type,
                Sample* out)
{
    const Rounding round{type};
    Sample* kind = nullptr;
    if (axis == Axis::x) {
        for (int64_t k = 0; k < to; ++k) {
            const Filter filter = filterAt(k, width, to);
            for (int64_t y = 0; y < height; ++y) out[k * height + y] = round(filtered(filter, from + y, height), kind);
        }
        return;
    }
    std::vector<Filter> filters;
    for (int64_t k = 0; k < to; ++k) filters.push_back(filterAt(k, height, to));
    for (int64_t x = 0; x < width; ++x)
        for (int64_t k = 0; k < to; ++k)
            out[x * to + k] = round(filtered(filters[size_t(k)], from + x * height, 1), kind);
}

template void halvePlane(const float*, int64_t, int64_t, Axis, int64_t, Imf::PixelType, float*);
template void halvePlane(const double*, int64_t, int64_t, Axis, int64_t, Imf::PixelType, double*);

void makeLevels(const SaveLevel& full, const PartLayout& layout, MadeLevels& made)
{
    const Imf::TileDescription& tiles = layout.tiles;
    const int nx = levelCount(tiles, full.width, full.height, true);
    const int ny = levelCount(tiles, full.width, full.height, false);
    const bool rip = tiles.mode == Imf::RIPMAP_LEVELS;
    made.levels.assign(1, full);
    for (int ly = 0; ly < (rip ? ny : 1); ++ly)
        for (int lx = 0; lx < nx; ++lx) {
            if (lx == 0 && ly == 0) continue;
            SaveLevel level;
            level.lx = lx;
            level.ly = rip ? ly : lx;
            level.height = int32_t(levelExtent(tiles, full.height, level.ly));
            level.width = int32_t(levelExtent(tiles, full.width, level.lx));
            made.levels.push_back(level);
        }
    for (size_t c = 0; c < layout.channels.size(); ++c) {
        size_t shared = c;
        for (size_t e = 0; e < c && shared == c; ++e)
            if (sharesPlanes(full, layout, e, c)) shared = e;
        if (shared != c) {
            for (size_t k = 1; k < made.levels.size(); ++k)
                made.levels[k].planes.push_back(made.levels[k].planes[shared]);
        } else if (layout.channels[c].type == Imf::UINT) {
            keepLevels(channelLevels<double>(full, layout, c, made.levels), made.doubles, made.levels, true);
        } else {
            keepLevels(channelLevels<float>(full, layout, c, made.levels), made.singles, made.levels, false);
        }
    }
}
