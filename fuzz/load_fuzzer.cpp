// libFuzzer target: any bytes through the load path that halfload runs
// without the host, into host planes, for the first and the second part;
// for the channels R and A by name, as singles, of a small box; for the
// colour of a second level; each of them again with the fill of the chunks
// that a file lacks, as 'Missing' asks; and through the header path that
// halfinfo runs, its field names included.
#include "core_reads.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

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
        LoadedImage image;
        const Outcome outcome = loadRgbaExrFromMemory(data, size, "input.exr", image, asked(request));
        if (outcome.failure == Failure::noSuchPart) break;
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
    for (const PartRequest& request : {named, level}) {
        ExrReader reader;
        if (!openFromMemory(reader, data, size, "input.exr", asked(request)).ok()) continue;
        const size_t plane = size_t(reader.height()) * size_t(reader.width());
        std::vector<float> samples(plane * 4);
        reader.read({samples.data(), samples.data() + plane, samples.data() + 2 * plane, samples.data() + 3 * plane});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    loadAll(data, size, false);
    loadAll(data, size, true);
    ExrInfo info;
    readExrInfoFromMemory(data, size, "input.exr", info);
    for (const PartInfo& part : info.parts) fieldNames(part.attributeNames);  // as halfinfo makes its fields
    return 0;
}
