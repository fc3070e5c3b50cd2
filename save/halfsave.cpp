// halfsave(img, name, 'Compression', c, 'Alpha', a, 'Attributes', s): writes
// a gray (H x W) or colour (H x W x 3) array as an OpenEXR file with half R,
// G, B channels (and A); with the layout options ('Channels', 'Tiles',
// 'Append', ...) any channels, windows, levels and parts.
#include "attribute_values.h"
#include "batch_call.h"
#include "exr_names.h"
#include "exr_save.h"
#include "file_batch.h"
#include "file_name.h"
#include "host_call.h"
#include "layout_options.h"
#include "options.h"
#include "replacing_file.h"
#include "report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The class of img, as the error message names it.
bool checkImageClass(const mxArray* img, const mxArray* name, HostError& error)
{
    const char* cls = mxGetClassName(img);
    if ((mxIsChar(img) || mxIsClass(img, "string")) && (mxIsNumeric(name) || mxIsLogical(name))) {
        error.set("halfsave:badClass",
                  "the arguments look swapped: img is %s and name is %s; call halfsave(img, name)", cls,
                  mxGetClassName(name));
        return false;
    }
    if (mxIsSparse(img)) {
        error.set("halfsave:badClass", "img must be a full real array; got sparse %s (convert with full(img))", cls);
        return false;
    }
    if (!mxIsDouble(img) && !mxIsSingle(img)) {
        const bool numeric = mxIsNumeric(img) || mxIsLogical(img) || mxIsChar(img);
        error.set("halfsave:badClass", "img must be a real double or single array; got %s%s", cls,
                  numeric ? " (convert with double(img), or im2double(img) to scale integers to [0, 1])" : "");
        return false;
    }
    if (mxIsComplex(img)) {
        error.set("halfsave:badClass", "img must be real; got complex %s (pass real(img) or abs(img))", cls);
        return false;
    }
    return true;
}

// Height, width and the plane offset from img's extents.
bool checkImageShape(const mxArray* img, int32_t& height, int32_t& width, HostError& error)
{
    const mwSize dimensions = mxGetNumberOfDimensions(img);
    if (dimensions != 2 && dimensions != 3) {
        mexPrintf("**Error: img must be 2d or 3d matrix\n");
        error.set("halfsave:badDimensions", "img must be 2d or 3d matrix; got %d dimensions", int(dimensions));
        return false;
    }
    const mwSize* extent = mxGetDimensions(img);
    if (dimensions == 3 && extent[2] != 3) {
        if (extent[2] == 4)
            error.set("halfsave:badChannels",
                      "img must be H x W (gray) or H x W x 3 (colour); got 4 planes. To write the fourth as "
                      "alpha, call halfsave(img(:, :, 1:3), name, 'Alpha', img(:, :, 4))");
        else
            error.set("halfsave:badChannels", "img must be H x W (gray) or H x W x 3 (colour); got %llu planes",
                      (unsigned long long)extent[2]);
        return false;
    }
    if (extent[0] == 0 || extent[1] == 0) {
        error.set("halfsave:emptyImage", "img is empty (%llu x %llu); there is nothing to write",
                  (unsigned long long)extent[0], (unsigned long long)extent[1]);
        return false;
    }
    if (extent[0] > INT32_MAX || extent[1] > INT32_MAX) {
        error.set("halfsave:tooLarge", "img is %llu x %llu; OpenEXR allows at most %d pixels a side",
                  (unsigned long long)extent[0], (unsigned long long)extent[1], INT32_MAX);
        return false;
    }
    height = int32_t(extent[0]);
    width = int32_t(extent[1]);
    return true;
}

bool checkAlpha(const mxArray* alpha, int32_t height, int32_t width)
{
    return (mxIsDouble(alpha) || mxIsSingle(alpha)) && !mxIsComplex(alpha) && !mxIsSparse(alpha) &&
           mxGetNumberOfDimensions(alpha) == 2 && mxGetM(alpha) == size_t(height) && mxGetN(alpha) == size_t(width);
}

// What the options set: the file's settings, the alpha plane (checked
// against the image's size once that is known) and the layout.
struct SaveCall {
    SaveSettings settings;
    std::string notice;  // a hint on the attributes, given as a warning
    const mxArray* alpha = nullptr;
    const mxArray* attributes = nullptr;      // read once 'AttributeNames' is known
    const mxArray* attributeNames = nullptr;
    PartLayout layout;
    ChannelsOption channels;
    std::vector<Imf::PixelType> types;
    bool layoutGiven = false;  // any layout option: the part writer, not the two-argument file
    bool compressionGiven = false;  // else PIZ, and ZIPS for a deep part, which PIZ cannot compress
    bool progress = false;
};

