// The saves without the host, which the plug-in and the tests call: a file
// of one part as the layout describes it, or that part after the parts of
// an existing file, and the two-argument file of half R, G, B as the
// simplest such part. Each checks what it is given, opens the file and
// has the part writer (part_writer.h) write the part's header and pixels.
#pragma once

#include "outcome.h"
#include "part_layout.h"
#include "pixel_copy.h"

#include <ImfAttribute.h>
#include <ImfCompression.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What a call may set beyond the image: the compression and header
// attributes of the caller's (inserted as given, after the file's own).
// The saves take the settings by value: a caller that moves them in hands
// its attributes over, so that their values are not held twice.
struct SaveSettings {
    Imf::Compression compression = Imf::PIZ_COMPRESSION;
    int threads = 0;  // the library's worker threads for this call; 0 and 1: none
    std::vector<std::pair<std::string, std::shared_ptr<Imf::Attribute>>> attributes;
};

// The two-argument file: one part of scan lines in increasing Y, channels
// R, G, B (and A with an alpha plane) of type half, data window = display
// window = (0, 0)-(width - 1, height - 1), pixel aspect ratio 1, the
// compression and attributes of the settings (PIZ and none by default),
// and no type attribute. Before any file is opened, an image without
// pixels is refused (emptyImage), and so is one wider than OpenEXR's
// readers take back (tooLarge): they refuse a chunk of scan lines (32 for
// PIZ, 256 for DWAB, 1 for RLE) of more than INT_MAX bytes, at 6 bytes a
// pixel for R, G, B half and 8 with A, so that for PIZ without alpha a
// row holds at most 11184810 pixels. A failure is tooLarge, emptyImage,
// outOfMemory or writeFailed. Finite samples that half cannot hold are
// written as +-Inf; their count goes to *overflows when given. For double
// and float samples. Never throws.
template <typename Sample>
Outcome saveRgbHalfExr(const char* name, const PlaneImageOf<Sample>& image,
                       SaveSettings settings = SaveSettings(), int64_t* overflows = nullptr) noexcept;

// Any channels, windows, tiles and levels as the layout says, the part
// alone or, with layout.append, after the parts of the file that is there
// (copied chunk for chunk). levels holds the full resolution first; a
// tiled part with several levels has one entry for each, each with its
// level numbers, or the full resolution alone, from which every other
// level is made as exrmaketiled makes it (make_levels.h), the levels
// rounded to the channels' types. Nothing is written before the layout
// was checked, and
// the file replaces the old one only once complete. Never throws.
// A failure is badArguments (the image does not fit the layout, or the
// library's writer refuses the part), cannotAppend (the file there takes
// no such part, or its parts cannot be copied; the reason says what to
// do), tooLarge, outOfMemory or writeFailed (the system failed to open,
// write or rename the file, whose folder is then the cause). Finite
// samples of half channels that half cannot hold are written as +-Inf;
// their count goes to *overflows when given.
Outcome savePart(const char* name, const std::vector<SaveLevel>& levels, const PartLayout& layout,
                 SaveSettings settings, int64_t* overflows = nullptr) noexcept;
