/*
 * Reads single items of a part's header through the core's getters and turns a failed call into an
 * empty text or null. Texts are returned as copies, but the channel list stays the core's own, so
 * it must not be used after the context is closed.
 */
#include "part_header.h"

std::string partName(exr_const_context_t context, int part)
{
    const char* name = nullptr;
    if (exr_get_name(context, part, &name) != EXR_ERR_SUCCESS || !name) return std::string();
    return name;
}

const exr_attr_chlist_t* partChannels(exr_const_context_t context, int part)
{
    const exr_attr_chlist_t* channels = nullptr;
    if (exr_get_channels(context, part, &channels) != EXR_ERR_SUCCESS) return nullptr;
    return channels;
}

std::vector<std::string> channelNames(const exr_attr_chlist_t& channels)
{
    std::vector<std::string> names;
    for (int k = 0; k < channels.num_channels; ++k)
        names.emplace_back(channels.entries[k].name.str, size_t(channels.entries[k].name.length));
    return names;
}

std::string defaultView(exr_const_context_t context, int part)
{
    int32_t views = 0;
    if (exr_attr_get_string_vector(context, part, "multiView", &views, nullptr) != EXR_ERR_SUCCESS || views < 1)
        return std::string();
    // The first call, given no array, only yields the count; the second fills an array of that
    // size.
    std::vector<const char*> view(size_t(views), nullptr);
    if (exr_attr_get_string_vector(context, part, "multiView", &views, view.data()) != EXR_ERR_SUCCESS || !view[0])
        return std::string();
    return view[0];
}
