#include "layers.h"

#include <algorithm>

namespace {

bool has(const std::vector<std::string>& channels, const std::string& name)
{
    return std::find(channels.begin(), channels.end(), name) != channels.end();
}

bool hasColour(const std::vector<std::string>& channels, const std::string& prefix)
{
    return has(channels, prefix + "R") || has(channels, prefix + "G") || has(channels, prefix + "B");
}

}  // namespace

bool isVectorLayer(const std::vector<std::string>& channels, const std::string& prefix)
{
    return has(channels, prefix + "X") && has(channels, prefix + "Y") && has(channels, prefix + "Z") &&
           !hasColour(channels, prefix);
}

std::vector<std::string> imageLayers(const std::vector<std::string>& channels)
{
    std::vector<std::string> layers;
    for (const std::string& name : channels) {
        const size_t dot = name.rfind('.');
        const std::string layer = dot == std::string::npos ? std::string() : name.substr(0, dot);
        const std::string prefix = dot == std::string::npos ? std::string() : layer + ".";
        const std::string last = dot == std::string::npos ? name : name.substr(dot + 1);
        const bool colour = last == "R" || last == "G" || last == "B";
        const bool luminance = last == "Y" && !isVectorLayer(channels, prefix);
        if ((colour || luminance) && !has(layers, layer)) layers.push_back(layer);
    }
    return layers;
}

std::vector<std::string> namedLayers(const std::vector<std::string>& channels, const std::string& defaultView)
{
    std::vector<std::string> layers = imageLayers(channels);
    for (std::string& layer : layers)
        if (layer.empty()) layer = defaultView;
    return layers;
}

std::string layerPrefix(const std::string& layer, const std::string& defaultView)
{
    if (layer.empty() || layer == defaultView) return std::string();
    return layer + ".";
}