// "one of 'none', 'rle', ..., 'dwab'": the compressions of the linked
// library.
const std::string compressionTakes = [] {
    std::string takes = "one of ";
    for (int k = 0; k < exrNames::compressionsRead(); ++k)
        takes += std::string(k ? ", '" : "'") + exrNames::compressions[k] + "'";
    return takes;
}();

// A compression that OpenEXR has but the linked library lacks is refused
// in the words that halfload uses for a file compressed so.
bool readCompression(const mxArray* value, SaveCall& call, HostError& error)
{
    int which = 0;
    if (!optionChoice(value, exrNames::compressions, exrNames::count(exrNames::compressions), which)) return false;
    if (which >= exrNames::compressionsRead()) {
        char why[256];
        exrNames::unreadCompression(unsigned(which), why, sizeof why);
        error.set("halfsave:unsupported", "option 'Compression': %s; use %s", why, compressionTakes.c_str());
        return false;
    }
    call.settings.compression = Imf::Compression(which);  // the names are in the enumeration's order
    call.compressionGiven = true;
    return true;
}

bool readAlpha(const mxArray* value, SaveCall& call, HostError&)
{
    call.alpha = value;
    return true;
}
constexpr const char* alphaTakes = "an H x W real, full double or single array, as tall and wide as img";

// A layout option's row: its reader into the call's layout.
template <typename Value, bool (*read)(const mxArray*, Value&)>
bool layoutValue(const mxArray* value, Value& out, SaveCall& call)
{
    call.layoutGiven = true;
    return read(value, out);
}

const Option<SaveCall> options[] = {
    {"Compression", compressionTakes.c_str(), readCompression},
    {"Alpha", alphaTakes, readAlpha},
    {"Attributes", "a scalar struct whose fields are header attributes, such as struct('owner', 'me')",
     [](const mxArray* value, SaveCall& call, HostError&) {
         call.attributes = value;
         return true;
     }},
    {"AttributeNames", "a cell of texts, the name in the file of each field of 'Attributes' in their order, as "
     "halfinfo's AttributeNames",
     [](const mxArray* value, SaveCall& call, HostError&) {
         call.attributeNames = value;
         return true;
     }},
    {"Threads", threadsTakes,
     [](const mxArray* value, SaveCall& call, HostError&) { return optionThreads(value, call.settings.threads); }},
    {"Channels", channelsTakes,
     [](const mxArray* value, SaveCall& call, HostError& error) {
         call.layoutGiven = true;
         return readChannels(value, call.channels, error);
     }},
    {"PixelType", pixelTypeTakes,
     [](const mxArray* v, SaveCall& call, HostError&) {
         return layoutValue<std::vector<Imf::PixelType>, readPixelTypes>(v, call.types, call);
     }},
    {"DataWindow", windowTakes,
     [](const mxArray* v, SaveCall& call, HostError&) {
         call.layout.hasDataWindow = true;
         return layoutValue<Imath::Box2i, readWindow>(v, call.layout.dataWindow, call);
     }},
    {"DisplayWindow", windowTakes,
     [](const mxArray* v, SaveCall& call, HostError&) {
         call.layout.hasDisplayWindow = true;
         return layoutValue<Imath::Box2i, readWindow>(v, call.layout.displayWindow, call);
     }},
    {"LineOrder", lineOrderTakes,
     [](const mxArray* v, SaveCall& call, HostError&) {
         return layoutValue<Imf::LineOrder, readLineOrder>(v, call.layout.lineOrder, call);
     }},
    {"PixelAspectRatio", aspectTakes,
     [](const mxArray* v, SaveCall& call, HostError&) {
         call.layout.hasPixelAspectRatio = true;
         return layoutValue<float, readAspect>(v, call.layout.pixelAspectRatio, call);
     }},
    {"ScreenWindowCenter", centreTakes,
     [](const mxArray* v, SaveCall& call, HostError&) {
         return layoutValue<Imath::V2f, readCentre>(v, call.layout.screenWindowCenter, call);
     }},
    {"ScreenWindowWidth", screenWidthTakes,
     [](const mxArray* v, SaveCall& call, HostError&) {
         return layoutValue<float, readScreenWidth>(v, call.layout.screenWindowWidth, call);
     }},
    {"Tiles", tilesTakes,
     [](const mxArray* v, SaveCall& call, HostError&) {
         return layoutValue<PartLayout, readTiles>(v, call.layout, call);
     }},
    {"CompressionLevel", compressionLevelTakes,
     [](const mxArray* v, SaveCall& call, HostError&) {
         call.layout.hasCompressionLevel = true;
         return layoutValue<double, readCompressionLevel>(v, call.layout.compressionLevel, call);
     }},
    {"PartName", partNameTakes,
     [](const mxArray* v, SaveCall& call, HostError&) {
         return layoutValue<std::string, readPartName>(v, call.layout.partName, call);
     }},
    {"Append", appendTakes,
     [](const mxArray* v, SaveCall& call, HostError&) {
         return layoutValue<bool, readFlag>(v, call.layout.append, call);
     }},
    {"Progress", progressTakes,
     [](const mxArray* value, SaveCall& call, HostError&) { return optionFlag(value, call.progress); }},
};

