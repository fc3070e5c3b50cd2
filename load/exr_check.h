// Cheap checks of a file's header and chunk layout with OpenEXR's core
// parser, before the library's C++ readers size anything by the header.
#pragma once

#include "byte_source.h"
#include "outcome.h"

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
    // The level, counted from 0 along x and y; a mip level has both alike.
    int levelX = 0, levelY = 0;
    // The box read, [xMin yMin xMax yMax] in the level's pixel
    // coordinates; the level's data window when not given.
    bool hasRegion = false;
    int32_t region[4] = {};
    SampleClass sampleClass = SampleClass::real64;
};

// A channel asked for by name, as the file holds it.
struct ChannelFacts {
    std::string name;
    bool isUint = false;  // UINT samples; HALF and FLOAT are read as FLOAT
    int xSampling = 1, ySampling = 1;
};

// What the checks learned about the chosen part: the reader's plan.
struct LayoutFacts {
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
    int32_t ySampling = 1;  // the largest of the part's channels
};

// The first row that the library decodes for the rows from y on: a
// channel sampled every n rows gives row y the sample of the sampled row
// at most n - 1 rows above it, which the library writes only when that
// row is read. Never above the window's top. The checks hold those rows'
// chunks to the file as they hold the box's.
int64_t firstDecodedRow(const LayoutFacts& facts, int64_t y);

// Rejects what the core parser rejects, deep tiled images, and any file
// whose chosen part's pixel data cannot be in it: a chunk table or chunk
// beyond the end, uncompressed chunks cut short, and chunks that claim to
// decode to more than their compression can produce. No valid file fails
// these. A part or layer the file does not have, a layer without R, G, B
// or Y, and colour channels sampled in a way that no route reads are
// refused with what the file does have. none when the file passes; else
// damaged, unsupported, readFailed, noSuchPart, noSuchLayer,
// noColorChannels, noSuchChannel, noSuchLevel or wrongClass, with the
// reason.
Failure checkExrLayout(ByteSource& source, const char* name, const PartRequest& request, LayoutFacts& facts,
                       Reason& reason);
