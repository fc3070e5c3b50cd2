// Writes an image as an OpenEXR file with half R, G, B channels, without the
// host: the plug-in and the tests both call it.
#pragma once

#include "pixel_copy.h"
#include "reason.h"

#include <climits>
#include <cstdint>

enum class SaveStatus { ok, tooLarge, outOfMemory, writeFailed };

struct SaveOutcome {
    SaveStatus status = SaveStatus::ok;
    Reason reason;  // the library's or the system's words when status is not ok
};

// The widest image that OpenEXR's readers take back: they refuse a file
// whose chunk of scan lines (32 for PIZ) holds more than INT_MAX bytes, so
// with 6 bytes a pixel (R, G, B half) a row holds at most 11184810 pixels.
constexpr int64_t linesPerPizChunk = 32;
constexpr int64_t bytesPerRgbPixel = 3 * 2;
constexpr int64_t maxSaveWidth = INT_MAX / (linesPerPizChunk * bytesPerRgbPixel);

// The file has fixed settings: scan lines in increasing Y, PIZ compression,
// channels R, G, B of type half, data window = display window =
// (0, 0)-(width - 1, height - 1), pixel aspect ratio 1. An image wider than
// maxSaveWidth is refused (tooLarge) before any file is opened. For double
// and float samples. Never throws.
template <typename Sample>
SaveOutcome saveRgbHalfExr(const char* name, const PlaneImageOf<Sample>& image) noexcept;