// The two-argument file's samples, taken on the host's thread: Octave's
// mxGetData keeps a record of the pointers it hands out, which no other
// thread may touch.
struct PlainPixels {
    const void* image = nullptr;
    bool imageDouble = true;
    bool colour = false;
    const void* alpha = nullptr;
    bool alphaDouble = true;
};

// The image's planes and, with an alpha of the other class, alpha in the
// image's class: single -> double is exact, and double -> single is the
// first of the two roundings that every double sample takes to half, so
// the file gets the same halves either way.
template <typename Sample>
Outcome saveAs(const std::string& name, const PlainPixels& pixels, int32_t height, int32_t width,
               SaveSettings settings, int64_t& overflows)
{
    PlaneImageOf<Sample> image{static_cast<const Sample*>(pixels.image), height, width,
                               pixels.colour ? int64_t(height) * width : 0};
    std::vector<Sample> converted;
    if (pixels.alpha && pixels.alphaDouble == pixels.imageDouble) {
        image.alpha = static_cast<const Sample*>(pixels.alpha);
    } else if (pixels.alpha) {
        converted.resize(size_t(height) * size_t(width));
        // Bit for bit both ways, a signaling NaN included (pixel_copy.h).
        if (pixels.alphaDouble)
            for (size_t k = 0; k < converted.size(); ++k)
                converted[k] = Sample(narrow(static_cast<const double*>(pixels.alpha)[k]));
        else
            for (size_t k = 0; k < converted.size(); ++k)
                converted[k] = Sample(widen(static_cast<const float*>(pixels.alpha)[k]));
        image.alpha = converted.data();
    }
    return saveRgbHalfExr(name.c_str(), image, std::move(settings), &overflows);
}

// Once a call, not once a sample: how many samples became +-Inf.
void reportOverflow(int64_t overflows, const char* name, HostError& warning)
{
    if (overflows == 0) return;
    warning.set("halfsave:overflow",
                "%lld sample%s written to \"%s\" lay beyond +-65504, the largest half, and became +-Inf; scale the "
                "image to keep them (warning('off', 'halfsave:overflow') silences this)",
                (long long)overflows, overflows == 1 ? "" : "s", ShownName(name).text);
}

// A save's end: its failure, with what lies in its folder; and one warning
// a call, an overflow, which changes the image, before a hint on the
// attributes' names.
void reportSave(const SaveCall& call, Outcome outcome, int64_t overflows, const char* name, HostError& error,
                HostError& warning)
{
    noteLeftovers(name, outcome);
    reportFailure("halfsave", outcome, name, error);
    if (!call.notice.empty()) warning.set("halfsave:attributeName", "%s", call.notice.c_str());
    if (outcome.ok()) reportOverflow(overflows, name, warning);
}

// What no single option's reader sees: options that do not go together.
bool crossChecks(const SaveCall& call, HostError& error)
{
    if (!call.types.empty() && call.channels.typed) {
        error.set("halfsave:badArguments", "option 'PixelType' cannot go with a 'Channels' struct array, whose "
                  "Type fields give the types; set them there");
        return false;
    }
    for (const auto& attribute : call.settings.attributes)
        if (call.layout.hasCompressionLevel && attribute.first == "dwaCompressionLevel") {
            error.set("halfsave:badArguments", "option 'CompressionLevel' and the attribute dwaCompressionLevel both "
                      "set the DWA level; give one of them");
            return false;
        }
    if (call.layout.append && call.layout.partName.empty()) {
        error.set("halfsave:badArguments", "option 'Append' adds a part to a file of several parts, each of which "
                  "needs a name; give the new part one with 'PartName'");
        return false;
    }
    return true;
}

