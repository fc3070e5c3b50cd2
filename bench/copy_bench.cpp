// Speed of the copies against a plain memcpy of the same bytes, the floor
// that memory bandwidth sets, and against the straightforward loops. Bytes
// counted: the host's samples plus the pixel records, read and written (the
// save's half channels are counted as records too, so that the rates
// compare).
#include "channel_copy.h"
#include "copy_kernels.h"
#include "pixel_copy.h"
#include "record_copies.h"
#include "reference_copies.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Shape {
    int32_t height, width;
    bool colour;
};

// HD and 4K, a tall thin and a wide thin image, each gray and colour.
const Shape shapes[] = {{1080, 1920, true}, {1080, 1920, false}, {2160, 3840, true}, {2160, 3840, false},
                        {16384, 96, true}, {96, 16384, true}};

int64_t samplesOf(const Shape& s) { return int64_t(s.height) * s.width * (s.colour ? 3 : 1); }
int64_t bytesMoved(const Shape& s) { return samplesOf(s) * 8 + int64_t(s.height) * s.width * 8; }

std::vector<double> someImage(const Shape& s)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(0.0, 4.0);
    std::vector<double> samples(size_t(samplesOf(s)));
    for (double& v : samples) v = value(random);
    return samples;
}

void label(benchmark::State& state, const Shape& s)
{
    state.SetBytesProcessed(state.iterations() * bytesMoved(s));
    state.SetLabel(std::to_string(s.height) + "x" + std::to_string(s.width) + (s.colour ? " colour" : " gray"));
}

void memcpySameBytes(benchmark::State& state)
{
    const Shape& s = shapes[state.range(0)];
    std::vector<char> from(size_t(bytesMoved(s) / 2)), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    label(state, s);
}

template <int kind>  // 0 reference, 1 dispatched, 2 portable only
void save(benchmark::State& state)
{
    const Shape& s = shapes[state.range(0)];
    const std::vector<double> samples = someImage(s);
    const PlaneImage image{samples.data(), s.height, s.width, s.colour ? int64_t(s.height) * s.width : 0};
    std::vector<Imf::Rgba> pixels(size_t(s.height) * s.width);
    for (auto _ : state) {
        if (kind == 0) referencePlanesToRgba(image, pixels.data());
        if (kind == 1) planesToRgba(image, pixels.data());
        if (kind == 2) kernels::planesToRgbaPortable(image, {0, s.height}, pixels.data(), 0, s.width);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * samplesOf(s));
    label(state, s);
}

