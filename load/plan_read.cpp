#include "plan_read.h"

#include "core_file.h"
#include "missing_chunks.h"
#include "verify_chunks.h"
#include "verify_part.h"

#include <cstdio>

namespace {

// A part that lacks chunks, and is otherwise sound, is refused unless the
// fill for them was asked for: the user sees what happened and the call
// that reads the rest, which for samples is a call for samples (their
// pixels there have none, whatever the fill).
Failure incompleteUnlessAsked(const PartRequest& request, const ReadPlan& plan, Reason& reason)
{
    if (plan.partMissing == 0 || request.fillMissing) return Failure::none;
    char part[32] = "";
    if (plan.parts > 1) std::snprintf(part, sizeof part, " of part %d", plan.part + 1);
    reason.format("it lacks %lld of the %lld chunks%s, as a render that was interrupted or a copy cut short leaves "
                  "a file; %s", (long long)plan.partMissing, (long long)plan.partChunks, part,
                  request.deepSamples ? "halfload(name, 'Deep', 'samples', 'Missing', 0) reads the chunks that are "
                                        "there, and no samples for the pixels of the rest"
                                      : "halfload(name, 'Missing', NaN) reads the chunks that are there, and NaN for "
                                        "the pixels of the rest");
    return Failure::incomplete;
}

Failure planInTurn(CoreFile& file, ByteSource& source, const char* name, const PartRequest& request, ReadPlan& plan,
                   Reason& reason)
{
    if (!file.open(source, name, reason)) return file.failure();
    const exr_const_context_t context = file.context();
    if (exr_get_count(context, &plan.parts) != EXR_ERR_SUCCESS || plan.parts < 1) {
        reason.set("its parts cannot be counted");
        return Failure::damaged;
    }
    PartShape shape;
    Failure failure = planPart(context, request, plan, reason);
    if (failure == Failure::none) failure = verifyPart(file, source.size(), plan.part, shape, reason);
    if (failure == Failure::none) failure = planLevel(shape, request, plan, reason);
    if (failure == Failure::none) failure = findMissing(file, source, shape, plan, reason);
    if (failure == Failure::none) failure = verifyChunks(file, source, shape, plan, reason);
    if (failure == Failure::none) failure = planPixels(context, shape, request, plan, reason);
    return failure == Failure::none ? incompleteUnlessAsked(request, plan, reason) : failure;
}

}  // namespace

Failure planRead(ByteSource& source, const char* name, const PartRequest& request, ReadPlan& plan, Reason& reason)
{
    CoreFile file;
    const Failure failure = planInTurn(file, source, name, request, plan, reason);
    // A read the system failed, or memory the core could not have, is not
    // damage to the file.
    return failure == Failure::damaged ? file.failure() : failure;
}
