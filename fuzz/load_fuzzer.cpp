// libFuzzer target: any bytes through the load path that halfload runs
// without the host, then through the copies into host planes, for the
// first part and, through the single-part view, for the second; for the
// channels R and A by name; and through the header path that halfinfo
// runs, its field names included.
#include "exr_info.h"
#include "exr_load.h"
#include "pixel_copy.h"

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
        if (outcome.failure == Failure::none) {
            std::vector<double> samples(size_t(image.height) * size_t(image.width) * 3);
            rgbaToPlanes(image.pixels.get(), image.height, image.width, samples.data());
            rgbaAlphaToPlane(image.pixels.get(), image.height, image.width, samples.data());
        }
        if (outcome.failure == Failure::noSuchPart) break;
    }
    // Channels by name, at their own precision.
    PartRequest named;
    named.channels = {"R", "A"};
    LoadedChannels channels;
    RgbaReader reader;
    if (reader.open(data, size, "input.exr", named).failure == Failure::none) reader.read(channels);
    ExrInfo info;
    readExrInfoFromMemory(data, size, "input.exr", info);
    for (const PartInfo& part : info.parts) fieldNames(part.attributeNames);  // as halfinfo makes its fields
    return 0;
}
