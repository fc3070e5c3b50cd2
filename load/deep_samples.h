// A deep part's samples as they are: the count of each pixel of the box,
// then every sample of each channel asked for, pixel after pixel in the
// host's column-major order and each pixel's in the order stored.
#pragma once

#include "read_plan.h"

#include <ImfForward.h>

#include <cstdint>
#include <vector>

// The part as the library reads it: scan lines or tiles, one of them set.
struct DeepPart {
    const ReadPlan& plan;
    Imf::DeepScanLineInputPart* lines;
    Imf::DeepTiledInputPart* tiles;
};

// The count of each pixel of the box into counts, height x width of it in
// column-major order, zeroed by the caller (pixels outside the data window
// have none); returns their sum. Throws what the library throws.
uint64_t readDeepCounts(const DeepPart& part, uint32_t* counts, int threads);

// Every sample of each channel of the plan into columns[k], of total
// elements of the class asked for, in the order of counts (as
// readDeepCounts gave them). A pixel whose count differs from what it was
// then throws, before any sample of it is written.
void readDeepSamples(const DeepPart& part, const uint32_t* counts, uint64_t total, const std::vector<void*>& columns,
                     SampleClass sampleClass, int threads);
