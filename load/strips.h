// The strips of rows by which a read goes through a box of a part, for
// every route of the reader: whole chunks of a size that keeps the
// buffers small beside the result and the library's threads busy.
#pragma once

#include "read_plan.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

// A box [x0, x1] x [y0, y1] of pixels in the file's coordinates.
struct Box {
    int64_t x0, y0, x1, y1;
    int64_t width() const { return x1 - x0 + 1; }
    int64_t height() const { return y1 - y0 + 1; }
    bool empty() const { return x0 > x1 || y0 > y1; }
};

inline Box boxOf(const int32_t corners[4]) { return Box{corners[0], corners[1], corners[2], corners[3]}; }

inline Box meet(const Box& a, const Box& b)
{
    return Box{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The strips a read goes by: the level's window, the box asked for and the
// part of it in the window, and the rows a strip takes. A strip is a whole
// number of chunks (and of any channel's sampling rows), of about
// stripBytes, and of at least two chunks a thread, so that the library
// decodes a strip's chunks side by side; strips start at the window's top.
// Its buffer holds no more rows than the strip can meet: those of the box
// (and a channel's sampling rows around them), or for tiles, which the
// library decodes whole, of the window.
struct Strips {
    Box window, region, met;
    int64_t stripRows, bufferRows;
};

constexpr int64_t stripBytes = int64_t(4) << 20;  // 4 MB: well inside the 10% of a large result

inline Strips stripsOf(const ReadPlan& plan, int64_t bytesPerRow, int threads)
{
    Strips strips{boxOf(plan.window), boxOf(plan.region), Box{}, 0, 0};
    strips.met = meet(strips.window, strips.region);
    int64_t unit = plan.chunkRows;
    for (const ChannelFacts& c : plan.channels) unit = std::lcm(unit, int64_t(c.ySampling));
    const int64_t chunks = std::max<int64_t>({1, stripBytes / std::max<int64_t>(1, bytesPerRow * unit),
                                              threads > 1 ? 2 * int64_t(threads) : 1});
    strips.stripRows = unit * chunks;
    // Channels by name from the first row decoded for the box (forStrips).
    const int64_t above = plan.channels.empty() ? 0 : plan.ySampling - 1;
    const int64_t reach = plan.tiled ? strips.window.height() : strips.met.height() + above;
    strips.bufferRows = std::min(strips.stripRows, std::max<int64_t>(1, reach));
    return strips;
}

// The first row at or below y from which a read of scan lines can start
// after a chunk that the file lacks: for channels by name, a row that
// holds samples of every channel read, so that no row after it takes its
// samples from above it (a channel sampled every 2 rows gives an odd row
// the even row's samples); the rows between get the fill too.
inline int64_t resumeRow(const ReadPlan& plan, int64_t y)
{
    int64_t unit = 1;
    for (const ChannelFacts& c : plan.channels) unit = std::lcm(unit, int64_t(c.ySampling));
    const int64_t aligned = y / unit * unit;  // rounded towards 0
    return aligned < y ? aligned + unit : aligned;
}

// Rows y0 to y1 of a strip of scan lines from at, in runs of the chunks
// that the file holds: each(top, ya, yb) for each run, top the row from
// which it is decoded. The first run starts as the strip does: from the
// first row decoded for y0 (firstDecodedRow), which a strip's first row is
// for every channel after the first strip; a run after a chunk the file
// lacks from its resumeRow.
template <typename EachRun>
void forPresentRows(const ReadPlan& plan, int64_t at, int64_t y0, int64_t y1, EachRun each)
{
    const int64_t window = plan.window[1], rows = plan.chunkRows;
    int64_t run = y0;  // where the run being gathered starts
    int64_t top = plan.channels.empty() ? y0 : std::max(at, firstDecodedRow(plan, y0));
    for (int64_t y = y0; y <= y1;) {
        const int64_t next = std::min(y1 + 1, window + ((y - window) / rows + 1) * rows);
        if (plan.chunkMissing(0, (y - window) / rows)) {
            if (run < y) each(top, run, y - 1);
            run = top = resumeRow(plan, next);
        }
        y = next;
    }
    if (run <= y1) each(top, run, y1);
}

// The strips that meet the box's rows: each as the rows y0 <= y <= y1 that
// it holds of them, and the row top at which its buffer starts: a row of
// whole tiles, or the first row of the box in it, or for channels by name
// the first row decoded for it. Scan lines that the file lacks are left
// out, a strip going by the runs between them (forPresentRows); the tiles
// it lacks are left out where they are read (readRows).
template <typename EachStrip>
void forStrips(const Strips& strips, const ReadPlan& plan, EachStrip each)
{
    const int64_t window = strips.window.y0;
    for (int64_t at = window + (strips.met.y0 - window) / strips.stripRows * strips.stripRows;
         at <= strips.met.y1; at += strips.stripRows) {
        const int64_t y0 = std::max(at, strips.met.y0), y1 = std::min(at + strips.stripRows - 1, strips.met.y1);
        if (plan.tiled)
            each(at, y0, y1);
        else
            forPresentRows(plan, at, y0, y1, each);
    }
}
