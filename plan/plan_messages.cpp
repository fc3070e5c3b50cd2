/*
 * Turns a request that the planning steps of read_plan cannot meet into a sentence for the user
 * and the Failure those steps return. The functions read the plan and the part headers but change
 * neither; their output is the Reason they fill. Lists of names go into fixed buffers first, and a
 * finished list is then set into the message. Parts and levels are counted from 0 in the plan and
 * from 1 in the text, so nearly every number gains 1 on its way out.
 */
#include "plan_messages.h"

#include "layers.h"
#include "part_header.h"
#include "text_list.h"

#include <algorithm>
#include <cstdio>

namespace {

// "halfload(name, 'Part', 2, 'Channels', {'N.X', 'N.Y', 'N.Z'})": the call
// that reads the channels of a part that are not colour.
std::string channelsCall(const ReadPlan& plan, const std::vector<std::string>& channels)
{
    std::string call = "halfload(name, ";
    // Part 1 is spelled out too once the file has several, so the call reads the same part that
    // was refused.
    if (plan.parts > 1) call += "'Part', " + std::to_string(plan.part + 1) + ", ";
    call += "'Channels', ";
    if (channels.size() == 1) return call + "'" + channels.front() + "')";
    std::string list;
    // Four names at most, then an ellipsis: five channels A to E give {'A', 'B', 'C', 'D', ...}. A
    // single channel has already returned above, without braces.
    for (size_t k = 0; k < channels.size() && k < 4; ++k) list += (k ? ", '" : "'") + channels[k] + "'";
    return call + "{" + list + (channels.size() > 4 ? ", ..." : "") + "})";
}

// The channels of a part under a prefix.
std::vector<std::string> prefixed(const std::vector<std::string>& names, const std::string& prefix)
{
    std::vector<std::string> out;
    // A name with a further dot after the prefix belongs to a deeper layer: under "N." the channel
    // N.X is kept and N.sub.X is not.
    for (const std::string& n : names)
        if (n.compare(0, prefix.size(), prefix) == 0 && n.find('.', prefix.size()) == std::string::npos)
            out.push_back(n);
    return out;
}

// A layer that only another part has: that part, as the call that reads it,
// or "".
std::string otherPartWith(exr_const_context_t context, const ReadPlan& plan, const std::string& layer)
{
    // The first part in file order that has the layer wins. The chosen part is skipped, since its
    // own layers have already been searched.
    for (int p = 0; p < plan.parts; ++p) {
        const exr_attr_chlist_t* channels = partChannels(context, p);
        if (p == plan.part || !channels) continue;
        const std::vector<std::string> layers = namedLayers(channelNames(*channels), defaultView(context, p));
        if (std::find(layers.begin(), layers.end(), layer) == layers.end()) continue;
        const std::string named = partName(context, p);
        return "its part " + std::to_string(p + 1) + (named.empty() ? "" : " '" + named + "'") +
               " has it; read it with halfload(name, 'Part', " + std::to_string(p + 1) + ", 'Layer', '" + layer + "')";
    }
    return std::string();
}

// "level [2 3]" or "level 2", as 'Level' takes it, counted from 1.
std::string levelText(int x, int y, bool rip)
{
    // A mip level prints as one number, 1 and 1 giving "2". Unequal levels print as a pair even on
    // a part that is not rip-mapped, 1 and 2 giving "[2 3]", so the user sees what was asked.
    return rip || x != y ? "[" + std::to_string(x + 1) + " " + std::to_string(y + 1) + "]" : std::to_string(x + 1);
}

}  // namespace

Failure noSuchPartNumber(const PartRequest& request, int parts, Reason& reason)
{
    // The number in the request already counts from 1, unlike plan.part, and is printed as it is.
    if (parts == 1)
        reason.format("it has 1 part, and part %d was asked for", request.number);
    else
        reason.format("it has %d parts, and part %d was asked for; ask for 1 to %d", parts, request.number, parts);
    return Failure::noSuchPart;
}

