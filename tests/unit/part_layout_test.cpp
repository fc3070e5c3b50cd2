// The layout core's own arithmetic and copies against the library's.
#include "channel_copy.h"
#include "own_temporary.h"
#include "part_layout.h"

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfTiledOutputFile.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Level counts and sizes as the library's tiled writer gives them, over
// sizes that land on and beside powers of two, both roundings, both modes.
TEST(PartLayout, LevelsAreTheLibrarys)
{
    const std::string name = ownTemporary("halfexr_levels.exr");
    for (Imf::LevelMode mode : {Imf::MIPMAP_LEVELS, Imf::RIPMAP_LEVELS})
        for (Imf::LevelRoundingMode rounding : {Imf::ROUND_DOWN, Imf::ROUND_UP})
            for (int width : {1, 2, 3, 7, 8, 9, 31, 64, 65, 100})
                for (int height : {1, 5, 16, 17, 33}) {
                    Imf::Header header(width, height);
                    header.channels().insert("Y", Imf::Channel(Imf::HALF));
                    const Imf::TileDescription tiles(4, 4, mode, rounding);
                    header.setTileDescription(tiles);
                    Imf::TiledOutputFile file(name.c_str(), header);
                    ASSERT_EQ(levelCount(tiles, width, height, true), file.numXLevels()) << width << " x " << height;
                    ASSERT_EQ(levelCount(tiles, width, height, false), file.numYLevels()) << width << " x " << height;
                    for (int l = 0; l < file.numXLevels(); ++l)
                        ASSERT_EQ(levelExtent(tiles, width, l), file.levelWidth(l)) << width << " level " << l;
                    for (int l = 0; l < file.numYLevels(); ++l)
                        ASSERT_EQ(levelExtent(tiles, height, l), file.levelHeight(l)) << height << " level " << l;
                }
    std::filesystem::remove(name);
}

// A strip of a column-major plane as row-major samples: the first sample
// of each sampling block, at each type.
TEST(PlaneToChannel, SampledRowsOfEachType)
{
    const int64_t height = 6, width = 4;
    std::vector<double> plane(height * width);
    for (int64_t k = 0; k < height * width; ++k) plane[size_t(k)] = double(k);  // (r, c) holds r + 6 c
    std::vector<float> single(plane.begin(), plane.end());
    // Rows 2 and 4 (of 2 <= r < 6, every 2nd), columns 0 and 2.
    const PlaneRows rows{plane.data(), true, height, width, 2, 6, 2, 2};
    std::vector<uint32_t> uints(4);
    planeToChannel(rows, ChannelType::uint, uints.data());
    EXPECT_EQ(uints, (std::vector<uint32_t>{2, 14, 4, 16}));
    std::vector<float> floats(4);
    PlaneRows fromSingle = rows;
    fromSingle.plane = single.data();
    fromSingle.isDouble = false;
    planeToChannel(fromSingle, ChannelType::single, floats.data());
    EXPECT_EQ(floats, (std::vector<float>{2, 14, 4, 16}));
    // Half rounds double -> float -> half: 2049 + 2^-20 is a tie in half
    // after the float step, so it goes to even, 2048.
    std::vector<double> tie{2049.0 + 0x1p-20};
    const PlaneRows one{tie.data(), true, 1, 1, 0, 1, 1, 1};
    half h;
    planeToChannel(one, ChannelType::half, &h);
    EXPECT_EQ(float(h), 2048.0f);
}

// The half strip copy, with the processor's conversion where it has one,
// against the library's conversion of every sample: specials, signaling
// NaNs of single, subnormals, values beyond half's range and halfway
// between halves, at widths around the vector's 8 and with sampling.
template <typename Sample>
void halfStripsAsTheLibrary()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spread(-20, 20);
    const Sample specials[] = {Sample(0), -Sample(0), std::numeric_limits<Sample>::infinity(),
                               -std::numeric_limits<Sample>::infinity(), std::numeric_limits<Sample>::quiet_NaN(),
                               Sample(65504), Sample(-65520), Sample(1e-8), Sample(2049.0 + 0x1p-20), Sample(0x1p-25)};
    for (int64_t width : {1, 7, 8, 9, 16, 23})
        for (int xs : {1, 2, 3})
            for (int ys : {1, 2}) {
                const int64_t height = 6;
                std::vector<Sample> plane(size_t(height * width));
                for (size_t k = 0; k < plane.size(); ++k)
                    plane[k] = k % 5 == 0 ? specials[k / 5 % 10] : Sample(std::ldexp(1.0 + spread(random) / 40, int(spread(random))));
                if (sizeof(Sample) == sizeof(float) && plane.size() > 3) {
                    const uint32_t signaling = 0x7f800001u;  // a NaN the hardware would quiet
                    std::memcpy(&plane[3], &signaling, 4);
                }
                const PlaneRows rows{plane.data(), sizeof(Sample) == sizeof(double), height, width, 0, height, xs, ys};
                const int64_t across = (width + xs - 1) / xs, down = (height + ys - 1) / ys;
                std::vector<half> got(size_t(across * down));
                const int64_t overflows = planeToChannel(rows, ChannelType::half, got.data());
                int64_t beyond = 0;
                for (int64_t i = 0; i < down; ++i)
                    for (int64_t j = 0; j < across; ++j) {
                        const Sample sample = plane[size_t(i * ys + j * xs * height)];
                        const half want = half(float(sample));
                        beyond += std::isfinite(double(sample)) && want.isInfinity();  // became +-Inf
                        ASSERT_EQ(got[size_t(i * across + j)].bits(), want.bits())
                            << "width " << width << " sampling " << xs << " x " << ys << " at " << i << ", " << j;
                    }
                ASSERT_EQ(overflows, beyond) << "width " << width << " sampling " << xs << " x " << ys;
            }
}

TEST(PlaneToChannel, HalfAsTheLibraryConvertsIt)
{
    halfStripsAsTheLibrary<double>();
    halfStripsAsTheLibrary<float>();
}

}  // namespace
