// What the cores read of a part's header beyond the core's own getters:
// its name, its channels and their names, its default view. Each gives
// nothing (an empty text, no channels) where the header lacks it.
#pragma once

#include <openexr.h>

#include <string>
#include <vector>

// The part's name attribute, or "".
std::string partName(exr_const_context_t context, int part);

// The part's channel list as the core holds it, or null.
const exr_attr_chlist_t* partChannels(exr_const_context_t context, int part);

// The channels' full names, in the list's order.
std::vector<std::string> channelNames(const exr_attr_chlist_t& channels);

// The name of a part's default view: the first of its multiView list, or
// "" for a part without one.
std::string defaultView(exr_const_context_t context, int part);