// One level's array: real, full double or single, H x W or H x W x C.
bool levelArray(const mxArray* a, const char* where, SaveLevel& level, size_t& planes, HostError& error)
{
    if (!a || (!mxIsDouble(a) && !mxIsSingle(a)) || mxIsComplex(a) || mxIsSparse(a)) {
        error.set("halfsave:badClass", "%s must be a real, full double or single array; got %s", where,
                  a ? mxGetClassName(a) : "nothing");
        return false;
    }
    const mwSize dimensions = mxGetNumberOfDimensions(a);
    const mwSize* extent = mxGetDimensions(a);
    if (dimensions > 3) {
        error.set("halfsave:badDimensions", "%s must be H x W or H x W x C; got %d dimensions", where, int(dimensions));
        return false;
    }
    if (mxGetNumberOfElements(a) == 0) {
        error.set("halfsave:emptyImage", "%s is empty; there is nothing to write", where);
        return false;
    }
    if (extent[0] > INT32_MAX || extent[1] > INT32_MAX) {
        error.set("halfsave:tooLarge", "%s is %llu x %llu; OpenEXR allows at most %d pixels a side", where,
                  (unsigned long long)extent[0], (unsigned long long)extent[1], INT32_MAX);
        return false;
    }
    level.height = int32_t(extent[0]);
    level.width = int32_t(extent[1]);
    planes = dimensions == 3 ? extent[2] : 1;
    return true;
}

// img as levels: one array (of a mip or rip map, its full resolution,
// from which the save makes the others), or the cell of a mip map (img{k})
// or a rip map (img{ky, kx}).
bool levelsOf(const mxArray* img, const PartLayout& layout, std::vector<SaveLevel>& levels,
              std::vector<const mxArray*>& arrays, HostError& error)
{
    const bool many = layout.tiled && layout.tiles.mode != Imf::ONE_LEVEL && mxIsCell(img);
    if (mxIsCell(img) && !many) {
        error.set("halfsave:badArguments", "img is a cell, which holds levels of a mip or rip map; give 'Tiles' "
                  "with Mode 'mipmap' or 'ripmap', or pass one array");
        return false;
    }
    const size_t count = many ? mxGetNumberOfElements(img) : 1;
    if (count == 0 || (layout.tiles.mode == Imf::MIPMAP_LEVELS && many && mxGetM(img) != 1)) {
        error.set("halfsave:badArguments", "a mipmap's img is a 1 x n cell of levels, img{1} the full resolution");
        return false;
    }
    size_t planes = 0;
    for (size_t k = 0; k < count; ++k) {
        SaveLevel level;
        size_t c = 0;
        const size_t rows = many ? mxGetM(img) : 1;
        level.lx = layout.tiles.mode == Imf::RIPMAP_LEVELS ? int(k / rows) : int(k);
        level.ly = layout.tiles.mode == Imf::RIPMAP_LEVELS ? int(k % rows) : int(k);
        const LevelName name(layout, level);
        const char* where = many ? name.text : "img";
        const mxArray* a = many ? mxGetCell(img, k) : img;
        if (!levelArray(a, where, level, c, error)) return false;
        if (k > 0 && c != planes) {
            error.set("halfsave:badArguments", "%s has %zu planes and img{1} %zu; every level holds the same channels",
                      where, c, planes);
            return false;
        }
        planes = c;
        levels.push_back(level);
        arrays.push_back(a);
    }
    return true;
}

// The channels of the part and the plane of each: as named, or R, G, B
// (a gray image as R = G = B) and A from 'Alpha'.
bool channelsOf(const ChannelsOption& given, const mxArray* alpha, size_t planes, std::vector<SaveChannel>& channels,
                std::vector<size_t>& plane, HostError& error)
{
    if (!given.channels.empty()) {
        if (alpha) {
            error.set("halfsave:badArguments", "option 'Alpha' cannot go with 'Channels'; name 'A' among the channels "
                      "and give its plane in img");
            return false;
        }
        if (given.channels.size() != planes) {
            error.set("halfsave:badArguments", "option 'Channels' names %zu channel%s and img has %zu plane%s; give "
                      "one name a plane", given.channels.size(), given.channels.size() == 1 ? "" : "s", planes,
                      planes == 1 ? "" : "s");
            return false;
        }
        channels = given.channels;
        for (size_t k = 0; k < planes; ++k) plane.push_back(k);
        return true;
    }
    if (planes != 1 && planes != 3) {
        error.set("halfsave:badChannels", "img must be H x W (gray) or H x W x 3 (colour) without 'Channels'; got "
                  "%zu planes. Name them with 'Channels', such as {'R', 'G', 'B', 'A'}", planes);
        return false;
    }
    for (const char* name : {"R", "G", "B"}) {
        channels.push_back(SaveChannel{name});
        plane.push_back(planes == 1 ? 0 : channels.size() - 1);
    }
    if (alpha) {
        channels.push_back(SaveChannel{"A"});
        plane.push_back(planes);  // the alpha array's own plane
    }
    return true;
}

