// Layers: the channel-name prefixes under which a part holds a colour image
// ("left" for left.R, left.G, left.B, left.A; "" for R, G, B).
#pragma once

#include <string>
#include <vector>

// Each prefix that has an R, G, B or Y channel, once, in the order of the
// channel list, without its dot; "" for the unprefixed channels. Other
// channels (Z, disparity.x, a lone left.A) make no layer, and neither does
// a Y beside an X and a Z: that is a vector (a normal, a position, a
// motion), not light.
std::vector<std::string> imageLayers(const std::vector<std::string>& channels);

// The same with the unprefixed layer under the name that reads it: a
// multi-view file's default view, or "" without one.
std::vector<std::string> namedLayers(const std::vector<std::string>& channels, const std::string& defaultView);

// Whether the prefix ("" or "layer.") holds an X, Y, Z vector and no R, G
// or B.
bool isVectorLayer(const std::vector<std::string>& channels, const std::string& prefix);

// The prefix that the RGBA interface puts before R, G, B, A and Y for a
// layer: none for "" and for a multi-view file's default view (whose
// channels are unprefixed), else the layer and a dot.
std::string layerPrefix(const std::string& layer, const std::string& defaultView);