Failure noSuchPartName(const PartRequest& request, int parts, const std::vector<std::string>& names, Reason& reason)
{
    char list[900] = "";
    if (names.empty())
        std::snprintf(list, sizeof list, "none of its %d parts has a name; ask for a part by its number", parts);
    else
        std::snprintf(list, sizeof list, "its parts are named ");
    appendList(list, sizeof list, quoted(names));
    // The name asked for is cut to 200 bytes, so that a long one does not crowd out the list after
    // it.
    reason.format("it has no part named '%s'; %s", request.name.substr(0, 200).c_str(), list);
    return Failure::noSuchPart;
}

Failure noSuchLevel(const PartRequest& request, const PartShape& shape, int part, Reason& reason)
{
    const int levelsX = int(shape.levelWidths.size()), levelsY = int(shape.levelHeights.size());
    const std::string asked = levelText(request.levelX, request.levelY, shape.rip);
    // The single-level case comes first because it holds for any kind of part. The mip wording
    // then gives the count along x alone, as a mip level is the same along both axes.
    if (levelsX == 1 && levelsY == 1)
        reason.format("its part %d has one level, and level %s was asked for; ask for level 1", part + 1,
                      asked.c_str());
    else if (!shape.rip)
        reason.format("its part %d is mip-mapped with %d levels, and level %s was asked for; ask for 1 to %d",
                      part + 1, levelsX, asked.c_str(), levelsX);
    else
        reason.format("its part %d is rip-mapped with %d levels along x and %d along y, and level %s was asked "
                      "for; ask for [kx ky] with kx from 1 to %d and ky from 1 to %d",
                      part + 1, levelsX, levelsY, asked.c_str(), levelsX, levelsY);
    return Failure::noSuchLevel;
}

Failure noSuchLayer(exr_const_context_t context, const ReadPlan& plan, const std::vector<std::string>& names,
                    const std::vector<std::string>& layers, Reason& reason)
{
    // Drops the dot that ends the prefix, "diffuse." giving "diffuse". The prefix must not be
    // empty here; findLayer returns before this call when it is.
    const std::string layer = plan.prefix.substr(0, plan.prefix.size() - 1);
    const std::string shown = layer.substr(0, 200);
    // Tested before the other parts are searched: the layer does exist here, and its channels can
    // be read by name.
    if (isVectorLayer(names, plan.prefix)) {
        reason.format("its layer '%s' holds X, Y and Z, a vector rather than colour; read it with %s",
                      shown.c_str(), channelsCall(plan, prefixed(names, plan.prefix)).c_str());
        return Failure::noSuchLayer;
    }
    char list[900] = "";
    // Searched with the full name; only the one shown in the message is cut.
    const std::string elsewhere = otherPartWith(context, plan, layer);
    if (!elsewhere.empty())
        std::snprintf(list, sizeof list, "%s", elsewhere.c_str());
    else if (layers.empty())
        std::snprintf(list, sizeof list, "it has no layer with R, G, B or Y channels");
    else
        std::snprintf(list, sizeof list, "its layers are ");
    // Text from another part is already a whole sentence with its advice, so no list may follow
    // it.
    if (elsewhere.empty()) appendList(list, sizeof list, quoted(layers));
    reason.format("it has no layer '%s' with R, G, B or Y channels; %s", shown.c_str(), list);
    return Failure::noSuchLayer;
}

