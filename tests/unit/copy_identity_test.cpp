// The fast copies give exactly what the straightforward loops give: every
// record and sample bit for bit, on every shape, every half and a dense set
// of doubles and singles. Each instruction set is checked on its own.
#include "channel_copy.h"
#include "copy_kernels.h"
#include "pixel_copy.h"
#include "record_copies.h"
#include "reference_copies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The ways to run each copy: as the plug-ins call it, and each kernel set.
template <typename Sample>
using SaveCopy = std::function<int64_t(const PlaneImageOf<Sample>&, Imf::Rgba*)>;

// Each returns the count of samples that overflowed half.
template <typename Sample>
std::vector<std::pair<std::string, SaveCopy<Sample>>> saveCopies()
{
    using Image = PlaneImageOf<Sample>;
    std::vector<std::pair<std::string, SaveCopy<Sample>>> copies = {
        {"dispatched", [](const Image& i, Imf::Rgba* p) { return planesToRgba(i, p); }},
        // strips of 5 rows, as halfsave hands the image to the library
        {"dispatched in strips", [](const Image& i, Imf::Rgba* p) {
             int64_t overflows = 0;
             for (int32_t y = 0; y < i.height; y += 5)
                 overflows += planesToRgbaRows(i, y, std::min(y + 5, i.height), p + int64_t(y) * i.width);
             return overflows;
         }},
        {"portable", [](const Image& i, Imf::Rgba* p) {
             return kernels::planesToRgbaPortable(i, {0, i.height}, p, 0, i.width);
         }},
    };
    if (kernels::haveAvxF16C())
        copies.push_back({"f16c", [](const Image& i, Imf::Rgba* p) {
                              const kernels::RowRange all{0, i.height};
                              int64_t overflows = 0;
                              const int64_t done = kernels::planesToRgbaF16C(i, all, p, overflows);
                              return overflows + kernels::planesToRgbaPortable(i, all, p, done, i.width);
                          }});
    return copies;
}

using LoadCopy = std::function<void(const Imf::Rgba*, int32_t, int32_t, double*)>;

std::vector<std::pair<std::string, LoadCopy>> loadCopies()
{
    std::vector<std::pair<std::string, LoadCopy>> copies = {
        {"dispatched", [](const Imf::Rgba* p, int32_t h, int32_t w, double* s) { rgbaToPlanes(p, h, w, s); }},
        {"portable", [](const Imf::Rgba* p, int32_t h, int32_t w, double* s) {
             kernels::rgbaToPlanesPortable(p, h, w, s, 0, w);
         }},
    };
    if (kernels::haveAvxF16C())
        copies.push_back({"f16c", [](const Imf::Rgba* p, int32_t h, int32_t w, double* s) {
                              kernels::rgbaToPlanesPortable(p, h, w, s, kernels::rgbaToPlanesF16C(p, h, w, s, 0, w), w);
                          }});
    // in pieces of columns, as threads share a load: 5 columns, then 11,
    // then the rest, none on a block's edge
    copies.push_back({"column pieces", [](const Imf::Rgba* p, int32_t h, int32_t w, double* s) {
                          const int64_t a = std::min<int64_t>(5, w), b = std::min<int64_t>(16, w);
                          rgbaToPlanesColumns(p, h, w, s, 0, a);
                          rgbaToPlanesColumns(p, h, w, s, a, b);
                          rgbaToPlanesColumns(p, h, w, s, b, w);
                      }});
    return copies;
}

// The samples that the library's conversion turned from finite into +-Inf.
template <typename Sample>
int64_t overflowsIn(const PlaneImageOf<Sample>& image, const std::vector<Imf::Rgba>& records)
{
    int64_t count = 0;
    const auto became = [&count](Sample sample, half h) { count += std::isfinite(sample) && h.isInfinity(); };
    for (size_t i = 0; i < records.size(); ++i) {
        const int64_t at = int64_t(i % image.width) * image.height + int64_t(i / image.width);
        became(image.samples[at], records[i].r);
        became(image.samples[at + image.planeOffset], records[i].g);
        became(image.samples[at + 2 * image.planeOffset], records[i].b);
        if (image.alpha) became(image.alpha[at], records[i].a);
    }
    return count;
}

