// The two copies without the host: layouts, plane offsets, conversions.
#include "channel_copy.h"
#include "parallel_copy.h"
#include "pixel_copy.h"
#include "record_copies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

uint16_t bits(half h) { return h.bits(); }

half fromBits(uint16_t b)
{
    half h;
    h.setBits(b);
    return h;
}

std::vector<Imf::Rgba> copyOut(const std::vector<double>& samples, int32_t height, int32_t width, bool colour)
{
    std::vector<Imf::Rgba> pixels(size_t(height) * width);
    planesToRgba(PlaneImage{samples.data(), height, width, colour ? int64_t(height) * width : 0}, pixels.data());
    return pixels;
}

TEST(PlanesToRgba, GrayStorageOrderLandsInRowMajorRecords)
{
    // Host samples in storage order: (0,0), (1,0), (0,1), (1,1), (0,2), (1,2).
    const std::vector<double> samples = {1, 2, 3, 4, 5, 6};
    const std::vector<Imf::Rgba> pixels = copyOut(samples, 2, 3, false);
    const int record[] = {0, 3, 1, 4, 2, 5};
    for (int i = 0; i < 6; ++i) {
        const Imf::Rgba& p = pixels[record[i]];
        EXPECT_EQ(float(p.r), samples[i]) << "sample " << i;
        EXPECT_EQ(float(p.g), samples[i]);
        EXPECT_EQ(float(p.b), samples[i]);
    }
}

TEST(PlanesToRgba, ColourPlanesAtPlaneOffset)
{
    const int32_t height = 4, width = 5;
    std::vector<double> samples(3 * height * width);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = double(i);
    const std::vector<Imf::Rgba> pixels = copyOut(samples, height, width, true);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Imf::Rgba& p = pixels[y * width + x];
            const double i = x * height + y;
            EXPECT_EQ(float(p.r), i);
            EXPECT_EQ(float(p.g), i + height * width);
            EXPECT_EQ(float(p.b), i + 2 * height * width);
        }
    }
}

TEST(PlanesToRgba, AlphaIsAlwaysOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> samples = {0, -1, 1e9, nan, -0.0, 5e-324};
    for (const Imf::Rgba& p : copyOut(samples, 3, 2, false)) EXPECT_EQ(bits(p.a), 0x3C00);
}

TEST(ToHalf, KnownBitPatterns)
{
    const struct {
        double sample;
        uint16_t half;
    } table[] = {
        {0.0, 0x0000},     {1.0, 0x3C00},     {0.5, 0x3800},     {65504, 0x7BFF},   {1.0e6, 0x7C00},
        {-1.0e6, 0xFC00},  {0.1, 0x2E66},     {65519, 0x7BFF},   {65520, 0x7C00},   {-0.0, 0x8000},
        {0x1p-24, 0x0001}, {0x1p-25, 0x0000}, {0x1.8p-24, 0x0002},
        // Narrowed to single first: 1 + 2^-11 + 2^-40 becomes the tie 1 + 2^-11,
        // which goes to even; rounding the double directly would give 0x3C01.
        {1 + 0x1p-11 + 0x1p-40, 0x3C00},
        {std::numeric_limits<double>::infinity(), 0x7C00},
    };
    for (const auto& row : table) EXPECT_EQ(bits(toHalf(row.sample)), row.half) << row.sample;
    EXPECT_TRUE(toHalf(std::numeric_limits<double>::quiet_NaN()).isNan());
}

TEST(RgbaToPlanes, KnownValues)
{
    std::vector<Imf::Rgba> pixels(1);
    pixels[0] = Imf::Rgba(fromBits(0x3C00), fromBits(0x3555), fromBits(0xFC00), fromBits(0x7E00));
    std::vector<double> samples(3);
    rgbaToPlanes(pixels.data(), 1, 1, samples.data());
    EXPECT_EQ(samples[0], 1.0);
    EXPECT_EQ(samples[1], 0.333251953125);
    EXPECT_EQ(samples[2], -std::numeric_limits<double>::infinity());
}

// The buffers a copy with nothing to copy is given: each points into the
// middle of a larger one filled with a guard pattern, or is null.
struct Untouchable {
    double* doubles;
    float* singles;
    Imf::Rgba* records;
    uint32_t* bits;
};

