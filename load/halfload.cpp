// img = halfload(name): reads an OpenEXR file's R, G, B samples as an
// H x W x 3 double array sized by its data window.
#include "exr_load.h"
#include "host_call.h"
#include "pixel_copy.h"

namespace {

void reportLoadFailure(const LoadOutcome& outcome, const char* name, HostError& error)
{
    switch (outcome.status) {
    case LoadStatus::ok:
        break;
    case LoadStatus::readFailed:
        error.set("halfload:readFailed", "cannot read \"%s\": %s. Check the name and that it is an OpenEXR image",
                  name, outcome.reason.text);
        break;
    case LoadStatus::damaged:
        error.set("halfload:damaged", "cannot read \"%s\": %s; the file is damaged or not an OpenEXR image", name,
                  outcome.reason.text);
        break;
    case LoadStatus::unsupported:
        error.set("halfload:unsupported", "cannot read \"%s\": %s", name, outcome.reason.text);
        break;
    case LoadStatus::noColorChannels:
        error.set("halfload:noColorChannels",
                  "cannot read \"%s\" as an RGB image: %s. Extract the layer you want with another tool", name,
                  outcome.reason.text);
        break;
    case LoadStatus::badDataWindow:
        error.set("halfload:badDataWindow", "cannot read \"%s\": %s; the file is damaged", name,
                  outcome.reason.text);
        break;
    case LoadStatus::outOfMemory:
        error.set("halfload:outOfMemory", "cannot read \"%s\": %s; free memory and try again", name,
                  outcome.reason.text);
        break;
    }
}

// One call; every resource it takes is released when it returns.
void loadCall(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], HostError& error)
{
    if (nrhs != 1) {
        error.set("halfload:badArguments", "halfload takes one input, img = halfload(name); got %d", nrhs);
        return;
    }
    if (nlhs > 1) {
        error.set("halfload:badArguments", "halfload returns one output, img = halfload(name); asked for %d", nlhs);
        return;
    }
    if (!checkFileName(prhs[0], "halfload", error)) return;

    HostText name(prhs[0]);
    if (!name.get()) {
        error.set("halfload:badName", "name cannot be converted to a file name");
        return;
    }
    LoadedImage image;
    const LoadOutcome outcome = loadRgbaExr(name.get(), image);
    if (outcome.status != LoadStatus::ok) {
        reportLoadFailure(outcome, name.get(), error);
        return;
    }
    // Created only now, after every pixel was read: a failed read leaves no result.
    const mwSize dims[3] = {mwSize(image.height), mwSize(image.width), 3};
    mxArray* result = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
    rgbaToPlanes(image.pixels.get(), image.height, image.width, static_cast<double*>(mxGetData(result)));
    plhs[0] = result;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    HostError error;
    loadCall(nlhs, plhs, nrhs, prhs, error);
    error.raiseIfFailed();
}