// Records compared as raw bits: NaN payloads and signs of zero count; and
// the count of samples that overflowed half.
template <typename Sample>
void expectSameRecords(const std::vector<Sample>& samples, int32_t height, int32_t width, bool colour,
                       const Sample* alpha = nullptr)
{
    PlaneImageOf<Sample> image{samples.data(), height, width, colour ? int64_t(height) * width : 0};
    image.alpha = alpha;
    std::vector<Imf::Rgba> want(size_t(height) * width);
    referencePlanesToRgba(image, want.data());
    const int64_t overflows = overflowsIn(image, want);
    for (const auto& copy : saveCopies<Sample>()) {
        std::vector<Imf::Rgba> got(want.size(), Imf::Rgba(half(-7.0f), half(-7.0f), half(-7.0f), half(-7.0f)));
        EXPECT_EQ(copy.second(image, got.data()), overflows)
            << copy.first << " counts the overflows of " << height << " x " << width << (colour ? " colour" : " gray")
            << (alpha ? " with alpha" : "");
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(Imf::Rgba)), 0)
                << copy.first << ", " << height << " x " << width << (colour ? " colour" : " gray")
                << (alpha ? " with alpha" : "") << ", record "
                << i << ": r " << got[i].r.bits() << " want " << want[i].r.bits() << ", sample "
                << samples[(i % width) * height + i / width];
        }
    }
}

void expectSameSamples(const std::vector<Imf::Rgba>& pixels, int32_t height, int32_t width)
{
    std::vector<double> want(size_t(3) * height * width);
    referenceRgbaToPlanes(pixels.data(), height, width, want.data());
    for (const auto& copy : loadCopies()) {
        std::vector<double> got(want.size(), -7.0);
        copy.second(pixels.data(), height, width, got.data());
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(double)), 0)
                << copy.first << ", " << height << " x " << width << ", sample " << i;
    }
}

