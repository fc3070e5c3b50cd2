#include "layers.h"

#include <algorithm>
#include <unordered_set>

namespace {

// X, Y and Z and no R, G or B under the prefix, by whether has(name).
template <typename Has>
bool vectorLayer(const Has& has, const std::string& prefix)
{
    return has(prefix + "X") && has(prefix + "Y") && has(prefix + "Z") && !has(prefix + "R") && !has(prefix + "G") &&
           !has(prefix + "B");
}

}  // namespace

bool isVectorLayer(const std::vector<std::string>& channels, const std::string& prefix)
{
    return vectorLayer(
        [&](const std::string& name) { return std::find(channels.begin(), channels.end(), name) != channels.end(); },
        prefix);
}

// The channels and the layers found are looked up in sets, so that a part
// of many channels or layers costs each a look-up rather than a search.
std::vector<std::string> imageLayers(const std::vector<std::string>& channels)
{
    const std::unordered_set<std::string> named(channels.begin(), channels.end());
    const auto in = [&](const std::string& name) { return named.count(name) > 0; };
    std::vector<std::string> layers;
    std::unordered_set<std::string> found;
    for (const std::string& name : channels) {
        const size_t dot = name.rfind('.');
        const std::string layer = dot == std::string::npos ? std::string() : name.substr(0, dot);
        const std::string prefix = dot == std::string::npos ? std::string() : layer + ".";
        const std::string last = dot == std::string::npos ? name : name.substr(dot + 1);
        const bool colour = last == "R" || last == "G" || last == "B";
        const bool luminance = last == "Y" && !vectorLayer(in, prefix);
        if ((colour || luminance) && found.insert(layer).second) layers.push_back(layer);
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
