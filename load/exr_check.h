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
    rgba,        // the library's RGBA interface: R, G, B, A or Y, with RY, BY at 2 x 2
    fullChroma,  // Y, RY, BY all at full resolution, which that interface refuses
};

// Which image of the file to read.
struct PartRequest {
    int number = 1;     // counted from 1; 0 when chosen by name
    std::string name;   // the part's name attribute, when number is 0
    std::string layer;  // "" for the unprefixed channels
    // Channels to read at their own precision, by full name, instead of
    // the layer's colour; none for colour.
    std::vector<std::string> channels;
    int threads = 0;  // the library's worker threads for the read; 0 and 1: none
};

// A channel asked for by name, as the file holds it.
struct ChannelFacts {
    std::string name;
    bool isUint = false;  // UINT samples; HALF and FLOAT are read as FLOAT
    int xSampling = 1, ySampling = 1;
};

// What the checks learned about the chosen part.
struct LayoutFacts {
    ColourRoute route = ColourRoute::rgba;
    int parts = 1;
    int part = 0;        // the chosen part, counted from 0
    std::string prefix;  // before the chosen layer's channel names: "" or "layer."
    // Where the chosen part's header and chunk table lie, and the first
    // byte after all headers and tables: a part other than the first is
    // read as the single-part file that these make (part_view.h).
    uint64_t headerBegin = 0, headerEnd = 0, tableBegin = 0, dataBegin = 0;
    int32_t chunks = 0;
    bool tiled = false, deep = false;
    std::vector<ChannelFacts> channels;  // the channels asked for, in the order asked
    uint32_t singlePartVersion = 2;  // the version field such a file has
};

// Rejects what the core parser rejects, deep tiled images, and any file
// whose chosen part's pixel data cannot be in it: a chunk table or chunk
// beyond the end, uncompressed chunks cut short, and chunks that claim to
// decode to more than their compression can produce. No valid file fails
// these. A part or layer the file does not have, a layer without R, G, B
// or Y, and colour channels sampled in a way that no route reads are
// refused with what the file does have. none when the file passes; else
// damaged, unsupported, readFailed, noSuchPart, noSuchLayer,
// noColorChannels or noSuchChannel, with the reason.
Failure checkExrLayout(ByteSource& source, const char* name, const PartRequest& request, LayoutFacts& facts,
                       Reason& reason);