double fromBits64(uint64_t b)
{
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

float fromBits32(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

uint32_t fromBits32Inverse(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The library's half of a sample: a double rounded to single first, as
// every save rounds it; a double NaN taken to single by its bits, the top
// 23 bits of its payload (a quiet NaN when they are all 0), written out
// here rather than taken from the copies' own narrowing.
half libraryHalf(float sample) { return half(sample); }
half libraryHalf(double sample)
{
    if (!std::isnan(sample)) return half(static_cast<float>(sample));
    uint64_t b;
    std::memcpy(&b, &sample, sizeof b);
    const uint32_t payload = uint32_t(b >> 29) & 0x7fffffu;
    return half(fromBits32((uint32_t(b >> 63) << 31) | 0x7f800000u | (payload ? payload : 0x400000u)));
}

// Shapes around the block sizes (4 rows, 8 columns): thin, prime, whole
// blocks and one past.
const std::vector<std::pair<int32_t, int32_t>> shapes = {
    {1, 1}, {1, 37}, {37, 1}, {2, 3}, {4, 8}, {5, 9}, {3, 16}, {8, 7}, {7, 13}, {13, 7}, {31, 17}, {64, 64}, {3, 1001}, {1001, 3},
};

TEST(FastCopies, SaveMatchesStraightLoopsOnEveryShape)
{
    std::mt19937_64 random(1);
    std::normal_distribution<double> value(0.0, 1000.0);
    // Beyond half, around its edge and Inf, which is no overflow: 65519.999
    // is single's 65520, 1e300 single's Inf.
    const double edges[] = {7e4, -1e6, 65520.0, 65519.999, -65519.0, 65504.0, 1e300, -HUGE_VAL, HUGE_VAL};
    std::uniform_int_distribution<size_t> pick(0, std::size(edges) * 4 - 1);
    for (const auto& shape : shapes) {
        std::vector<double> samples(size_t(3) * shape.first * shape.second);
        for (double& s : samples) {
            const size_t k = pick(random);
            s = k < std::size(edges) ? edges[k] : value(random);
        }
        samples[samples.size() / 2] = std::nan("");
        expectSameRecords(samples, shape.first, shape.second, true);
        expectSameRecords(samples, shape.first, shape.second, false);
        std::vector<float> singles(samples.begin(), samples.end());
        expectSameRecords(singles, shape.first, shape.second, true);
        expectSameRecords(singles, shape.first, shape.second, false);
        // An alpha plane, with a NaN of its own: the last plane of the
        // samples read as alpha.
        const size_t plane = size_t(shape.first) * shape.second;
        samples[2 * plane + plane / 3] = std::nan("");
        singles.assign(samples.begin(), samples.end());
        expectSameRecords(samples, shape.first, shape.second, true, samples.data() + 2 * plane);
        expectSameRecords(samples, shape.first, shape.second, false, samples.data() + 2 * plane);
        expectSameRecords(singles, shape.first, shape.second, true, singles.data() + 2 * plane);
        expectSameRecords(singles, shape.first, shape.second, false, singles.data() + 2 * plane);
    }
}

// Records of random bits: NaNs with every kind of payload among them.
std::vector<Imf::Rgba> randomRecords(size_t count, std::mt19937& random)
{
    std::vector<Imf::Rgba> records(count);
    for (Imf::Rgba& p : records) {
        p.r.setBits(uint16_t(random()));
        p.g.setBits(uint16_t(random()));
        p.b.setBits(uint16_t(random()));
        p.a.setBits(uint16_t(random()));
    }
    return records;
}

TEST(FastCopies, LoadMatchesStraightLoopsOnEveryShape)
{
    std::mt19937 random(2);
    for (const auto& shape : shapes) {
        std::vector<Imf::Rgba> pixels(size_t(shape.first) * shape.second);
        for (Imf::Rgba& p : pixels) {
            p.r.setBits(uint16_t(random()));
            p.g.setBits(uint16_t(random()));
            p.b.setBits(uint16_t(random()));
            p.a.setBits(uint16_t(random()));
        }
        expectSameSamples(pixels, shape.first, shape.second);
    }
}

// The library's single of a half (Imath's table) and that single's double,
// the latter built from the half's own bits: a NaN keeps its sign, its
// payload and whether it signals.
inline double expected(half h, double*)
{
    if (!h.isNan()) return double(float(h));
    const uint64_t b = h.bits();
    return fromBits64(((b >> 15) << 63) | (uint64_t(0x7ff) << 52) | ((b & 0x3ff) << 42));
}
inline float expected(half h, float*) { return float(h); }

// What the straight loop puts at sample `to` of planes `plane` apart for
// one record; gray puts r in all three.
template <typename Out>
void wantRecord(std::vector<Out>& want, int64_t to, int64_t plane, const Imf::Rgba& r, bool alpha, bool gray)
{
    Out* kind = nullptr;
    want[size_t(to)] = expected(r.r, kind);
    want[size_t(to + plane)] = expected(gray ? r.r : r.g, kind);
    want[size_t(to + 2 * plane)] = expected(gray ? r.r : r.b, kind);
    if (alpha) want[size_t(to + 3 * plane)] = expected(r.a, kind);
}

// A strip of records laid onto part of larger planes, as a load lays each
// strip: rows of a wider record row, planes taller than the strip, with
// and without alpha, as doubles and singles, by each kernel set, bit for
// bit the straight loop; nothing outside the strip's place is touched.
template <typename Out>
void expectStripsLikeTheLoop(const std::vector<Imf::Rgba>& records, int64_t stride, int64_t rows, int64_t columns,
                             bool alpha)
{
    const int64_t planeRows = rows + 7, planeColumns = columns + 3, plane = planeRows * planeColumns;
    const int64_t at = 5 + 2 * planeRows;  // the strip lands at row 5, column 2
    std::vector<std::pair<std::string, std::function<void(const RecordStrip<Out>&)>>> kernelsets = {
        {"dispatched", [&](const RecordStrip<Out>& s) { recordsToPlanes(s, 0, columns); }},
        {"portable", [&](const RecordStrip<Out>& s) { kernels::recordsToPlanesPortable(s, 0, columns); }},
    };
    if (kernels::haveAvxF16C())
        kernelsets.push_back({"f16c", [&](const RecordStrip<Out>& s) {
                                  kernels::recordsToPlanesPortable(s, kernels::recordsToPlanesF16C(s, 0, columns),
                                                                   columns);
                              }});
    for (const auto& k : kernelsets) {
        std::vector<Out> got(size_t(4 * plane), Out(-7));
        Out* p = got.data() + at;
        k.second(RecordStrip<Out>{records.data() + 1, stride, rows, p, p + plane, p + 2 * plane,
                                  alpha ? p + 3 * plane : nullptr, planeRows});
        std::vector<Out> want(size_t(4 * plane), Out(-7));
        for (int64_t y = 0; y < rows; ++y)
            for (int64_t x = 0; x < columns; ++x) {
                wantRecord(want, at + x * planeRows + y, plane, records[size_t(1 + y * stride + x)], alpha, false);
            }
        ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(Out)), 0)
            << k.first << " " << rows << " x " << columns << (alpha ? " with alpha" : "");
    }
}

TEST(FastCopies, StripsLandOnPartOfThePlanesAsTheLoopPutsThem)
{
    std::mt19937 random(3);
    for (const auto& shape : shapes) {
        const int64_t rows = shape.first, columns = shape.second, stride = columns + 9;
        const std::vector<Imf::Rgba> records = randomRecords(size_t(rows * stride + 1), random);
        for (bool alpha : {false, true}) {
            expectStripsLikeTheLoop<double>(records, stride, rows, columns, alpha);
            expectStripsLikeTheLoop<float>(records, stride, rows, columns, alpha);
        }
    }
}

// A column-major strip of records laid onto part of larger planes, as a
// one-thread load lays each strip: columns stride records apart, planes
// taller and wider than the strip, the columns [x0, x1) in pieces as the
// threads take them, with and without alpha, gray (r in all three) or
// not, as doubles and singles, by each kernel set, bit for bit the
// straight loop; nothing outside the pieces' place is touched.
template <typename Out>
void expectColumnsLikeTheLoop(const std::vector<Imf::Rgba>& records, int64_t stride, int64_t rows, int64_t columns,
                              bool alpha, bool gray)
{
    const int64_t planeRows = rows + 7, planeColumns = columns + 3, plane = planeRows * planeColumns;
    const int64_t at = 5 + 2 * planeRows;  // the strip lands at row 5, column 2
    const int64_t x0 = columns / 3, x1 = columns - columns / 4;  // the pieces [0, x0), [x0, x1) and [x1, columns)
    using Strip = RecordColumns<Out>;
    using Columns = std::function<void(const Strip&, int64_t, int64_t)>;
    std::vector<std::pair<std::string, Columns>> kernelsets = {
        {"dispatched", [](const Strip& s, int64_t a, int64_t b) { recordColumnsToPlanes(s, a, b); }},
        {"portable", [](const Strip& s, int64_t a, int64_t b) { kernels::recordColumnsToPlanesPortable(s, a, b); }},
    };
    if (kernels::haveAvxF16C())
        kernelsets.push_back(
            {"f16c", [](const Strip& s, int64_t a, int64_t b) { kernels::recordColumnsToPlanesF16C(s, a, b); }});
    for (const auto& k : kernelsets) {
        std::vector<Out> got(size_t(4 * plane), Out(-7));
        Out* p = got.data() + at;
        const Strip strip{{records.data() + 1, stride, rows, p, p + plane, p + 2 * plane,
                           alpha ? p + 3 * plane : nullptr, planeRows},
                          gray};
        k.second(strip, x0, x1);
        k.second(strip, 0, x0);
        k.second(strip, x1, columns);
        std::vector<Out> want(size_t(4 * plane), Out(-7));
        for (int64_t x = 0; x < columns; ++x)
            for (int64_t y = 0; y < rows; ++y) {
                wantRecord(want, at + x * planeRows + y, plane, records[size_t(1 + x * stride + y)], alpha, gray);
            }
        ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(Out)), 0)
            << k.first << " " << rows << " x " << columns << (alpha ? " with alpha" : "") << (gray ? " gray" : "");
    }
}

