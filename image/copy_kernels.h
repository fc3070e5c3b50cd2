// The copies' inner loops, one set per instruction set; pixel_copy.cpp and
// channel_copy.cpp pick one on every call. Declared here so that tests and
// benchmarks can run each set on its own and hold them to the same results.
//
// The copies walk the image in blocks of 8 columns, and inside a block down
// the rows: the host's planes are read (or written) in storage order, 8
// streams a plane, while each row of the block is one run of records (64
// bytes) or of halves (16 bytes). A plain row-major walk instead jumps
// height samples at every step through the host's planes.
#pragma once

#include "channel_copy.h"
#include "pixel_copy.h"

namespace kernels {

constexpr int64_t blockColumns = 8;
// The vector copies take 4 rows of a block at a time: 4 doubles to a
// vector.
constexpr int64_t blockRows = 4;

// True when the processor and the system support AVX and F16C. Asked once,
// on the first copy, so that nothing is set up when the plug-in loads.
bool haveAvxF16C();

// Copies the columns x0 <= x < x1 of a strip of records. Portable C++,
// any machine.
template <typename Out>
void recordsToPlanesPortable(const RecordStrip<Out>& strip, int64_t x0, int64_t x1);

// The same with AVX and F16C, for the columns xBegin <= x < xEnd, which
// returns the first column of the range it left to the portable loop. Only
// call it (and the vector copies below) when haveAvxF16C() is true.
template <typename Out>
int64_t recordsToPlanesF16C(const RecordStrip<Out>& strip, int64_t xBegin, int64_t xEnd);

// The columns x0 <= x < x1 of a strip of records in column-major order,
// the rows from y0 on; the F16C loop takes the rows in groups of 8 and
// leaves the last few of each column to the portable one.
template <typename Out>
void recordColumnsToPlanesPortable(const RecordColumns<Out>& strip, int64_t x0, int64_t x1, int64_t y0 = 0);
template <typename Out>
void recordColumnsToPlanesF16C(const RecordColumns<Out>& strip, int64_t x0, int64_t x1);

// A strip of a plane as half samples (planeToChannel's half copy) with
// AVX and F16C, for the output columns 0 to the last whole block of 8;
// returns the first column it left to the portable loop, and adds the
// samples that overflowed half to overflows.
template <typename Sample>
int64_t planeRowsToHalfF16C(const PlaneRows& rows, half* out, int64_t& overflows);

}  // namespace kernels
