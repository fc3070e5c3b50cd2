// libFuzzer target: any bytes through the load path that halfload runs
// without the host, into host planes, for the first and the second part;
// for the channels R and A by name, as singles, of a small box; for the
// colour of a second level; each of them again with the fill of the chunks
// that a file lacks, as 'Missing' asks; for the deep samples of the first
// three parts, again with 'Missing'; and through the header path that
// halfinfo runs, its field names included.
#include "core_reads.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The most pixels a result of a file that lacks chunks may have here. Such
// a file can ask for a result far larger than its bytes (a frame whose
// render stopped after its first chunk), which the plug-in's host refuses
// for memory when it does not fit; so does this, within the fuzzer's own
// limit. A whole file's result stays bounded by its bytes, and one beyond
// the limit is a finding.
constexpr size_t mostPixels = size_t(1) << 24;

// Opens, and reads into planes of doubles (room for any class) what fits.
Outcome readBounded(const uint8_t* data, size_t size, const PartRequest& request)
{
    ExrReader reader;
    const Outcome opened = openFromMemory(reader, data, size, "input.exr", request);
    const size_t plane = size_t(reader.height()) * size_t(reader.width());
    if (!opened.ok() || (reader.missingChunks() > 0 && plane > mostPixels)) return opened;
    const size_t planes = std::max<size_t>(4, request.channels.size());
    std::vector<double> samples(plane * planes);
    std::vector<void*> out;
    for (size_t k = 0; k < planes; ++k) out.push_back(samples.data() + k * plane);
    return reader.read(out);
}

void loadAll(const uint8_t* data, size_t size, bool fillMissing)
{
    const auto asked = [&](PartRequest request) {
        request.fillMissing = fillMissing;
        if (fillMissing) request.fill.assign(4, NAN);
        return request;
    };
    for (int part = 1; part <= 2; ++part) {
        PartRequest request;
        request.number = part;
        if (readBounded(data, size, asked(request)).failure == Failure::noSuchPart) break;
    }
    // Channels by name, at their own precision, as singles, of a box that
    // reaches outside most windows; and the colour of a second level.
    PartRequest named;
    named.channels = {"R", "A"};
    named.sampleClass = SampleClass::real32;
    named.hasRegion = true;
    const int32_t box[4] = {-1, 0, 6, 3};
    std::copy(box, box + 4, named.region);
    PartRequest level;
    level.levelX = level.levelY = 1;
    level.sampleClass = SampleClass::real32;
    for (const PartRequest& request : {named, level}) readBounded(data, size, asked(request));
}

// A deep part's samples, of the first three parts: the counts, then as
// many samples as they sum to; with fillMissing, of a file that lacks
// chunks too (those have none), within the bound of readBounded.
void loadSamples(const uint8_t* data, size_t size, bool fillMissing)
{
    for (int part = 1; part <= 3; ++part) {
        PartRequest deep;
        deep.number = part;
        deep.deepSamples = true;
        deep.fillMissing = fillMissing;
        ExrReader reader;
        if (!openFromMemory(reader, data, size, "input.exr", deep).ok()) continue;
        const size_t plane = size_t(reader.height()) * size_t(reader.width());
        if (reader.missingChunks() > 0 && plane > mostPixels) continue;
        std::vector<uint32_t> counts(plane);
        uint64_t total = 0;
        if (!reader.readCounts(counts.data(), total).ok()) continue;
        const size_t channels = reader.channels().size();
        std::vector<double> samples(size_t(total) * channels);
        std::vector<void*> columns;
        for (size_t k = 0; k < channels; ++k) columns.push_back(samples.data() + k * size_t(total));
        reader.readSamples(columns);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    loadAll(data, size, false);
    loadAll(data, size, true);
    loadSamples(data, size, false);
    loadSamples(data, size, true);
    ExrInfo info;
    readExrInfoFromMemory(data, size, "input.exr", info);
    for (const PartInfo& part : info.parts) fieldNames(part.attributeNames);  // as halfinfo makes its fields
    return 0;
}