// The save's copy as every save runs it: each plane into its half
// channel, 64 rows at a time (a gray image's one plane once, as the writer
// converts a plane that R, G and B share).
void saveChannels(benchmark::State& state)
{
    const Shape& s = shapes[state.range(0)];
    const std::vector<double> samples = someImage(s);
    const int planes = s.colour ? 3 : 1;
    const int64_t plane = int64_t(s.height) * s.width, rows = 64;
    std::vector<half> strips(size_t(planes * rows * s.width));
    for (auto _ : state) {
        for (int64_t y = 0; y < s.height; y += rows)
            for (int c = 0; c < planes; ++c) {
                const PlaneRows strip{samples.data() + c * plane, true, s.height, s.width, y,
                                      std::min<int64_t>(s.height, y + rows), 1, 1};
                planeToChannel(strip, ChannelType::half, strips.data() + c * rows * s.width);
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * samplesOf(s));
    label(state, s);
}

template <int kind>  // 0 reference, 1 dispatched, 2 portable only
void load(benchmark::State& state)
{
    const Shape& s = shapes[state.range(0)];
    std::vector<Imf::Rgba> pixels(size_t(s.height) * s.width);
    planesToRgba(PlaneImage{someImage(s).data(), s.height, s.width, int64_t(s.height) * s.width}, pixels.data());
    std::vector<double> samples(size_t(samplesOf(s)));
    for (auto _ : state) {
        if (kind == 0) referenceRgbaToPlanes(pixels.data(), s.height, s.width, samples.data());
        if (kind == 1) rgbaToPlanes(pixels.data(), s.height, s.width, samples.data());
        if (kind == 2) kernels::rgbaToPlanesPortable(pixels.data(), s.height, s.width, samples.data(), 0, s.width);
        benchmark::ClobberMemory();
    }
    label(state, s);
}

// The load's copy of column-major records (as one-thread loads decode
// them) onto the planes: no transposing, so that it runs near memcpy's
// speed of the same bytes.
template <int kind, typename Out>  // 1 dispatched, 2 portable only
void loadColumns(benchmark::State& state)
{
    const Shape& s = shapes[state.range(0)];
    const int64_t plane = int64_t(s.height) * s.width;
    std::vector<Imf::Rgba> records(static_cast<size_t>(plane));
    std::mt19937 random(5);
    for (Imf::Rgba& r : records) {
        r.r.setBits(uint16_t(random() % 0x7c00));
        r.g.setBits(uint16_t(random() % 0x7c00));
        r.b.setBits(uint16_t(random() % 0x7c00));
    }
    std::vector<Out> samples(size_t(3 * plane));
    const RecordColumns<Out> strip{
        {records.data(), s.height, s.height, samples.data(), samples.data() + plane, samples.data() + 2 * plane, nullptr,
         s.height},
        false};
    for (auto _ : state) {
        if (kind == 1) recordColumnsToPlanes(strip, 0, s.width);
        if (kind == 2) kernels::recordColumnsToPlanesPortable(strip, 0, s.width);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (3 * plane * int64_t(sizeof(Out)) + plane * 8));
    state.SetLabel(std::to_string(s.height) + "x" + std::to_string(s.width) + " colour");
}

// With an alpha plane: a fourth host sample a pixel. Items are host
// samples, so that the rate per sample compares with the colour copy's.
void saveWithAlpha(benchmark::State& state)
{
    const Shape& s = shapes[state.range(0)];
    const std::vector<double> samples = someImage(s);
    const std::vector<double> alpha(samples.begin(), samples.begin() + int64_t(s.height) * s.width);
    PlaneImage image{samples.data(), s.height, s.width, s.colour ? int64_t(s.height) * s.width : 0};
    image.alpha = alpha.data();
    std::vector<Imf::Rgba> pixels(size_t(s.height) * s.width);
    for (auto _ : state) {
        planesToRgba(image, pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (samplesOf(s) + int64_t(s.height) * s.width));
    state.SetBytesProcessed(state.iterations() * (bytesMoved(s) + int64_t(s.height) * s.width * 8));
    state.SetLabel(std::to_string(s.height) + "x" + std::to_string(s.width) + (s.colour ? " colour" : " gray") +
                   " + alpha");
}

constexpr int shapeCount = sizeof shapes / sizeof shapes[0];

BENCHMARK(memcpySameBytes)->DenseRange(0, shapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(save<1>)->Name("planesToRgba")->DenseRange(0, shapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(save<2>)->Name("planesToRgba_portable")->DenseRange(0, shapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(save<0>)->Name("planesToRgba_straight")->DenseRange(0, shapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(saveWithAlpha)->Name("planesToRgba_alpha")->DenseRange(0, shapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(saveChannels)->Name("planeToChannel_half")->DenseRange(0, shapeCount - 1)->Unit(benchmark::kMillisecond);
// A loaded image is always colour: the gray shapes would repeat the colour ones.
void colourShapes(benchmark::internal::Benchmark* b)
{
    for (int i = 0; i < shapeCount; ++i)
        if (shapes[i].colour) b->Arg(i);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(load<1>)->Name("rgbaToPlanes")->Apply(colourShapes);
BENCHMARK(load<2>)->Name("rgbaToPlanes_portable")->Apply(colourShapes);
BENCHMARK(load<0>)->Name("rgbaToPlanes_straight")->Apply(colourShapes);
BENCHMARK(loadColumns<1, double>)->Name("recordColumnsToPlanes")->Apply(colourShapes);
BENCHMARK(loadColumns<2, double>)->Name("recordColumnsToPlanes_portable")->Apply(colourShapes);
BENCHMARK(loadColumns<1, float>)->Name("recordColumnsToPlanes_single")->Apply(colourShapes);

}  // namespace

BENCHMARK_MAIN();
