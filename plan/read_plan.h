// What a request to read a file means: which part, level and box, and which
// channels or which layer's colour by which route. Worked out from the
// file's headers before the library reads anything; what the file does not
// have is refused with what it does have (plan_messages).
#pragma once

#include "level_chunks.h"
#include "outcome.h"

#include <openexr.h>

#include <cstdint>
#include <string>
#include <vector>

// How the chosen layer's colour is read.
enum class ColourRoute {
    rgb,         // R, G, B (a missing one 0) and A (1 without it)
    gray,        // Y, and A, with R = G = B = Y
    chroma,      // Y with RY, BY at 2 x 2, rebuilt as the library's RGBA interface does
    fullChroma,  // Y, RY, BY all at full resolution, which that interface refuses
};

// The class of the host's arrays that the samples go into.
enum class SampleClass { real64, real32, uint32 };

// Which image of the file to read.
struct PartRequest {
    int number = 1;     // counted from 1; 0 when chosen by name
    std::string name;   // the part's name attribute, when number is 0
    std::string layer;  // "" for the unprefixed channels
    // Channels to read at their own precision, by full name, instead of
    // the layer's colour; none for colour.
    std::vector<std::string> channels;
    int threads = 0;  // the library's worker threads for the read; 0 and 1: none
    // Instead, the numThreads of a pool of the library's that the caller
    // has started and holds for as long as the reader (0: none).
    int pooled = 0;
    // The level, counted from 0 along x and y; a mip level has both alike.
    int levelX = 0, levelY = 0;
    // The box read, [xMin yMin xMax yMax] in the level's pixel
    // coordinates; the level's data window when not given.
    bool hasRegion = false;
    int32_t region[4] = {};
    SampleClass sampleClass = SampleClass::real64;
    // A deep part's samples as they are, every channel's or those asked
    // for, rather than composited into a flat image.
    bool deepSamples = false;
    // Whether chunks that the file lacks (a render that was interrupted, a
    // copy cut short) are read as fill; otherwise such a part is refused
    // as incomplete.
    bool fillMissing = false;
    // The fill of each plane, in the order they are read: R, G, B and A
    // for colour, the channels' in the order asked.
    std::vector<double> fill;
};

// The chosen part's layout as its header gives it, read where it is
// checked (verifyPart): what the level is planned by and the chunks met
// are found by.
struct PartShape : LevelGrid {
    bool deep = false;
    exr_attr_box2i_t window = {};  // the data window of level 0
    const exr_attr_chlist_t* channels = nullptr;  // the core's, while the file is open
};

// A channel asked for by name, as the file holds it.
struct ChannelFacts {
    std::string name;
    bool isUint = false;  // UINT samples; HALF and FLOAT are read as FLOAT
    int xSampling = 1, ySampling = 1;
    bool isHalf = false;  // HALF samples, which a deep part's samples are read as
};

// What the request means in the file: the reader's plan.
struct ReadPlan {
    ColourRoute route = ColourRoute::rgb;
    int parts = 1;
    int part = 0;        // the chosen part, counted from 0
    std::string prefix;  // before the chosen layer's channel names: "" or "layer."
    bool tiled = false, deep = false;
    std::vector<ChannelFacts> channels;  // the channels asked for, in the order asked
    int levelX = 0, levelY = 0;          // the level read, counted from 0
    // The level's data window and the box read, [xMin yMin xMax yMax];
    // the box may reach outside the window.
    int32_t window[4] = {}, region[4] = {};
    // Rows of one chunk: scan lines a block, or the tile's height; and
    // the tile's width.
    int32_t chunkRows = 1, tileWidth = 0;
    // Of a deep part: the unpacked bytes of the chunks that the box meets,
    // as their leaders state them, and the bytes of one sample of every
    // channel of the part; so at most deepBytes / sampleBytes samples lie
    // in those chunks, whatever their count tables claim.
    uint64_t deepBytes = 0;
    uint32_t sampleBytes = 0;
    int32_t ySampling = 1;  // the largest of the part's channels, along y
    int64_t sampledByAll = 1;  // every row that is a multiple of it is a sampled row of every channel
    // The chunks of the part that the file lacks, as the checks find them
    // (findMissing): how many of how many; and of the level read, which,
    // by row of chunks and then along the row (one a row of scan lines).
    // missing is empty where the level lacks none.
    int64_t partChunks = 0, partMissing = 0;
    int64_t chunksAcross = 1;
    std::vector<uint8_t> missing;
    // Whether the part holds no chunk at all, so that nothing is decoded.
    bool nonePresent() const { return partChunks > 0 && partMissing == partChunks; }
    // The level's chunk at (across, down), counted from 0.
    bool chunkMissing(int64_t across, int64_t down) const
    {
        return !missing.empty() && missing[size_t(down * chunksAcross + across)] != 0;
    }
};

// The first row that the library decodes for the rows from y on: a
// channel sampled every n rows gives row y the sample of the sampled row
// at most n - 1 rows above it, which the library writes only when that
// row is read. Never above the window's top. The integrity checks hold
// those rows' chunks to the file as they hold the box's.
int64_t firstDecodedRow(const ReadPlan& plan, int64_t y);

// Each step fills its fields of the plan and fails only for what the
// request asks of the file: damage is the integrity checks' to find.

// The part asked for, by number or by name, of plan.parts: none or
// noSuchPart.
Failure planPart(exr_const_context_t context, const PartRequest& request, ReadPlan& plan, Reason& reason);

// The level asked for, its data window and its chunks' rows, and the box
// read: the level's window unless a region was asked for. none or
// noSuchLevel.
Failure planLevel(const PartShape& shape, const PartRequest& request, ReadPlan& plan, Reason& reason);

// What is read of the part: the channels asked for, or the colour of the
// layer asked for and its route. none, noSuchChannel, wrongClass,
// noSuchLayer or noColorChannels; unsupported where what is asked is
// there but no route reads it (a deep part's other channels or a deep
// tiled part composited, colour channels sampled otherwise than a route
// takes them, the samples of a flat part).
Failure planPixels(exr_const_context_t context, const PartShape& shape, const PartRequest& request, ReadPlan& plan,
                   Reason& reason);
