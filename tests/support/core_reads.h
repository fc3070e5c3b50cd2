// The load and info cores as the unit tests and the fuzz target call them,
// beside what the plug-ins call: a file's bytes from memory, and a box's
// colour as one buffer of records.
#pragma once

#include "exr_info.h"
#include "exr_load.h"

#include <ImfRgba.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// ExrReader::open for bytes that the caller keeps alive.
Outcome openFromMemory(ExrReader& reader, const void* data, size_t size, const char* name,
                       const PartRequest& request = PartRequest()) noexcept;

// The box as a row-major pixel buffer: record 0 is its top-left corner.
struct LoadedImage {
    std::unique_ptr<Imf::Rgba[]> pixels;
    int32_t height = 0;
    int32_t width = 0;
};

// open and read of colour in one, through double planes.
Outcome loadRgbaExr(const char* name, LoadedImage& image, const PartRequest& request = PartRequest()) noexcept;
Outcome loadRgbaExrFromMemory(const void* data, size_t size, const char* name, LoadedImage& image,
                              const PartRequest& request = PartRequest()) noexcept;

// readExrInfo for bytes that the caller keeps alive.
Outcome readExrInfoFromMemory(const void* data, size_t size, const char* name, ExrInfo& info) noexcept;
