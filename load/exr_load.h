// Reads an OpenEXR file through the library's RGBA interface into a pixel
// buffer, without the host: the plug-in, the tests and the fuzzer call it.
#pragma once

#include "reason.h"

#include <ImfRgba.h>

#include <cstdint>
#include <memory>

enum class LoadStatus { ok, readFailed, damaged, unsupported, noColorChannels, badDataWindow, outOfMemory };

// The file's data window as a row-major pixel buffer: record 0 is the data
// window's top-left corner.
struct LoadedImage {
    std::unique_ptr<Imf::Rgba[]> pixels;
    int32_t height = 0;
    int32_t width = 0;
};

struct LoadOutcome {
    LoadStatus status = LoadStatus::ok;
    Reason reason;  // why, when status is not ok
};

// Largest pixel count whose result (three planes of doubles) still has a
// size that fits in size_t.
constexpr uint64_t maxLoadPixels = SIZE_MAX / (3 * sizeof(double));

// Fills image on success and leaves it empty otherwise. Never throws.
LoadOutcome loadRgbaExr(const char* name, LoadedImage& image) noexcept;

// The same for a file's bytes in memory; name is used in messages only.
LoadOutcome loadRgbaExrFromMemory(const void* data, size_t size, const char* name, LoadedImage& image) noexcept;
