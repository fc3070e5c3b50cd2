// halfsave's options that describe the part beyond the image: each takes
// the value form that halfinfo gives for the field of its name, and the
// short forms of halfsave's help. Readers of values only: the image's own
// checks (channel counts, level sizes) come after them.
#pragma once

#include "exr_limits.h"
#include "host_call.h"
#include "part_layout.h"

#include <ImfPixelType.h>

#include <string>
#include <vector>

// 'Channels': names (a cell of text, or one name as text), or halfinfo's
// Channels struct array, which also carries types, sampling and PLinear.
struct ChannelsOption {
    std::vector<SaveChannel> channels;
    bool typed = false;  // from a struct array: its types stand
};
constexpr const char* channelsTakes =
    "a cell array of channel names, one a plane of img (one name as text for an H x W img), or halfinfo's "
    "Channels struct array (fields Name, Type, XSampling, YSampling, PLinear)";
bool readChannels(const mxArray* value, ChannelsOption& option, HostError& error);

// The rules every channel list of a save keeps, a deep image's Names too:
// each name not empty, of at most OpenEXR's 255 bytes (the library would
// cut a longer one short in the file), and given once. list names the
// list in the message ("option 'Channels'").
bool checkChannelNames(const std::vector<SaveChannel>& channels, const char* list, HostError& error);

// 'PixelType': 'half', 'float' or 'uint', or a cell of them, one a channel.
constexpr const char* pixelTypeTakes =
    "'half', 'float' or 'uint', or a cell array of them, one for each channel";
bool readPixelTypes(const mxArray* value, std::vector<Imf::PixelType>& types);

// 'DataWindow', 'DisplayWindow': [xMin yMin xMax yMax] whole numbers
// within OpenEXR's limit (exr_limits.h).
constexpr const char* windowTakes =
    "[xMin yMin xMax yMax], whole numbers from -1073741822 to 1073741822 (OpenEXR's limit) with xMin <= xMax and "
    "yMin <= yMax, as halfinfo gives it";
static_assert(exrLimits::lowestCorner == -1073741822 && exrLimits::highestCorner == 1073741822,
              "windowTakes names the limit");
bool readWindow(const mxArray* value, Imath::Box2i& window);

constexpr const char* lineOrderTakes = "'increasingY', 'decreasingY' or 'randomY' (tiled parts only)";
bool readLineOrder(const mxArray* value, Imf::LineOrder& order);

constexpr const char* aspectTakes = "a real number from 1e-6 to 1e6";
bool readAspect(const mxArray* value, float& aspect);
constexpr const char* centreTakes = "two finite real numbers [x y]";
bool readCentre(const mxArray* value, Imath::V2f& centre);
constexpr const char* screenWidthTakes = "a finite real number of 0 or more";
bool readScreenWidth(const mxArray* value, float& width);

// 'Tiles': halfinfo's Tiles struct (XSize, YSize, Mode, Rounding and,
// when present, Levels [nx ny]) or [xSize ySize] for one level; [] (a
// scan-line part's Tiles) for scan lines.
constexpr const char* tilesTakes =
    "[xSize ySize] of 1 to 536870911 pixels (OpenEXR's limit), [] for scan lines, or halfinfo's Tiles struct with "
    "fields XSize, YSize, Mode ('one', 'mipmap' or 'ripmap'), Rounding ('down' or 'up') and optionally Levels [nx ny]";
static_assert(exrLimits::largestTileSide == 536870911, "tilesTakes names the limit");
bool readTiles(const mxArray* value, PartLayout& layout);

constexpr const char* compressionLevelTakes =
    "a real number: 1 to 9 for zip and zips, a DWA level (45 by default) for dwaa and dwab";
bool readCompressionLevel(const mxArray* value, double& level);

// '' (a single part's Name in halfinfo) writes no name.
// The name attribute holds less than 2 GB (exrLimits::largestAttribute).
constexpr const char* partNameTakes = "a part name as text of less than 2 GB ('' for none)";
bool readPartName(const mxArray* value, std::string& name);

constexpr const char* appendTakes = "true or false";
bool readFlag(const mxArray* value, bool& flag);
