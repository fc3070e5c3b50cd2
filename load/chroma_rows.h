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

#include "pixel_copy.h"

#include <cstdint>
#include <string>
#include <vector>

class ChromaRows {
public:
    // Sets the part's frame buffer to a line of its own: the plan's
    // layer's channels. Channels of float or uint are read at their own
    // precision and rounded to half as the library rounds them (A only
    // when alpha is returned); box, [xMin yMin xMax yMax] inside the data
    // window, is where the samples that rounding changes are counted.
    ChromaRows(Imf::InputPart& part, const ReadPlan& plan, const int32_t box[4], bool alpha);
    ChromaRows(const ChromaRows&) = delete;
    ChromaRows& operator=(const ChromaRows&) = delete;

    // Row y of the data window, width records, valid until the next call.
    const Imf::Rgba* row(int y);
    // The samples of the box's rows read so far that rounding changed,
    // each counted once.
    int64_t rounded() const { return rounded_; }

private:
    static constexpr int lines = Imf::RgbaYca::N + 2;  // the chroma filter's reach, and a row either side
    // A channel of float or uint samples: a line of them, padded as the
    // records are, for the record member it goes to.
    struct Wide {
        size_t member;
        int xSampling, ySampling;
        WideKind kind;
        uint32_t fill;  // the fill value's bits, for the lines the file lacks
        std::vector<uint32_t> samples;
    };
    const Imf::Rgba* chromaLine(int k);
    const Imf::Rgba* rgbLine(int k);
    void readLine(int y, Imf::Rgba* out);
    int64_t roundLine(const Wide& wide, bool counted);

    Imf::InputPart& part_;
    const ReadPlan& plan_;
    int xMin_, yMin_, yMax_, width_;
    int32_t box_[4];
    int countedTo_;  // the last row whose samples are counted
    int64_t rounded_ = 0;
    std::vector<Wide> wide_;
    Imath::V3f yw_;
    std::vector<Imf::Rgba> read_;     // one scan line with N2 records of padding either side
    std::vector<Imf::Rgba> chroma_;   // lines scan lines, chroma filled in across
    std::vector<Imf::Rgba> rgb_;      // 3 lines of RGBA before desaturation
    std::vector<Imf::Rgba> out_;
    int chromaKey_[lines], rgbKey_[3];
    bool chromaSet_[lines] = {}, rgbSet_[3] = {};
};
