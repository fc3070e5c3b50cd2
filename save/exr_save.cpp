#include "exr_save.h"

#include "replacing_file.h"

#include <ImfHeader.h>
#include <ImfRgbaFile.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <new>

namespace {

void writePixels(Imf::OStream& stream, const Imf::Rgba* pixels, int32_t height, int32_t width)
{
    const Imf::Header header(width, height, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y,
                             Imf::PIZ_COMPRESSION);
    // No worker threads: a host may unload the plug-in at any time.
    Imf::RgbaOutputFile file(stream, header, Imf::WRITE_RGB, 0);
    file.setFrameBuffer(pixels, 1, size_t(width));
    file.writePixels(height);
    // Closing writes the chunk table; failures there land in the stream.
}

template <typename Sample>
SaveOutcome save(const char* name, const PlaneImageOf<Sample>& image) noexcept
{
    SaveOutcome outcome;
    const int32_t height = image.height;
    const int32_t width = image.width;
    const uint64_t count = uint64_t(height) * uint64_t(width);
    if (height < 1 || width < 1 || count > SIZE_MAX / sizeof(Imf::Rgba)) {
        outcome.status = SaveStatus::tooLarge;
        outcome.reason.format("%d x %d pixels do not fit in memory", height, width);
        return outcome;
    }
    try {
        std::unique_ptr<Imf::Rgba[]> pixels(new Imf::Rgba[size_t(count)]);
        planesToRgba(image, pixels.get());
        ReplacingFile output;
        if (!output.open(name, outcome.reason)) {
            outcome.status = SaveStatus::writeFailed;
            return outcome;
        }
        DescriptorStream stream(output.fd(), name);
        writePixels(stream, pixels.get(), height, width);
        if (!output.commit(stream.error(), outcome.reason)) outcome.status = SaveStatus::writeFailed;
    } catch (const std::bad_alloc&) {
        outcome.status = SaveStatus::outOfMemory;
        outcome.reason.set("not enough memory");
    } catch (const std::exception& e) {
        outcome.status = SaveStatus::writeFailed;
        outcome.reason.set(e.what());
    } catch (...) {
        outcome.status = SaveStatus::writeFailed;
        outcome.reason.set("unknown error in the OpenEXR library");
    }
    return outcome;
}

}  // namespace

SaveOutcome saveRgbHalfExr(const char* name, const PlaneImage& image) noexcept { return save(name, image); }

SaveOutcome saveRgbHalfExr(const char* name, const SinglePlaneImage& image) noexcept { return save(name, image); }
