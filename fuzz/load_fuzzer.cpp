// libFuzzer target: any bytes through the load path that halfload runs
// without the host, then through the copy into host planes.
#include "exr_load.h"
#include "pixel_copy.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadedImage image;
    const LoadOutcome outcome = loadRgbaExrFromMemory(data, size, "input.exr", image);
    if (outcome.status == LoadStatus::ok) {
        std::vector<double> samples(size_t(image.height) * size_t(image.width) * 3);
        rgbaToPlanes(image.pixels.get(), image.height, image.width, samples.data());
    }
    return 0;
}
