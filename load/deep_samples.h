// A deep part's samples as they are: the count of each pixel of the box,
// then every sample of each channel asked for, pixel after pixel in the
// host's column-major order and each pixel's in the order stored.
#pragma once

#include "read_plan.h"
#include "strips.h"

#include <ImfForward.h>

#include <cstdint>
#include <vector>

// The frame buffer of one row of scan lines that readDeepCounts sets and
// readDeepSamples goes on with: the row's counts, and a pointer a pixel
// and channel, every row of the window on the same (a y stride of 0).
struct DeepRow {
    std::vector<uint32_t> counts;
    std::vector<char*> pointers;
};

// The part as the library reads it: scan lines or tiles, one of them set;
// for scan lines, the row kept from the counts to the samples.
struct DeepPart {
    const ReadPlan& plan;
    Imf::DeepScanLineInputPart* lines;
    Imf::DeepTiledInputPart* tiles;
    DeepRow* row;
};

// The count of each pixel of the box into counts, height x width of it in
// column-major order, zeroed by the caller (pixels outside the data window
// have none); returns their sum. Throws what the library throws.
uint64_t readDeepCounts(const DeepPart& part, uint32_t* counts, SampleClass sampleClass, int threads);

// Every sample of each channel of the plan into columns[k], of total
// elements of the class asked for, in the order of counts (as
// readDeepCounts gave them, with the same class). Scan lines on one
// thread are decoded with the counts that the library kept from
// readDeepCounts; otherwise the counts are read again, and a pixel whose
// count differs from what it was then throws, before any sample of it is
// written.
void readDeepSamples(const DeepPart& part, const uint32_t* counts, uint64_t total, const std::vector<void*>& columns,
                     SampleClass sampleClass, int threads);

// The composite of rows y0 to y1 of a deep part's strip whose buffer
// starts at row at, as the library composites deep scan lines: each
// pixel's samples in stored order, each over the ones before it in single
// precision, up to the first with alpha 1; a channel the part lacks adds
// 0. Channel names[k] of pixel (x, y) goes to composite[k * pixels + (y -
// at) * width + (x - window's x0)], pixels the strip buffer's; A, which
// the part has, covers whether asked for or not. A strip whose counts claim more samples than its
// chunks hold throws before anything is sized by them.
void compositeDeepRows(const DeepPart& part, const Strips& strips, int64_t at, int64_t y0, int64_t y1,
                       const std::vector<std::string>& names, std::vector<float>& composite);
