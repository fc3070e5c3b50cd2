#include "exr_load.h"

#include "byte_source.h"
#include "exr_check.h"

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfRgbaFile.h>

#include <cstring>
#include <exception>
#include <new>

namespace {

// A file with none of R, G, B and Y would come back all black, which cannot
// be told from a real black image; name what it has instead.
bool hasColorChannels(const Imf::RgbaInputFile& file, LoadOutcome& outcome)
{
    if (file.channels() & (Imf::WRITE_RGB | Imf::WRITE_Y)) return true;
    char list[512] = "";
    size_t used = 0;
    const Imf::ChannelList& channels = file.header().channels();
    for (Imf::ChannelList::ConstIterator c = channels.begin(); c != channels.end(); ++c) {
        int n = std::snprintf(list + used, sizeof list - used, "%s%s", used ? ", " : "", c.name());
        if (n < 0 || size_t(n) >= sizeof list - used) break;
        used += size_t(n);
    }
    outcome.status = LoadStatus::noColorChannels;
    outcome.reason.format("it has no R, G, B or Y channel (its channels: %s)", used ? list : "none");
    return false;
}

// Width and height in 64 bits: max - min + 1 of two int32 corners can pass 2^31.
bool sizeDataWindow(const Imath::Box2i& window, LoadedImage& image, LoadOutcome& outcome)
{
    const int64_t width = int64_t(window.max.x) - window.min.x + 1;
    const int64_t height = int64_t(window.max.y) - window.min.y + 1;
    const char* problem = nullptr;
    if (width < 1 || height < 1)
        problem = "is empty or inverted";
    else if (width > INT32_MAX || height > INT32_MAX || uint64_t(width) * uint64_t(height) > maxLoadPixels)
        problem = "is too large to address";
    if (problem) {
        outcome.status = LoadStatus::badDataWindow;
        outcome.reason.format("its data window (%d, %d)-(%d, %d) %s", window.min.x, window.min.y,
                              window.max.x, window.max.y, problem);
        return false;
    }
    image.width = int32_t(width);
    image.height = int32_t(height);
    return true;
}

void readPixels(Imf::RgbaInputFile& file, LoadedImage& image)
{
    const Imath::Box2i& window = file.dataWindow();
    const size_t count = size_t(image.height) * size_t(image.width);
    image.pixels.reset(new Imf::Rgba[count]);
    // The library addresses pixel (x, y) as base + x + y * width; shift the
    // base so that the window's corner lands on record 0. Done on integers:
    // the shifted address may lie outside the buffer.
    const intptr_t shift = (intptr_t(window.min.x) + intptr_t(window.min.y) * intptr_t(image.width)) *
                           intptr_t(sizeof(Imf::Rgba));
    auto* base = reinterpret_cast<Imf::Rgba*>(reinterpret_cast<intptr_t>(image.pixels.get()) - shift);
    file.setFrameBuffer(base, 1, size_t(image.width));
    file.readPixels(window.min.y, window.max.y);
}

// Checks the layout first, so that a damaged or hostile header is refused
// before the RGBA interface sizes tables and buffers by it.
LoadOutcome loadFrom(ByteSource& source, const char* name, LoadedImage& image) noexcept
{
    LoadOutcome outcome;
    try {
        const CheckResult check = checkExrLayout(source, name, outcome.reason);
        if (check != CheckResult::ok) {
            outcome.status = check == CheckResult::unsupported  ? LoadStatus::unsupported
                             : check == CheckResult::readFailed ? LoadStatus::readFailed
                                                                : LoadStatus::damaged;
            return outcome;
        }
        SourceStream stream(source, name);
        Imf::RgbaInputFile file(stream, 0);  // no worker threads
        if (hasColorChannels(file, outcome) && sizeDataWindow(file.dataWindow(), image, outcome))
            readPixels(file, image);
    } catch (const std::bad_alloc&) {
        outcome.status = LoadStatus::outOfMemory;
        outcome.reason.set("not enough memory");
    } catch (const std::exception& e) {
        // The file was opened and its size known: unless the system failed a
        // read, what the library refuses is the file's content.
        outcome.status = source.readError ? LoadStatus::readFailed : LoadStatus::damaged;
        outcome.reason.set(e.what());
    } catch (...) {
        outcome.status = source.readError ? LoadStatus::readFailed : LoadStatus::damaged;
        outcome.reason.set("unknown error in the OpenEXR library");
    }
    if (outcome.status != LoadStatus::ok) image = LoadedImage();
    return outcome;
}

}  // namespace

LoadOutcome loadRgbaExr(const char* name, LoadedImage& image) noexcept
{
    FileBytes file;
    LoadOutcome outcome;
    if (!file.open(name, outcome.reason)) {
        outcome.status = LoadStatus::readFailed;
        image = LoadedImage();
        return outcome;
    }
    return loadFrom(file, name, image);
}

LoadOutcome loadRgbaExrFromMemory(const void* data, size_t size, const char* name, LoadedImage& image) noexcept
{
    MemoryBytes bytes(data, size);
    return loadFrom(bytes, name, image);
}