template <typename Out>
void expectColumnsLikeTheLoop(const std::vector<Imf::Rgba>& records, int64_t stride, int64_t rows, int64_t columns)
{
    for (bool alpha : {false, true})
        for (bool gray : {false, true}) expectColumnsLikeTheLoop<Out>(records, stride, rows, columns, alpha, gray);
}

TEST(FastCopies, ColumnStripsLandOnPartOfThePlanesAsTheLoopPutsThem)
{
    std::mt19937 random(4);
    for (const auto& shape : shapes) {
        // columns a few records more than their rows apart, as the load pads them
        const int64_t rows = shape.first, columns = shape.second, stride = rows + 5;
        const std::vector<Imf::Rgba> records = randomRecords(size_t(columns * stride + 1), random);
        expectColumnsLikeTheLoop<double>(records, stride, rows, columns);
        expectColumnsLikeTheLoop<float>(records, stride, rows, columns);
    }
}

TEST(FastCopies, EveryHalfLoadsFromColumnStripsAsTheLibraryConvertsIt)
{
    // 256 columns of 256 rows, all in whole groups of 8; each half, the
    // signaling NaNs and every payload among them, once in each channel.
    const int64_t side = 256, stride = side + 8;
    std::vector<Imf::Rgba> records(size_t(side * stride + 1));
    for (uint32_t i = 0; i < side * side; ++i) {
        Imf::Rgba& p = records[size_t(1 + (i / side) * stride + i % side)];
        p.r.setBits(uint16_t(i));
        p.g.setBits(uint16_t(i ^ 0x8000));
        p.b.setBits(uint16_t(i * 40503u));  // an odd factor: every value once
        p.a.setBits(uint16_t(~i));
    }
    expectColumnsLikeTheLoop<double>(records, stride, side, side);
    expectColumnsLikeTheLoop<float>(records, stride, side, side);
}

