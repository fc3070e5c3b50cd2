/*
 * Turns MATLAB values passed as save options into checked C++ settings: channels, pixel types,
 * windows, tile layout and single numbers. A reader returns true when it accepts the value. On
 * false, the channel readers have also put a full message in HostError, while the other readers
 * leave the wording to their caller. Channel input takes one of two paths, a struct array or plain
 * names, and both end in the same name check. Some outputs are partly written before a refusal, so
 * use them only after true.
 */
#include "layout_options.h"

#include "exr_limits.h"
#include "exr_names.h"
#include "options.h"
#include "whole_number.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// n finite reals of class double or single, in storage order.
bool realValues(const mxArray* value, size_t n, double* out)
{
    // The class test has to come first, because the loop reads raw storage as either double or
    // float; an integer array would be misread. Only the count is checked, so a row and a column
    // both pass.
    if (!(mxIsDouble(value) || mxIsSingle(value)) || mxIsComplex(value) || mxIsSparse(value) ||
        mxGetNumberOfElements(value) != n)
        return false;
    for (size_t k = 0; k < n; ++k) {
        out[k] = mxIsDouble(value) ? static_cast<const double*>(mxGetData(value))[k]
                                   : double(static_cast<const float*>(mxGetData(value))[k]);
        if (!std::isfinite(out[k])) return false;
    }
    return true;
}

// Wider than realValues: integer classes pass too, since mxGetScalar converts them to double. An
// infinity or NaN is written to out before false is returned.
bool realValue(const mxArray* value, double& out)
{
    if (mxIsNumeric(value) && !mxIsComplex(value) && !mxIsSparse(value) && mxGetNumberOfElements(value) == 1) {
        out = mxGetScalar(value);
        return std::isfinite(out);
    }
    return false;
}

// The matched index is cast straight to the enum, so the order of exrNames::pixelTypes must follow
// the values of Imf::PixelType. The type is left alone on a refusal.
bool pixelType(const mxArray* value, Imf::PixelType& type)
{
    int which = 0;
    if (!optionChoice(value, exrNames::pixelTypes, exrNames::count(exrNames::pixelTypes), which)) return false;
    type = Imf::PixelType(which);
    return true;
}

// Null means either that the struct has no such field or that this element's field was never set.
// The pointer is overwritten in both cases, so no value from an earlier lookup survives.
bool fieldOf(const mxArray* s, size_t k, const char* name, const mxArray*& value)
{
    value = mxGetField(s, k, name);
    return value != nullptr;
}

// The largest XSampling and YSampling taken.
constexpr int maxSampling = 1 << 30;

// One element of halfinfo's Channels: Name, and any of Type, XSampling,
// YSampling, PLinear.
bool channelOf(const mxArray* s, size_t k, SaveChannel& channel, HostError& error)
{
    const mxArray* v = nullptr;
    char what[128];
    // A null v here separates a missing Name, reported as "none", from one that is present but not
    // text, which is described.
    if (!fieldOf(s, k, "Name", v) || !optionText(v, channel.name)) {
        if (v) describeValue(v, what, sizeof what);
        error.set("halfsave:badArguments", "option 'Channels': element %zu needs a Name, as text; got %s", k + 1,
                  v ? what : "none");
        return false;
    }
    // The remaining fields are optional: when one is absent the test stops at fieldOf and the
    // channel keeps the value it already had.
    if (fieldOf(s, k, "Type", v) && !pixelType(v, channel.type)) {
        describeValue(v, what, sizeof what);
        error.set("halfsave:badArguments", "option 'Channels': channel '%s' has Type %s; it takes 'half', 'float' or "
                  "'uint'", channel.name.c_str(), what);
        return false;
    }
    int* sampling[] = {&channel.xSampling, &channel.ySampling};
    const char* samplingNames[] = {"XSampling", "YSampling"};
    for (int a = 0; a < 2; ++a)
        if (fieldOf(s, k, samplingNames[a], v) && !optionPositiveInteger(v, maxSampling, *sampling[a])) {
            describeValue(v, what, sizeof what);
            error.set("halfsave:badArguments", "option 'Channels': channel '%s' has %s %s; it takes %s",
                      channel.name.c_str(), samplingNames[a], what, wholeNumberTakes(1, maxSampling).c_str());
            return false;
        }
    if (fieldOf(s, k, "PLinear", v) && !readFlag(v, channel.pLinear)) {
        describeValue(v, what, sizeof what);
        error.set("halfsave:badArguments", "option 'Channels': channel '%s' has PLinear %s; it takes true or false",
                  channel.name.c_str(), what);
        return false;
    }
    return true;
}