// Every copy with an empty extent, each called on guarded buffers, which
// must keep every byte. An image without pixels may come without buffers
// too: its copies are called again on null pointers, which they must not
// follow (nor offset: the sanitizer build checks pointer arithmetic). An
// empty range of a real image always has the image's buffers.
TEST(Copies, ZeroExtentTouchesNothing)
{
    using Call = std::function<void(const Untouchable&)>;
    const std::pair<int32_t, int32_t> empty[] = {{0, 5}, {5, 0}, {0, 0}};
    std::vector<std::pair<std::string, Call>> calls;
    for (const auto& extent : empty) {
        const int32_t height = extent.first, width = extent.second;  // clang 14 captures no structured binding
        const std::string shape = std::to_string(height) + " x " + std::to_string(width);
        calls.emplace_back("planesToRgba, " + shape, [=](const Untouchable& u) {
            planesToRgba(PlaneImage{u.doubles, height, width, 0, u.doubles}, u.records);
            planesToRgba(SinglePlaneImage{u.singles, height, width, 0, u.singles}, u.records);
        });
        calls.emplace_back("rgbaToPlanes, " + shape,
                           [=](const Untouchable& u) { rgbaToPlanes(u.records, height, width, u.doubles); });
        calls.emplace_back("channelToPlane, " + shape, [=](const Untouchable& u) {
            channelToPlane(ChannelSamples{u.bits, false, 1, 1}, height, width, u.doubles);
        });
        calls.emplace_back("planeToChannel, " + shape, [=](const Untouchable& u) {
            for (const ChannelType type : {ChannelType::half, ChannelType::single, ChannelType::uint}) {
                planeToChannel(PlaneRows{u.doubles, true, height, width, 0, height, 1, 1}, type, u.bits);
                planeToChannel(PlaneRows{u.singles, false, height, width, 0, height, 1, 1}, type, u.bits);
            }
        });
    }
    const size_t imagesWithoutPixels = calls.size();
    // Ranges of none of a 4 x 5 image's rows or columns.
    calls.emplace_back("planesToRgbaRows, rows 2 to 2", [](const Untouchable& u) {
        planesToRgbaRows(PlaneImage{u.doubles, 4, 5, 20}, 2, 2, u.records);
        planesToRgbaRows(SinglePlaneImage{u.singles, 4, 5, 20}, 2, 2, u.records);
    });
    calls.emplace_back("rgbaToPlanesColumns, columns 3 to 3",
                       [](const Untouchable& u) { rgbaToPlanesColumns(u.records, 4, 5, u.doubles, 3, 3); });
    calls.emplace_back("recordsToPlanes, no columns and no rows", [](const Untouchable& u) {
        for (const int64_t rows : {0, 4}) {
            const int64_t x1 = rows ? 2 : 5;
            recordsToPlanes(RecordStrip<double>{u.records, 5, rows, u.doubles, u.doubles, u.doubles, u.doubles, 4}, 2,
                            x1);
            recordsToPlanes(RecordStrip<float>{u.records, 5, rows, u.singles, u.singles, u.singles, u.singles, 4}, 2,
                            x1);
            for (const bool gray : {false, true}) {
                recordColumnsToPlanes(
                    RecordColumns<double>{{u.records, 4, rows, u.doubles, u.doubles, u.doubles, u.doubles, 4}, gray},
                    2, x1);
                recordColumnsToPlanes(
                    RecordColumns<float>{{u.records, 4, rows, u.singles, u.singles, u.singles, u.singles, 4}, gray},
                    2, x1);
            }
        }
    });
    calls.emplace_back("channelStripToPlane, no columns and no rows", [](const Untouchable& u) {
        for (const auto& [rows, columns] : {std::pair<int64_t, int64_t>{0, 5}, {4, 0}}) {
            channelStripToPlane(ChannelStrip<double>{{u.bits, false, 1, 1}, 5, 1, 1, rows, columns, u.doubles, 4});
            channelStripToPlane(ChannelStrip<float>{{u.bits, false, 2, 2}, 5, 1, 1, rows, columns, u.singles, 4});
            channelStripToPlane(ChannelStrip<uint32_t>{{u.bits, true, 1, 1}, 5, 1, 1, rows, columns, u.bits, 4});
        }
    });
    calls.emplace_back("forPiecesOnThreads, 7 to 7", [](const Untouchable& u) {
        for (const int threads : {0, 4})
            forPiecesOnThreads(7, 7, 8, threads, [&](int64_t, int64_t) { u.doubles[0] = 0; });
    });
    calls.emplace_back("planeToChannel, rows 2 to 2", [](const Untouchable& u) {
        planeToChannel(PlaneRows{u.doubles, true, 4, 5, 2, 2, 1, 1}, ChannelType::half, u.bits);
        planeToChannel(PlaneRows{u.singles, false, 4, 5, 2, 2, 1, 2}, ChannelType::single, u.bits);
    });

    // 64 elements of each kind before and after the pointer given; a
    // double of the pattern is a NaN, which no copy writes as it is.
    const size_t guard = 64, size = 2 * guard;
    std::vector<double> doubles(size);
    std::vector<float> singles(size);
    std::vector<Imf::Rgba> records(size);
    std::vector<uint32_t> bits(size);
    for (size_t k = 0; k < calls.size(); ++k) {
        const auto& [what, call] = calls[k];
        std::memset(doubles.data(), 0xA5, size * sizeof(double));
        std::memset(singles.data(), 0xA5, size * sizeof(float));
        std::memset(static_cast<void*>(records.data()), 0xA5, size * sizeof(Imf::Rgba));
        std::memset(bits.data(), 0xA5, size * sizeof(uint32_t));
        call(Untouchable{doubles.data() + guard, singles.data() + guard, records.data() + guard, bits.data() + guard});
        const auto untouched = [](const auto& buffer) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
            return std::all_of(bytes, bytes + buffer.size() * sizeof buffer[0], [](unsigned char b) { return b == 0xA5; });
        };
        EXPECT_TRUE(untouched(doubles)) << what << ": doubles written";
        EXPECT_TRUE(untouched(singles)) << what << ": singles written";
        EXPECT_TRUE(untouched(records)) << what << ": records written";
        EXPECT_TRUE(untouched(bits)) << what << ": channel samples written";
        if (k < imagesWithoutPixels) call(Untouchable{nullptr, nullptr, nullptr, nullptr});
    }
}

