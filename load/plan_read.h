// A read planned and its file checked, before the library's C++ readers
// size anything by the file's headers.
#pragma once

#include "byte_source.h"
#include "outcome.h"
#include "read_plan.h"

// Parses the headers strictly, then plans and checks in turn: the part
// asked for, that part's integrity, its level and box, the chunks that
// the box meets, and last what is read of them (channels, or a layer's
// colour). So a damaged file is refused as damaged whatever else it lacks,
// unless it lacks the part or level asked for; a part that lacks chunks
// and is otherwise sound is incomplete last, unless the request fills
// them. none, or the failure of the
// first step that fails, with the reason: damaged, unsupported or
// readFailed from the parse and the checks (readFailed where the system
// failed a read), and from the plan noSuchPart, noSuchLevel, noSuchChannel,
// wrongClass, noSuchLayer, noColorChannels or unsupported.
Failure planRead(ByteSource& source, const char* name, const PartRequest& request, ReadPlan& plan, Reason& reason);
