// The levels made from one image: the filter's weights, positions, edges
// and rounding on small planes, and the levels' order, sizes and shared
// planes. What exrmaketiled itself makes of whole images, each mode and
// rounding, is made_levels_cases's to hold them to.
#include "make_levels.h"

#include <half.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A column-major plane of height x width samples from f(row, column).
template <typename Sample, typename F>
std::vector<Sample> plane(int64_t height, int64_t width, F f)
{
    std::vector<Sample> out(size_t(height * width));
    for (int64_t x = 0; x < width; ++x)
        for (int64_t y = 0; y < height; ++y) out[size_t(x * height + y)] = Sample(f(y, x));
    return out;
}

template <typename Sample>
std::vector<Sample> halved(const std::vector<Sample>& from, int64_t height, int64_t width, Axis axis, int64_t to,
                           Imf::PixelType type)
{
    std::vector<Sample> out(size_t(axis == Axis::x ? height * to : to * width), Sample(-7));
    halvePlane(from.data(), height, width, axis, to, type, out.data());
    return out;
}

// The sizes a level halving takes, rounded down and up, from a line of
// one to odd and even lengths.
const std::pair<int64_t, int64_t> halvings[] = {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {4, 2}, {5, 2}, {5, 3}, {37, 18}, {37, 19}, {64, 32}};

TEST(MadeLevels, AConstantStaysConstantAlongEitherAxis)
{
    for (const auto& [n, to] : halvings)
        for (Imf::PixelType type : {Imf::HALF, Imf::FLOAT}) {
            const std::vector<float> flat = plane<float>(n, 3, [](int64_t, int64_t) { return 0.3330078125; });
            for (float v : halved(flat, n, 3, Axis::y, to, type)) ASSERT_EQ(v, 0.3330078125f) << n << " to " << to;
            const std::vector<float> wide = plane<float>(3, n, [](int64_t, int64_t) { return 0.3330078125; });
            for (float v : halved(wide, 3, n, Axis::x, to, type)) ASSERT_EQ(v, 0.3330078125f) << n << " to " << to;
        }
    for (const auto& [n, to] : halvings) {
        const std::vector<double> ids = plane<double>(n, 2, [](int64_t, int64_t) { return 4294967295.0; });
        for (double v : halved(ids, n, 2, Axis::y, to, Imf::UINT)) ASSERT_EQ(v, 4294967295.0) << n << " to " << to;
    }
}

// A ramp v = position comes out as the filter's centre, k f + 1/2 with f =
// (n - 2) / (to - 1), wherever its four taps lie inside the line: the
// first and last outputs over samples 1/2 and n - 3/2.
TEST(MadeLevels, ARampGivesEachOutputItsCentre)
{
    for (const auto& [n, to] : halvings) {
        if (to < 2) continue;
        const double f = double(n - 2) / double(to - 1);
        const std::vector<float> ramp = plane<float>(1, n, [](int64_t, int64_t x) { return double(x); });
        const std::vector<float> out = halved(ramp, 1, n, Axis::x, to, Imf::FLOAT);
        for (int64_t k = 0; k < to; ++k) {
            const double centre = double(k) * f;
            if (centre - 1 < 0 || centre + 3 > double(n - 1)) continue;  // a tap clamped
            EXPECT_EQ(out[size_t(k)], float(centre + 0.5)) << n << " to " << to << ", output " << k;
        }
    }
}

// At the edges the taps are clamped: an impulse on the first sample gives
// the first output 1/8 + 3/8 of it, where the line went on it would be
// 3/8; on the last sample of 5 halved to 2, the last output 1/8 + 3/8 +
// ... of its own weight.
TEST(MadeLevels, EdgesTakeTheirOwnSampleForThoseBeyond)
{
    const std::vector<float> first = plane<float>(5, 1, [](int64_t y, int64_t) { return y == 0 ? 8.0 : 0.0; });
    const std::vector<float> out = halved(first, 5, 1, Axis::y, 2, Imf::FLOAT);
    EXPECT_EQ(out[0], 4.0f);  // taps at -1, 0 (both sample 0), 1 and 2
    EXPECT_EQ(out[1], 0.0f);  // centred at 3 + 1/2: taps 2 to 5
    const std::vector<float> last = plane<float>(5, 1, [](int64_t y, int64_t) { return y == 4 ? 8.0 : 0.0; });
    const std::vector<float> end = halved(last, 5, 1, Axis::y, 2, Imf::FLOAT);
    EXPECT_EQ(end[0], 0.0f);
    EXPECT_EQ(end[1], 4.0f);  // taps 2, 3, 4 and 5 (sample 4): 3/8 + 1/8
}