// One name as text, or a cell of them; a cell's element that is not text
// is named with what it is.
bool namesOf(const mxArray* value, std::vector<SaveChannel>& channels, HostError& error)
{
    std::string one;
    char what[128];
    if (optionText(value, one)) {
        channels.push_back(SaveChannel{one});
        return true;
    }
    if (!mxIsCell(value)) {
        describeValue(value, what, sizeof what);
        error.set("halfsave:badArguments", "option 'Channels' takes %s; got %s", channelsTakes, what);
        return false;
    }
    for (size_t k = 0; k < mxGetNumberOfElements(value); ++k) {
        const mxArray* item = mxGetCell(value, k);
        // A cell element that was never filled comes back as null. There is then nothing to
        // describe, so the message describes the cell array itself.
        if (!item || !optionText(item, one)) {
            describeValue(item ? item : value, what, sizeof what);
            error.set("halfsave:badArguments", "option 'Channels': element %zu of the cell takes a channel name as "
                      "text; got %s", k + 1, what);
            return false;
        }
        channels.push_back(SaveChannel{one});
    }
    return true;
}

}  // namespace

// Names are compared byte for byte, so 'r' and 'R' are different channels. An empty list passes;
// readChannels refuses that separately.
bool checkChannelNames(const std::vector<SaveChannel>& channels, const char* list, HostError& error)
{
    std::unordered_map<std::string, size_t> first;  // each name's first place
    for (size_t k = 0; k < channels.size(); ++k) {
        const std::string& name = channels[k].name;
        if (name.empty()) {
            error.set("halfsave:badArguments", "%s: name %zu is empty; every channel needs a name", list, k + 1);
            return false;
        }
        if (name.size() > exrLimits::longestName) {
            error.set("halfsave:badArguments", "%s: name %zu, '%s', has %zu bytes; OpenEXR's names hold at most %zu",
                      list, k + 1, shortText(name).c_str(), name.size(), exrLimits::longestName);
            return false;
        }
        // emplace leaves an existing entry untouched, so on a clash it still holds the first
        // place. For R, G, R the third name fails at k = 2, finds 0 stored, and the message says
        // names 1 and 3.
        const auto placed = first.emplace(name, k);
        if (!placed.second) {
            error.set("halfsave:badArguments", "%s: '%s' is given twice (names %zu and %zu); each channel needs its "
                      "own name", list, name.c_str(), placed.first->second + 1, k + 1);
            return false;
        }
    }
    return true;
}

// The list should be empty on entry: plain names are appended, and resize keeps elements already
// there. Typed records which path was taken.
bool readChannels(const mxArray* value, ChannelsOption& option, HostError& error)
{
    option.typed = mxIsStruct(value);
    if (option.typed) {
        option.channels.resize(mxGetNumberOfElements(value));
        for (size_t k = 0; k < option.channels.size(); ++k)
            if (!channelOf(value, k, option.channels[k], error)) return false;
    } else if (!namesOf(value, option.channels, error)) {
        return false;
    }
    if (!checkChannelNames(option.channels, "option 'Channels'", error)) return false;
    // An empty struct array or an empty cell gets this far, because the loops and the name check
    // have nothing to refuse.
    if (option.channels.empty()) {
        error.set("halfsave:badArguments", "option 'Channels' names no channel; it takes %s", channelsTakes);
        return false;
    }
    return true;
}

// Text gives a list of one type; a cell gives one type per element, in order. If a later element
// is refused, the types before it remain in the list.
bool readPixelTypes(const mxArray* value, std::vector<Imf::PixelType>& types)
{
    Imf::PixelType type;
    if (pixelType(value, type)) {
        types.assign(1, type);
        return true;
    }
    if (!mxIsCell(value) || mxGetNumberOfElements(value) == 0) return false;
    types.clear();
    for (size_t k = 0; k < mxGetNumberOfElements(value); ++k) {
        const mxArray* item = mxGetCell(value, k);
        if (!item || !pixelType(item, type)) return false;
        types.push_back(type);
    }
    return true;
}

// The four numbers are left, top, right, bottom, and both corners lie inside the window: [0 0 1919
// 1079] is 1920 by 1080 pixels. Equal corners are accepted as a single row or column.
bool readWindow(const mxArray* value, Imath::Box2i& window)
{
    double x[4];
    if (!optionWholeNumbers(value, x, 4, exrLimits::lowestCorner, exrLimits::highestCorner)) return false;
    if (x[0] > x[2] || x[1] > x[3]) return false;
    window = Imath::Box2i(Imath::V2i(int(x[0]), int(x[1])), Imath::V2i(int(x[2]), int(x[3])));
    return true;
}

// As with pixelType, the index becomes the enum value, so exrNames::lineOrders must keep the order
// of Imf::LineOrder.
bool readLineOrder(const mxArray* value, Imf::LineOrder& order)
{
    int which = 0;
    if (!optionChoice(value, exrNames::lineOrders, exrNames::count(exrNames::lineOrders), which)) return false;
    order = Imf::LineOrder(which);
    return true;
}

