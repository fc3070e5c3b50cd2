/*
 * Loads colour and file information through the cores for callers that hold a path or bytes in
 * memory. Both loaders empty the result, open a reader, and pass the open's outcome to
 * readAsRecords, which returns a failed one before it reads anything. Otherwise it reads four
 * double planes and interleaves them as half records.
 */
#include "core_reads.h"

#include "byte_source.h"

#include <vector>

namespace {

// The box as records, through double planes.
Outcome readAsRecords(ExrReader& reader, const Outcome& opened, LoadedImage& image) noexcept
{
    if (!opened.ok()) return opened;
    const size_t plane = size_t(reader.height()) * size_t(reader.width());
    std::vector<double> samples;
    Outcome outcome = guarded([&](Outcome&) { samples.resize(plane * 4); });
    if (!outcome.ok()) return outcome;
    std::vector<void*> planes;
    for (size_t k = 0; k < 4; ++k) planes.push_back(samples.data() + k * plane);
    outcome = reader.read(planes);
    if (!outcome.ok()) return outcome;
    return guarded([&](Outcome&) {
        image.pixels.reset(new Imf::Rgba[plane]);
        image.height = reader.height();
        image.width = reader.width();
        for (int64_t y = 0; y < image.height; ++y)
            for (int64_t x = 0; x < image.width; ++x) {
                // Planes run down columns, records along rows: with height 2 and width 3, the
                // pixel at x 1, y 0 is sample 2 of each plane and becomes record 1.
                const double* at = samples.data() + x * image.height + y;
                image.pixels[size_t(y * image.width + x)] =
                    Imf::Rgba(half(float(at[0])), half(float(at[plane])), half(float(at[2 * plane])),
                              half(float(at[3 * plane])));
            }
    });
}

}  // namespace

Outcome openFromMemory(ExrReader& reader, const void* data, size_t size, const char* name,
                       const PartRequest& request) noexcept
{
    std::unique_ptr<ByteSource> bytes;
    const Outcome made = guarded([&](Outcome&) { bytes = std::make_unique<MemoryBytes>(data, size); });
    // The reader takes over the MemoryBytes object, which holds only a pointer to data, so the
    // bytes themselves are not copied here.
    return made.ok() ? reader.open(std::move(bytes), name, request) : made;
}

Outcome loadRgbaExr(const char* name, LoadedImage& image, const PartRequest& request) noexcept
{
    ExrReader reader;
    // Emptied first, so that a failed load leaves no earlier picture behind.
    image = LoadedImage();
    return readAsRecords(reader, reader.open(name, request), image);
}

Outcome loadRgbaExrFromMemory(const void* data, size_t size, const char* name, LoadedImage& image,
                              const PartRequest& request) noexcept
{
    ExrReader reader;
    image = LoadedImage();
    return readAsRecords(reader, openFromMemory(reader, data, size, name, request), image);
}

Outcome readExrInfoFromMemory(const void* data, size_t size, const char* name, ExrInfo& info) noexcept
{
    MemoryBytes bytes(data, size);
    return readExrInfo(bytes, name, info);
}
