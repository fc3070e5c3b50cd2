#include "read_plan.h"

#include "layers.h"
#include "part_header.h"
#include "plan_messages.h"
#include "release_gates.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

bool isChannel(const exr_attr_chlist_entry_t& channel, const std::string& prefix, const char* name)
{
    const size_t p = prefix.size(), n = std::strlen(name);
    return size_t(channel.name.length) == p + n && std::memcmp(channel.name.str, prefix.data(), p) == 0 &&
           std::memcmp(channel.name.str + p, name, n) == 0;
}

// The channel of that full name, or null. The core holds a part's
// channels sorted by strcmp, as it inserts each (and refuses a name
// twice), so a name is found by halving: a search along the list for each
// name asked was most of a load of 30,000 channels by name (perf).
const exr_attr_chlist_entry_t* channelNamed(const exr_attr_chlist_t& channels, const std::string& name)
{
    const exr_attr_chlist_entry_t* end = channels.entries + channels.num_channels;
    const exr_attr_chlist_entry_t* at = std::lower_bound(
        channels.entries, end, name.c_str(),
        [](const exr_attr_chlist_entry_t& c, const char* n) { return std::strcmp(c.name.str, n) < 0; });
    return at != end && isChannel(*at, std::string(), name.c_str()) ? at : nullptr;
}

// The channels asked for, each in the part. Of a deep part composited
// the library gives only colour and alpha; its samples, every channel.
Failure findChannels(const exr_attr_chlist_t& channels, const std::vector<std::string>& names,
                     const PartRequest& request, bool composited, ReadPlan& plan, Reason& reason)
{
    std::vector<std::string> typed;  // 'name' (type), for a class that does not fit them
    std::vector<std::string> uints;  // the uint channels, which single cannot hold
    bool allUint = true;
    for (const std::string& asked : names) {
        const exr_attr_chlist_entry_t* found = channelNamed(channels, asked);
        if (!found) return noSuchChannel(plan, asked, channels, reason);
        if (composited && asked != "R" && asked != "G" && asked != "B" && asked != "A") {
            reason.format("its part %d is deep, and OpenEXR composites only R, G, B and A into a flat image; read "
                          "its channel '%s' with 'Deep', 'samples'", plan.part + 1, asked.substr(0, 200).c_str());
            return Failure::unsupported;
        }
        plan.channels.push_back(
            ChannelFacts{asked, found->pixel_type == EXR_PIXEL_UINT, found->x_sampling, found->y_sampling,
                         found->pixel_type == EXR_PIXEL_HALF});
        typed.push_back("'" + asked + "' (" +
                        (found->pixel_type == EXR_PIXEL_UINT ? "uint" : found->pixel_type == EXR_PIXEL_HALF ? "half" : "float") +
                        ")");
        allUint = allUint && found->pixel_type == EXR_PIXEL_UINT;
        if (found->pixel_type == EXR_PIXEL_UINT) uints.push_back(asked);
    }
    // Refused by the channel's type, not by its values: what a call
    // accepts does not change with the image.
    if (request.sampleClass == SampleClass::real32 && !uints.empty()) return uintAsSingle(uints, reason);
    if (request.sampleClass != SampleClass::uint32 || allUint) return Failure::none;
    return wrongClass(typed, reason);
}

// A layer asked for by name must hold an image; the default one may lack
// it, which the colour check reports with what the file has instead. A
// vector (X, Y, Z) is no image: its channels are read by name.
Failure findLayer(exr_const_context_t context, const PartRequest& request, const std::vector<std::string>& names,
                  ReadPlan& plan, Reason& reason)
{
    const std::string view = defaultView(context, plan.part);
    plan.prefix = layerPrefix(request.layer, view);
    if (plan.prefix.empty()) return Failure::none;
    const std::vector<std::string> layers = namedLayers(names, view);
    const std::string layer = plan.prefix.substr(0, plan.prefix.size() - 1);
    if (std::find(layers.begin(), layers.end(), layer) != layers.end()) return Failure::none;
    return noSuchLayer(context, plan, names, layers, reason);
}

// R, G, B, A and Y must be at full resolution; the chroma channels RY and
// BY at 2 x 2, as OpenEXR's luminance-chroma files hold them, or at full
// resolution, as other writers make them.
Failure chooseRoute(const exr_attr_chlist_t& channels, const std::vector<std::string>& names, ReadPlan& plan,
                    Reason& reason)
{
    const std::string& prefix = plan.prefix;
    int chroma = 0, fullChroma = 0, colour = 0, luminance = 0;
    for (int k = 0; k < channels.num_channels; ++k) {
        const exr_attr_chlist_entry_t& c = channels.entries[k];
        const bool full = c.x_sampling == 1 && c.y_sampling == 1;
        const bool y = isChannel(c, prefix, "Y");
        if (isChannel(c, prefix, "R") || isChannel(c, prefix, "G") || isChannel(c, prefix, "B") ||
            isChannel(c, prefix, "A") || y) {
            colour += isChannel(c, prefix, "A") || y ? 0 : 1;
            luminance += y ? 1 : 0;
            if (full) continue;
            reason.format("its channel %s is sampled every %d x %d pixels, and halfload reads R, G, B, A and Y "
                          "only at full resolution", c.name.str, c.x_sampling, c.y_sampling);
            return Failure::unsupported;
        }
        if (isChannel(c, prefix, "RY") || isChannel(c, prefix, "BY")) {
            ++chroma;
            if (full) {
                ++fullChroma;
            } else if (c.x_sampling != 2 || c.y_sampling != 2) {
                reason.format("its chroma channel %s is sampled every %d x %d pixels, and halfload reads chroma "
                              "at 2 x 2 or at full resolution", c.name.str, c.x_sampling, c.y_sampling);
                return Failure::unsupported;
            }
        }
    }
    // R, G, B are the colour where a part has them; a Y beside them is
    // another picture of the same light, and one beside X and Z no light.
    if (isVectorLayer(names, prefix)) luminance = 0;
    if (colour) {
        plan.route = ColourRoute::rgb;
        return Failure::none;
    }
    if (!luminance) return Failure::noColorChannels;
    if (fullChroma && fullChroma != chroma) {
        reason.set("its chroma channels RY and BY are sampled unlike each other, which halfload cannot combine");
        return Failure::unsupported;
    }
    plan.route = fullChroma ? ColourRoute::fullChroma : chroma ? ColourRoute::chroma : ColourRoute::gray;
    return Failure::none;
}