// Every half, zeros, infinities and NaNs with every payload included
// (signaling ones too), loaded as doubles and as singles and saved back:
// through the colour route's records and through a channel read by name
// (the library's FLOAT samples), back through the records' copy and the
// half channel copy that every save runs. Each comes back bit for bit.
template <typename Out>
void everyHalfBothWays()
{
    // A 2 x N image, so rows and columns both matter; g and b are shifted
    // so that each plane carries its own values.
    const int32_t height = 2, width = 0x10000 / 2;
    const size_t count = size_t(height) * width;
    std::vector<Imf::Rgba> pixels(count);
    std::vector<uint32_t> floats(count);  // the r halves as the library reads them into FLOAT
    for (size_t i = 0; i < count; ++i) {
        pixels[i] = Imf::Rgba(fromBits(uint16_t(i)), fromBits(uint16_t(i + 1)), fromBits(uint16_t(i + 7)),
                              fromBits(uint16_t(i * 40503u)));
        const float f = pixels[i].r;
        std::memcpy(&floats[i], &f, sizeof f);
    }
    std::vector<Out> samples(4 * count), byName(count);
    Out* plane = samples.data();
    recordsToPlanes(RecordStrip<Out>{pixels.data(), width, height, plane, plane + count, plane + 2 * count,
                                     plane + 3 * count, height},
                    0, width);
    channelStripToPlane(ChannelStrip<Out>{{floats.data(), false, 1, 1}, width, 0, 0, height, width, byName.data(), height});
    const bool isDouble = sizeof(Out) == sizeof(double);
    std::vector<Imf::Rgba> back(count);
    planesToRgba(PlaneImageOf<Out>{plane, height, width, int64_t(count), plane + 3 * count}, back.data());
    std::vector<half> channel(count), named(count);
    planeToChannel(PlaneRows{plane + 2 * count, isDouble, height, width, 0, height, 1, 1}, ChannelType::half,
                   channel.data());
    planeToChannel(PlaneRows{byName.data(), isDouble, height, width, 0, height, 1, 1}, ChannelType::half, named.data());
    for (size_t i = 0; i < count; ++i) {
        const std::string what = std::string(isDouble ? "double" : "single") + ", record " + std::to_string(i);
        ASSERT_EQ(std::memcmp(&back[i], &pixels[i], sizeof(Imf::Rgba)), 0) << what;
        ASSERT_EQ(bits(channel[i]), bits(pixels[i].b)) << what << ", the half channel copy";
        ASSERT_EQ(bits(named[i]), bits(pixels[i].r)) << what << ", read by name";
    }
}

