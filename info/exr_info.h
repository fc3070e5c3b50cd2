// What an OpenEXR file holds, from its headers alone, without the host:
// halfinfo, the tests and the fuzzer call it. No pixel is decoded.
#pragma once

#include "byte_source.h"
#include "outcome.h"

#include <cstdint>
#include <string>
#include <vector>

// An attribute's value in terms that any host has: text, a list of texts,
// a matrix of numbers, a record of named values, or bytes.
struct InfoValue {
    enum class Kind { text, texts, numbers, record, bytes };
    Kind kind = Kind::numbers;
    // The numbers' class on the host: the attribute's own precision, so
    // that halfsave writes the value back with its type.
    enum class Class { real, single, int32 };
    Class numberClass = Class::real;
    std::string text;
    std::vector<std::string> texts;
    std::vector<double> numbers;  // column-major, rows x cols
    size_t rows = 1, cols = 0;
    std::vector<std::string> names;  // a record's fields, in order
    std::vector<InfoValue> values;
    std::vector<uint8_t> bytes;      // column-major, of extent dims
    std::vector<size_t> dims;
};

struct ChannelInfo {
    std::string name;  // as the file holds it, as every text taken from the file
    std::string type;  // "half", "float", "uint"
    int xSampling = 1, ySampling = 1;
    bool pLinear = false;  // the perceptual-linearity flag, exrheader's "plinear"
};

struct PartInfo {
    std::string name;  // "" without a name attribute
    std::string type;  // "scanlineimage", "tiledimage", "deepscanline", "deeptile"
    int64_t dataWindow[4] = {}, displayWindow[4] = {};  // xMin yMin xMax yMax
    int64_t height = 0, width = 0;                       // of the data window
    std::vector<ChannelInfo> channels;
    std::vector<std::string> layers;  // what halfload's 'Layer' reads
    std::string compression, lineOrder;
    double pixelAspectRatio = 1, screenWindowCenter[2] = {}, screenWindowWidth = 1;
    bool tiled = false;
    uint32_t tileWidth = 0, tileHeight = 0;
    std::string levelMode, roundingMode;  // "one", "mipmap", "ripmap"; "down", "up"
    int32_t levels[2] = {1, 1};           // along x and y, as halfload's 'Level' counts them
    // The chunks that the file lacks (a render that was interrupted, a copy
    // cut short), from the chunk table and the file's size.
    int64_t missingChunks = 0;
    std::vector<std::string> attributeNames;  // every other attribute, in the file's order
    std::vector<InfoValue> attributeValues;
};

struct ExrInfo {
    std::vector<PartInfo> parts;
    uint64_t fileSize = 0;
    bool multiPart = false;
};

// The file's parts with everything their headers say. Damaged files are
// refused as halfload refuses their headers. A failure is readFailed,
// damaged or outOfMemory. Never throws.
Outcome readExrInfo(const char* name, ExrInfo& info) noexcept;
// The same for bytes from elsewhere; name is used in messages only.
Outcome readExrInfo(ByteSource& source, const char* name, ExrInfo& info) noexcept;

// Valid host field names for attribute names: letters, digits and
// underscores kept, any other byte made '_', an 'x' put before a name that
// does not start with a letter, cut to 63 characters, and _2, _3, ...
// added to a name already taken.
std::vector<std::string> fieldNames(const std::vector<std::string>& names);