// A deep part composites by its Z and A, as the library's flat interface
// reads it.
Failure compositable(const std::vector<std::string>& names, const ReadPlan& plan, Reason& reason)
{
    if (std::find(names.begin(), names.end(), "Z") != names.end() &&
        std::find(names.begin(), names.end(), "A") != names.end())
        return Failure::none;
    reason.format("its part %d holds deep data without the Z and A channels by which OpenEXR composites it; read "
                  "its samples with 'Deep', 'samples'", plan.part + 1);
    return Failure::unsupported;
}

// A deep part's samples: of the channels asked for, or of every channel in
// the file's order.
Failure planSamples(const PartShape& shape, const std::vector<std::string>& names, const PartRequest& request,
                    ReadPlan& plan, Reason& reason)
{
    if (!shape.deep) {
        reason.format("its part %d is flat, not deep, and has no samples to read; read it without 'Deep', "
                      "'samples'", plan.part + 1);
        return Failure::unsupported;
    }
    return findChannels(*shape.channels, request.channels.empty() ? names : request.channels, request, false, plan,
                        reason);
}

}  // namespace

Failure planPart(exr_const_context_t context, const PartRequest& request, ReadPlan& plan, Reason& reason)
{
    if (request.number > 0) {
        if (request.number > plan.parts) return noSuchPartNumber(request, plan.parts, reason);
        plan.part = request.number - 1;
        return Failure::none;
    }
    std::vector<std::string> names;
    for (int p = 0; p < plan.parts; ++p) {
        const std::string named = partName(context, p);
        if (!named.empty() && named == request.name) {
            plan.part = p;
            return Failure::none;
        }
        if (!named.empty()) names.push_back(named);
    }
    return noSuchPartName(request, plan.parts, names, reason);
}

int64_t firstDecodedRow(const ReadPlan& plan, int64_t y)
{
#if HALFEXR_CORE_MISPLACES_SAMPLED_ROWS
    // The row at or above y that every channel samples (release_gates.h).
    const int64_t unit = plan.sampledByAll, below = y % unit;
    const int64_t from = y - (below < 0 ? below + unit : below);
#else
    const int64_t from = y - (plan.ySampling - 1);
#endif
    return std::max<int64_t>(plan.window[1], from);
}

Failure planLevel(const PartShape& shape, const PartRequest& request, ReadPlan& plan, Reason& reason)
{
    const int levelsX = int(shape.levelWidths.size()), levelsY = int(shape.levelHeights.size());
    if (request.levelX < 0 || request.levelY < 0 || request.levelX >= levelsX || request.levelY >= levelsY ||
        (!shape.rip && request.levelX != request.levelY))
        return noSuchLevel(request, shape, plan.part, reason);
    plan.tiled = shape.tiled;
    plan.deep = shape.deep;
    plan.chunkRows = shape.chunkRows;
    for (int k = 0; k < shape.channels->num_channels; ++k) {
        const int32_t sampling = std::max(shape.channels->entries[k].y_sampling, 1);
        plan.ySampling = std::max(plan.ySampling, sampling);
        plan.sampledByAll = std::lcm(plan.sampledByAll, int64_t(sampling));
    }
    plan.tileWidth = shape.tileWidth;
    plan.levelX = request.levelX;
    plan.levelY = request.levelY;
    const exr_attr_box2i_t& window = shape.window;
    const int32_t levelWindow[4] = {
        window.min.x, window.min.y, int32_t(int64_t(window.min.x) + shape.levelWidths[size_t(plan.levelX)] - 1),
        int32_t(int64_t(window.min.y) + shape.levelHeights[size_t(plan.levelY)] - 1)};
    const int32_t* region = request.hasRegion ? request.region : levelWindow;
    std::copy(levelWindow, levelWindow + 4, plan.window);
    std::copy(region, region + 4, plan.region);
    return Failure::none;
}

Failure planPixels(exr_const_context_t context, const PartShape& shape, const PartRequest& request, ReadPlan& plan,
                   Reason& reason)
{
    const std::vector<std::string> names = channelNames(*shape.channels);
    for (int k = 0; shape.deep && k < shape.channels->num_channels; ++k)
        plan.sampleBytes += shape.channels->entries[k].pixel_type == EXR_PIXEL_HALF ? 2 : 4;
    if (request.deepSamples) return planSamples(shape, names, request, plan, reason);
    if (shape.deep) {
        const Failure composites = compositable(names, plan, reason);
        if (composites != Failure::none) return composites;
    }
    if (!request.channels.empty())
        return findChannels(*shape.channels, request.channels, request, shape.deep, plan, reason);
    const Failure found = findLayer(context, request, names, plan, reason);
    if (found != Failure::none) return found;
    const Failure routed = chooseRoute(*shape.channels, names, plan, reason);
    return routed == Failure::noColorChannels ? noColour(context, plan, names, reason) : routed;
}
