#include "plan_read.h"

#include "core_file.h"
#include "verify_chunks.h"
#include "verify_part.h"

namespace {

Failure planInTurn(ByteSource& source, const char* name, const PartRequest& request, ReadPlan& plan, Reason& reason)
{
    CoreFile file;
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
    if (failure == Failure::none) failure = verifyChunks(file, source, shape, plan, reason);
    if (failure == Failure::none) failure = planPixels(context, shape, request, plan, reason);
    return failure;
}

}  // namespace

Failure planRead(ByteSource& source, const char* name, const PartRequest& request, ReadPlan& plan, Reason& reason)
{
    const Failure failure = planInTurn(source, name, request, plan, reason);
    // A read the system failed is not damage to the file.
    return failure == Failure::damaged && source.readError ? Failure::readFailed : failure;
}