bool applyTypes(const std::vector<Imf::PixelType>& types, std::vector<SaveChannel>& channels, HostError& error)
{
    if (types.empty()) return true;
    if (types.size() != 1 && types.size() != channels.size()) {
        error.set("halfsave:badArguments", "option 'PixelType' gives %zu types for %zu channels; give one for all, "
                  "or one a channel", types.size(), channels.size());
        return false;
    }
    for (size_t k = 0; k < channels.size(); ++k) channels[k].type = types[types.size() == 1 ? 0 : k];
    return true;
}

// One file's save: checked on the host's thread, written on any thread.
struct SaveJob {
    PlainPixels pixels;
    int32_t height = 0, width = 0;  // the two-argument file's
    std::vector<SaveLevel> levels;  // with the layout options
    PartLayout layout;
};

// The two-argument file's image and alpha.
bool checkPlain(const mxArray* img, const mxArray* name, const SaveCall& call, SaveJob& job, HostError& error)
{
    if (mxIsCell(img) ? !checkImageClass(img, name, error) : !checkImageShape(img, job.height, job.width, error))
        return false;
    if (call.alpha && !checkAlpha(call.alpha, job.height, job.width)) {
        badOption("halfsave", "Alpha", alphaTakes, call.alpha, error);
        return false;
    }
    job.pixels = PlainPixels{mxGetData(img), mxIsDouble(img) != 0, mxGetNumberOfDimensions(img) == 3,
                             call.alpha ? mxGetData(call.alpha) : nullptr, call.alpha && mxIsDouble(call.alpha)};
    return true;
}

// Everything beyond the two-argument call's R, G, B at the origin: the
// levels and channels, with the planes of each.
bool checkLayout(const mxArray* img, const SaveCall& call, SaveJob& job, HostError& error)
{
    if (!crossChecks(call, error)) return false;
    job.layout = call.layout;
    PartLayout& layout = job.layout;
    std::vector<SaveLevel>& levels = job.levels;
    std::vector<const mxArray*> arrays;
    if (!levelsOf(img, layout, levels, arrays, error)) return false;
    const mxArray* alpha = call.alpha;
    if (alpha && levels.size() > 1) {
        error.set("halfsave:badArguments", "option 'Alpha' gives one plane, and img holds %zu levels; name 'A' "
                  "among the 'Channels' and give its plane in every level", levels.size());
        return false;
    }
    if (alpha && !checkAlpha(alpha, levels[0].height, levels[0].width)) {
        badOption("halfsave", "Alpha", alphaTakes, alpha, error);
        return false;
    }
    const size_t planes = mxGetNumberOfDimensions(arrays[0]) == 3 ? mxGetDimensions(arrays[0])[2] : 1;
    std::vector<size_t> plane;
    if (!channelsOf(call.channels, alpha, planes, layout.channels, plane, error) ||
        !applyTypes(call.types, layout.channels, error))
        return false;
    for (size_t l = 0; l < levels.size(); ++l) {
        const size_t bytes = mxIsDouble(arrays[l]) ? sizeof(double) : sizeof(float);
        const size_t step = size_t(levels[l].height) * size_t(levels[l].width) * bytes;
        for (size_t k = 0; k < plane.size(); ++k) {
            const bool fromAlpha = plane[k] == planes;
            const mxArray* source = fromAlpha ? alpha : arrays[l];
            const char* base = static_cast<const char*>(mxGetData(source));
            levels[l].planes.push_back(SavePlane{fromAlpha ? base : base + plane[k] * step, mxIsDouble(source) != 0});
        }
    }
    return true;
}

// Writes a checked file; the settings are the call's, with the threads
// given.
Outcome writeJob(const std::string& name, const SaveJob& job, const SaveCall& call, int threads, int64_t& overflows)
{
    SaveSettings settings = call.settings;
    settings.threads = threads;
    if (call.layoutGiven) return savePart(name.c_str(), job.levels, job.layout, std::move(settings), &overflows);
    return job.pixels.imageDouble
               ? saveAs<double>(name, job.pixels, job.height, job.width, std::move(settings), overflows)
               : saveAs<float>(name, job.pixels, job.height, job.width, std::move(settings), overflows);
}

// The files of a list that were written, for the message of a failure:
// "1 to 6, 8".
std::string writtenList(const std::vector<char>& written)
{
    std::string out;
    for (size_t k = 0; k < written.size(); ++k) {
        if (!written[k] || (k > 0 && written[k - 1])) continue;
        size_t last = k;
        while (last + 1 < written.size() && written[last + 1]) ++last;
        out += (out.empty() ? "" : ", ") + std::to_string(k + 1);
        if (last > k) out += " to " + std::to_string(last + 1);
    }
    return out.empty() ? "none" : out;
}