TEST(FastCopies, EveryHalfLoadsAsTheLibraryConvertsIt)
{
    // 256 x 256 records, all in whole blocks; each half once in each channel.
    const int32_t side = 256;
    std::vector<Imf::Rgba> pixels(size_t(side) * side);
    for (uint32_t i = 0; i < pixels.size(); ++i) {
        pixels[i].r.setBits(uint16_t(i));
        pixels[i].g.setBits(uint16_t(i ^ 0x8000));
        pixels[i].b.setBits(uint16_t(i * 40503u));  // an odd factor: every value once
    }
    expectSameSamples(pixels, side, side);
    // and the reference itself against the library's conversion
    std::vector<double> samples(size_t(3) * side * side);
    rgbaToPlanes(pixels.data(), side, side, samples.data());
    for (uint32_t i = 0; i < pixels.size(); ++i) {
        const double want = expected(pixels[i].r, &samples[0]);
        const double got = samples[(i % side) * side + i / side];
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "half " << i;
    }
}

// Doubles of every float exponent, mantissas near every half rounding
// boundary (ties, one below, one above, in the float and in the double
// bits), both signs, beyond the half range, subnormals of all three types,
// infinities and NaNs with assorted payloads.
std::vector<double> denseDoubles()
{
    // The specials first: the tests cut the list to whole columns at its end.
    std::vector<double> values;
    for (double v : {0.0, -0.0, 65504.0, 65519.99, 65520.0, 65536.0, 1e300, -1e300, 5.96e-8, 2.98e-8, 2.99e-8,
                     1e-300, 4.9e-324, -4.9e-324, HUGE_VAL, -HUGE_VAL})
        values.push_back(v);
    for (uint64_t payload : {1ull, 2ull, 1ull << 28, 1ull << 29, 1ull << 42, (1ull << 51) - 1, 1ull << 51, (1ull << 52) - 1})
        for (uint64_t sign = 0; sign < 2; ++sign) values.push_back(fromBits64((sign << 63) | (0x7ffull << 52) | payload));
    const uint64_t low29[] = {0, 1, 0x0fffffff, 0x10000000, 0x10000001, 0x1fffffff};
    for (uint64_t sign = 0; sign < 2; ++sign)
        for (uint64_t exponent = 1023 - 127 - 30; exponent <= 1023 + 128; ++exponent)
            for (uint64_t top = 0; top < 1024; ++top)          // the 10 bits a half keeps
                for (uint64_t next : {0u, 1u, 2u, 3u})        // tie and rounding bits below them
                    for (uint64_t low : low29) {
                        const uint64_t mantissa = (top << 42) | (next << 40) | (uint64_t(0x55) << 29) * (next & 1) | low;
                        values.push_back(fromBits64((sign << 63) | (exponent << 52) | (mantissa & ((1ull << 52) - 1))));
                    }
    return values;
}

TEST(FastCopies, DenseDoublesSaveAsHalfOfFloat)
{
    std::vector<double> values = denseDoubles();
    const int32_t height = 1024;
    const int32_t width = int32_t(values.size() / (3 * height));
    values.resize(size_t(3) * height * width);
    expectSameRecords(values, height, width, true);
    // Alpha takes the same conversion: the dense values as the alpha plane.
    const std::vector<double> colours(values.rbegin(), values.rend());
    expectSameRecords(colours, height, width, true, values.data());
    // and the reference against the library's conversion, sample by sample
    std::vector<Imf::Rgba> pixels(size_t(height) * width);
    planesToRgba(PlaneImage{values.data(), height, width, int64_t(height) * width}, pixels.data());
    for (int64_t i = 0; i < int64_t(height) * width; ++i) {
        const half want = libraryHalf(values[i]);
        const Imf::Rgba& p = pixels[(i % height) * width + i / height];
        ASSERT_EQ(p.r.bits(), want.bits()) << "double " << values[i];
    }
}

