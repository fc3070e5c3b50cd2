// libFuzzer target: any bytes through the load path that halfload runs
// without the host, into host planes, for the first and the second part;
// for the channels R and A by name, as singles, of a small box at a second
// level; and through the header path that halfinfo runs.
#include "exr_info.h"
#include "exr_load.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int part = 1; part <= 2; ++part) {
        PartRequest request;
        request.number = part;
        LoadedImage image;
        const Outcome outcome = loadRgbaExrFromMemory(data, size, "input.exr", image, request);
        if (outcome.failure == Failure::noSuchPart) break;
    }
    // Channels by name, at their own precision.
    PartRequest named;
    named.channels = {"R", "A"};
    named.sampleClass = SampleClass::real32;
    named.levelX = named.levelY = 1;
    named.hasRegion = true;
    const int32_t box[4] = {-1, 0, 6, 3};
    std::copy(box, box + 4, named.region);
    ExrReader reader;
    if (reader.open(data, size, "input.exr", named).ok()) {
        std::vector<float> samples(size_t(reader.height()) * size_t(reader.width()) * 2);
        reader.read({samples.data(), samples.data() + samples.size() / 2});
    }
    ExrInfo info;
    readExrInfoFromMemory(data, size, "input.exr", info);
    return 0;
}
