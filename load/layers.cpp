/*
 * Groups channel names into layers by what stands before their last dot, and turns a layer back
 * into the prefix its channels are read with.
 */
#include "layers.h"

#include <algorithm>

namespace {

bool isImageChannel(const std::string& last) { return last == "R" || last == "G" || last == "B" || last == "Y"; }

}  // namespace

std::vector<std::string> imageLayers(const std::vector<std::string>& channels)
{
    std::vector<std::string> layers;
    for (const std::string& name : channels) {
        // Only the last dot splits a name, so "a.b.R" gives the layer "a.b" and the channel "R".
        const size_t dot = name.rfind('.');
        const std::string layer = dot == std::string::npos ? std::string() : name.substr(0, dot);
        const std::string last = dot == std::string::npos ? name : name.substr(dot + 1);
        if (isImageChannel(last) && std::find(layers.begin(), layers.end(), layer) == layers.end())
            layers.push_back(layer);
    }
    return layers;
}

std::string layerPrefix(const std::string& layer, const std::string& defaultView)
{
    if (layer.empty() || layer == defaultView) return std::string();
    return layer + ".";
}