TEST(Copies, EveryHalfSurvivesBothWays)
{
    everyHalfBothWays<double>();
    everyHalfBothWays<float>();
}

// A signaling NaN stays signaling from half to single (the library's
// conversion) and from single to double, and back; a double NaN whose
// payload lies below what single keeps comes back a quiet NaN.
TEST(Conversions, NaNsKeepTheirBits)
{
    const auto bits32 = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    const auto bits64 = [](double d) {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        return b;
    };
    const auto double64 = [](uint64_t b) {
        double d;
        std::memcpy(&d, &b, sizeof d);
        return d;
    };
    const struct {
        uint16_t half;
        uint32_t single;
        uint64_t wide;
    } table[] = {
        {0x7C01, 0x7F802000u, 0x7FF0040000000000ull},  // signaling, the smallest payload
        {0xFC01, 0xFF802000u, 0xFFF0040000000000ull},
        {0x7DFF, 0x7FBFE000u, 0x7FF7FC0000000000ull},  // signaling, the largest payload
        {0x7E00, 0x7FC00000u, 0x7FF8000000000000ull},  // quiet
        {0x7E01, 0x7FC02000u, 0x7FF8040000000000ull},
        {0xFFFF, 0xFFFFE000u, 0xFFFFFC0000000000ull},
    };
    for (const auto& row : table) {
        EXPECT_EQ(bits32(toSingle(fromBits(row.half))), row.single) << row.half;
        EXPECT_EQ(bits64(toDouble(fromBits(row.half))), row.wide) << row.half;
        EXPECT_EQ(bits(toHalf(double64(row.wide))), row.half) << row.half;
        float single;
        std::memcpy(&single, &row.single, sizeof single);
        EXPECT_EQ(bits(toHalf(single)), row.half) << row.half;
        EXPECT_EQ(bits32(narrow(double64(row.wide))), row.single) << row.half;
    }
    EXPECT_EQ(bits32(narrow(double64(0x7FF0000000000001ull))), 0x7FC00000u);
    EXPECT_EQ(bits32(narrow(double64(0xFFF0000010000000ull))), 0xFFC00000u);
    EXPECT_EQ(bits(toHalf(double64(0x7FF0000000000001ull))), 0x7E00);
}

TEST(PlanesToRgba, SingleGivesTheHalvesOfDouble)
{
    std::vector<float> single = {0.1f, 65519.99f, -3e-8f, 1e30f, 1 + 0x1p-11f, -0.0f};
    std::vector<double> widened(single.begin(), single.end());
    std::vector<Imf::Rgba> a(single.size()), b(single.size());
    planesToRgba(SinglePlaneImage{single.data(), 2, 3, 0}, a.data());
    planesToRgba(PlaneImage{widened.data(), 2, 3, 0}, b.data());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Imf::Rgba)), 0);
}

// A channel's samples land in the column-major plane, a subsampled one
// repeated over its block; float bits and uints come out exactly.
TEST(ChannelToPlane, SubsampledFloatAndUintSamples)
{
    // 2 x 2 sampling of a 4 x 6 window: 2 rows of 3 samples.
    const float floats[] = {1e5f, -3.4e38f, 1.4e-45f, -0.0f, INFINITY, 0.1f};
    std::vector<uint32_t> bits(6);
    std::memcpy(bits.data(), floats, sizeof floats);
    std::vector<double> plane(24, -7.0);
    channelToPlane(ChannelSamples{bits.data(), false, 2, 2}, 4, 6, plane.data());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) {
            const double want = double(floats[(r / 2) * 3 + c / 2]);
            EXPECT_EQ(std::memcmp(&plane[size_t(c * 4 + r)], &want, sizeof want), 0) << r << ", " << c;
        }
    const std::vector<uint32_t> ids = {16777217u, 4294967295u, 0u, 7u, 123456789u, 1u};
    std::vector<double> idPlane(6);
    channelToPlane(ChannelSamples{ids.data(), true, 1, 1}, 2, 3, idPlane.data());
    EXPECT_EQ(idPlane, (std::vector<double>{16777217.0, 7.0, 4294967295.0, 123456789.0, 0.0, 1.0}));
}

}  // namespace