// Every single-precision value, signaling NaNs included, in batches of 2^24
// (every 16th batch under the sanitizers, which make this slow).
TEST(FastCopies, EverySingleSavesAsTheLibraryConvertsIt)
{
    const int32_t height = 4096, width = 1366;  // 3 planes: 2^24 samples a batch, plus a little
    const int64_t plane = int64_t(height) * width;
    std::vector<float> samples(3 * size_t(plane));
    std::vector<Imf::Rgba> pixels(static_cast<size_t>(plane));
#ifdef HALFEXR_SANITIZED
    const uint64_t stride = 16;
#else
    const uint64_t stride = 1;
#endif
    for (uint64_t start = 0; start < (1ull << 32); start += stride * uint64_t(3 * plane)) {
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = fromBits32(uint32_t(start + i));
        // The green plane serves as alpha too, so that every single also
        // goes through the alpha conversion.
        SinglePlaneImage image{samples.data(), height, width, plane};
        image.alpha = samples.data() + plane;
        planesToRgba(image, pixels.data());
        for (int c = 0; c < 4; ++c)
            for (int64_t x = 0; x < width; ++x)
                for (int64_t y = 0; y < height; ++y) {
                    const float sample = samples[(c == 3 ? 1 : c) * plane + x * height + y];
                    const Imf::Rgba& p = pixels[y * width + x];
                    const uint16_t got = (c == 0 ? p.r : c == 1 ? p.g : c == 2 ? p.b : p.a).bits();
                    if (got != half(sample).bits())
                        FAIL() << "float bits " << fromBits32Inverse(sample) << ": got " << got << ", want "
                               << half(sample).bits();
                }
    }
}

// The save's copy of a plane into a half channel, a strip of rows at a
// time: the rows firstRow, firstRow + ys, ... below endRow and every xs-th
// column, each sample bit for bit the library's conversion of its single,
// and the count of the finite samples that became +-Inf. Dispatched as the
// writer calls it, and with AVX and F16C alone where the processor has
// them; nothing beyond the strip's samples is written.
template <typename Sample>
void expectSameHalves(const std::vector<Sample>& plane, int64_t height, int64_t width, int64_t firstRow, int64_t endRow,
                      int xs, int ys)
{
    const PlaneRows rows{plane.data(), sizeof(Sample) == sizeof(double), height, width, firstRow, endRow, xs, ys};
    const int64_t across = (width + xs - 1) / xs, down = (endRow - firstRow + ys - 1) / ys;
    std::vector<uint16_t> want(size_t(across * down + 8), 0x7e01);  // a NaN no copy writes
    int64_t overflows = 0;
    for (int64_t i = 0; i < down; ++i)
        for (int64_t j = 0; j < across; ++j) {
            const Sample sample = plane[size_t(firstRow + i * ys + j * xs * height)];
            const half h = libraryHalf(sample);
            want[size_t(i * across + j)] = h.bits();
            overflows += std::isfinite(sample) && h.isInfinity();
        }
    std::vector<std::pair<std::string, std::function<int64_t(half*)>>> copies = {
        {"dispatched", [&](half* out) { return planeToChannel(rows, ChannelType::half, out); }},
    };
    if (kernels::haveAvxF16C())
        copies.push_back({"f16c", [&](half* out) {
                              int64_t count = 0;
                              const int64_t done = kernels::planeRowsToHalfF16C<Sample>(rows, out, count);
                              EXPECT_EQ(done, across - across % kernels::blockColumns);
                              // the columns it leaves, by the library's conversion
                              for (int64_t i = 0; i < down; ++i)
                                  for (int64_t j = done; j < across; ++j) {
                                      const Sample v = plane[size_t(firstRow + i * ys + j * xs * height)];
                                      out[i * across + j] = toHalf(v);
                                      count += overflowsHalf(v);
                                  }
                              return count;
                          }});
    for (const auto& copy : copies) {
        std::vector<uint16_t> got(want.size(), 0x7e01);
        const int64_t counted = copy.second(reinterpret_cast<half*>(got.data()));
        const std::string what = copy.first + ", " + std::to_string(height) + " x " + std::to_string(width) + " rows " +
                                 std::to_string(firstRow) + " to " + std::to_string(endRow) + " sampled " +
                                 std::to_string(xs) + " x " + std::to_string(ys);
        EXPECT_EQ(counted, overflows) << what;
        for (size_t k = 0; k < want.size(); ++k)
            ASSERT_EQ(got[k], want[k]) << what << ", half " << k << " of " << across << " x " << down;
    }
}