// A struct with Counts is a deep image; any other is no image at all.
bool isDeepImage(const mxArray* img) { return mxIsStruct(img) && mxGetFieldNumber(img, "Counts") >= 0; }

// Two names of a list that lead to one file (the same name twice, ./a.exr
// beside a.exr, a link to it): on two threads at once the file would keep
// either image, by the threads' timing, and even one after the other it
// would lose all but the last. So a list whose names do not each lead to
// a file of their own is refused before any file is touched, naming the
// first name that leads where an earlier one does.
bool distinctTargets(const std::vector<std::string>& names, HostError& error)
{
    std::vector<std::pair<SavePlace, size_t>> places;
    for (size_t k = 0; k < names.size(); ++k) {
        SavePlace place;
        if (savePlace(names[k].c_str(), place)) places.emplace_back(place, k);
    }
    // Sorted by place and then index: of the names of one place, the first
    // two are its earliest.
    std::sort(places.begin(), places.end());
    size_t first = names.size(), second = names.size();
    for (size_t p = 1; p < places.size(); ++p)
        if (places[p].first == places[p - 1].first && (p < 2 || !(places[p - 2].first == places[p].first)) &&
            places[p].second < second) {
            first = places[p - 1].second;
            second = places[p].second;
        }
    if (second == names.size()) return true;
    const ShownName one(names[first].c_str()), other(names[second].c_str());
    error.set("halfsave:badArguments",
              "files %zu (\"%s\") and %zu (\"%s\") of the list are one file, which would keep one of the two "
              "images; give each image a file of its own",
              first + 1, one.text, second + 1, other.text);
    return false;
}

// Many files: every image checked against the options before any file is
// touched, then each file written whole on one worker (with fewer files
// than threads, one at a time with its chunks on the threads), each by
// replacement as one call writes it. A failure stops the call with the
// first failing file of the list and says which files were written.
void saveList(const mxArray* imgs, const mxArray* nameCell, const SaveCall& call, HostInterrupt& interrupt,
              HostError& error, HostError& warning)
{
    std::vector<std::string> names;
    if (!readNameList(nameCell, "halfsave", names, error)) return;
    const size_t count = names.size();
    if (!mxIsCell(imgs) || mxGetNumberOfElements(imgs) != count ||
        mxGetNumberOfDimensions(imgs) != mxGetNumberOfDimensions(nameCell) ||
        !std::equal(mxGetDimensions(imgs), mxGetDimensions(imgs) + mxGetNumberOfDimensions(imgs),
                    mxGetDimensions(nameCell))) {
        char got[128];
        describeValue(imgs, got, sizeof got);
        error.set("halfsave:badArguments",
                  "with a cell array of names, img is a cell array of images of the same size, one a name; got %s",
                  got);
        return;
    }
    std::vector<SaveJob> jobs(count);
    for (size_t k = 0; k < count; ++k) {
        const mxArray* img = mxGetCell(imgs, k);
        if (img && isDeepImage(img)) {
            error.set("halfsave:badArguments", "a list holds images, not deep structs; write each deep struct with a "
                      "call of its own, halfsave(s, name)");
            noteListIndex(error, k, count);
            return;
        }
        const bool checked = img && (call.layoutGiven ? checkLayout(img, call, jobs[k], error)
                                                      : checkImageClass(img, mxGetCell(nameCell, k), error) &&
                                                            checkPlain(img, mxGetCell(nameCell, k), call, jobs[k], error));
        if (!checked) {
            if (!img) error.set("halfsave:badClass", "img must be a real double or single array; got nothing");
            noteListIndex(error, k, count);
            return;
        }
    }
    if (!distinctTargets(names, error)) return;
    const int threads = std::max(call.settings.threads, 1);
    const bool fileEach = count >= size_t(threads);
    std::vector<Outcome> outcomes(count);
    std::vector<int64_t> overflows(count, 0);
    std::vector<char> written(count, 0);
    ProgressLine progress(call.progress, count);
    FileBatchSteps steps;
    // The whole save on the worker; the host has nothing to make.
    steps.open = [&](size_t k) {
        outcomes[k] = writeJob(names[k], jobs[k], call, fileEach ? 0 : threads, overflows[k]);
        written[k] = outcomes[k].ok();
        return outcomes[k].ok();
    };
    steps.host = [](size_t) { return true; };
    steps.tick = [&](size_t done) {
        progress.show(done);
        return interrupt.check();
    };
    const FileBatchResult ran = runFileBatch(count, fileEach ? threads : 1, steps);
    const std::string list = writtenList(written);
    if (ran.failed < count) {
        reportSave(call, outcomes[ran.failed], 0, names[ran.failed].c_str(), error, warning);
        noteListIndex(error, ran.failed, count);
        const size_t used = std::strlen(error.text);
        std::snprintf(error.text + used, sizeof error.text - used, "; the files written, each whole: %s",
                      shortText(list).c_str());
        return;
    }
    if (ran.stopped) {
        // Interrupted: the host raises it once all is gone, and the
        // interrupt carries no words of ours, so they come before it.
        progress.end();
        mexPrintf("halfsave: stopped by the interrupt; the files written, each whole: %s\n", shortText(list).c_str());
        return;
    }
    for (size_t k = 0; k < count; ++k)
        if (overflows[k]) {
            reportSave(call, outcomes[k], overflows[k], names[k].c_str(), error, warning);
            noteListIndex(warning, k, count);
            return;
        }
    reportSave(call, Outcome(), 0, "", error, warning);
}

