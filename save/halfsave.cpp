// halfsave(img, name): writes a gray (H x W) or colour (H x W x 3) array as an
// OpenEXR file with half R, G, B channels.
#include "exr_save.h"
#include "file_name.h"
#include "host_call.h"

#include <cstdint>
#include <string>

namespace {

// The class of img, as the error message names it.
bool checkImageClass(const mxArray* img, const mxArray* name, HostError& error)
{
    const char* cls = mxGetClassName(img);
    if ((mxIsChar(img) || mxIsClass(img, "string")) && (mxIsNumeric(name) || mxIsLogical(name))) {
        error.set("halfsave:badClass",
                  "the arguments look swapped: img is %s and name is %s; call halfsave(img, name)", cls,
                  mxGetClassName(name));
        return false;
    }
    if (mxIsSparse(img)) {
        error.set("halfsave:badClass", "img must be a full real array; got sparse %s (convert with full(img))", cls);
        return false;
    }
    if (!mxIsDouble(img) && !mxIsSingle(img)) {
        const bool numeric = mxIsNumeric(img) || mxIsLogical(img) || mxIsChar(img);
        error.set("halfsave:badClass", "img must be a real double or single array; got %s%s", cls,
                  numeric ? " (convert with double(img), or im2double(img) to scale integers to [0, 1])" : "");
        return false;
    }
    if (mxIsComplex(img)) {
        error.set("halfsave:badClass", "img must be real; got complex %s (pass real(img) or abs(img))", cls);
        return false;
    }
    return true;
}

// Height, width and the plane offset from img's extents.
bool checkImageShape(const mxArray* img, int32_t& height, int32_t& width, HostError& error)
{
    const mwSize dimensions = mxGetNumberOfDimensions(img);
    if (dimensions != 2 && dimensions != 3) {
        mexPrintf("**Error: img must be 2d or 3d matrix\n");
        error.set("halfsave:badDimensions", "img must be 2d or 3d matrix; got %d dimensions", int(dimensions));
        return false;
    }
    const mwSize* extent = mxGetDimensions(img);
    if (dimensions == 3 && extent[2] != 3) {
        error.set("halfsave:badChannels", "img must be H x W (gray) or H x W x 3 (colour); got %llu planes",
                  (unsigned long long)extent[2]);
        return false;
    }
    if (extent[0] == 0 || extent[1] == 0) {
        error.set("halfsave:emptyImage", "img is empty (%llu x %llu); there is nothing to write",
                  (unsigned long long)extent[0], (unsigned long long)extent[1]);
        return false;
    }
    if (extent[0] > INT32_MAX || extent[1] > INT32_MAX) {
        error.set("halfsave:tooLarge", "img is %llu x %llu; OpenEXR allows at most %d pixels a side",
                  (unsigned long long)extent[0], (unsigned long long)extent[1], INT32_MAX);
        return false;
    }
    height = int32_t(extent[0]);
    width = int32_t(extent[1]);
    return true;
}

void reportSaveFailure(const SaveOutcome& outcome, const char* name, HostError& error)
{
    const ShownName shown(name);
    switch (outcome.status) {
    case SaveStatus::ok:
        break;
    case SaveStatus::tooLarge:
        error.set("halfsave:tooLarge", "cannot write \"%s\": %s; save the image in narrower pieces", shown.text,
                  outcome.reason.text);
        break;
    case SaveStatus::outOfMemory:
        error.set("halfsave:outOfMemory", "cannot write \"%s\": %s; free memory or save a smaller image",
                  shown.text, outcome.reason.text);
        break;
    case SaveStatus::writeFailed:
        error.set("halfsave:writeFailed",
                  "cannot write \"%s\": %s. Check that the folder exists, can be written and has room", shown.text,
                  outcome.reason.text);
        break;
    }
}

// One call; every resource it takes is released when it returns.
void saveCall(int nlhs, int nrhs, const mxArray* prhs[], HostError& error)
{
    if (nrhs != 2) {
        error.set("halfsave:badArguments", "halfsave takes two inputs, halfsave(img, name); got %d", nrhs);
        return;
    }
    if (nlhs > 0) {
        error.set("halfsave:badArguments", "halfsave returns nothing; call it as halfsave(img, name)");
        return;
    }
    const mxArray* img = prhs[0];
    int32_t height = 0, width = 0;
    if (!checkImageClass(img, prhs[1], error) || !checkImageShape(img, height, width, error)) return;
    const CharName nameArray(prhs[1]);
    if (!checkFileName(nameArray.get(), "halfsave", error)) return;

    HostText text(nameArray.get());
    if (!text.get()) {
        error.set("halfsave:badName", "name cannot be converted to a file name");
        return;
    }
    const std::string name = expandHome(text.get());
    const bool colour = mxGetNumberOfDimensions(img) == 3;
    const int64_t planeOffset = colour ? int64_t(height) * width : 0;
    SaveOutcome outcome;
    if (mxIsDouble(img))
        outcome = saveRgbHalfExr(name.c_str(), PlaneImage{static_cast<const double*>(mxGetData(img)), height, width,
                                                          planeOffset});
    else
        outcome = saveRgbHalfExr(name.c_str(), SinglePlaneImage{static_cast<const float*>(mxGetData(img)), height,
                                                                width, planeOffset});
    reportSaveFailure(outcome, name.c_str(), error);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    (void)plhs;
    HostError error;
    saveCall(nlhs, nrhs, prhs, error);
    error.raiseIfFailed();
}
