// Rows of a luminance-chroma image (Y, with RY and BY at 2 x 2, and A)
// rebuilt into RGBA exactly as OpenEXR's RGBA interface rebuilds them, with
// the library's own filters: each even row's chroma filled in across, each
// odd row's from the 13 even rows above and below it, then converted with
// the part's chromaticities and desaturated against its neighbours.
//
// The interface keeps the scan lines around the last row it gave and reads
// the missing ones in increasing order; these rows are read in the same
// order, so that even where it repeats an edge row (and takes chroma left
// over from the last row read) the pixels are the same. A line of a chunk
// that the file lacks reads as the interface reads channels that a file
// lacks (mid-gray, no chroma, opaque), so that the rows next to it take
// their chroma as near an edge: those rows differ from the whole file's.
#pragma once

#include "read_plan.h"

#include <ImfInputPart.h>
#include <ImfRgba.h>
#include <ImfRgbaYca.h>

#include <string>
#include <vector>

class ChromaRows {
public:
    // Sets the part's frame buffer to a line of its own: the plan's
    // layer's channels.
    ChromaRows(Imf::InputPart& part, const ReadPlan& plan);
    ChromaRows(const ChromaRows&) = delete;
    ChromaRows& operator=(const ChromaRows&) = delete;

    // Row y of the data window, width records, valid until the next call.
    const Imf::Rgba* row(int y);

private:
    static constexpr int lines = Imf::RgbaYca::N + 2;  // the chroma filter's reach, and a row either side
    const Imf::Rgba* chromaLine(int k);
    const Imf::Rgba* rgbLine(int k);
    void readLine(int y, Imf::Rgba* out);

    Imf::InputPart& part_;
    const ReadPlan& plan_;
    int xMin_, yMin_, yMax_, width_;
    Imath::V3f yw_;
    std::vector<Imf::Rgba> read_;     // one scan line with N2 records of padding either side
    std::vector<Imf::Rgba> chroma_;   // lines scan lines, chroma filled in across
    std::vector<Imf::Rgba> rgb_;      // 3 lines of RGBA before desaturation
    std::vector<Imf::Rgba> out_;
    int chromaKey_[lines], rgbKey_[3];
    bool chromaSet_[lines] = {}, rgbSet_[3] = {};
};