// Strips of every shape: whole, inside the plane off the vector's groups
// of 4 rows, and a few rows; with and without sampling; the edges of half
// and NaNs (a signaling one in single) among normal samples.
template <typename Sample>
void halvesOfEveryShape()
{
    std::mt19937_64 random(5);
    std::normal_distribution<double> value(0.0, 1000.0);
    const double edges[] = {7e4, -1e6, 65520.0, 65519.999, -65519.0, 65504.0, 1e300, -HUGE_VAL, HUGE_VAL, 1e-7, -0.0};
    std::uniform_int_distribution<size_t> pick(0, std::size(edges) * 4 - 1);
    for (const auto& shape : shapes) {
        const int64_t height = shape.first, width = shape.second;
        std::vector<Sample> plane(size_t(height * width));
        for (Sample& v : plane) {
            const size_t k = pick(random);
            v = Sample(k < std::size(edges) ? edges[k] : value(random));
        }
        plane[plane.size() / 2] = std::numeric_limits<Sample>::quiet_NaN();
        if (sizeof(Sample) == sizeof(float)) {
            const uint32_t signaling = 0x7f800001u;  // a NaN the hardware would quiet
            std::memcpy(&plane[plane.size() / 3], &signaling, 4);
        }
        const std::pair<int64_t, int64_t> strips[] = {{0, height},
                                                      {std::min<int64_t>(1, height), std::max<int64_t>(1, height - 2)},
                                                      {height / 2, std::min(height, height / 2 + 5)}};
        for (const auto& strip : strips)
            for (const auto& sampling : {std::pair<int, int>{1, 1}, {2, 1}, {1, 2}, {3, 2}})
                if (strip.first < strip.second)
                    expectSameHalves(plane, height, width, strip.first, strip.second, sampling.first, sampling.second);
    }
}

TEST(FastCopies, HalfChannelStripsMatchTheLibraryOnEveryShape)
{
    halvesOfEveryShape<double>();
    halvesOfEveryShape<float>();
}

TEST(FastCopies, DenseDoublesSaveToHalfChannelsAsHalfOfFloat)
{
    std::vector<double> values = denseDoubles();
    const int64_t height = 1024;
    values.resize(size_t(values.size() / height * height));
    const int64_t width = int64_t(values.size()) / height;
    expectSameHalves(values, height, width, 0, height, 1, 1);
    expectSameHalves(values, height, width, 3, height - 1, 1, 1);
}

// Every single-precision value, signaling NaNs included, through the half
// channel copy in batches of 2^24 (every 16th batch under the sanitizers).
TEST(FastCopies, EverySingleSavesToAHalfChannelAsTheLibraryConvertsIt)
{
    const int64_t height = 4096, width = 4096;
    std::vector<float> plane(size_t(height * width));
    std::vector<half> out(plane.size());
#ifdef HALFEXR_SANITIZED
    const uint64_t stride = 16;
#else
    const uint64_t stride = 1;
#endif
    for (uint64_t start = 0; start < (1ull << 32); start += stride * plane.size()) {
        for (size_t i = 0; i < plane.size(); ++i) plane[i] = fromBits32(uint32_t(start + i));
        planeToChannel(PlaneRows{plane.data(), false, height, width, 0, height, 1, 1}, ChannelType::half, out.data());
        for (int64_t x = 0; x < width; ++x)
            for (int64_t y = 0; y < height; ++y) {
                const float sample = plane[size_t(x * height + y)];
                const uint16_t got = out[size_t(y * width + x)].bits();
                if (got != half(sample).bits())
                    FAIL() << "float bits " << fromBits32Inverse(sample) << ": got " << got << ", want "
                           << half(sample).bits();
            }
    }
}

}  // namespace