Failure noColour(exr_const_context_t context, const ReadPlan& plan, const std::vector<std::string>& names,
                 Reason& reason)
{
    // Each list stops short of the text's end, so that the ones after it
    // and the advice still fit: channels to 560 bytes, layers to 760,
    // parts to 960.
    char list[1024] = "";
    // Empty for the unprefixed channels, so that "%sR" gives "R", and "N.R" under "N.".
    const char* p = plan.prefix.c_str();
    // The same test by which chooseRoute discounts a Y beside X and Z; without it the text would
    // deny a Y channel that the list then shows.
    if (isVectorLayer(names, plan.prefix))
        std::snprintf(list, sizeof list, "its %sX, %sY and %sZ are a vector, not colour, and it has no %sR, %sG or %sB "
                      "(its channels: ", p, p, p, p, p, p);
    else
        std::snprintf(list, sizeof list, "it has no %sR, %sG, %sB or %sY channel (its channels: ", p, p, p, p);
    if (names.empty()) appendFormat(list, sizeof list, "none");
    appendList(list, 560, names);
    appendFormat(list, sizeof list, ")");
    const std::vector<std::string> layers = namedLayers(names, defaultView(context, plan.part));
    if (!layers.empty()) {
        appendFormat(list, sizeof list, "; its layers: ");
        appendList(list, 760, quoted(layers));
        appendFormat(list, sizeof list, "; read one with halfload(name, 'Layer', '%s')", layers.front().c_str());
    }
    if (plan.parts > 1) {
        std::vector<std::string> withColour;
        // Inside this loop p is a part number and hides the prefix pointer above.
        for (int p = 0; p < plan.parts; ++p) {
            const exr_attr_chlist_t* channels = partChannels(context, p);
            if (p == plan.part || !channels || imageLayers(channelNames(*channels)).empty()) continue;
            const std::string named = partName(context, p);
            withColour.push_back(std::to_string(p + 1) + (named.empty() ? "" : " '" + named + "'"));
        }
        if (withColour.empty()) {
            appendFormat(list, sizeof list, "; no other of its %d parts has colour channels", plan.parts);
        } else {
            appendFormat(list, sizeof list, "; of its %d parts, ", plan.parts);
            appendList(list, 960, withColour);
            // The entry "3 'beauty'" is cut at its first space to leave 3 for the call. An unnamed
            // part's entry has no space, and is taken whole.
            appendFormat(list, sizeof list, " %s colour; read one with halfload(name, 'Part', %s)",
                         withColour.size() > 1 ? "have" : "has",
                         withColour.front().substr(0, withColour.front().find(' ')).c_str());
        }
    }
    // Offered only where no layer could be suggested. Without channels there would be nothing to
    // put in the call.
    if (layers.empty() && !names.empty())
        appendFormat(list, sizeof list, "; read its channels with %s", channelsCall(plan, names).c_str());
    // Set as plain text, not as a format, since names from the file may hold a percent sign.
    reason.set(list);
    return Failure::noColorChannels;
}

Failure noSuchChannel(const ReadPlan& plan, const std::string& asked, const exr_attr_chlist_t& channels,
                      Reason& reason)
{
    char list[900] = "";
    appendList(list, sizeof list, channelNames(channels));
    reason.format("its part %d has no channel '%s' (its channels: %s)", plan.part + 1, asked.substr(0, 200).c_str(),
                  list);
    return Failure::noSuchChannel;
}

// The list holds every channel asked for, uint ones included, because findChannels gathers them
// all before it checks the class.
Failure wrongClass(const std::vector<std::string>& typed, Reason& reason)
{
    char list[900] = "";
    appendList(list, sizeof list, typed);
    reason.format("'Class', 'uint32' holds uint channels only, and the channels asked for are %s; read half and "
                  "float channels as 'double' or 'single'", list);
    return Failure::wrongClass;
}

Failure uintAsSingle(const std::vector<std::string>& names, Reason& reason)
{
    char list[900] = "";
    appendList(list, sizeof list, quoted(names));
    // For example, 16777217 (2^24 + 1) becomes 16777216 in single. The names are the uint channels
    // alone and must not be empty, as the first serves in the sample call.
    reason.format("'Class', 'single' cannot hold the uint channel%s %s: single keeps whole numbers exactly only up "
                  "to 2^24 and uint samples reach 2^32 - 1, where neighbouring IDs would merge; read %s with 'Class', "
                  "'uint32' or 'double', as in halfload(name, 'Channels', '%s', 'Class', 'uint32')",
                  names.size() > 1 ? "s" : "", list, names.size() > 1 ? "them" : "it",
                  names.front().substr(0, 200).c_str());
    return Failure::wrongClass;
}