bool readAspect(const mxArray* value, float& aspect)
{
    // The library refuses to write a pixel aspect ratio outside this range.
    double x = 0;
    // realValue must run first: a NaN compares false with both bounds and would otherwise pass.
    if (!realValue(value, x) || x < 1e-6 || x > 1e6) return false;
    aspect = float(x);
    return true;
}

bool readCentre(const mxArray* value, Imath::V2f& centre)
{
    double x[2];
    // The bound sits just under the largest float, about 3.4e38, so narrowing to float cannot
    // overflow.
    if (!realValues(value, 2, x) || std::fabs(x[0]) > 3e38 || std::fabs(x[1]) > 3e38) return false;
    centre = Imath::V2f(float(x[0]), float(x[1]));
    return true;
}

bool readScreenWidth(const mxArray* value, float& width)
{
    double x = 0;
    if (!realValue(value, x) || x < 0 || x > 3e38) return false;
    width = float(x);
    return true;
}

// Takes three forms: an empty double for scan lines, two numbers for single-level tiles, or a
// struct with the level settings. The tiled flag is set before the value is checked, so a refusal
// can leave it changed.
bool readTiles(const mxArray* value, PartLayout& layout)
{
    // halfinfo's Tiles of a scan-line part.
    if (mxIsDouble(value) && mxGetNumberOfElements(value) == 0) {
        layout.tiled = false;
        return true;
    }
    double size[2];
    layout.tiled = true;
    if (mxIsNumeric(value)) {
        if (!optionWholeNumbers(value, size, 2, 1, exrLimits::largestTileSide)) return false;
        layout.tiles = Imf::TileDescription(unsigned(size[0]), unsigned(size[1]), Imf::ONE_LEVEL);
        return true;
    }
    if (!mxIsStruct(value) || mxGetNumberOfElements(value) != 1) return false;
    const mxArray* x = mxGetField(value, 0, "XSize");
    const mxArray* y = mxGetField(value, 0, "YSize");
    const mxArray* mode = mxGetField(value, 0, "Mode");
    const mxArray* rounding = mxGetField(value, 0, "Rounding");
    const mxArray* levels = mxGetField(value, 0, "Levels");
    int sx = 0, sy = 0, m = 0, r = 0;
    if (!x || !y || !optionPositiveInteger(x, exrLimits::largestTileSide, sx) ||
        !optionPositiveInteger(y, exrLimits::largestTileSide, sy))
        return false;
    // Without Mode or Rounding, m and r stay 0, which are ONE_LEVEL and ROUND_DOWN in OpenEXR.
    if ((mode && !optionChoice(mode, exrNames::levelModes, exrNames::count(exrNames::levelModes), m)) ||
        (rounding && !optionChoice(rounding, exrNames::roundingModes, exrNames::count(exrNames::roundingModes), r)))
        return false;
    // An unknown field refuses the whole struct, so a misspelt optional name such as 'Mod' is not
    // silently ignored.
    for (int f = 0; f < mxGetNumberOfFields(value); ++f) {
        const char* name = mxGetFieldNameByNumber(value, f);
        bool known = false;
        for (const char* field : {"XSize", "YSize", "Mode", "Rounding", "Levels"}) known |= std::strcmp(name, field) == 0;
        if (!known) return false;
    }
    layout.tiles = Imf::TileDescription(unsigned(sx), unsigned(sy), Imf::LevelMode(m), Imf::LevelRoundingMode(r));
    // Without Levels, the layout's level counts stay as they were.
    if (levels) {
        double n[2];
        if (!optionWholeNumbers(levels, n, 2, 1, 64)) return false;
        layout.levelsX = int(n[0]);
        layout.levelsY = int(n[1]);
    }
    return true;
}

// Checks only for a finite real scalar; no range is applied to the level here.
bool readCompressionLevel(const mxArray* value, double& level) { return realValue(value, level); }

bool readPartName(const mxArray* value, std::string& name)
{
    // A character is at least a byte: a longer name is refused uncopied.
    if (mxIsChar(value) && uint64_t(mxGetNumberOfElements(value)) > exrLimits::largestAttribute) return false;
    // The size is tested again because it counts bytes: text with multi-byte characters can pass
    // the character count above and still be too long.
    return optionText(value, name) && name.size() <= exrLimits::largestAttribute;
}

// Accepts logical or numeric 0 and 1. Other numbers, such as 2, are refused, as is NaN, which
// differs from both; flag is then unchanged.
bool readFlag(const mxArray* value, bool& flag)
{
    if ((!mxIsLogical(value) && !mxIsNumeric(value)) || mxIsComplex(value) || mxGetNumberOfElements(value) != 1)
        return false;
    const double v = mxGetScalar(value);
    if (v != 0 && v != 1) return false;
    flag = v == 1;
    return true;
}
