// The messages of a request that the file cannot meet, in the terms the
// user asked in: each says what the file does have and how to ask for it,
// and returns its failure.
#pragma once

#include "read_plan.h"

#include <string>
#include <vector>

// A part number beyond the file's parts: noSuchPart.
Failure noSuchPartNumber(const PartRequest& request, int parts, Reason& reason);

// A part name that none of the file's parts has, with the names they do
// have: noSuchPart.
Failure noSuchPartName(const PartRequest& request, int parts, const std::vector<std::string>& names, Reason& reason);

// A level that the part does not have: noSuchLevel.
Failure noSuchLevel(const PartRequest& request, const PartShape& shape, int part, Reason& reason);

// A layer (plan.prefix) under which the part's channels (names, with the
// part's layers) hold no image: a vector, a layer that another part has,
// or the part's layers. noSuchLayer.
Failure noSuchLayer(exr_const_context_t context, const ReadPlan& plan, const std::vector<std::string>& names,
                    const std::vector<std::string>& layers, Reason& reason);

// A layer without colour: its channels, then whatever else the file
// offers, the part's layers and the other parts that hold an image, with
// the call that reads one. noColorChannels.
Failure noColour(exr_const_context_t context, const ReadPlan& plan, const std::vector<std::string>& names,
                 Reason& reason);

// A channel asked for that the part does not have, with those it has:
// noSuchChannel.
Failure noSuchChannel(const ReadPlan& plan, const std::string& asked, const exr_attr_chlist_t& channels,
                      Reason& reason);

// 'Class', 'uint32' for channels that are not all uint, each given as
// 'name' (type): wrongClass.
Failure wrongClass(const std::vector<std::string>& typed, Reason& reason);

// 'Class', 'single' for uint channels (their names), which single cannot
// hold above 2^24, with the classes that can: wrongClass.
Failure uintAsSingle(const std::vector<std::string>& names, Reason& reason);