// A field of the deep struct, or null with the error.
const mxArray* deepField(const mxArray* s, const char* field, HostError& error)
{
    const mxArray* value = mxGetField(s, 0, field);
    if (!value)
        error.set("halfsave:badArguments", "a deep image is a scalar struct with fields Counts, Names and Samples, "
                  "as halfload(name, 'Deep', 'samples') gives it; it has no %s", field);
    return value;
}

// The channel names of a deep struct's Names: texts that keep the rules
// of every save's channel names.
bool deepNames(const mxArray* names, size_t& count, std::vector<SaveChannel>& channels, HostError& error)
{
    count = mxIsCell(names) ? mxGetNumberOfElements(names) : 0;
    if (count == 0) {
        error.set("halfsave:badArguments", "a deep image's Names is a non-empty cell of channel names");
        return false;
    }
    for (size_t k = 0; k < count; ++k) {
        std::string name;
        const mxArray* item = mxGetCell(names, k);
        if (!item || !optionText(item, name)) {
            char what[160] = "nothing";
            if (item) describeValue(item, what, sizeof what);
            error.set("halfsave:badArguments", "a deep image's Names holds channel names as text; element %zu is %s",
                      k + 1, what);
            return false;
        }
        channels.push_back(SaveChannel{name, Imf::FLOAT});
    }
    return checkChannelNames(channels, "a deep image's Names", error);
}

// halfload's struct of deep samples as the part's one level: Counts H x W
// uint32, Names and Samples of as many, each column of sum(Counts(:))
// double, single or uint32 samples. Channels are float, or uint for
// uint32 samples, unless 'PixelType' says.
bool deepLevelOf(const mxArray* s, PartLayout& layout, SaveLevel& level, HostError& error)
{
    if (mxGetNumberOfElements(s) != 1) {
        error.set("halfsave:badArguments", "a deep image is a scalar struct, as halfload(name, 'Deep', 'samples') "
                  "gives it; got a struct array of %zu", mxGetNumberOfElements(s));
        return false;
    }
    const mxArray* counts = deepField(s, "Counts", error);
    const mxArray* names = counts ? deepField(s, "Names", error) : nullptr;
    const mxArray* samples = names ? deepField(s, "Samples", error) : nullptr;
    if (!samples) return false;
    if (mxGetClassID(counts) != mxUINT32_CLASS || mxIsComplex(counts) || mxGetNumberOfDimensions(counts) != 2 ||
        mxGetNumberOfElements(counts) == 0 || mxGetM(counts) > INT32_MAX || mxGetN(counts) > INT32_MAX) {
        char what[160];
        describeValue(counts, what, sizeof what);
        error.set("halfsave:badArguments", "a deep image's Counts is a non-empty H x W uint32 array, the samples of "
                  "each pixel; got %s", what);
        return false;
    }
    level.height = int32_t(mxGetM(counts));
    level.width = int32_t(mxGetN(counts));
    level.counts = static_cast<const uint32_t*>(mxGetData(counts));
    for (size_t k = 0; k < mxGetNumberOfElements(counts); ++k) level.total += level.counts[k];
    size_t count = 0;
    if (!deepNames(names, count, layout.channels, error)) return false;
    if (!mxIsCell(samples) || mxGetNumberOfElements(samples) != count) {
        error.set("halfsave:badArguments", "a deep image's Samples is a cell of one column a name, %zu of them; got "
                  "%zu", count, mxIsCell(samples) ? mxGetNumberOfElements(samples) : size_t(0));
        return false;
    }
    for (size_t k = 0; k < count; ++k) {
        const mxArray* column = mxGetCell(samples, k);
        const bool uint = column && mxGetClassID(column) == mxUINT32_CLASS;
        if (!column || (!mxIsDouble(column) && !mxIsSingle(column) && !uint) || mxIsComplex(column) ||
            mxIsSparse(column) || uint64_t(mxGetNumberOfElements(column)) != level.total) {
            char what[160] = "nothing";
            if (column) describeValue(column, what, sizeof what);
            error.set("halfsave:badArguments", "a deep image's Samples{%zu} ('%s') holds sum(Counts(:)) = %llu "
                      "real double, single or uint32 samples; got %s", k + 1,
                      shortText(layout.channels[k].name).c_str(), (unsigned long long)level.total, what);
            return false;
        }
        if (uint) layout.channels[k].type = Imf::UINT;
        level.planes.push_back(SavePlane{mxGetData(column), mxIsDouble(column) != 0, uint});
    }
    return true;
}