// Each halving rounds to the channel's type: half to 11 bits, float to
// 24, uint down to a whole number.
TEST(MadeLevels, EachHalvingRoundsToTheType)
{
    // Two samples, 1 and 1 + 2^-10: their mean needs 12 bits.
    const std::vector<float> pair = plane<float>(1, 2, [](int64_t, int64_t x) { return x ? 1 + 0x1p-10 : 1.0; });
    EXPECT_EQ(halved(pair, 1, 2, Axis::x, 1, Imf::FLOAT)[0], float(1 + 0x1p-11));
    EXPECT_EQ(halved(pair, 1, 2, Axis::x, 1, Imf::HALF)[0], float(half(float(1 + 0x1p-11))));
    const std::vector<double> ids = plane<double>(2, 1, [](int64_t y, int64_t) { return y ? 8.0 : 1.0; });
    EXPECT_EQ(halved(ids, 2, 1, Axis::y, 1, Imf::UINT)[0], 4.0);  // 4.5 cut to 4
}

// The levels of a 13 x 6 image (H x W) in the writer's order, each named
// and sized by the format, every channel's planes made, a gray image's
// three channels sharing theirs; the full resolution as given.
TEST(MadeLevels, EveryLevelOfTheModeInOrder)
{
    const int32_t height = 13, width = 6;
    const std::vector<double> gray = plane<double>(height, width, [](int64_t y, int64_t x) { return y + 0.25 * x; });
    const std::vector<double> ids = plane<double>(height, width, [](int64_t y, int64_t x) { return y * 100 + x; });
    SaveLevel full;
    full.height = height;
    full.width = width;
    for (int k = 0; k < 3; ++k) full.planes.push_back(SavePlane{gray.data(), true});
    full.planes.push_back(SavePlane{ids.data(), true});
    PartLayout layout;
    layout.channels = {SaveChannel{"R"}, SaveChannel{"G"}, SaveChannel{"B"}, SaveChannel{"id", Imf::UINT}};
    layout.tiled = true;
    for (Imf::LevelMode mode : {Imf::MIPMAP_LEVELS, Imf::RIPMAP_LEVELS})
        for (Imf::LevelRoundingMode rounding : {Imf::ROUND_DOWN, Imf::ROUND_UP}) {
            layout.tiles = Imf::TileDescription(4, 4, mode, rounding);
            const int nx = levelCount(layout.tiles, width, height, true);
            const int ny = levelCount(layout.tiles, width, height, false);
            MadeLevels made;
            makeLevels(full, layout, made);
            const std::string what = std::string(mode == Imf::MIPMAP_LEVELS ? "mipmap" : "ripmap") +
                                     (rounding == Imf::ROUND_UP ? " up" : " down");
            ASSERT_EQ(made.levels.size(), size_t(mode == Imf::MIPMAP_LEVELS ? nx : nx * ny)) << what;
            EXPECT_EQ(made.levels[0].planes[0].samples, gray.data()) << what;
            for (size_t k = 0; k < made.levels.size(); ++k) {
                const SaveLevel& level = made.levels[k];
                const int lx = mode == Imf::MIPMAP_LEVELS ? int(k) : int(k) % nx;
                const int ly = mode == Imf::MIPMAP_LEVELS ? int(k) : int(k) / nx;
                EXPECT_EQ(level.lx, lx) << what << " level " << k;
                EXPECT_EQ(level.ly, ly) << what << " level " << k;
                EXPECT_EQ(level.width, levelExtent(layout.tiles, width, lx)) << what << " level " << k;
                EXPECT_EQ(level.height, levelExtent(layout.tiles, height, ly)) << what << " level " << k;
                ASSERT_EQ(level.planes.size(), 4u) << what << " level " << k;
                EXPECT_EQ(level.planes[1].samples, level.planes[0].samples) << what << " level " << k;
                EXPECT_EQ(level.planes[2].samples, level.planes[0].samples) << what << " level " << k;
                EXPECT_NE(level.planes[3].samples, level.planes[0].samples) << what << " level " << k;
                if (k == 0) continue;
                EXPECT_FALSE(level.planes[0].isDouble) << what << ": half levels as singles";
                EXPECT_TRUE(level.planes[3].isDouble) << what << ": uint levels as doubles";
            }
        }
}

}  // namespace
