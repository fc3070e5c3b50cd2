// Layers: the channel-name prefixes under which a part holds an image that
// the RGBA interface reads ("left" for left.R, left.G, left.B, left.A).
#pragma once

#include <string>
#include <vector>

// Each prefix that has an R, G, B or Y channel, once, in the order of the
// channel list, without its dot; "" for the unprefixed channels. Other
// channels (Z, disparity.x, a lone left.A) make no layer.
std::vector<std::string> imageLayers(const std::vector<std::string>& channels);

// The prefix that the RGBA interface puts before R, G, B, A and Y for a
// layer: none for "" and for a multi-view file's default view (whose
// channels are unprefixed), else the layer and a dot.
std::string layerPrefix(const std::string& layer, const std::string& defaultView);