// halfsave(s, name, ...): a deep part of halfload's struct of samples.
void saveDeepCall(const std::string& name, const mxArray* s, SaveCall& call, HostError& error, HostError& warning)
{
    if (call.alpha || !call.channels.channels.empty()) {
        error.set("halfsave:badArguments", "options 'Alpha' and 'Channels' do not go with a deep image, whose Names "
                  "name its channels; give their types with 'PixelType'");
        return;
    }
    if (!crossChecks(call, error)) return;
    PartLayout& layout = call.layout;
    layout.deep = true;
    if (!call.compressionGiven) call.settings.compression = Imf::ZIPS_COMPRESSION;
    std::vector<SaveLevel> levels(1);
    if (!deepLevelOf(s, layout, levels[0], error) || !applyTypes(call.types, layout.channels, error)) return;
    int64_t overflows = 0;
    const Outcome outcome = savePart(name.c_str(), levels, layout, std::move(call.settings), &overflows);
    reportSave(call, outcome, overflows, name.c_str(), error, warning);
}

// One call; every resource it takes is released when it returns. A
// warning waits in warning until the call's error, if any, is raised.
void saveCall(int nlhs, int nrhs, const mxArray* prhs[], HostInterrupt& interrupt, HostError& error,
              HostError& warning)
{
    if (nrhs < 2) {
        error.set("halfsave:badArguments",
                  "halfsave takes an image, a file name and options, halfsave(img, name, ...); got %d input%s", nrhs,
                  nrhs == 1 ? "" : "s");
        return;
    }
    if (nlhs > 0) {
        error.set("halfsave:badArguments", "halfsave returns nothing; call it as halfsave(img, name)");
        return;
    }
    const mxArray* img = prhs[0];
    // A cell of images with a cell of names; one name takes a cell of
    // levels.
    const bool deep = isDeepImage(img);
    const bool list = mxIsCell(img) && mxIsCell(prhs[1]);
    if (!list && !mxIsCell(img) && !deep && !checkImageClass(img, prhs[1], error)) return;
    const CharName nameArray(prhs[1]);
    if (!list && !checkFileName(nameArray.get(), "halfsave", error)) return;

    // Every option is read before any file is touched.
    SaveCall call;
    if (!readOptions("halfsave", options, nrhs, prhs, 2, call, error) ||
        !readAttributes(call.attributes, call.attributeNames, call.settings, call.notice, error))
        return;
    if (list) {
        saveList(img, prhs[1], call, interrupt, error, warning);
        return;
    }
    // Without the layout options: the two-argument call's file.
    SaveJob job;
    if (!call.layoutGiven && !deep && !checkPlain(img, prhs[1], call, job, error)) return;

    HostText text(nameArray.get());
    if (!text.get()) {
        error.set("halfsave:badName", "name cannot be converted to a file name");
        return;
    }
    const std::string name = expandHome(text.get());
    if (deep) {
        saveDeepCall(name, img, call, error, warning);
        return;
    }
    if (call.layoutGiven && !checkLayout(img, call, job, error)) return;
    int64_t overflows = 0;
    const Outcome outcome = writeJob(name, job, call, call.settings.threads, overflows);
    reportSave(call, outcome, overflows, name.c_str(), error, warning);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    (void)plhs;
    HostError warning;
    HostInterrupt interrupt;
    runCall("halfsave", [&](HostError& error) { saveCall(nlhs, nrhs, prhs, interrupt, error, warning); });
    interrupt.raiseIfCaught();
    // Only once no error was raised; it may become one (warning('error', id)).
    warning.warnIfSet();
}
