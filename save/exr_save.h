// Writes an image as an OpenEXR file with half R, G, B channels, without the
// host: the plug-in and the tests both call it.
#pragma once

#include "pixel_copy.h"
#include "reason.h"

enum class SaveStatus { ok, tooLarge, outOfMemory, writeFailed };

struct SaveOutcome {
    SaveStatus status = SaveStatus::ok;
    Reason reason;  // the library's or the system's words when status is not ok
};

// The file has fixed settings: scan lines in increasing Y, PIZ compression,
// channels R, G, B of type half, data window = display window =
// (0, 0)-(width - 1, height - 1), pixel aspect ratio 1. Never throws.
SaveOutcome saveRgbHalfExr(const char* name, const PlaneImage& image) noexcept;
SaveOutcome saveRgbHalfExr(const char* name, const SinglePlaneImage& image) noexcept;
